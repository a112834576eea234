#!/usr/bin/env bash
# The keyword syntax's rows, on the 200 MiB index of bench/run.sh: a keyword of one field beside
# the same keyword anywhere (a rare one and a common one), a year range beside cat and beside the
# plain loop of bench/year_loop.cpp, and six keywords with a NOT and an OR beside one of them.
# Every search is a batch search with -c (the count alone, so that only the search is timed), and
# the common keyword also with every hit's line written, as a user would run it.
# Each command runs once to check that it works and to take its answer, then BENCH_RUNS times
# (default 15) in alternation, pinned to one processor (BENCH_CPU, default the last this process
# may use) as bench/run.sh pins its commands; a ratio is the median of the per-round ratios, shown
# with the middle half of them. "No slower" allows 5 %, the spread of the same work from round to
# round. Prints its table and writes it to bench/out/query.md (untracked); the exit status is 0
# whether or not the goals hold.
#   bench/query.sh [BUILD_DIR]   (make bench runs it after bench/run.sh and bench/instructions.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
build=${1:-build}
runs=${BENCH_RUNS:-15}
MOKUJI=$build/mokuji
OUT=bench/out
F=$OUT/200M-s1987/ZV.TXT
die() {
  echo "query: $*" >&2
  exit 1
}
[[ -x $MOKUJI ]] || die "no $MOKUJI: run 'make build' first"
[[ -f $F ]] || die "no $F: bench/run.sh makes it"
[[ $runs =~ ^[0-9]+$ && $runs -ge 1 ]] || die "BENCH_RUNS must be a positive number"
command -v taskset > /dev/null || die "taskset is missing: install the Debian package util-linux"
CPU=${BENCH_CPU:-$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')}
PIN=(taskset -c "$CPU")
"${PIN[@]}" true 2> /dev/null || die "cannot run on processor $CPU (BENCH_CPU)"

# The plain loop, built by the build's compiler with its flags.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" | head -n 1; }
CXX=$(cache_value CMAKE_CXX_COMPILER)
BUILD_TYPE=$(cache_value CMAKE_BUILD_TYPE)
read -r -a FLAGS <<< "$(cache_value CMAKE_CXX_FLAGS) $(cache_value "CMAKE_CXX_FLAGS_${BUILD_TYPE^^}")"
LOOP=$OUT/year_loop
"${CXX:-g++}" "${FLAGS[@]}" -std=c++20 -Wall -Wextra -Werror bench/year_loop.cpp -o "$LOOP" ||
  die "cannot build bench/year_loop.cpp"

sjis() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
RARE=$(sjis ケルビムサーガ)  # planted in 40 main titles
COMMON=$(sjis ｺﾝﾋﾟｭｰﾀ)       # folded, in half of the records, in a good part of their main titles
TITLE=$(sjis 題)
YEARS=$(sjis 年:1985-1990)
SIX=(-e "$COMMON" -e "$(sjis '!ゲーム')" -e "$(sjis '題:データ|プログラム')" -e "$(sjis 年:1985-)"
  -e "$(sjis 頁:1-99)" -e "$(sjis '!筆者:編集部')")

NAMES=(cat loop rare rare-field common common-field lines lines-field years six)
declare -A WHAT=(
  [cat]="\`cat FILE\`"
  [loop]="the plain loop of \`bench/year_loop.cpp\` (each CR found, the year read)"
  [rare]="\`-c -e ケルビムサーガ\` (anywhere)"
  [rare-field]="\`-c -e 題:ケルビムサーガ\` (in the main title)"
  [common]="\`-c -e ｺﾝﾋﾟｭｰﾀ\` (anywhere)"
  [common-field]="\`-c -e 題:ｺﾝﾋﾟｭｰﾀ\` (in the main title)"
  [lines]="\`-e ｺﾝﾋﾟｭｰﾀ\` (anywhere, every hit's line written)"
  [lines-field]="\`-e 題:ｺﾝﾋﾟｭｰﾀ\` (in the main title, every hit's line written)"
  [years]="\`-c -e 年:1985-1990\` (every record's year read)"
  [six]="\`-c\` six: ｺﾝﾋﾟｭｰﾀ, !ゲーム, 題:データ\\|プログラム, 年:1985-, 頁:1-99, !筆者:編集部"
)
ours() { "${PIN[@]}" "$MOKUJI" --encoding=shift_jis -c "$@" "$F"; }
# The lines go to /dev/null (the answer is their number).
lines() {
  if [[ -n ${COUNTING:-} ]]; then
    "${PIN[@]}" "$MOKUJI" --encoding=shift_jis "$@" "$F" | wc -l
  else
    "${PIN[@]}" "$MOKUJI" --encoding=shift_jis "$@" "$F" > /dev/null
  fi
}
command_of() {
  case $1 in
    cat) "${PIN[@]}" cat "$F" ;;
    loop) "${PIN[@]}" "$LOOP" "$F" ;;
    rare) ours -e "$RARE" ;;
    rare-field) ours -e "$TITLE:$RARE" ;;
    common) ours -e "$COMMON" ;;
    common-field) ours -e "$TITLE:$COMMON" ;;
    lines) lines -e "$COMMON" ;;
    lines-field) lines -e "$TITLE:$COMMON" ;;
    years) ours -e "$YEARS" ;;
    six) ours "${SIX[@]}" ;;
  esac
}

