#!/usr/bin/env bash
# The side-by-side benchmark behind `make bench`: whole sessions of the program against cat, GNU
# grep -c -F on the same Shift-JIS bytes and a folding pipeline (nkf | sed | grep -i), on two
# synthetic kana-heavy indexes (about 5 MB and 200 MB) made by the index generator with fixed
# seeds. Every command runs once to warm up (that round also collects the hit counts and checks
# the exit statuses), then BENCH_RUNS times (default 10) in alternation, A B C A B C ..., so that
# a change in the machine's load falls on all of them alike; peak resident sizes come from
# /usr/bin/time. bench/report.py turns the raw figures into medians, medians of the per-round
# ratios and the goal checks, prints a markdown table and puts it into bench/README.md.
#
# The exit status is 0 when the measurements were made, whether or not the goals hold; it is
# non-zero only when something breaks (a tool missing, a session that does not end with status 78).
# The plan names the keyword and key variables, which run_entry reads indirectly.
# shellcheck disable=SC2034
set -euo pipefail

cd "$(dirname "$0")/.."
export LC_ALL=C

RUNS=${BENCH_RUNS:-10}
BUILD=${BUILD:-build}  # the Makefile's BUILD, when make passes it on
MOKUJI=$BUILD/mokuji
GEN=$BUILD/mokuji-gen-index
OUT=bench/out
SEED=1987
PERIODICAL=ZV

die() {
  echo "bench: $*" >&2
  exit 1
}

[[ -x $MOKUJI && -x $GEN ]] || die "$MOKUJI and $GEN are missing: run 'make build' first"
[[ $RUNS =~ ^[0-9]+$ && $RUNS -ge 1 ]] || die "BENCH_RUNS must be a positive number"

# The comparison tools, installed from the distribution when they are missing.
need() {
  local command=$1 package=$2
  command -v "$command" > /dev/null && return
  echo "bench: installing $package" >&2
  [[ $(id -u) == 0 ]] || die "$command is missing; install the package $package"
  apt-get install -y -qq "$package" > /dev/null ||
    { apt-get update -qq > /dev/null && apt-get install -y -qq "$package" > /dev/null; } ||
    die "cannot install $package"
}
need nkf nkf
need /usr/bin/time time
need python3 python3

mkdir -p "$OUT"
STARTED=$EPOCHREALTIME

# ---------------------------------------------------------------------------------------------
# Keywords: Shift-JIS bytes written as hex. Each exact keyword starts with a katakana lead byte
# (0x83) followed by katakana, and the generator keeps the planted and the absent words out of
# every other record, so grep -c (which may also match from a trail byte) and the program count
# the same records; the warm-up round checks that.

hex_bytes() {
  local hex=$1 escaped=""
  while [[ -n $hex ]]; do
    escaped+="\\x${hex:0:2}"
    hex=${hex:2}
  done
  printf '%b' "$escaped"
}

RARE_HEX=8350838b837283808354815b834b     # ケルビムサーガ, planted once per 5 MiB
ABSENT_HEX=837a838d834f83898380           # ホログラム, planted 0 times: in no record
KATA_HEX=8366815b835e8374838d815b         # データフロー: データ is everywhere, the word is rare
COMMON_HEX=8352839383738385815b835e       # コンピュータ: in a third of the records
SECOND_HEX=8376838d834f83898380           # プログラム, narrowing a full table
HALF_HEX=c3deb0c0                         # ﾃﾞｰﾀ: データ half-width, narrowing データフロー
HIRA_HEX=82d382eb815b                     # ふろー: フロー in hiragana, narrowing again
TEN_HEX=837d83938368838983538389          # マンドラゴラ, planted in 10 records of the all-hits index
RARE=$(hex_bytes $RARE_HEX)
HALF=$(hex_bytes $HALF_HEX)
HIRA=$(hex_bytes $HIRA_HEX)
TEN=$(hex_bytes $TEN_HEX)
ABSENT=$(hex_bytes $ABSENT_HEX)
KATA=$(hex_bytes $KATA_HEX)
COMMON=$(hex_bytes $COMMON_HEX)
SECOND=$(hex_bytes $SECOND_HEX)

# The folding pipeline's form of a keyword: the keyword through the same nkf and sed.
nkf_form() { printf '%s' "$1" | nkf -S -w -Z1 -h2 | sed 's/ー/-/g'; }
RARE_U=$(nkf_form "$RARE")
ABSENT_U=$(nkf_form "$ABSENT")
KATA_U=$(nkf_form "$KATA")

