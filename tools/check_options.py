#!/usr/bin/env python3
"""Checks that the manual page and the README list exactly the program's options.

The program's options are those its --help lists: the help's option rows are made from the
option table the parser reads (src/startup/option_table.cpp), so they are what the program takes,
and reading them from the built program keeps this check apart from how the table is written. An
option row of the help is a line that starts with two spaces and a '-'; its names are the words
starting with '-' before the help text.

The manual's options are the tags (.TP and .TQ) of the OPTIONS section of doc/mokuji.1; the
README's are the code spans of the first column of its tables headed "option". Each of the two
must list every name of the program's, and none the program does not have.

    python3 tools/check_options.py [--program PATH] [ROOT]

ROOT is the repository root (default: the one holding this script); PATH the program (default:
ROOT/build/mokuji). Exit status 0 when the three agree, 1 otherwise, with one line per
difference.
"""

import argparse
import os
import re
import subprocess
import sys
from pathlib import Path

# A name: "-" and a letter, or "--" and a word, not inside a word ("utf-8" holds none).
NAME = re.compile(r"(?<![\w-])(--?[A-Za-z0-9][\w-]*)")
HELP_ROW = re.compile(r"^  (-\S.*?)(?: {2,}|$)")
ROFF_FONT = re.compile(r"\\f(?:\[[^]]*\]|\(..|.)")
ROFF_TAG = re.compile(r"^\.(?:TP|TQ)\b")
CELL_SPLIT = re.compile(r"(?<!\\)\|")
CODE_SPAN = re.compile(r"`([^`]+)`")


def program_options(program: Path):
    env = dict(os.environ, LC_ALL="C")
    try:
        run = subprocess.run([str(program), "--help"], capture_output=True, env=env, timeout=30,
                             check=False)
    except OSError as error:
        raise SystemExit(f"check_options: cannot run {program}: {error.strerror}")
    if run.returncode != 0:
        raise SystemExit(f"check_options: {program} --help exited with status {run.returncode}")
    names = set()
    for line in run.stdout.decode("utf-8", errors="replace").splitlines():
        row = HELP_ROW.match(line)
        if row:
            names.update(NAME.findall(row.group(1)))
    if not names:
        raise SystemExit(f"check_options: {program} --help lists no options")
    return names


def unroff(text: str) -> str:
    """The text of a roff line, as far as option names need: no fonts, quotes or request."""
    text = ROFF_FONT.sub("", text).replace("\\-", "-").replace("\\&", "").replace("\\(aq", "'")
    text = re.sub(r"^\.[A-Za-z]+\s*", "", text)
    return text.replace('"', " ")


def manual_options(manual: Path):
    lines = manual.read_text(encoding="utf-8").splitlines()
    names = set()
    inside = False
    tag_next = False
    for line in lines:
        if line.startswith(".SH"):
            inside = line.split(None, 1)[1:] == ["OPTIONS"]
            continue
        if not inside:
            continue
        if ROFF_TAG.match(line):
            tag_next = True
        elif tag_next and not line.startswith('.\\"'):
            names.update(NAME.findall(unroff(line)))
            tag_next = False
    return names


def readme_options(readme: Path):
    names = set()
    in_table = False
    for line in readme.read_text(encoding="utf-8").splitlines():
        if not line.startswith("|"):
            in_table = False
            continue
        cells = [cell.strip() for cell in CELL_SPLIT.split(line.strip().strip("|"))]
        if not in_table:
            in_table = cells[0].lower() == "option"
            continue
        for span in CODE_SPAN.findall(cells[0]):
            first = NAME.match(span)
            if first:
                names.add(first.group(1))
    return names


def compare(where: str, listed, program):
    faults = [f"{where} lacks {name}, which the program has" for name in sorted(program - listed)]
    faults += [f"{where} lists {name}, which the program does not have"
               for name in sorted(listed - program)]
    return faults


def main():
    parser = argparse.ArgumentParser(
        description="Fail when the OPTIONS section of doc/mokuji.1 or the option tables of "
        "README.md leave out an option the program's --help lists, or list one it does not.")
    default_root = Path(__file__).resolve().parent.parent
    parser.add_argument("root", nargs="?", type=Path, default=default_root,
                        help="repository root (default: %(default)s)")
    parser.add_argument("--program", type=Path,
                        help="the built program (default: ROOT/build/mokuji)")
    args = parser.parse_args()
    program = program_options(args.program or args.root / "build" / "mokuji")
    manual = manual_options(args.root / "doc" / "mokuji.1")
    readme = readme_options(args.root / "README.md")
    faults = compare("doc/mokuji.1 (OPTIONS)", manual, program)
    faults += compare("README.md (option tables)", readme, program)
    for fault in faults:
        print(fault)
    print(f"options: {len(program)} in the program, {len(manual)} in the manual, "
          f"{len(readme)} in the README, {len(faults)} differences")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
