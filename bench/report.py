#!/usr/bin/env python3
"""The arithmetic of bench/run.sh and bench/instructions.sh.

  report.py cut FILE DIR BYTES COUNT  cuts FILE at line ends into pieces of at most BYTES bytes,
                                      the first COUNT of them as DIR/part0000 ..., each written
                                      in one write
  report.py count SCREEN_FILE         prints the hit count that the last result screen of a
                                      session showed (0 for the no-hit message)
  report.py check OUT                 compares the answers in OUT/answers.tsv: every peer's with
                                      the program's, the planted numbers; fails on a difference
  report.py report OUT                reads OUT/{meta,times,memory,answers,instructions}.tsv and
                                      writes the tables and the goal checks to OUT/results.md
                                      (and the goals to standard output)

Times are medians of the timed rounds; a ratio is the median of the per-round ratios of two
commands that ran in the same round, so that a change of the machine's load between rounds
cancels out. Its spread is the middle half of the per-round ratios (the first to the third
quartile); where a goal's limit lies within it, the wall clock cannot tell, and a goal between two
runs of the program is settled by their instruction counts when bench/instructions.sh has
counted them.
"""

import collections
import os
import statistics
import sys

COUNT_TEXT = "キーワードを含むレコードは".encode("cp932")
NO_HITS_TEXT = "該当レコードが存在しません".encode("cp932")

PLANTED_RARE = 40
MEMORY_MARGIN_KIB = 1024
# Many hits touch pages that a few do not (the output buffer up to its flush mark, more of a
# translation table); anything beyond that would be memory growing with the hits.
SAME_MEMORY_KIB = 128

# What each timed command is, for the tables.
COMMANDS = {
    "cat": "`cat FILE`",
    "rg-count-rare": "`rg -c '(?-u)\\x83\\x50…'` (ケルビムサーガ, raw bytes)",
    "count-exact-rare": "mokuji `-c --exact=ケルビムサーガ`",
    "count-fold-rare": "mokuji `-c -e ケルビムサーガ`",
    "count-fold15": "mokuji `-c -e しんせさいざー`",
    "count-fold-three": "mokuji `-c -e しんせさいざー -e midi -e ｺﾝﾋﾟｭｰﾀ`",
    "rg-lines-synth": "`rg '(?-u)\\x83\\x56…'` (シンセサイザー, raw bytes)",
    "lines-synth": "mokuji `--exact=シンセサイザー`",
    "rg-lines-utf8": "`rg シンセサイザー` on the UTF-8 copy",
    "lines-utf8": "mokuji `--encoding=utf-8 --exact=シンセサイザー`",
    "json-synth": "mokuji `--format=json --exact=シンセサイザー`",
    "json-rare": "mokuji `--format=json --exact=ケルビムサーガ`",
    "session-exact-rare": "mokuji dialogue `/C`, ケルビムサーガ",
    "session-fold-rare": "mokuji dialogue `/N`, ケルビムサーガ",
    "cat-files": "`cat FILE...`",
    "rg-files": "`rg -j1 -c '(?-u)\\x83\\x50…' FILE...`",
    "files-exact": "mokuji `-j 1 -c --exact=ケルビムサーガ FILE...`",
    "files-fold": "mokuji `-j 1 -c -e ケルビムサーガ FILE...`",
    "csv-synth": "mokuji `--format=csv --exact=シンセサイザー`",
    "csv-rare": "mokuji `--format=csv --exact=ケルビムサーガ`",
    "rg-eight": "`rg -j 8 -c '(?-u)\\x83\\x50…'` (8 files of 200 MiB)",
    "eight": "mokuji `-j 8 -c --exact=ケルビムサーガ` (8 files of 200 MiB)",
    "eight-fold": "mokuji `-j 8 -c -e ケルビムサーガ` (8 files of 200 MiB)",
    "nkf-rare": "`nkf -S -w -Z1 -h2 FILE | sed 's/ー/-/g' | grep -c -i -F ケルビムサーガ`",
}

