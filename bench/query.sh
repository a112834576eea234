#!/usr/bin/env bash
# The keyword syntax's speed on the 200 MiB index of bench/run.sh: a keyword of one field beside
# the same keyword anywhere (a rare one and a common one), a year range beside cat and beside the
# plain loop of bench/year_loop.cpp, and six keywords with a NOT and an OR beside one of them.
# Every command is a batch search with -c (the count alone, so that writing hits costs nothing and
# only the search is timed), run once to warm up and to take its count, then BENCH_RUNS times
# (default 10) in alternation; a ratio is the median of the per-round ratios. "No slower" allows
# 5 %, the spread of the same work from run to run. Writes its table between the query markers of
# bench/README.md; exits 0 whether or not the goals hold.
#   bench/query.sh [BUILD_DIR]   (run by bench/run.sh, after the index is made)
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
build=${1:-build}
runs=${BENCH_RUNS:-10}
MOKUJI=$build/mokuji
F=bench/out/200M-s1987/ZV.TXT
die() {
  echo "query: $*" >&2
  exit 1
}
[[ -x $MOKUJI ]] || die "no $MOKUJI"
[[ -f $F ]] || die "no $F (bench/run.sh makes it)"

# The plain loop, built by the build's compiler with its flags, as bench/run.sh builds its baseline.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" | head -n 1; }
CXX=$(cache_value CMAKE_CXX_COMPILER)
BUILD_TYPE=$(cache_value CMAKE_BUILD_TYPE)
read -r -a FLAGS <<< "$(cache_value CMAKE_CXX_FLAGS) $(cache_value "CMAKE_CXX_FLAGS_${BUILD_TYPE^^}")"
LOOP=bench/out/year_loop
"${CXX:-g++}" "${FLAGS[@]}" -std=c++20 -Wall -Wextra -Werror bench/year_loop.cpp -o "$LOOP" ||
  die "cannot build bench/year_loop.cpp"

sjis() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
RARE=$(sjis ケルビムサーガ)  # planted in 40 main titles
COMMON=$(sjis コンピュータ)  # in most records, a good part of them in the main title
TITLE=$(sjis 題)
YEARS=$(sjis 年:1985-1990)
SIX=(-e "$COMMON" -e "$(sjis '!ゲーム')" -e "$(sjis '題:データ|プログラム')" -e "$(sjis 年:1985-)"
  -e "$(sjis 頁:1-99)" -e "$(sjis '!筆者:編集部')")

# name|what the table says|command words (batch searches get the program's name and -c first)
ours() { "$MOKUJI" --encoding=shift_jis -c "$@" "$F"; }
declare -A WHAT
NAMES=()
plan() {
  NAMES+=("$1")
  WHAT[$1]=$2
}
plan cat "\`cat FILE > /dev/null\`"
plan loop "the plain loop of \`bench/year_loop.cpp\`: each CR found, the year read"
plan rare "\`-e\` ケルビムサーガ (rare, anywhere)"
plan rare-field "\`-e\` 題:ケルビムサーガ (rare, in the main title)"
plan common "\`-e\` コンピュータ (common, anywhere)"
plan common-field "\`-e\` 題:コンピュータ (common, in the main title)"
plan years "\`-e\` 年:1985-1990 (a year range: every record's year)"
plan six "six keywords: コンピュータ, !ゲーム, 題:データ\\|プログラム, 年:1985-, 頁:1-99, !筆者:編集部"
command_of() {
  case $1 in
    cat) cat "$F" ;;
    loop) "$LOOP" "$F" ;;
    rare) ours -e "$RARE" ;;
    rare-field) ours -e "$TITLE:$RARE" ;;
    common) ours -e "$COMMON" ;;
    common-field) ours -e "$TITLE:$COMMON" ;;
    years) ours -e "$YEARS" ;;
    six) ours "${SIX[@]}" ;;
  esac
}

declare -A HITS TIMES
for name in "${NAMES[@]}"; do
  out=$(command_of "$name" | tail -c 20) || die "$name failed"
  [[ $name == cat ]] || HITS[$name]=${out##*$'\n'}
done
for ((round = 1; round <= runs; ++round)); do
  echo "query: round $round of $runs" >&2
  for name in "${NAMES[@]}"; do
    t0=$EPOCHREALTIME
    command_of "$name" > /dev/null
    t1=$EPOCHREALTIME
    TIMES[$name]+="$((${t1/./} - ${t0/./})) "
  done
done

table=$(
  python3 - "$runs" "$(stat -c %s "$F")" "$(nproc)" <<PY
import statistics, sys
runs, size, cpus = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
names = "${NAMES[*]}".split()
what = {$(for n in "${NAMES[@]}"; do printf '"%s": r"""%s""", ' "$n" "${WHAT[$n]}"; done)}
hits = {$(for n in "${!HITS[@]}"; do printf '"%s": "%s", ' "$n" "${HITS[$n]}"; done)}
times = {$(for n in "${NAMES[@]}"; do printf '"%s": [%s], ' "$n" "$(tr ' ' ',' <<< "${TIMES[$n]}")"; done)}
def ratio(a, b):
    return statistics.median(x / y for x, y in zip(times[a], times[b]))
# "No slower" allows the spread that the same work shows from run to run on a shared machine: a
# rare keyword in one field costs what it costs anywhere, and 40 looks into a main title more.
goals = [
    ("a field keyword no slower than anywhere: rare", "rare-field", "rare", 1.05),
    ("a field keyword no slower than anywhere: common", "common-field", "common", 1.05),
    ("a year range within 2x cat", "years", "cat", 2.0),
    ("six keywords with a NOT and an OR within 2x one keyword", "six", "common", 2.0),
]
print(f"On \`bench/out/200M-s1987/ZV.TXT\` ({size:,} bytes), {runs} timed rounds after one warm-up,")
print(f"\`nproc\` {cpus}. Medians in milliseconds; ratios are medians of the per-round ratios.")
print()
print("| Command | Hits | Median ms | ÷ cat | ÷ the plain loop |")
print("|---|---:|---:|---:|---:|")
for n in names:
    ms = statistics.median(times[n]) / 1000
    print(f"| {what[n]} | {hits.get(n, '')} | {ms:.1f} | {ratio(n, 'cat'):.2f} | {ratio(n, 'loop'):.2f} |")
print()
for label, a, b, limit in goals:
    r = ratio(a, b)
    print(f"- {'PASS' if r <= limit else 'FAIL'}: {label}: {r:.2f} (limit {limit})")
PY
)
printf '%s\n' "$table"
python3 - "$table" <<'PY'
import sys
path = "bench/README.md"
text = open(path, encoding="utf-8").read()
begin, end = "<!-- query:begin -->", "<!-- query:end -->"
block = begin + "\n" + sys.argv[1] + "\n" + end
if begin in text and end in text:
    text = text[:text.index(begin)] + block + text[text.index(end) + len(end):]
else:
    text = text.rstrip("\n") + "\n\n## Keyword syntax\n\n" + block + "\n"
open(path, "w", encoding="utf-8").write(text)
PY
