#!/usr/bin/env python3
"""The arithmetic of bench/run.sh.

  report.py count SCREEN_FILE     prints the hit count that the last result screen of a session
                                  showed (0 for the no-hit message); fails when there was none
  report.py report OUT README     reads OUT/{meta,times,memory,hits}.tsv, prints the markdown
                                  tables and the goal checks, and puts them into README between
                                  the markers

Times are medians of the timed rounds; a ratio is the median of the per-round ratios of two
commands that ran in the same round, so that a change of the machine's load between rounds
cancels out.
"""

import collections
import statistics
import sys

BEGIN = "<!-- bench:begin -->"
END = "<!-- bench:end -->"

COUNT_TEXT = "キーワードを含むレコードは".encode("cp932")
NO_HITS_TEXT = "該当レコードが存在しません".encode("cp932")

KEYWORDS = {
    "rare": "ケルビムサーガ (planted)",
    "absent": "ホログラム (absent)",
    "kata": "データフロー",
    "full": "コンピュータ (fills the table)",
    "narrow": "コンピュータ, then プログラム",
    "three": "データフロー, then ﾃﾞｰﾀ, then ふろー",
}

# name: (what, keyword key)
ROWS = [
    ("cat", "`cat FILE > /dev/null`", None),
    ("grep-rare", "`grep -c -F`", "rare"),
    ("grep-absent", "`grep -c -F`", "absent"),
    ("grep-kata", "`grep -c -F`", "kata"),
    ("nkf-rare", "nkf pipeline", "rare"),
    ("nkf-absent", "nkf pipeline", "absent"),
    ("nkf-kata", "nkf pipeline", "kata"),
    ("exact-rare", "mokuji `/C`", "rare"),
    ("exact-absent", "mokuji `/C`", "absent"),
    ("folded-rare", "mokuji `/N`", "rare"),
    ("folded-absent", "mokuji `/N`", "absent"),
    ("folded-kata", "mokuji `/N`", "kata"),
    ("folded-full", "mokuji `/N`", "full"),
    ("folded-narrow", "mokuji `/N`", "narrow"),
    ("folded-three", "mokuji `/N`", "three"),
    ("batch-exact-rare", "mokuji `--exact=`", "rare"),
    ("batch-exact-absent", "mokuji `--exact=`", "absent"),
    ("batch-folded-rare", "mokuji `-e`", "rare"),
    ("batch-folded-absent", "mokuji `-e`", "absent"),
    ("batch-folded-kata", "mokuji `-e`", "kata"),
    ("batch-folded-three", "mokuji `-e -e -e`", "three"),
]

# A batch search and the dialogue's session it is held to: the same keywords in the same modes.
BATCH_LIMITS = {
    "batch-exact-rare": ("exact-rare", 1.0),
    "batch-exact-absent": ("exact-absent", 1.0),
    "batch-folded-rare": ("folded-rare", 1.0),
    "batch-folded-absent": ("folded-absent", 1.0),
    "batch-folded-kata": ("folded-kata", 1.0),
    "batch-folded-three": ("folded-three", 1.2),
}
FILES_CAT_LIMIT = 2.5
# Many hits touch pages that a few do not: the output buffer up to its 64 KiB flush mark and more
# of a 64 KiB translation table; anything beyond that would be memory growing with the hits.
# Fewer pages for more hits is only the noise of the peak's measurement.
SAME_MEMORY_KIB = 128

EXACT_LIMIT = 1.0
FOLDED_LIMIT = 1.5
NKF_FACTOR = 5.0
MEMORY_MARGIN_KIB = 1024
LINEAR_TOLERANCE = 1.25
MIB = 1024 * 1024


def count(path):
    data = open(path, "rb").read()
    at_count = data.rfind(COUNT_TEXT)
    at_none = data.rfind(NO_HITS_TEXT)
    if at_count < 0 and at_none < 0:
        sys.exit(f"report.py: no result screen in {path}")
    if at_none > at_count:
        print(0)
        return
    i = at_count + len(COUNT_TEXT)
    digits = ""
    while i + 1 < len(data) and data[i] == 0x82 and 0x4F <= data[i + 1] <= 0x58:
        digits += str(data[i + 1] - 0x4F)
        i += 2
    if not digits:
        sys.exit(f"report.py: no count after the result text in {path}")
    print(int(digits))


