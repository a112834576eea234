#!/usr/bin/env python3
"""Runs the shell examples of the README as a newcomer would, and checks what they print.

In a scratch copy of the checkout (the files git tracks or would track, as a fresh clone of them
has them) and with a home folder of its own, every example of the sections Set-up, Batch search
and Scripted use runs in one bash, in the README's order, each fenced block starting in the copy's
root, so that what a block sets (an exported PATH) holds for the next ones, as in one terminal.
The first block of Set-up is the set-up itself: its `./dev run` runs (building the program in the
copy), its `./dev test` does not (CI runs the tests in a step of their own).

Blocks say what they are by their info string: `sh` holds commands, each of which must end with
status 0 (a dialogue with 78, or with 3 when its keys run out); `console` holds a transcript, where
each `$ ` line is a command and the lines up to the next `$ ` are what it prints (standard output
and error together), compared exactly; `text` is not run. A block of these sections without an
info string is an error, so that no example goes unchecked by mistake. Only commands that print to
a printer (through `lp`) are not run. A command is one line, or several joined by a trailing
backslash.

Also checks that the README's table of what each purpose installs lists the packages that
tools/packages.txt gives that purpose.

    python3 tools/check_readme.py [--keep]     (run by .ci/run; --keep leaves the scratch folder)

Exit status 0 when every example passed, 1 otherwise.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SECTIONS = ["Set-up", "Batch search", "Scripted use"]
KINDS = {"sh", "console", "text"}
# The set-up's test command: run by CI's own step, far too slow to repeat here.
NOT_REPEATED = re.compile(r"^\s*\./dev\s+test(\s*#.*)?$")
# A command that hands its output to the print system.
PRINTS = re.compile(r"(^|[|;&]\s*)lp(\s|$)")
# The last command of a pipeline list, to tell a dialogue from a batch search.
LAST_PIPELINE = re.compile(r"(?:&&|\|\||;)")
PROGRAM = re.compile(r"(^|[\s/])mokuji(\s|$)")
BATCH = re.compile(r"(^|\s)(-e|--fold=\S*|--exact=\S*|-c|--count|-h|--help|--version)(\s|$)")
# Keeps a command's line apart from the commands of the file it is written into.
MARK = "__readme_example"


class Example:
    def __init__(self, line: int, section: str, command: str, expected):
        self.line = line  # of the README, for messages
        self.section = section
        self.command = command
        self.expected = expected  # the lines shown under it, or None where nothing is shown


def sections(text: str):
    """Yields (title, first line number, lines) for each heading's section, subsections included."""
    lines = text.split("\n")
    headings = []
    in_fence = False
    for number, line in enumerate(lines):
        if line.startswith("```"):
            in_fence = not in_fence
        elif not in_fence:
            match = re.match(r"^(#+)\s+(.*)$", line)
            if match:
                headings.append((number, len(match.group(1)), match.group(2).strip()))
    for i, (number, level, title) in enumerate(headings):
        end = len(lines)
        for later, later_level, _ in headings[i + 1:]:
            if later_level <= level:
                end = later
                break
        yield title, number + 1, lines[number + 1:end]


def blocks(lines, first_line: int):
    """Yields (info string, README line of the first content line, content lines)."""
    i = 0
    while i < len(lines):
        match = re.match(r"^```(.*)$", lines[i])
        if not match:
            i += 1
            continue
        info = match.group(1).strip()
        start = i + 1
        i = start
        while i < len(lines) and not lines[i].startswith("```"):
            i += 1
        yield info, first_line + start, lines[start:i]
        i += 1


def join_continued(lines, first_line: int):
    """Yields (line number, command) with backslash-continued lines joined."""
    i = 0
    while i < len(lines):
        number = first_line + i
        command = lines[i]
        while command.endswith("\\") and i + 1 < len(lines):
            i += 1
            command = command + "\n" + lines[i]
        i += 1
        yield number, command


