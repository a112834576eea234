#!/usr/bin/env bash
# The side-by-side benchmark behind `make bench`: batch searches and dialogue sessions of the
# program beside cat, ripgrep on the same bytes and a folding pipeline (nkf | sed | grep -i), on
# synthetic kana-heavy indexes made by the index generator with fixed seeds. Every peer's answer
# (its count of records or lines) is checked equal to the program's before anything is timed; then
# every command runs BENCH_RUNS times (default 21) in alternation, A B C A B C ..., each pinned to
# one processor (BENCH_CPU, default the last this process may use) with whatever reads its output,
# so that a change in the machine's load falls on all of them alike. Anonymous memory comes from
# bench/rss_anon.cpp. bench/report.py turns the raw figures into medians, medians of the
# per-round ratios and the goal checks, and writes bench/out/results.md (untracked); the
# instruction counts (bench/instructions.sh, which make bench runs next) are added there too.
#
# The exit status is 0 when the measurements were made, whether or not the goals hold; it is
# non-zero only when something breaks: a tool missing (the message names its package; nothing is
# installed here), a peer that counts differently, a command that fails.
# The plan names the keyword variables, which run_entry reads indirectly.
# shellcheck disable=SC2034
set -euo pipefail

cd "$(dirname "$0")/.."
export LC_ALL=C

RUNS=${BENCH_RUNS:-21}
BUILD=${BUILD:-build}  # the Makefile's BUILD, when make passes it on
MOKUJI=$BUILD/mokuji
GEN=$BUILD/mokuji-gen-index
OUT=bench/out  # git-ignored
SEED=1987
PERIODICAL=ZV

die() {
  echo "bench: $*" >&2
  exit 1
}

[[ -x $MOKUJI && -x $GEN ]] || die "$MOKUJI and $GEN are missing: run 'make build' first"
[[ $RUNS =~ ^[0-9]+$ && $RUNS -ge 1 ]] || die "BENCH_RUNS must be a positive number"

# need COMMAND PACKAGE: the tools come from the distribution (./dev packages bench); this script
# installs nothing.
need() {
  command -v "$1" > /dev/null ||
    die "$1 is missing: install the Debian package $2 (./dev packages bench sets up all the bench needs)"
}
need rg ripgrep
need nkf nkf
need python3 python3
need iconv libc-bin
need taskset util-linux
need dd coreutils

