#!/usr/bin/env bash
# Instructions, not seconds, where two runs of the program are compared and their wall clocks
# differ by little: counted by valgrind's callgrind, they are the same from run to run whatever
# else the machine does. Two sets:
#  - each batch search beside the dialogue's session that does the same search, on the 5 MiB
#    index (a batch search and its session do the same work, so their wall-clock ratio sits at
#    1.00 and a "no slower" check on it flips with the noise);
#  - the runs of the goals that hold the program to itself (three keywords and the first alone,
#    JSON and lines, JSON and -c), on the large index.
# Writes bench/out/instructions.tsv and renders bench/out/results.md again with them.
#   bench/instructions.sh [BUILD_DIR]   (run by make bench after bench/run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
build=${1:-build}
MOKUJI=$build/mokuji
OUT=bench/out
SMALL=$OUT/5M-s1987/ZV.TXT
LARGE=$OUT/200M-s1987/ZV.TXT
die() {
  echo "instructions: $*" >&2
  exit 1
}
[[ -x $MOKUJI ]] || die "no $MOKUJI"
[[ -f $SMALL && -f $LARGE ]] || die "no $SMALL or $LARGE (bench/run.sh writes them)"
command -v valgrind > /dev/null ||
  die "valgrind is missing: install the Debian package valgrind (./dev packages bench sets up all the bench needs)"

# shellcheck disable=SC2001 # a pattern on every pair of characters
hex() { printf '%b' "$(sed 's/../\\x&/g' <<< "$1")"; }
RARE=$(hex 8350838b837283808354815b834b)     # ケルビムサーガ
ABSENT=$(hex 837a838d834f83898380)           # ホログラム
KATA=$(hex 8366815b835e8374838d815b)         # データフロー
HALF=$(hex c3deb0c0)                         # ﾃﾞｰﾀ
HIRA=$(hex 82d382eb815b)                     # ふろー
SYNTH=$(hex 83568393835a835483438355815b)    # シンセサイザー
FOLD15=$(hex 82b582f182b982b382a282b4815b)   # しんせさいざー
MIDI=midi
COMMON=$(hex baddcbdfadb0c0)                 # ｺﾝﾋﾟｭｰﾀ
CR=$'\r'

# count COMMAND...: the instructions of the command, its standard input from $keys.
count() {
  local out
  out=$(mktemp)
  printf '%s' "$keys" | valgrind --tool=callgrind --callgrind-out-file="$out" "$@" \
    > /dev/null 2> "$out.log" || true
  awk '/^summary:|^totals:/ {print $2; exit}' "$out"
  rm -f "$out" "$out.log"
}

TSV=$OUT/instructions.tsv
: > "$TSV.new"
pair() {  # pair LABEL LIMIT SWITCH KEYS BATCH-ARGS...: the batch at most LIMIT times the dialogue
  local label=$1 limit=$2 switch=$3
  keys=$4
  shift 4
  local dialogue batch
  dialogue=$(count "$MOKUJI" --encoding=shift_jis "$SMALL" "$switch")
  keys=""
  batch=$(count "$MOKUJI" --encoding=shift_jis "$@" "$SMALL")
  printf '%s\t%s\t%s\t%s\n' "$label" "$dialogue" "$batch" "$limit" >> "$TSV.new"
}
echo "instructions: the batch searches and their sessions" >&2
pair "\`--exact=\` ケルビムサーガ" 1.0 /C "t$RARE${CR}nen" --exact="$RARE"
pair "\`--exact=\` ホログラム" 1.0 /C "t$ABSENT${CR}nen" --exact="$ABSENT"
pair "\`-e\` ケルビムサーガ" 1.0 /N "t$RARE${CR}nen" -e "$RARE"
pair "\`-e\` ホログラム" 1.0 /N "t$ABSENT${CR}nen" -e "$ABSENT"
pair "\`-e\` データフロー" 1.0 /N "t$KATA${CR}nen" -e "$KATA"
pair "\`-e -e -e\` データフロー, ﾃﾞｰﾀ, ふろー" 1.2 /N "t$KATA${CR}y$HALF${CR}y$HIRA${CR}nen" \
  -e "$KATA" -e "$HALF" -e "$HIRA"

echo "instructions: the goals' runs on the large index" >&2
keys=""
run() {  # run NAME ARGS...: as bench/run.sh names it
  local name=$1
  shift
  printf '%s\t%s\n' "$name" "$(count "$MOKUJI" --encoding=shift_jis "$@" "$LARGE")" >> "$TSV.new"
}
run count-fold15 -c -e "$FOLD15"
run count-fold-three -c -e "$FOLD15" -e "$MIDI" -e "$COMMON"
run count-exact-rare -c --exact="$RARE"
run json-rare --format=json --exact="$RARE"
run lines-synth --exact="$SYNTH"
run json-synth --format=json --exact="$SYNTH"
mv "$TSV.new" "$TSV"

[[ -f $OUT/times.tsv ]] || die "no timings yet: run bench/run.sh first"
python3 bench/report.py report "$OUT"