def read_tsv(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def comparator(name, kind):
    """The grep or nkf command that a session of ours is measured against, if any."""
    mode, _, key = name.partition("-")
    if mode not in ("exact", "folded") or key not in ("rare", "absent", "kata"):
        return None
    if kind == "nkf" and mode != "folded":
        return None
    return f"{kind}-{key}"


def describe(name):
    """exact-rare -> `/C` ケルビムサーガ (planted); batch-exact-rare -> batch `--exact=` …"""
    if name.startswith("batch-"):
        mode, _, key = name[len("batch-"):].partition("-")
        return f"batch `{'--exact=' if mode == 'exact' else '-e'}` {KEYWORDS[key]}"
    mode, _, key = name.partition("-")
    return f"`{'/C' if mode == 'exact' else '/N'}` {KEYWORDS[key]}"


def label(size):
    """5M -> 5 MiB: the generator's sizes are powers of 1024."""
    return f"{size[:-1]} {size[-1]}iB"


def fmt_ms(us):
    ms = us / 1000
    return f"{ms:.1f}" if ms < 100 else f"{ms:.0f}"


def fmt_ratio(r):
    return "" if r is None else f"{r:.2f}"


def report(out, readme):
    meta = collections.defaultdict(dict)
    for row in read_tsv(f"{out}/meta.tsv"):
        if row[0] == "file":
            meta["file"][row[1]] = (row[2], int(row[3]))
        elif row[0] == "files":
            meta["files"] = (int(row[1]), row[2], int(row[3]))
        elif row[0] == "all":
            meta["all"] = (row[1], int(row[2]))
        elif row[0] == "planted":
            meta["planted"][row[1]] = int(row[2])
        else:
            meta["info"][row[0]] = row[1]
    sizes = list(meta["file"])  # in the order measured

    times = collections.defaultdict(dict)  # (size, name) -> {round: us}
    for size, name, rnd, us in read_tsv(f"{out}/times.tsv"):
        times[(size, name)][int(rnd)] = int(us)
    memory = {(size, name): int(kib) for size, name, kib in read_tsv(f"{out}/memory.tsv")}
    hits = {(size, name): value for size, name, value in read_tsv(f"{out}/hits.tsv")}

    def median(size, name):
        return statistics.median(times[(size, name)].values())

    def ratio(size, a, b):
        """Median over the rounds of time(a) / time(b)."""
        ta, tb = times[(size, a)], times[(size, b)]
        return statistics.median(ta[r] / tb[r] for r in ta if r in tb)

    def mib(size):
        return meta["file"][size][1] / MIB

    lines = []
    info = meta["info"]
    lines.append(
        f"Machine: {info['cpu']}, `nproc` {info['nproc']}. Commit {info['commit']}; "
        f"{info['compiler']}; {info['grep']}; {info['nkf']}. "
        f"{info['runs']} timed rounds after one warm-up, commands alternating within each round; "
        f"whole bench {info.get('seconds', '?')} s."
    )
    lines.append("")
    lines.append(
        "Times are medians in milliseconds; a ratio is the median of the per-round ratios "
        "(÷ cat and ÷ grep: this command's time over theirs; nkf ÷ this: the pipeline's time "
        "over ours). Sessions of mokuji run whole (start, title, keyword, scan, result, one "
        "record when there are hits, exit 78) with `--encoding=shift_jis`, keys from a pipe "
        "and the screen to /dev/null. The nkf pipeline is "
        "`nkf -S -w -Z1 -h2 FILE | sed 's/ー/-/g' | grep -c -i -F KEYWORD`; its peak is the sum "
        "of its three processes. Hits: records counted (grep and nkf: lines)."
    )
    for size in reversed(sizes):
        path, nbytes = meta["file"][size]
        base = memory.get((size, "baseline"))
        lines.append("")
        lines.append(f"**{label(size)}** (`{path}`, {nbytes:,} bytes; the minimal C++ program "
                     f"peaks at {base} KiB)")
        lines.append("")
        lines.append("| Command | Keyword | Hits | Median ms | ms/MiB | ÷ cat | ÷ grep -c -F "
                     "| nkf ÷ this | ÷ dialogue | Peak KiB | Peak − baseline KiB |")
        lines.append("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
        for name, what, key in ROWS:
            med = median(size, name)
            grep = comparator(name, "grep")
            nkf = comparator(name, "nkf")
            peak = memory.get((size, name))
            over = "" if peak is None or base is None else f"{peak - base:+d}"
            lines.append(
                f"| {what} | {KEYWORDS.get(key, '') if key else ''} | {hits.get((size, name), '')} "
                f"| {fmt_ms(med)} | {med / 1000 / mib(size):.3f} "
                f"| {fmt_ratio(None if name == 'cat' else ratio(size, name, 'cat'))} "
                f"| {fmt_ratio(ratio(size, name, grep) if grep else None)} "
                f"| {fmt_ratio(ratio(size, nkf, name) if nkf else None)} "
                f"| {fmt_ratio(ratio(size, name, BATCH_LIMITS[name][0]) if name in BATCH_LIMITS else None)} "
                f"| {'' if peak is None else peak} | {over} |"
            )

    # The batch search over many small files, and its memory against the number of hits.
    if "files" in meta:
        count_files, path, nbytes = meta["files"]
        lines.append("")
        lines.append(f"**{count_files:,} small files** (`{path}/part*`, the 200 MiB index cut at "
                     f"line ends into pieces of at most 100 KiB; {nbytes:,} bytes in all)")
        lines.append("")
        lines.append("| Command | Keyword | Hits | Median ms | ÷ cat |")
        lines.append("|---|---|---:|---:|---:|")
        lines.append(f"| `cat FILE... > /dev/null` |  |  | {fmt_ms(median('files', 'cat-files'))} |  |")
        lines.append(f"| mokuji `-e` FILE... | {KEYWORDS['rare']} | "
                     f"{hits.get(('files', 'batch-files'), '')} | "
                     f"{fmt_ms(median('files', 'batch-files'))} | "
                     f"{fmt_ratio(ratio('files', 'batch-files', 'cat-files'))} |")
    if "all" in meta:
        path, nbytes = meta["all"]
        base = memory[("hits", "baseline")]
        lines.append("")
        lines.append(f"**Memory against hits** (`{path}`, {nbytes:,} bytes, 1,000,000 records; "
                     f"every hit written to /dev/null; the minimal C++ program peaks at "
                     f"{base} KiB)")
        lines.append("")
        lines.append("| Command | Keyword | Hits | Peak KiB | Peak − baseline KiB |")
        lines.append("|---|---|---:|---:|---:|")
        for name, what, word in (("batch-ten-line", "mokuji `-e`", "マンドラゴラ (10 records)"),
                                 ("batch-all-line", "mokuji `-e`", "ケルビムサーガ (every record)"),
                                 ("batch-ten-json", "mokuji `--format=json -e`",
                                  "マンドラゴラ (10 records)"),
                                 ("batch-all-json", "mokuji `--format=json -e`",
                                  "ケルビムサーガ (every record)")):
            peak = memory[("hits", name)]
            lines.append(f"| {what} | {word} | {hits.get(('hits', name), '')} | {peak} "
                         f"| {peak - base:+d} |")

    # Goals: ratios on the large file, where the start-up of a process no longer hides the scan;
    # memory and hit counts on both.
    big, small = sizes[-1], sizes[0]
    goals = []

    def goal(ok, text):
        goals.append(f"- {'PASS' if ok else 'FAIL'}: {text}")

    for name, (dialogue, limit) in BATCH_LIMITS.items():
        r = ratio(big, name, dialogue)
        goal(r <= limit, f"{label(big)}, {describe(name)}: {r:.2f}× the dialogue's session "
             f"{describe(dialogue)} (at most {limit})")
    if "files" in meta:
        r = ratio("files", "batch-files", "cat-files")
        goal(r <= FILES_CAT_LIMIT, f"{meta['files'][0]:,} small files, batch `-e` "
             f"{KEYWORDS['rare']}: {r:.2f}× cat of all of them (at most {FILES_CAT_LIMIT})")
    if "all" in meta:
        base = memory[("hits", "baseline")]
        for fmt in ("line", "json"):
            ten, every = memory[("hits", f"batch-ten-{fmt}")], memory[("hits", f"batch-all-{fmt}")]
            goal(max(ten, every) - base <= MEMORY_MARGIN_KIB,
                 f"peak memory, batch {fmt} format: {ten} KiB for 10 hits, {every} KiB for "
                 f"1,000,000, at most {max(ten, every) - base:+d} KiB against the minimal C++ "
                 f"program's {base} (at most +{MEMORY_MARGIN_KIB})")
            goal(every - ten <= SAME_MEMORY_KIB,
                 f"peak memory, batch {fmt} format: 1,000,000 hits take {every - ten:+d} KiB "
                 f"beside 10 (at most +{SAME_MEMORY_KIB})")
            goal(hits.get(("hits", f"batch-ten-{fmt}")) == "10"
                 and hits.get(("hits", f"batch-all-{fmt}")) == "1000000",
                 f"batch {fmt} format: {hits.get(('hits', f'batch-ten-{fmt}'))} and "
                 f"{hits.get(('hits', f'batch-all-{fmt}'))} lines written (10 and 1,000,000 "
                 f"planted)")
    for size in sizes:
        for name, (dialogue, _) in BATCH_LIMITS.items():
            a, b = hits.get((size, name)), hits.get((size, dialogue))
            goal(a == b, f"{label(size)}, hits of {describe(name)}: {a} (batch) and {b} "
                 f"(the dialogue's session)")

    for name in ("exact-rare", "exact-absent"):
        r = ratio(big, name, comparator(name, "grep"))
        goal(r <= EXACT_LIMIT, f"{label(big)}, {describe(name)}: "
             f"{r:.2f}× grep -c -F (at most {EXACT_LIMIT})")
    for name in ("folded-rare", "folded-absent", "folded-kata"):
        r = ratio(big, name, comparator(name, "grep"))
        goal(r <= FOLDED_LIMIT, f"{label(big)}, {describe(name)}: "
             f"{r:.2f}× grep -c -F (at most {FOLDED_LIMIT})")
    for name in ("folded-rare", "folded-absent", "folded-kata"):
        r = ratio(big, comparator(name, "nkf"), name)
        goal(r >= NKF_FACTOR, f"{label(big)}, {describe(name)}: the nkf pipeline "
             f"takes {r:.1f}× as long (at least {NKF_FACTOR:.0f}×)")
    ours = [name for name, what, _ in ROWS if what.startswith("mokuji")]
    for size in sizes:
        base = memory[(size, "baseline")]
        worst = max(ours, key=lambda n: memory[(size, n)])
        over = memory[(size, worst)] - base
        goal(over <= MEMORY_MARGIN_KIB,
             f"{label(size)}, peak memory: the largest of our sessions ({describe(worst)}) "
             f"{memory[(size, worst)]} KiB, {over:+d} KiB against the minimal C++ program's "
             f"{base} (at most +{MEMORY_MARGIN_KIB})")
    for name in ("exact-rare", "exact-absent", "folded-rare", "folded-absent", "folded-kata"):
        per_big = median(big, name) / mib(big)
        per_small = median(small, name) / mib(small)
        goal(per_big <= LINEAR_TOLERANCE * per_small,
             f"linear growth, {describe(name)}: {per_big / 1000:.3f} ms/MiB on {label(big)}, "
             f"{per_small / 1000:.3f} on {label(small)} (at most {LINEAR_TOLERANCE}× the small "
             f"file's, whose figure carries the start-up)")
    for size in sizes:
        for name, grep in (("exact-rare", "grep-rare"), ("exact-absent", "grep-absent"),
                           ("exact-kata", "grep-kata")):
            a, b = hits.get((size, name)), hits.get((size, grep))
            goal(a == b, f"{label(size)}, hits of {describe(name)}: "
                 f"{a} (mokuji) and {b} (grep -c -F)")
        planted = meta["planted"][size]
        got = hits.get((size, "exact-rare"))
        goal(got == str(planted),
             f"{label(size)}, the planted keyword: {got} hits of `/C`, planted {planted}")

    lines.append("")
    lines.append("Goals (ratios on the large file; memory and hit counts on both):")
    lines.append("")
    lines.extend(goals)
    text = "\n".join(lines) + "\n"
    sys.stdout.write(text)

    try:
        old = open(readme, encoding="utf-8").read()
    except FileNotFoundError:
        old = ""
    start, stop = old.find(BEGIN), old.find(END)
    block = f"{BEGIN}\n{text}{END}"
    if start >= 0 and stop > start:
        new = old[:start] + block + old[stop + len(END):]
    else:
        new = old + ("\n" if old and not old.endswith("\n") else "") + block + "\n"
    with open(readme, "w", encoding="utf-8") as f:
        f.write(new)
    failed = sum(g.startswith("- FAIL") for g in goals)
    print(f"bench: {len(goals) - failed} of {len(goals)} checks pass; table written to {readme}",
          file=sys.stderr)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "count":
        count(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "report":
        report(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