# Key scripts. t leaves the title screen; CR ends the keyword. With hits, n at the add question
# starts browsing, e ends it and n at the again question ends the program (status 78); with no
# hits the first n already answers the again question and the rest is never read. x answers the
# table-full notice; y adds the second keyword, which after a full table searches the whole file
# again: its notice, when that fills the table too, takes the second x (at the add question that
# follows a search below the cap an x is ignored).
CR=$'\r'
KEYS_RARE="t$RARE${CR}nen"
KEYS_ABSENT="t$ABSENT${CR}nen"
KEYS_KATA="t$KATA${CR}nen"
KEYS_FULL="t$COMMON${CR}xnen"
KEYS_NARROW="t$COMMON${CR}xy$SECOND${CR}xnen"
KEYS_THREE="t$KATA${CR}y$HALF${CR}y$HIRA${CR}nen"

# ---------------------------------------------------------------------------------------------
# The indexes, cached in bench/out/SIZE-sSEED/ under the name the program needs (the last six
# bytes name the periodical). A stamp holds the generator's options and the hash of its source,
# so a changed generator or plan makes the file again.

generate() {
  local size=$1 plants=$2
  local dir=$OUT/$size-s$SEED
  local file=$dir/$PERIODICAL.TXT
  local options=("--periodical=$PERIODICAL" "--bytes=$size" "--seed=$SEED" --kana-heavy
    "--plant-hex=$RARE_HEX:$plants" "--plant-hex=$ABSENT_HEX:0")
  local stamp source
  source=$(git hash-object tools/gen_index.cpp 2> /dev/null || sha1sum < tools/gen_index.cpp)
  stamp="${options[*]} $source"
  if [[ ! -f $file || ! -f $dir/stamp || $(< "$dir/stamp") != "$stamp" ]]; then
    echo "bench: generating $file" >&2
    mkdir -p "$dir"
    rm -f "$dir/stamp"
    "$GEN" "${options[@]}" --output="$file" || die "the generator failed"
    printf '%s' "$stamp" > "$dir/stamp"
  fi
  printf '%s' "$file"
}

# ---------------------------------------------------------------------------------------------
# The commands. SINK is where the program's screen and the counts go: /dev/null while timing,
# files during the warm-up. grep's count always goes through a pipe, because GNU grep stops at
# the first match when its output is /dev/null.

SINK=/dev/null
c_cat() { cat "$F" > /dev/null; }

c_grep() {
  local rc=0
  grep -c -F -- "$1" "$F" | cat > "$SINK" || rc=$?
  [[ $rc == 0 || $rc == 1 ]] || die "grep failed ($rc)"
}

c_nkf() {
  nkf -S -w -Z1 -h2 "$F" | sed 's/ー/-/g' | grep -c -i -F -- "$1" | cat > "$SINK" || {
    local status="${PIPESTATUS[*]}"
    [[ $status == "0 0 1 0" ]] || die "the folding pipeline failed ($status)"
  }
}

# c_ours SWITCH KEYS
c_ours() {
  local rc=0
  printf '%s' "$2" | "$MOKUJI" --encoding=shift_jis "$F" "$1" > "$SINK" || rc=$?
  [[ $rc == 78 ]] && return
  die "a session ($1, keys$(printf '%s' "$2" | od -An -tx1 | tr -s ' \n' ' ')) ended with status $rc"
}

