#!/usr/bin/env python3
"""Checks that the folders under src/ include one another only downwards.

Every `#include "..."` of every file under src/ is an edge from the file's folder to the folder of
the header. A folder may include its own headers and those of folders lower in LAYERS; an edge up
or sideways, a file in a folder missing from LAYERS, or an include of such a folder fails, so a new
folder joins the order on purpose. System includes (<...>) are not looked at.

    python3 tools/check_layers.py [ROOT]

ROOT is the repository root (default: the one holding this script). Exit status 0 when every edge
runs down the order, 1 otherwise, with one line per offending edge.
"""

import argparse
import re
import sys
from pathlib import Path

# Lowest first. The README's Layout section states the same order; change both together.
LAYERS = [
    "text",
    "platform",
    "console",
    "match",
    "index",
    "search",
    "present",
    "dialogue",
    "batch",
    "startup",
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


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


def check(root: Path):
    src = root / "src"
    if not src.is_dir():
        raise SystemExit(f"check_layers: no src/ folder under {root}")
    rank = {name: i for i, name in enumerate(LAYERS)}
    faults = []
    files = edges = 0
    for path in sorted(p for p in src.rglob("*") if p.is_file()):
        files += 1
        shown = path.relative_to(root).as_posix()
        rel = path.relative_to(src)
        own = rel.parts[0] if len(rel.parts) > 1 else None
        if own not in rank:
            where = f"folder {own}" if own else "src/ itself"
            faults.append(f"{shown}: {where} is not in the layer order")
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            edges += 1
            name = match.group(1)
            target = folder_of_include(src, path, name)
            if target not in rank:
                faults.append(f"{shown}:{number} includes {name}: "
                              f"folder {target} is not in the layer order")
            elif own in rank and rank[target] > rank[own]:
                faults.append(f"{shown}:{number} includes {name}: "
                              f"{own} may not use {target} (above it)")
    return files, edges, faults


def main():
    parser = argparse.ArgumentParser(
        description="Fail on any #include \"...\" under src/ that runs up or sideways against "
        "the layer order (lowest first): " + " < ".join(LAYERS) + ". A file may include "
        "headers of its own folder and of lower folders; folders outside the order fail.")
    default_root = Path(__file__).resolve().parent.parent
    parser.add_argument("root", nargs="?", type=Path, default=default_root,
                        help="repository root (default: %(default)s)")
    args = parser.parse_args()
    files, edges, faults = check(args.root)
    for fault in faults:
        print(fault)
    print(f"layers: {files} files, {edges} edges, {len(faults)} against the order")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