CPU=${BENCH_CPU:-$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')}
[[ $CPU =~ ^[0-9]+$ ]] || die "BENCH_CPU must be a processor number"
PIN=(taskset -c "$CPU")
"${PIN[@]}" true 2> /dev/null || die "cannot run on processor $CPU (BENCH_CPU)"

mkdir -p "$OUT"
STARTED=$EPOCHREALTIME

# ---------------------------------------------------------------------------------------------
# Keywords: Shift-JIS bytes written as hex. Each exact keyword starts with a katakana lead byte
# and is katakana throughout, so ripgrep, which matches bytes anywhere, counts the records the
# program counts; the check before timing makes sure of it.

# shellcheck disable=SC2001 # a pattern on every pair of characters
hex_bytes() { printf '%b' "$(sed 's/../\\x&/g' <<< "$1")"; }
# The bytes as a ripgrep pattern that matches them raw (ripgrep takes no non-UTF-8 -F pattern).
# shellcheck disable=SC2001
rg_bytes() { printf '(?-u)%s' "$(sed 's/../\\x&/g' <<< "$1")"; }

RARE_HEX=8350838b837283808354815b834b  # ケルビムサーガ, planted in 40 records (1 per 5 MiB)
ABSENT_HEX=837a838d834f83898380        # ホログラム, planted in none
SYNTH_HEX=83568393835a835483438355815b # シンセサイザー, the full-width word: 6.6 % of records
FOLD15_HEX=82b582f182b982b382a282b4815b # しんせさいざー, folded: 11.6 % of records
MIDI_HEX=6d696469                       # midi, folded: 11.6 %
COMMON_HEX=baddcbdfadb0c0               # ｺﾝﾋﾟｭｰﾀ, folded: half of the records
TEN_HEX=837d83938368838983538389        # マンドラゴラ, planted in 10 records of the all-hits index
for key in RARE ABSENT SYNTH FOLD15 MIDI COMMON TEN; do
  hex=${key}_HEX
  printf -v "$key" '%s' "$(hex_bytes "${!hex}")"
done
RARE_RG=$(rg_bytes $RARE_HEX)
SYNTH_RG=$(rg_bytes $SYNTH_HEX)
SYNTH_UTF8=$(printf '%s' "$SYNTH" | iconv -f CP932 -t UTF-8)
# The folding pipeline's form of a keyword: the keyword through the same nkf and sed.
RARE_NKF=$(printf '%s' "$RARE" | nkf -S -w -Z1 -h2 | sed 's/ー/-/g')

# Key scripts of the dialogue. t leaves the title screen; CR ends the keyword. With hits, n at the
# add question starts browsing, e ends it and n at the again question ends the program (78).
CR=$'\r'
KEYS_RARE="t$RARE${CR}nen"

# ---------------------------------------------------------------------------------------------
# The data, cached in bench/out/ and made again only when the generator's source or the options
# change (a stamp holds both). Every file is written in large writes: a file written in small
# ones (iconv writes 4 and 28 KiB, split one line at a time) reads two to three times slower
# with cat on the benchmark's machine, which would skew every ratio (bench/README.md).

generator_source() { git hash-object tools/gen_index.cpp 2> /dev/null || sha1sum < tools/gen_index.cpp; }

# index DIR OPTION...: the index bench/out/DIR/ZV.TXT made by the generator with OPTIONs.
index() {
  local dir=$OUT/$1
  shift
  local file=$dir/$PERIODICAL.TXT
  local stamp
  stamp="$* $(generator_source)"
  if [[ ! -f $file || ! -f $dir/stamp || $(< "$dir/stamp") != "$stamp" ]]; then
    echo "bench: generating $file" >&2
    mkdir -p "$dir"
    rm -f "$dir/stamp"
    "$GEN" "--periodical=$PERIODICAL" "$@" "--output=$file" || die "the generator failed"
    printf '%s' "$stamp" > "$dir/stamp"
  fi
}

index 200M-s$SEED --bytes=200M --seed=$SEED --kana-heavy --plant-hex=$RARE_HEX:40 \
  --plant-hex=$ABSENT_HEX:0
index 5M-s$SEED --bytes=5M --seed=$SEED --kana-heavy --plant-hex=$RARE_HEX:1 \
  --plant-hex=$ABSENT_HEX:0
index all-s$SEED --records=1000000 --seed=$SEED --plant-hex=$RARE_HEX:1000000 \
  --plant-hex=$TEN_HEX:10
F=$OUT/200M-s$SEED/$PERIODICAL.TXT
ALL=$OUT/all-s$SEED/$PERIODICAL.TXT

# The UTF-8 copy of the large index for ripgrep's UTF-8 search, written a MiB at a time.
U=$OUT/200M-s$SEED/utf8.txt
stamp="$(stat -c '%s %Y' "$F") utf8"
if [[ ! -f $U || ! -f $U.stamp || $(< "$U.stamp") != "$stamp" ]]; then
  echo "bench: writing $U" >&2
  iconv -f CP932 -t UTF-8 < "$F" | dd of="$U" bs=1M iflag=fullblock status=none ||
    die "cannot write the UTF-8 copy"
  printf '%s' "$stamp" > "$U.stamp"
fi

# The large index cut at line ends into pieces of at most 100 KiB, the first 2,000 of them, each
# written in one write.
FILES_DIR=$OUT/files-s$SEED
stamp="$(stat -c '%s %Y' "$F") 2000x100K"
if [[ ! -f $FILES_DIR/stamp || $(< "$FILES_DIR/stamp") != "$stamp" ]]; then
  echo "bench: cutting $F into small files" >&2
  rm -rf "$FILES_DIR"
  python3 bench/report.py cut "$F" "$FILES_DIR" 102400 2000 || die "cannot cut the small files"
  printf '%s' "$stamp" > "$FILES_DIR/stamp"
fi
FILES=("$FILES_DIR"/part*)
[[ ${#FILES[@]} == 2000 ]] || die "expected 2000 small files, found ${#FILES[@]}"

# The helpers, built by the build's compiler with its flags for its build type (from the CMake
# cache): the minimal C++ program whose memory is the floor (bench/baseline.cpp), and the meter.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt" | head -n 1; }
CXX=$(cache_value CMAKE_CXX_COMPILER)
BUILD_TYPE=$(cache_value CMAKE_BUILD_TYPE)
FLAGS_TEXT="$(cache_value CMAKE_CXX_FLAGS) $(cache_value "CMAKE_CXX_FLAGS_${BUILD_TYPE^^}")"
read -r -a CXX_FLAGS <<< "$FLAGS_TEXT"
[[ -n $CXX ]] || CXX=c++
BASELINE=$OUT/baseline
METER=$OUT/rss_anon
for helper in baseline rss_anon; do
  "$CXX" "${CXX_FLAGS[@]}" -std=c++20 -Wall -Wextra -Wpedantic -Wshadow -Werror \
    "bench/$helper.cpp" -o "$OUT/$helper" || die "cannot build bench/$helper.cpp"
done
[[ "$(readelf -d "$BASELINE" | grep NEEDED)" == "$(readelf -d "$MOKUJI" | grep NEEDED)" ]] ||
  echo "bench: note: the baseline program links other libraries than $MOKUJI" >&2

# ---------------------------------------------------------------------------------------------
# The commands, each pinned. Output that is the point of a command (the lines and the JSON of
# many hits) goes into a pipe read by cat on the same processor: GNU grep, and ripgrep after a
# match, stop at once when their output is /dev/null, and a pipe between two processors costs
# more in wake-ups than the writing itself. Small output (counts, the JSON of a few hits) goes to
# a regular file, which stops nothing and, unlike a pipe, starts no second process beside the cat
# it is compared with. SINK is where the output ends: /dev/null (a file for small output) while
# timing, a file of answers while the answers are checked.

SINK=/dev/null
SMALL_SINK=$OUT/small.out
checking=false
small_sink() { if $checking; then printf '%s' "$SINK"; else printf '%s' "$SMALL_SINK"; fi; }
# accept STATUS...: a command's statuses are those of success, or of a search without a match.
accept() {
  local status="$1"
  shift
  [[ $status == "0" || $status == "1" || $status == "0 0" || $status == "1 0" ]] ||
    die "'$*' failed (statuses $status)"
}
# piped COMMAND...: the command's output through the pipe.
piped() {
  local status
  "${PIN[@]}" "$@" | "${PIN[@]}" cat > "$SINK" && status="0 0" || status="${PIPESTATUS[*]}"
  accept "$status" "$@"
}
# to_file COMMAND...: the command's small output to a file.
to_file() {
  local status=0
  "${PIN[@]}" "$@" > "$(small_sink)" || status=$?
  accept "$status" "$@"
}

c_cat() { "${PIN[@]}" cat "$1" > "$SINK"; }
c_cat_files() { "${PIN[@]}" cat "${FILES[@]}" > "$SINK"; }
c_mokuji() { piped "$MOKUJI" "$@"; }
c_rg() { piped rg "$@"; }
c_mokuji_small() { to_file "$MOKUJI" "$@"; }
c_rg_small() { to_file rg "$@"; }
c_nkf() {
  "${PIN[@]}" nkf -S -w -Z1 -h2 "$F" | "${PIN[@]}" sed 's/ー/-/g' |
    "${PIN[@]}" grep -c -i -F -- "$RARE_NKF" > "$(small_sink)" || {
    local status="${PIPESTATUS[*]}"
    [[ $status == "0 0 1" ]] || die "the folding pipeline failed ($status)"
  }
}
c_session() {
  local rc=0
  printf '%s' "$2" | "${PIN[@]}" "$MOKUJI" --encoding=shift_jis "$F" "$1" > "$SINK" || rc=$?
  [[ $rc == 78 ]] || die "a session ($1) ended with status $rc"
}

SJIS=(--encoding=shift_jis)
# The plan: name|function argument... ; an argument $NAME is the variable's value, @FILES the
# small files. report.py knows the names.
PLAN=(
  "cat|c_cat \$F"
  "rg-count-rare|c_rg_small -c \$RARE_RG \$F"
  "count-exact-rare|c_mokuji_small ${SJIS[*]} -c --exact=\$RARE \$F"
  "count-fold-rare|c_mokuji_small ${SJIS[*]} -c -e \$RARE \$F"
  "count-fold15|c_mokuji_small ${SJIS[*]} -c -e \$FOLD15 \$F"
  "count-fold-three|c_mokuji_small ${SJIS[*]} -c -e \$FOLD15 -e \$MIDI -e \$COMMON \$F"
  "rg-lines-synth|c_rg \$SYNTH_RG \$F"
  "lines-synth|c_mokuji ${SJIS[*]} --exact=\$SYNTH \$F"
  "rg-lines-utf8|c_rg \$SYNTH_UTF8 \$U"
  "lines-utf8|c_mokuji --encoding=utf-8 --exact=\$SYNTH_UTF8 \$F"
  "json-synth|c_mokuji ${SJIS[*]} --format=json --exact=\$SYNTH \$F"
  "json-rare|c_mokuji_small ${SJIS[*]} --format=json --exact=\$RARE \$F"
  "session-exact-rare|c_session /C \$KEYS_RARE"
  "session-fold-rare|c_session /N \$KEYS_RARE"
)
FILES_PLAN=(
  "cat-files|c_cat_files"
  "rg-files|c_rg_small -j1 -c \$RARE_RG @FILES"
  "files-exact|c_mokuji_small ${SJIS[*]} -c --exact=\$RARE @FILES"
  "files-fold|c_mokuji_small ${SJIS[*]} -c -e \$RARE @FILES"
)

# run_entry "NAME|FUNCTION ARG..." [GROUP ROUND]: with a ROUND the run is timed (microseconds)
# into times.tsv.
run_entry() {
  local entry=$1 group=${2:-} round=${3:-}
  local name=${entry%%|*} words word args=()
  read -r -a words <<< "${entry#*|}"
  for word in "${words[@]:1}"; do
    if [[ $word == @FILES ]]; then
      args+=("${FILES[@]}")
    elif [[ $word == *\$* ]]; then
      local variable=${word#*\$}
      args+=("${word%%\$*}${!variable}")  # PREFIX$NAME: the prefix and the variable's value
    else
      args+=("$word")
    fi
  done
  if [[ -z $round ]]; then
    "${words[0]}" "${args[@]}"
    return
  fi
  local t0=$EPOCHREALTIME
  "${words[0]}" "${args[@]}"
  local t1=$EPOCHREALTIME
  printf '%s\t%s\t%s\t%s\n' "$group" "$name" "$round" "$((${t1/./} - ${t0/./}))" >> "$TIMES"
}

TIMES=$OUT/times.tsv
MEMORY=$OUT/memory.tsv
ANSWERS=$OUT/answers.tsv
META=$OUT/meta.tsv
: > "$TIMES"
: > "$MEMORY"
: > "$ANSWERS"
: > "$META"

# ---------------------------------------------------------------------------------------------
# The answers, before anything is timed: every command once (which also fills the page cache),
# its output kept; counts, lines and the dialogue's result screen are compared in report.py, and
# a peer that answers another question stops the bench here.

answer() {  # answer GROUP ENTRY: runs it once, output kept, and records its answer
  local group=$1 entry=$2
  local name=${entry%%|*}
  SINK=$OUT/answer.$name
  run_entry "$entry"
  local value
  case $name in
    cat | cat-files) value=$(wc -c < "$SINK") ;;
    session-*) value=$(python3 bench/report.py count "$SINK") || die "$name: no count on its screen" ;;
    rg-files | files-*) value=$(awk -F: '{ n += $NF } END { print n + 0 }' "$SINK") ;;
    count-* | rg-count-*) value=$(< "$SINK") ;;
    *) value=$(wc -l < "$SINK") ;;
  esac
  printf '%s\t%s\t%s\n' "$group" "$name" "$value" >> "$ANSWERS"
  rm -f "$SINK"
  SINK=/dev/null
}
echo "bench: checking every answer" >&2
checking=true
for entry in "${PLAN[@]}"; do answer large "$entry"; done
for entry in "${FILES_PLAN[@]}"; do answer files "$entry"; done
# The counts behind the lines, and the planted numbers.
answer large "count-exact-synth|c_mokuji_small ${SJIS[*]} -c --exact=\$SYNTH \$F"
answer large "rg-count-utf8|c_rg_small -c \$SYNTH_UTF8 \$U"
answer large "count-exact-absent|c_mokuji_small ${SJIS[*]} -c --exact=\$ABSENT \$F"
checking=false
python3 bench/report.py check "$OUT" || die "the answers differ (above): nothing was timed"

