#!/usr/bin/env python3
"""Checks that the folders under src/ include one another only as ALLOWED says.

Every `#include "..."` of every file under src/ is an edge from the file's folder to the folder of
the header. A folder may include its own headers and those of the folders its row of ALLOWED
names. An edge up (to a folder that may include this one) or sideways (between folders neither of
which may include the other, such as the siblings batch and dialogue), a file in a folder missing
from ALLOWED, or an include of such a folder fails, so a new folder or edge is added on purpose.
System includes (<...>) are not looked at.

ALLOWED itself must be closed downwards (a folder may include everything the folders it includes
may) and free of cycles; and when ROOT holds a README.md, the table of its Layout section (the
folder and "may include" columns) must list the same edges.

    python3 tools/check_layers.py [ROOT]

ROOT is the repository root (default: the one holding this script). Exit status 0 when every edge
is allowed, 1 otherwise, with one line per fault.
"""

import argparse
import re
import sys
from pathlib import Path

# Each folder of src/ and every folder it may include, lowest folders first: the edges the parts
# use and every edge that follows from them downwards. The README's Layout section shows the same
# table (its "may include" column) and this check fails when the two differ: change both together.
ALLOWED = {
    "text": [],
    "platform": ["text"],
    "console": ["platform", "text"],
    "match": ["text"],
    "index": ["match", "platform", "text"],
    "search": ["console", "index", "match", "platform", "text"],
    "present": ["console", "index", "match", "platform", "search", "text"],
    "dialogue": ["console", "index", "match", "platform", "present", "search", "text"],
    "batch": ["console", "index", "match", "platform", "present", "search", "text"],
    "startup": ["batch", "console", "dialogue", "index", "match", "platform", "present", "search",
                "text"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
README_ROW = re.compile(r"^\|\s*`?([a-z_]+)/?`?\s*\|([^|]*)\|")
FOLDER_NAME = re.compile(r"`([a-z_]+)/?`")


def table_faults(allowed):
    """What is wrong with the table itself: unknown folders, edges missing downwards, cycles."""
    faults = []
    for own, targets in allowed.items():
        for target in targets:
            if target not in allowed:
                faults.append(f"ALLOWED: {own} may include {target}, which has no row")
            elif target == own:
                faults.append(f"ALLOWED: {own} names itself")
            elif own in allowed[target]:
                faults.append(f"ALLOWED: {own} and {target} may include each other")
            else:
                for below in allowed[target]:
                    if below not in targets:
                        faults.append(f"ALLOWED: {own} may include {target}, which may include "
                                      f"{below}: add {below} to {own}'s row")
    return faults


def readme_faults(readme: Path, allowed):
    """The differences between ALLOWED and the table of the README's Layout section."""
    shown = readme.relative_to(readme.parent).as_posix()
    lines = readme.read_text(encoding="utf-8").splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.strip() == "## Layout")
    except StopIteration:
        return [f"{shown}: no Layout section"]
    table = {}
    in_table = False
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        if line.startswith("|") and "may include" in line:
            in_table = True
            continue
        if in_table:
            if not line.startswith("|"):
                break
            row = README_ROW.match(line)
            if row:
                table[row.group(1)] = sorted(FOLDER_NAME.findall(row.group(2)))
    if not table:
        return [f"{shown}: the Layout section has no table with a \"may include\" column"]
    faults = []
    for folder in sorted(set(allowed) | set(table)):
        if folder not in table:
            faults.append(f"{shown}: the Layout table lacks the folder {folder}")
        elif folder not in allowed:
            faults.append(f"{shown}: the Layout table shows {folder}, which ALLOWED lacks")
        elif table[folder] != sorted(allowed[folder]):
            faults.append(f"{shown}: the Layout table lets {folder} include "
                          f"{', '.join(table[folder]) or 'nothing'}; ALLOWED says "
                          f"{', '.join(sorted(allowed[folder])) or 'nothing'}")
    return faults


def folder_of_include(src: Path, including: Path, name: str) -> str:
    """The folder under src/ an include names: paths are taken from src/, else from the file."""
    for candidate in (src / name, including.parent / name):
        try:
            rel = candidate.resolve().relative_to(src.resolve())
        except ValueError:
            continue
        if candidate.exists() and len(rel.parts) > 1:
            return rel.parts[0]
    # Not found: judge by how it is written, so a header yet to be made is still placed.
    parts = Path(name).parts
    return parts[0] if len(parts) > 1 else including.relative_to(src).parts[0]


def direction(allowed, own: str, target: str) -> str:
    if own in allowed[target]:
        return f"{target} is above it"
    return "sideways: neither may include the other"


def check(root: Path, allowed=ALLOWED):
    src = root / "src"
    if not src.is_dir():
        raise SystemExit(f"check_layers: no src/ folder under {root}")
    faults = table_faults(allowed)
    readme = root / "README.md"
    if readme.is_file():
        faults += readme_faults(readme, allowed)
    files = edges = 0
    for path in sorted(p for p in src.rglob("*") if p.is_file()):
        files += 1
        shown = path.relative_to(root).as_posix()
        rel = path.relative_to(src)
        own = rel.parts[0] if len(rel.parts) > 1 else None
        if own not in allowed:
            where = f"folder {own}" if own else "src/ itself"
            faults.append(f"{shown}: {where} is not in the table of layers")
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            edges += 1
            name = match.group(1)
            target = folder_of_include(src, path, name)
            if target not in allowed:
                faults.append(f"{shown}:{number} includes {name}: "
                              f"folder {target} is not in the table of layers")
            elif own in allowed and target != own and target not in allowed[own]:
                faults.append(f"{shown}:{number} includes {name}: {own} may not include "
                              f"{target} ({direction(allowed, own, target)})")
    return files, edges, faults


def main():
    parser = argparse.ArgumentParser(
        description="Fail on any #include \"...\" under src/ that the table of allowed edges "
        "does not name (an include upward or between siblings); the table: " +
        "; ".join(f"{own} -> {' '.join(targets) or '(nothing)'}"
                  for own, targets in ALLOWED.items()) + ".")
    default_root = Path(__file__).resolve().parent.parent
    parser.add_argument("root", nargs="?", type=Path, default=default_root,
                        help="repository root (default: %(default)s)")
    args = parser.parse_args()
    files, edges, faults = check(args.root)
    for fault in faults:
        print(fault)
    print(f"layers: {files} files, {edges} edges, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