declare -A ANSWER TIMES
for name in "${NAMES[@]}"; do
  if [[ $name == cat ]]; then
    command_of cat > /dev/null || die "cat failed"
    continue
  fi
  ANSWER[$name]=$(COUNTING=1 command_of "$name") || die "$name failed"
done
for ((round = 1; round <= runs; ++round)); do
  echo "query: round $round of $runs" >&2
  for name in "${NAMES[@]}"; do
    t0=$EPOCHREALTIME
    command_of "$name" > /dev/null
    t1=$EPOCHREALTIME
    TIMES[$name]+="$((${t1/./} - ${t0/./})),"
  done
done

rows=()
for name in "${NAMES[@]}"; do
  rows+=("$name	${WHAT[$name]}	${ANSWER[$name]:-}	${TIMES[$name]}")
done
mkdir -p "$OUT"
printf '%s\n' "${rows[@]}" > "$OUT/query.tsv"
python3 - "$OUT/query.tsv" "$runs" "$(stat -c %s "$F")" "$CPU" <<'PY' | tee "$OUT/query.md"
import statistics, sys
path, runs, size, cpu = sys.argv[1:5]
what, answer, times, names = {}, {}, {}, []
for line in open(path, encoding="utf-8"):
    name, text, value, spans = line.rstrip("\n").split("\t")
    names.append(name)
    what[name], answer[name] = text, value
    times[name] = [int(t) for t in spans.split(",") if t]
def ratios(a, b):
    return sorted(x / y for x, y in zip(times[a], times[b]))
def shown(a, b):
    r = ratios(a, b)
    q = len(r) // 4
    return f"{statistics.median(r):.2f} ({r[q]:.2f}–{r[len(r) - 1 - q]:.2f})"
print(f"On `bench/out/200M-s1987/ZV.TXT` ({int(size):,} bytes), every command on processor {cpu},")
print(f"{runs} rounds. A ratio is the median of the per-round ratios, the middle half of them in")
print("brackets.")
print()
print("| Command | answer | median ms | ÷ cat | ÷ the plain loop |")
print("|---|---:|---:|---:|---:|")
for n in names:
    ms = statistics.median(times[n]) / 1000
    print(f"| {what[n]} | {answer[n]} | {ms:.1f} | {shown(n, 'cat')} | {shown(n, 'loop')} |")
print()
goals = [
    ("A keyword in one field, rare", "rare-field", "rare", 1.05),
    ("A keyword in one field, common", "common-field", "common", 1.05),
    ("A keyword in one field, common, lines written", "lines-field", "lines", 1.05),
    ("A year range", "years", "cat", 2.0),
    ("Six keywords with a NOT and an OR", "six", "common", 2.0),
]
print("| Question | against | ratio | goal | |")
print("|---|---|---:|---:|---|")
for label, a, b, limit in goals:
    verdict = "PASS" if statistics.median(ratios(a, b)) <= limit else "FAIL"
    print(f"| {label} | {what[b]} | {shown(a, b)} | ≤ {limit} | {verdict} |")
PY