{
  printf 'nproc\t%s\n' "$(nproc)"
  printf 'cpu\t%s\n' "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
  printf 'pinned\t%s\n' "$CPU"
  printf 'runs\t%s\n' "$RUNS"
  printf 'date\t%s\n' "$(date -u '+%Y-%m-%d %H:%M UTC')"
  printf 'kernel\t%s\n' "$(uname -r)"
  printf 'compiler\t%s\n' "$("$CXX" --version | head -n 1) ${CXX_FLAGS[*]} ($BUILD_TYPE)"
  printf 'rg\t%s\n' "$(rg --version | head -n 1)"
  printf 'nkf\t%s\n' "$(nkf --version | head -n 1 | sed 's/ *$//')"
  commit=$(git rev-parse --short HEAD 2> /dev/null || echo unknown)
  [[ -z $(git status --porcelain -- src tools CMakeLists.txt 2> /dev/null) ]] ||
    commit+=" with uncommitted changes in src/ or tools/"
  printf 'commit\t%s\n' "$commit"
  printf 'file\tlarge\t%s\t%s\t%s\n' "$F" "$(stat -c %s "$F")" "$(wc -l < "$F")"
  printf 'file\tutf8\t%s\t%s\t%s\n' "$U" "$(stat -c %s "$U")" "$(wc -l < "$U")"
  printf 'file\tfiles\t%s\t%s\t%s\n' "$FILES_DIR/part*" "$(cat "${FILES[@]}" | wc -c)" \
    "${#FILES[@]}"
  printf 'file\tall\t%s\t%s\t%s\n' "$ALL" "$(stat -c %s "$ALL")" "$(wc -l < "$ALL")"
} >> "$META"