# The goals of the benchmark's issue, in its order: (row, group, command, against, limit, note).
# `against` is another command of the same rounds, or "cat".
GOALS = [
    ("Exact, few hits (`-c`)", "large", "count-exact-rare", "rg-count-rare", 1.0,
     "within about 1.05× cat, rg's count of the same raw bytes"),
    ("Folded, few hits (`-c`)", "large", "count-fold-rare", "cat", 1.3,
     "the mapping's page faults: the exact count is itself about 1.35× cat, rg's 1.5×"),
    ("Folded, a common word (`-c`, 11.6 % of records)", "large", "count-fold15", "cat", 2.5,
     "as few hits, and about 100 ns a hit beyond the rare word's search"),
    ("Three folded keywords (`-c`)", "large", "count-fold-three", "count-fold15", 1.5,
     "against the first of them alone"),
    ("Lines out, Shift-JIS (88,028 hits)", "large", "lines-synth", "rg-lines-synth", 1.0,
     "the output writers"),
    ("Lines out, UTF-8 (88,028 hits)", "large", "lines-utf8", "rg-lines-utf8", 1.0,
     "the output writers"),
    ("JSON out, same hits", "large", "json-synth", "lines-synth", 2.0, "against the line format"),
    ("JSON, few hits", "large", "json-rare", "count-exact-rare", 1.1, "against `-c`"),
    ("CSV out, same hits", "large", "csv-synth", "lines-synth", 2.0,
     "as JSON: against the line format"),
    ("CSV, few hits", "large", "csv-rare", "count-exact-rare", 1.1, "as JSON: against `-c`"),
    ("2,000 small files, one worker", "files", "files-exact", "rg-files", 1.0, "`rg -j1`"),
    ("8 files of 200 MiB, `-j 8`", "eight", "eight", "rg-eight", 1.2,
     "`rg -j 8`, both on the same 8 processors"),
]
# Pairs of runs of the program whose instructions settle a wall clock within noise.
INSTRUCTION_PAIRS = {
    ("count-fold-three", "count-fold15"),
    ("json-synth", "lines-synth"),
    ("json-rare", "count-exact-rare"),
    ("csv-synth", "lines-synth"),
    ("csv-rare", "count-exact-rare"),
}
# Anonymous memory of eight workers beside one, for each extra worker.
WORKER_MEMORY_KIB = 1024