def examples(readme: str, errors):
    """The blocks of the checked sections, each a list of Examples, in the README's order."""
    found = {}
    for title, first_line, lines in sections(readme):
        if title in SECTIONS and title not in found:
            found[title] = (first_line, lines)
    for title in SECTIONS:
        if title not in found:
            errors.append(f"README.md has no section '{title}'")
    result = []
    for title in SECTIONS:
        if title not in found:
            continue
        first_line, lines = found[title]
        for info, line, content in blocks(lines, first_line):
            kind = info.split()[0] if info else ""
            if kind not in KINDS:
                errors.append(f"README.md:{line - 1}: a block of {title} says neither sh, console "
                              f"nor text, but '{info}'")
                continue
            if kind == "text":
                continue
            block = []
            if kind == "sh":
                for number, command in join_continued(content, line):
                    if command.strip() and not command.lstrip().startswith("#"):
                        block.append(Example(number, title, command, None))
            else:
                shown = None
                for number, text in enumerate(content, line):
                    if text.startswith("$ "):
                        shown = Example(number, title, text[2:], [])
                        block.append(shown)
                    elif shown is None:
                        errors.append(f"README.md:{number}: output before the first '$ ' command")
                    elif block[-1].command.endswith("\\"):
                        block[-1].command += "\n" + text
                    else:
                        shown.expected.append(text)
            result.append(block)
    return result


def is_dialogue(command: str) -> bool:
    """Whether the command's last pipeline list runs the dialogue (no keyword option, no help)."""
    last = LAST_PIPELINE.split(command.replace("\\\n", " "))[-1]
    runs = [part for part in last.split("|") if PROGRAM.search(part)]
    return bool(runs) and not BATCH.search(runs[-1])


def check_packages_table(readme: str, root: Path, errors):
    """Every row of the README's purpose table lists exactly that purpose's packages."""
    listed = {}
    for line in (root / "tools/packages.txt").read_text(encoding="utf-8").split("\n"):
        words = line.split()
        if len(words) > 1 and not words[0].startswith("#"):
            for purpose in words[1:]:
                listed.setdefault(purpose, set()).add(words[0])
    rows = 0
    for number, line in enumerate(readme.split("\n"), 1):
        match = re.match(r"^\|\s*`([a-z-]+)`\s*\|([^|]*)\|", line)
        if not match or match.group(1) not in listed:
            continue
        rows += 1
        purpose = match.group(1)
        shown = set(re.findall(r"`([a-z0-9][a-z0-9.+-]*)`", match.group(2)))
        if shown != listed[purpose]:
            missing = ", ".join(sorted(listed[purpose] - shown)) or "nothing"
            extra = ", ".join(sorted(shown - listed[purpose])) or "nothing"
            errors.append(f"README.md:{number}: the purpose {purpose} lacks {missing} and has "
                          f"{extra} beyond tools/packages.txt")
    unshown = set(listed) - {m.group(1) for m in re.finditer(r"^\|\s*`([a-z-]+)`", readme, re.M)}
    if unshown:
        errors.append("README.md's table of purposes lacks " + ", ".join(sorted(unshown)))
    return rows


def scratch_copy(root: Path, copy: Path):
    """The files a clone would hold: tracked ones and those git would track (not ignored)."""
    names = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                           cwd=root, check=True, capture_output=True).stdout.split(b"\0")
    for name in names:
        if not name:
            continue
        source = root / os.fsdecode(name)
        if not source.is_file():  # removed from the work tree, not yet from the index
            continue
        target = copy / os.fsdecode(name)
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source, target)


def search_path(work: Path) -> str:
    """The PATH with a folder in front whose mokuji says that there is none, so that a mokuji
    installed on this machine cannot stand in for the one the examples install."""
    shadow = work / "no-mokuji"
    shadow.mkdir()
    stub = shadow / "mokuji"
    stub.write_text("#!/bin/sh\necho 'mokuji: command not found (not installed by the examples)' >&2\n"
                    "exit 127\n")
    stub.chmod(0o755)
    return str(shadow) + ":" + os.environ.get("PATH", "/usr/bin:/bin")


