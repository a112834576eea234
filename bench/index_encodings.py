#!/usr/bin/env python3
"""The report of bench/index_encodings.sh: medians, ratios and goals, written to a markdown file.

Times are wall-clock microseconds of each command in each round. A ratio is the median of the
per-round ratios of two commands (each round runs every command once, in a fixed order), so that a
change in the machine's load falls on both alike.

Goals: the UTF-8 twin at most 1.6 times its Shift-JIS twin, and an LF file at most 1.05 times its
CR LF twin (as fast: an LF file has fewer bytes, but on a shared machine even cat's own LF to CR LF
ratio goes from 0.95 to 1.08 between runs, so a closer bound would measure the noise), for every
search and mode; the same hits in all four files.
"""

import argparse
import statistics
from collections import defaultdict

UTF8_GOAL = 1.6
LF_GOAL = 1.05

NAMES = {
    "cat": "`cat FILE > /dev/null`",
    "batch-exact-rare": "`--exact=` ケルビムサーガ (planted)",
    "batch-exact-absent": "`--exact=` ホログラム (absent)",
    "batch-exact-kata": "`--exact=` データフロー",
    "batch-folded-rare": "`-e` ケルビムサーガ (planted)",
    "batch-folded-absent": "`-e` ホログラム (absent)",
    "batch-folded-kata": "`-e` データフロー",
    "session-exact-rare": "dialogue `/C` ケルビムサーガ",
    "session-folded-rare": "dialogue `/N` ケルビムサーガ",
}
KINDS = ["sjis", "utf8", "sjis-lf", "utf8-lf"]
FILES = {"sjis": "Shift-JIS, CR LF", "utf8": "UTF-8, CR LF", "sjis-lf": "Shift-JIS, LF",
         "utf8-lf": "UTF-8, LF"}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--times", required=True)
    parser.add_argument("--hits", required=True)
    parser.add_argument("--runs", required=True)
    parser.add_argument("--cpu", required=True)
    parser.add_argument("--seconds", required=True)
    parser.add_argument("--commit", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("sizes", nargs="*")
    args = parser.parse_args()

    times = defaultdict(dict)  # (kind, name) -> round -> us
    for line in open(args.times):
        kind, name, rnd, us = line.rstrip("\n").split("\t")
        times[(kind, name)][int(rnd)] = int(us)
    hits = {}
    for line in open(args.hits):
        kind, name, n = line.rstrip("\n").split("\t")
        hits[(kind, name)] = int(n)
    sizes = dict(s.split("=", 1) for s in args.sizes)

    def median_ms(kind, name):
        return statistics.median(times[(kind, name)].values()) / 1000.0

    def ratio(a, b):
        rounds = sorted(set(times[a]) & set(times[b]))
        return statistics.median(times[a][r] / times[b][r] for r in rounds)

    out = []
    failed = []
    out.append(f"Commit {args.commit}; {args.runs} timed rounds after one warm-up, commands "
               f"alternating within each round, every command on processor {args.cpu}; whole "
               f"bench {args.seconds} s. Times are medians in milliseconds; a ratio is the median "
               "of the per-round ratios.")
    out.append("")
    out.append("Files: " + "; ".join(f"{FILES[k]} {int(sizes.get(k, 0)):,} bytes" for k in KINDS))
    out.append("")
    out.append("| Command | Hits | Shift-JIS ms | UTF-8 ms | UTF-8 ÷ Shift-JIS | "
               "÷ cat (UTF-8) | LF ÷ CR LF (Shift-JIS) | LF ÷ CR LF (UTF-8) |")
    out.append("|---|---:|---:|---:|---:|---:|---:|---:|")
    for name, shown in NAMES.items():
        if ("sjis", name) not in times:
            continue
        sj, u8 = ("sjis", name), ("utf8", name)
        utf8_ratio = ratio(u8, sj)
        lf_sjis = ratio(("sjis-lf", name), sj)
        lf_utf8 = ratio(("utf8-lf", name), u8)
        over_cat = "" if name == "cat" else f"{ratio(u8, ('utf8', 'cat')):.2f}"
        counts = {hits.get((k, name)) for k in KINDS}
        shown_hits = "" if name == "cat" or not name.startswith("batch") else str(hits[sj])
        out.append(f"| {shown} | {shown_hits} | {median_ms(*sj):.1f} | {median_ms(*u8):.1f} | "
                   f"{utf8_ratio:.2f} | {over_cat} | {lf_sjis:.2f} | {lf_utf8:.2f} |")
        if name == "cat":
            continue
        if utf8_ratio > UTF8_GOAL:
            failed.append(f"{shown}: UTF-8 {utf8_ratio:.2f} times Shift-JIS (goal {UTF8_GOAL})")
        for label, r in (("Shift-JIS", lf_sjis), ("UTF-8", lf_utf8)):
            if r > LF_GOAL:
                failed.append(f"{shown}: LF {r:.2f} times CR LF in {label} (goal {LF_GOAL})")
        if name.startswith("batch") and len(counts) != 1:
            failed.append(f"{shown}: the twins' hits differ ({sorted(counts)})")
    out.append("")
    out.append(f"Goals: UTF-8 at most {UTF8_GOAL}× its Shift-JIS twin; LF at most {LF_GOAL}× its "
               "CR LF twin; the same hits in the four files.")
    out.append("")
    if failed:
        out.append("**Missed:**")
        out.extend(f"- {f}" for f in failed)
    else:
        out.append("Every goal holds.")
    text = "\n".join(out) + "\n"

    head = ("# The encodings benchmark\n\n"
            "Written by `bench/index_encodings.sh` (run by `make bench`) to "
            "`bench/out/index_encodings.md`; the tracked `bench/index_encodings.md` is a run "
            "copied from there by hand. See the script for what "
            "runs. Sessions and searches as in `bench/run.sh`, with `--encoding=utf-8` and, for the "
            "dialogue, `--periodical=ZV` (the UTF-8 files are named `.csv`).\n\n")
    with open(args.out, "w") as f:
        f.write(head + text)
    print(text, end="")


if __name__ == "__main__":
    main()