# ---------------------------------------------------------------------------------------------
# The timed rounds: every command once a round, in the plan's order.

for ((round = 1; round <= RUNS; ++round)); do
  echo "bench: round $round of $RUNS" >&2
  for entry in "${PLAN[@]}"; do run_entry "$entry" large "$round"; done
  for entry in "${FILES_PLAN[@]}"; do run_entry "$entry" files "$round"; done
done
# The folding pipeline takes seconds a run: three rounds of it beside the folded search.
for ((round = 1; round <= 3; ++round)); do
  echo "bench: the folding pipeline, round $round of 3" >&2
  run_entry "nkf-rare|c_nkf" nkf "$round"
  run_entry "count-fold-rare|c_mokuji_small ${SJIS[*]} -c -e \$RARE \$F" nkf "$round"
done

# ---------------------------------------------------------------------------------------------
# Anonymous memory: the minimal C++ program, and the program with few hits and with every record
# a hit, in the line and the JSON formats (output to /dev/null), and its dialogue.

memory() {  # memory NAME COMMAND...
  local name=$1 rc=0
  shift
  "$METER" "$OUT/meter" "$@" > /dev/null || rc=$?
  [[ $rc == 0 || $rc == 1 || $rc == 78 ]] || die "$name ended with status $rc under the meter"
  read -r anon hwm < "$OUT/meter"
  printf '%s\t%s\t%s\n' "$name" "$anon" "$hwm" >> "$MEMORY"
  rm -f "$OUT/meter"
}
echo "bench: anonymous memory" >&2
memory baseline "$BASELINE" "$ALL"
memory ten-line "$MOKUJI" "${SJIS[@]}" -e "$TEN" "$ALL"
memory all-line "$MOKUJI" "${SJIS[@]}" -e "$RARE" "$ALL"
memory ten-json "$MOKUJI" "${SJIS[@]}" --format=json -e "$TEN" "$ALL"
memory all-json "$MOKUJI" "${SJIS[@]}" --format=json -e "$RARE" "$ALL"
memory three-count "$MOKUJI" "${SJIS[@]}" -c -e "$FOLD15" -e "$MIDI" -e "$COMMON" "$F"
printf '%s' "$KEYS_RARE" > "$OUT/keys"
memory session "$MOKUJI" "${SJIS[@]}" "$F" /N < "$OUT/keys"
rm -f "$OUT/keys"
printf 'hits\tten\t%s\n' "$("$MOKUJI" "${SJIS[@]}" -c -e "$TEN" "$ALL")" >> "$ANSWERS"
printf 'hits\tall\t%s\n' "$("$MOKUJI" "${SJIS[@]}" -c -e "$RARE" "$ALL")" >> "$ANSWERS"

rm -f "$SMALL_SINK"
printf 'seconds\t%s\n' "$(((${EPOCHREALTIME/./} - ${STARTED/./}) / 1000000))" >> "$META"
python3 bench/report.py report "$OUT"