def script(blocks_of_examples, copy: Path, results: Path) -> str:
    """One bash script: each block from the copy's root, each command's output and status kept."""
    out = ["set +e", f"{MARK}_done() {{ printf '%s\\n' \"$1 $2\" >> '{results}/status'; }}"]
    for number, block in enumerate(blocks_of_examples):
        out.append(f"cd '{copy}'")
        for index, example in enumerate(block):
            key = f"{number}.{index}"
            if NOT_REPEATED.match(example.command):
                out.append(f"{MARK}_done {key} 'skipped (CI runs the tests in a step of their own)'")
                continue
            if PRINTS.search(example.command):
                out.append(f"{MARK}_done {key} 'skipped (it prints)'")
                continue
            # A group, not a subshell, so that cd and export carry on; no standard input but the
            # example's own.
            out.append("{ " + example.command + "\n} < /dev/null > '" + f"{results}/{key}" +
                       "' 2>&1")
            out.append(f"{MARK}_done {key} $?")
    return "\n".join(out) + "\n"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    arguments = parser.parse_args()
    root = Path(__file__).resolve().parent.parent
    readme = (root / "README.md").read_text(encoding="utf-8")
    errors = []
    found = examples(readme, errors)
    rows = check_packages_table(readme, root, errors)
    if rows == 0:
        errors.append("README.md has no table of the purposes of tools/packages.txt")

    work = Path(tempfile.mkdtemp(prefix="mokuji-readme-"))
    copy, home, results = work / "mokuji", work / "home", work / "results"
    for folder in (copy, home, results):
        folder.mkdir()
    scratch_copy(root, copy)
    environment = {key: value for key, value in os.environ.items()
                   if not key.startswith("LC_")}
    environment.update(HOME=str(home), PATH=search_path(work), LANG="C.UTF-8", LC_ALL="C.UTF-8",
                       TERM="dumb")
    environment.pop("NO_COLOR", None)
    started = time.monotonic()
    run = subprocess.run(["bash", "-c", script(found, copy, results)], cwd=copy, env=environment,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    if run.returncode != 0:
        errors.append(f"the examples' shell ended with status {run.returncode}: "
                      + run.stderr.decode(errors="replace"))
    statuses = {}
    status_file = results / "status"
    if status_file.exists():
        for line in status_file.read_text().split("\n"):
            if line:
                key, status = line.split(" ", 1)
                statuses[key] = status

    passed = failed = skipped = 0
    for number, block in enumerate(found):
        for index, example in enumerate(block):
            key = f"{number}.{index}"
            where = f"README.md:{example.line}: {example.command.splitlines()[0]}"
            status = statuses.get(key)
            if status is not None and status.startswith("skipped"):
                skipped += 1
                print(f"skipped  {where}: {status[len('skipped '):]}")
                continue
            problems = []
            if status is None:
                problems.append("did not run")
            else:
                good = {"0", "78", "3"} if is_dialogue(example.command) else {"0"}
                if status not in good:
                    problems.append(f"ended with status {status}")
                output = (results / key).read_bytes().decode("utf-8", errors="replace")
                if example.expected is not None:
                    shown = "".join(line + "\n" for line in example.expected)
                    if output != shown:
                        problems.append("printed\n" + indent(output) + "\n  where the README shows\n"
                                        + indent(shown))
                elif problems:
                    problems.append("its output:\n" + indent(output[-2000:]))
            if problems:
                failed += 1
                print(f"FAIL     {where}: " + "; ".join(problems))
            else:
                passed += 1
                print(f"ok       {where}")
    for error in errors:
        failed += 1
        print(f"FAIL     {error}")
    print(f"README examples ({time.monotonic() - started:.0f} s, {skipped} skipped): "
          f"{passed} passed, {failed} failed")
    if arguments.keep:
        print(f"kept {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


def indent(text: str) -> str:
    return "\n".join("    | " + line for line in text.rstrip("\n").split("\n"))


if __name__ == "__main__":
    sys.exit(main())