# c_batch [/C|/N KEYWORD]...: a batch search (exact or folded keywords) over $F, every hit line
# to SINK.
c_batch() {
  local args=() rc=0
  while (($#)); do
    if [[ $1 == /C ]]; then args+=("--exact=$2"); else args+=(-e "$2"); fi
    shift 2
  done
  "$MOKUJI" --encoding=shift_jis "${args[@]}" "$F" > "$SINK" || rc=$?
  [[ $rc == 0 || $rc == 1 ]] || die "a batch search ended with status $rc"
}

# The plan: name, then the command. report.py knows the names.
PLAN=(
  "cat|c_cat"
  "grep-rare|c_grep RARE"
  "grep-absent|c_grep ABSENT"
  "grep-kata|c_grep KATA"
  "nkf-rare|c_nkf RARE_U"
  "nkf-absent|c_nkf ABSENT_U"
  "nkf-kata|c_nkf KATA_U"
  "exact-rare|c_ours /C KEYS_RARE"
  "exact-absent|c_ours /C KEYS_ABSENT"
  "folded-rare|c_ours /N KEYS_RARE"
  "folded-absent|c_ours /N KEYS_ABSENT"
  "folded-kata|c_ours /N KEYS_KATA"
  "folded-full|c_ours /N KEYS_FULL"
  "folded-narrow|c_ours /N KEYS_NARROW"
  "folded-three|c_ours /N KEYS_THREE"
  "batch-exact-rare|c_batch /C RARE"
  "batch-exact-absent|c_batch /C ABSENT"
  "batch-folded-rare|c_batch /N RARE"
  "batch-folded-absent|c_batch /N ABSENT"
  "batch-folded-kata|c_batch /N KATA"
  "batch-folded-three|c_batch /N KATA /N HALF /N HIRA"
)
# Run once, in the warm-up, to check one more exact count against grep.
CHECKS=("exact-kata|c_ours /C KEYS_KATA")

# run_entry "NAME|FUNCTION ARG..." [ROUND]: each ARG but a switch is the name of a variable. With a
# ROUND the run is timed (microseconds) into times.tsv under SIZE.
run_entry() {
  local entry=$1 round=${2:-}
  local name=${entry%%|*} words
  read -r -a words <<< "${entry#*|}"
  local function=${words[0]} args=() word
  for word in "${words[@]:1}"; do
    if [[ $word == /* ]]; then args+=("$word"); else args+=("${!word}"); fi
  done
  if [[ -z $round ]]; then
    "$function" "${args[@]}"
    return
  fi
  local t0=$EPOCHREALTIME
  "$function" "${args[@]}"
  local t1=$EPOCHREALTIME
  printf '%s\t%s\t%s\t%s\n' "$SIZE" "$name" "$round" "$((${t1/./} - ${t0/./}))" >> "$TIMES"
}

TIMES=$OUT/times.tsv
MEMORY=$OUT/memory.tsv
HITS=$OUT/hits.tsv
META=$OUT/meta.tsv
: > "$TIMES"
: > "$MEMORY"
: > "$HITS"
: > "$META"

# Peak resident size (KiB) of each process of a command; /usr/bin/time writes its figure on the
# last line of its file (after a line about a non-zero status).
peak() { tail -n 1 "$1"; }

measure_memory() {
  local size=$1 m=$OUT/peak
  local rc=0
  /usr/bin/time -f %M -o $m.1 cat "$F" > /dev/null
  printf '%s\tcat\t%s\n' "$size" "$(peak $m.1)" >> "$MEMORY"
  for key in RARE ABSENT KATA; do
    /usr/bin/time -f %M -o $m.1 grep -c -F -- "${!key}" "$F" | cat > /dev/null || true
    printf '%s\tgrep-%s\t%s\n' "$size" "${key,,}" "$(peak $m.1)" >> "$MEMORY"
    local u=${key}_U
    /usr/bin/time -f %M -o $m.1 nkf -S -w -Z1 -h2 "$F" |
      /usr/bin/time -f %M -o $m.2 sed 's/ー/-/g' |
      /usr/bin/time -f %M -o $m.3 grep -c -i -F -- "${!u}" | cat > /dev/null || true
    printf '%s\tnkf-%s\t%s\n' "$size" "${key,,}" \
      "$(($(peak $m.1) + $(peak $m.2) + $(peak $m.3)))" >> "$MEMORY"
  done
  local entry name words
  for entry in "${PLAN[@]}"; do
    name=${entry%%|*}
    read -r -a words <<< "${entry#*|}"
    [[ ${words[0]} == c_ours ]] || continue
    rc=0
    printf '%s' "${!words[2]}" | /usr/bin/time -f %M -o $m.1 \
      "$MOKUJI" --encoding=shift_jis "$F" "${words[1]}" > /dev/null || rc=$?
    [[ $rc == 78 ]] || die "$name ended with status $rc under /usr/bin/time"
    printf '%s\t%s\t%s\n' "$size" "$name" "$(peak $m.1)" >> "$MEMORY"
  done
  for entry in "${PLAN[@]}"; do
    name=${entry%%|*}
    [[ $name == batch-* ]] || continue
    batch_peak "$size" "$name" "${entry#*|}"
  done
  /usr/bin/time -f %M -o $m.1 "$BASELINE" "$F" > /dev/null
  printf '%s\tbaseline\t%s\n' "$size" "$(peak $m.1)" >> "$MEMORY"
  rm -f $m.1 $m.2 $m.3
}

# batch_peak SIZE NAME "c_batch ARG..." [FORMAT]: the peak of one batch search, its output (in
# FORMAT, default line) to /dev/null.
batch_peak() {
  local size=$1 name=$2 words
  read -r -a words <<< "$3"
  local args=("--format=${4:-line}") i
  for ((i = 1; i < ${#words[@]}; i += 2)); do
    local keyword=${words[i + 1]}
    if [[ ${words[i]} == /C ]]; then args+=("--exact=${!keyword}"); else args+=(-e "${!keyword}"); fi
  done
  local rc=0
  /usr/bin/time -f %M -o "$OUT/peak.b" "$MOKUJI" --encoding=shift_jis "${args[@]}" "$F" \
    > /dev/null || rc=$?
  [[ $rc == 0 || $rc == 1 ]] || die "$name ended with status $rc under /usr/bin/time"
  printf '%s\t%s\t%s\n' "$size" "$name" "$(peak "$OUT/peak.b")" >> "$MEMORY"
  rm -f "$OUT/peak.b"
}

bench_file() {
  local size=$1 plants=$2
  SIZE=$size
  F=$(generate "$size" "$plants")
  printf 'file\t%s\t%s\t%s\n' "$size" "$F" "$(stat -c %s "$F")" >> "$META"
  printf 'planted\t%s\t%s\n' "$size" "$plants" >> "$META"

  # Warm-up: every command once, with its output kept for the hit counts.
  echo "bench: $F: warm-up" >&2
  local entry name
  for entry in "${PLAN[@]}" "${CHECKS[@]}"; do
    name=${entry%%|*}
    SINK=$OUT/warm.$name
    run_entry "$entry"
    case $name in
      grep-* | nkf-*) printf '%s\t%s\t%s\n' "$size" "$name" "$(< "$SINK")" >> "$HITS" ;;
      cat) ;;
      batch-*) printf '%s\t%s\t%s\n' "$size" "$name" "$(wc -l < "$SINK")" >> "$HITS" ;;
      *)
        local n
        n=$(python3 bench/report.py count "$SINK") || die "$name: no hit count on its screen"
        printf '%s\t%s\t%s\n' "$size" "$name" "$n" >> "$HITS"
        ;;
    esac
    rm -f "$SINK"
  done
  SINK=/dev/null

  local round
  for ((round = 1; round <= RUNS; ++round)); do
    echo "bench: $F: round $round of $RUNS" >&2
    for entry in "${PLAN[@]}"; do
      run_entry "$entry" "$round"
    done
  done

  echo "bench: $F: peak memory" >&2
  measure_memory "$size"
}

# The memory floor: bench/baseline.cpp built by the build's compiler with its flags for its build
# type (from the CMake cache), warnings as errors like ours.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt" | head -n 1; }
CXX=$(cache_value CMAKE_CXX_COMPILER)
BUILD_TYPE=$(cache_value CMAKE_BUILD_TYPE)
FLAGS_TEXT="$(cache_value CMAKE_CXX_FLAGS) $(cache_value "CMAKE_CXX_FLAGS_${BUILD_TYPE^^}")"
read -r -a CXX_FLAGS <<< "$FLAGS_TEXT"
[[ -n $CXX ]] || CXX=g++
BASELINE=$OUT/baseline
"$CXX" "${CXX_FLAGS[@]}" -std=c++20 -Wall -Wextra -Wpedantic -Wshadow -Werror bench/baseline.cpp \
  -o "$BASELINE" || die "cannot build the baseline program"
[[ "$(readelf -d "$BASELINE" | grep NEEDED)" == "$(readelf -d "$MOKUJI" | grep NEEDED)" ]] ||
  echo "bench: note: the baseline program links other libraries than $MOKUJI" >&2

{
  printf 'nproc\t%s\n' "$(nproc)"
  printf 'cpu\t%s\n' "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
  printf 'runs\t%s\n' "$RUNS"
  printf 'compiler\t%s\n' "$("$CXX" --version | head -n 1) ${CXX_FLAGS[*]} ($BUILD_TYPE)"
  printf 'grep\t%s\n' "$(grep --version | head -n 1)"
  printf 'nkf\t%s\n' "$(nkf --version | head -n 1 | sed 's/ *$//')"
  commit=$(git rev-parse --short HEAD 2> /dev/null || echo unknown)
  [[ -z $(git status --porcelain -- src tools CMakeLists.txt 2> /dev/null) ]] ||
    commit+=" with uncommitted changes in src/ or tools/"
  printf 'commit\t%s\n' "$commit"
} >> "$META"

bench_file 5M 1
bench_file 200M 40

# ---------------------------------------------------------------------------------------------
# Many small files: the 200 MiB index cut at line ends into pieces of at most 100 KiB, the first
# 2,000 of them, searched in one batch run beside cat of all of them.

bench_files() {
  local big=$F dir=$OUT/files-s$SEED
  local stamp
  stamp="$(stat -c '%s %Y' "$big") 2000x100K"
  if [[ ! -f $dir/stamp || $(< "$dir/stamp") != "$stamp" ]]; then
    echo "bench: cutting $big into small files" >&2
    rm -rf "$dir"
    mkdir -p "$dir/all"
    split -C 100K -d -a 4 "$big" "$dir/all/part"
    mkdir -p "$dir/2000"
    find "$dir/all" -name 'part*' | sort | head -n 2000 | xargs mv -t "$dir/2000"
    rm -rf "$dir/all"
    printf '%s' "$stamp" > "$dir/stamp"
  fi
  FILES=("$dir"/2000/part*)
  [[ ${#FILES[@]} == 2000 ]] || die "expected 2000 small files, found ${#FILES[@]}"
  local bytes
  bytes=$(cat "${FILES[@]}" | wc -c)
  printf 'files\t%s\t%s\t%s\n' "${#FILES[@]}" "$dir/2000" "$bytes" >> "$META"
  SIZE=files
  local rc=0
  "$MOKUJI" --encoding=shift_jis -c -e "$RARE" "${FILES[@]}" | awk -F: '{ n += $NF } END { print n }' \
    > "$OUT/warm.files" || rc=$?
  printf 'files\tbatch-files\t%s\n' "$(< "$OUT/warm.files")" >> "$HITS"
  rm -f "$OUT/warm.files"
  local round t0 t1
  for ((round = 1; round <= RUNS; ++round)); do
    echo "bench: small files: round $round of $RUNS" >&2
    t0=$EPOCHREALTIME
    cat "${FILES[@]}" > /dev/null
    t1=$EPOCHREALTIME
    printf 'files\tcat-files\t%s\t%s\n' "$round" "$((${t1/./} - ${t0/./}))" >> "$TIMES"
    t0=$EPOCHREALTIME
    rc=0
    "$MOKUJI" --encoding=shift_jis -e "$RARE" "${FILES[@]}" > /dev/null || rc=$?
    t1=$EPOCHREALTIME
    [[ $rc == 0 || $rc == 1 ]] || die "the batch search of the small files ended with status $rc"
    printf 'files\tbatch-files\t%s\t%s\n' "$round" "$((${t1/./} - ${t0/./}))" >> "$TIMES"
  done
}
bench_files

# ---------------------------------------------------------------------------------------------
# Memory against the number of hits: an index of 1,000,000 records that all hold the planted word
# (and 10 of them a second one), searched for each word with every hit written.

bench_hits() {
  local dir=$OUT/all-s$SEED
  local file=$dir/ZV.TXT
  local options=("--periodical=$PERIODICAL" --records=1000000 "--seed=$SEED"
    "--plant-hex=$RARE_HEX:1000000" "--plant-hex=$TEN_HEX:10")
  local stamp source
  source=$(git hash-object tools/gen_index.cpp 2> /dev/null || sha1sum < tools/gen_index.cpp)
  stamp="${options[*]} $source"
  if [[ ! -f $file || ! -f $dir/stamp || $(< "$dir/stamp") != "$stamp" ]]; then
    echo "bench: generating $file" >&2
    mkdir -p "$dir"
    "$GEN" "${options[@]}" --output="$file" || die "the generator failed"
    printf '%s' "$stamp" > "$dir/stamp"
  fi
  F=$file
  printf 'all\t%s\t%s\n' "$file" "$(stat -c %s "$file")" >> "$META"
  echo "bench: $file: peak memory against hits" >&2
  local name keyword format
  for name in ten all; do
    keyword=TEN
    [[ $name == all ]] && keyword=RARE
    for format in line json; do
      printf 'hits\tbatch-%s-%s\t%s\n' "$name" "$format" \
        "$("$MOKUJI" --encoding=shift_jis "--format=$format" -e "${!keyword}" "$F" | wc -l)" \
        >> "$HITS"
      batch_peak hits "batch-$name-$format" "c_batch /N $keyword" "$format"
    done
  done
  /usr/bin/time -f %M -o "$OUT/peak.b" "$BASELINE" "$F" > /dev/null
  printf 'hits\tbaseline\t%s\n' "$(peak "$OUT/peak.b")" >> "$MEMORY"
  rm -f "$OUT/peak.b"
}
bench_hits

printf 'seconds\t%s\n' "$(((${EPOCHREALTIME/./} - ${STARTED/./}) / 1000000))" >> "$META"
python3 bench/report.py report "$OUT" bench/README.md
# The keyword syntax's rows, on the 200 MiB index made above.
bench/query.sh "$BUILD"