def cut(path, directory, limit, count):
    limit, count = int(limit), int(count)
    os.makedirs(directory, exist_ok=True)
    data = open(path, "rb").read()
    start = 0
    for n in range(count):
        if start >= len(data):
            break
        end = min(start + limit, len(data))
        if end < len(data):
            lf = data.rfind(b"\n", start, end)
            if lf >= start:
                end = lf + 1
        fd = os.open(os.path.join(directory, f"part{n:04d}"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC,
                     0o644)
        try:
            piece = memoryview(data)[start:end]
            while piece:
                written = os.write(fd, piece)
                piece = piece[written:]
        finally:
            os.close(fd)
        start = end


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
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def answers_of(out):
    return {(row[0], row[1]): int(row[2]) for row in read_tsv(f"{out}/answers.tsv")}


# The comparisons of the answers: (what, group, name, group, name or a number).
def answer_checks(a):
    large = lambda name: a.get(("large", name))
    files = lambda name: a.get(("files", name))
    return [
        ("rg's count of ケルビムサーガ and the program's exact count",
         large("rg-count-rare"), large("count-exact-rare")),
        ("the exact count of ケルビムサーガ and the number planted", large("count-exact-rare"),
         PLANTED_RARE),
        ("the folded count of ケルビムサーガ and the number planted", large("count-fold-rare"),
         PLANTED_RARE),
        ("the dialogue's counts (/C, /N) and the batch's", (large("session-exact-rare"),
         large("session-fold-rare")), (large("count-exact-rare"), large("count-fold-rare"))),
        ("the exact count of ホログラム, planted nowhere", large("count-exact-absent"), 0),
        ("rg's lines of シンセサイザー and the program's", large("rg-lines-synth"),
         large("lines-synth")),
        ("the program's lines of シンセサイザー and its count", large("lines-synth"),
         large("count-exact-synth")),
        ("rg's lines of シンセサイザー in the UTF-8 copy and its count there",
         large("rg-lines-utf8"), large("rg-count-utf8")),
        ("the program's UTF-8 lines and the Shift-JIS ones", large("lines-utf8"),
         large("lines-synth")),
        ("the JSON objects and the lines", large("json-synth"), large("lines-synth")),
        ("the JSON objects of ケルビムサーガ and its count", large("json-rare"),
         large("count-exact-rare")),
        ("rg's counts over the small files and the program's exact ones", files("rg-files"),
         files("files-exact")),
        ("the program's folded and exact counts over the small files", files("files-fold"),
         files("files-exact")),
        ("the CSV rows of ケルビムサーガ (and the header) and its count",
         large("csv-rare"), (large("count-exact-rare") or 0) + 1),
    ] + ([
        ("rg's counts over the eight files and the program's", a.get(("eight", "rg-eight")),
         a.get(("eight", "eight"))),
        ("the planted count over the eight files, exact and folded",
         (a.get(("eight", "eight")), a.get(("eight", "eight-fold"))), (8 * PLANTED_RARE,) * 2),
    ] if ("eight", "eight") in a else [])


def check(out):
    a = answers_of(out)
    failed = 0
    for what, got, want in answer_checks(a):
        if got != want or got is None:
            print(f"bench: {what} differ: {got} and {want}", file=sys.stderr)
            failed += 1
    three, first = a.get(("large", "count-fold-three")), a.get(("large", "count-fold15"))
    if three is None or first is None or three > first:
        print(f"bench: three keywords found more records ({three}) than the first alone ({first})",
              file=sys.stderr)
        failed += 1
    sys.exit(1 if failed else 0)


def fmt_ms(us):
    ms = us / 1000
    return f"{ms:.1f}" if ms < 100 else f"{ms:.0f}"


def report(out):
    meta = {}
    files = {}
    for row in read_tsv(f"{out}/meta.tsv"):
        if row[0] == "file":
            files[row[1]] = (row[2], int(row[3]), int(row[4]))
        else:
            meta[row[0]] = row[1]
    times = collections.defaultdict(dict)  # (group, name) -> {round: us}
    for group, name, rnd, us in read_tsv(f"{out}/times.tsv"):
        times[(group, name)][int(rnd)] = int(us)
    memory = {row[0]: (int(row[1]), int(row[2])) for row in read_tsv(f"{out}/memory.tsv")}
    a = answers_of(out)
    instructions = {row[0]: int(row[1]) for row in read_tsv(f"{out}/instructions.tsv")
                    if len(row) == 2}
    pairs = [row for row in read_tsv(f"{out}/instructions.tsv") if len(row) > 2]

    def median(group, name):
        return statistics.median(times[(group, name)].values())

    def ratios(group, name, against):
        ta, tb = times[(group, name)], times[(group, "cat-files" if against == "cat" and
                                                 group == "files" else against)]
        return sorted(ta[r] / tb[r] for r in ta if r in tb)

    def spread(values):
        if len(values) < 4:
            return values[0], values[-1]
        q = statistics.quantiles(values, n=4)
        return q[0], q[2]

    lines = []
    lines.append(f"# Benchmark results, {meta.get('date', '?')}")
    lines.append("")
    lines.append(
        f"Machine: {meta.get('cpu', '?')}, `nproc` {meta.get('nproc', '?')}, Linux "
        f"{meta.get('kernel', '?')}; every command pinned to processor {meta.get('pinned', '?')} "
        f"with the `cat` that reads its output. Commit {meta.get('commit', '?')}; "
        f"{meta.get('compiler', '?')}; {meta.get('rg', '?')}; {meta.get('nkf', '?')}. "
        f"{meta.get('runs', '?')} timed rounds after the answers were checked, the commands "
        f"alternating within each round; whole bench {meta.get('seconds', '?')} s.")
    lines.append("")
    for key, what in (("large", "the index"), ("utf8", "its UTF-8 copy"),
                      ("files", "the small files"), ("all", "the all-hits index"),
                      ("eight", "the eight indexes")):
        if key in files:
            path, size, count_ = files[key]
            unit = "files" if key in ("files", "eight") else "lines"
            lines.append(f"- {what}: `{path}`, {size:,} bytes, {count_:,} {unit}")
    lines.append("")

    # The goals.
    goals_out = []
    lines.append("## The goals")
    lines.append("")
    lines.append("| Question | mokuji | against | ratio (median; middle half) | "
                 "instructions | goal | | note |")
    lines.append("|---|---|---|---:|---:|---:|---|---|")
    for row, group, name, against, limit, note in GOALS:
        r = ratios(group, name, against)
        if not r:
            continue
        med = statistics.median(r)
        low, high = spread(r)
        verdict = "PASS" if med <= limit else "FAIL"
        insn = ""
        if (name, against) in INSTRUCTION_PAIRS and name in instructions and \
                against in instructions:
            ir = instructions[name] / instructions[against]
            insn = f"{ir:.3f}"
            if low <= limit <= high:
                verdict = ("PASS" if ir <= limit else "FAIL") + " (by instructions)"
        against_text = "cat" if against == "cat" else COMMANDS[against]
        lines.append(f"| {row} | {COMMANDS[name]} ({fmt_ms(median(group, name))} ms) | "
                     f"{against_text} | {med:.2f} ({low:.2f}–{high:.2f}) | {insn} | "
                     f"≤ {limit} | {verdict} | {note} |")
        goals_out.append(f"{verdict}: {row}: {med:.2f}× {against_text} (at most {limit})")
    if ("eight", "eight") not in times:
        lines.append("| 8 files of 200 MiB, `-j 8` | | | | | ≤ 1.2 | not run | fewer than 8 "
                     "processors |")
        goals_out.append("not run: 8 files of 200 MiB: fewer than 8 processors")
    lines.append("")

    # Earlier goals, kept.
    earlier = []

    def goal(ok, text):
        earlier.append(f"- {'PASS' if ok else 'FAIL'}: {text}")
        goals_out.append(f"{'PASS' if ok else 'FAIL'}: {text}")

    base = memory.get("baseline")
    if base:
        # The workers' runs are held to the worker goal below, not to the one-worker floor.
        worst = max((n for n in memory if n != "baseline" and not n.startswith("workers8")),
                    key=lambda n: memory[n][0])
        over = memory[worst][0] - base[0]
        goal(over <= MEMORY_MARGIN_KIB,
             f"anonymous memory: the most of any run ({worst}) {memory[worst][0]} KiB, "
             f"{over:+d} KiB beside the minimal C++ program's {base[0]} (at most "
             f"+{MEMORY_MARGIN_KIB}, whatever the hits)")
        for fmt in ("line", "json"):
            one, eight = memory.get(f"workers1-{fmt}"), memory.get(f"workers8-{fmt}")
            if one and eight:
                each = (eight[0] - one[0]) / 7
                goal(each <= WORKER_MEMORY_KIB,
                     f"anonymous memory per extra worker, {fmt} format, every record of 8 files a "
                     f"hit: {eight[0]} KiB with 8 workers, {one[0]} with 1, {each:+.0f} KiB each "
                     f"(at most +{WORKER_MEMORY_KIB})")
        for fmt in ("line", "json"):
            ten, every = memory[f"ten-{fmt}"][0], memory[f"all-{fmt}"][0]
            goal(every - ten <= SAME_MEMORY_KIB,
                 f"anonymous memory, {fmt} format: {a.get(('hits', 'all')):,} hits take "
                 f"{every - ten:+d} KiB beside {a.get(('hits', 'ten'))} (at most "
                 f"+{SAME_MEMORY_KIB})")
    r = ratios("files", "files-fold", "cat")
    if r:
        med = statistics.median(r)
        goal(med <= 2.5, f"2,000 small files, folded: {med:.2f}× cat of all of them (at most 2.5)")
    nkf = times.get(("nkf", "nkf-rare"))
    if nkf:
        ours = times[("nkf", "count-fold-rare")]
        med = statistics.median(nkf[k] / ours[k] for k in nkf if k in ours)
        goal(med >= 5, f"the folding pipeline takes {med:.0f}× as long as the folded search "
             f"(at least 5×)")
    for what, got, want in answer_checks(a):
        goal(got == want, f"{what}: {got} and {want}")

    # Every command.
    lines.append("## Every command")
    lines.append("")
    lines.append("| Command | answer | median ms | ÷ cat | MB/s |")
    lines.append("|---|---:|---:|---:|---:|")
    sizes = {"large": files.get("large", (0, 0, 0))[1], "files": files.get("files", (0, 0, 0))[1],
             "eight": files.get("eight", (0, 0, 0))[1]}
    for group in ("large", "files", "eight", "nkf"):
        for (g, name), _ in times.items():
            if g != group:
                continue
            med = median(group, name)
            cat_name = "cat-files" if group == "files" else "cat"
            rel = "" if name.startswith("cat") or (group, cat_name) not in times else \
                f"{statistics.median(ratios(group, name, cat_name)):.2f}"
            size = sizes.get(group if group in sizes else "large", 0)
            answer = a.get((group if group != "nkf" else "large", name), "")
            what = COMMANDS.get(name, name) + (" (in the pipeline's rounds)"
                                               if group == "nkf" and name != "nkf-rare" else "")
            lines.append(f"| {what} | {answer} | {fmt_ms(med)} | {rel} | {size / med:.0f} |")
    lines.append("")
    lines.append("Answers: records counted, lines written, or bytes for cat. MB/s: the bytes "
                 "searched (not written) over the median time.")
    lines.append("")

    if memory:
        lines.append("## Anonymous memory")
        lines.append("")
        lines.append("RssAnon, sampled while the command runs and read at its exit; the peak "
                     "resident size (VmHWM) beside it counts the program's and its libraries' "
                     "file pages too.")
        lines.append("")
        lines.append("| Run | RssAnon KiB | − baseline | VmHWM KiB |")
        lines.append("|---|---:|---:|---:|")
        for name, (anon, hwm) in memory.items():
            lines.append(f"| {name} | {anon} | {anon - base[0]:+d} | {hwm} |")
        lines.append("")

    if pairs:
        lines.append("## Instructions")
        lines.append("")
        lines.append("Counted by callgrind (which runs the AVX2 kernels: valgrind has no AVX-512): "
                     "each batch search beside the dialogue's session of the same search, on the "
                     "5 MiB index; the batch executes no more instructions (limit 1.0), the three "
                     "keywords' at most 1.2 times as many.")
        lines.append("")
        lines.append("| batch search | dialogue's session | batch | batch ÷ dialogue | limit | |")
        lines.append("|---|---:|---:|---:|---:|---|")
        for label, dialogue, batch, limit in pairs:
            ratio = int(batch) / int(dialogue)
            ok = ratio <= float(limit)
            lines.append(f"| {label} | {int(dialogue):,} | {int(batch):,} | {ratio:.3f} | {limit} | "
                         f"{'PASS' if ok else 'FAIL'} |")
            goals_out.append(f"{'PASS' if ok else 'FAIL'}: instructions of {label}: {ratio:.3f}× "
                             f"the dialogue's (at most {limit})")
        lines.append("")
        if instructions:
            lines.append("Instructions of the goals' runs on the large index: " + ", ".join(
                f"{COMMANDS.get(k, k)} {v:,}" for k, v in instructions.items()) + ".")
            lines.append("")

    lines.append("## Earlier goals")
    lines.append("")
    lines.extend(earlier)
    lines.append("")
    with open(f"{out}/results.md", "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    for g in goals_out:
        print(g)
    failed = sum(g.startswith("FAIL") for g in goals_out)
    print(f"bench: {len(goals_out) - failed} of {len(goals_out)} checks do not fail; results in "
          f"{out}/results.md", file=sys.stderr)


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "cut":
        cut(*sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "count":
        count(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "check":
        check(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "report":
        report(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
