#!/usr/bin/env bash
# Instructions, not seconds: each batch search of the benchmark beside the dialogue's session that
# does the same search, counted by valgrind's callgrind on the 5 MiB index. The counts are the
# same from run to run whatever else the machine does, so "no slower" is checked here without the
# noise of a wall clock. Writes its table between the instructions markers of bench/README.md.
#   bench/instructions.sh [BUILD_DIR]   (run by make bench after bench/run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
MOKUJI=$build/mokuji
F=bench/out/5M-s1987/ZV.TXT
[[ -x $MOKUJI ]] || { echo "instructions: no $MOKUJI" >&2; exit 1; }
[[ -f $F ]] || { echo "instructions: no $F (make bench writes it)" >&2; exit 1; }
command -v valgrind > /dev/null || { echo "instructions: valgrind is not installed" >&2; exit 1; }

hex() { printf '%b' "$(sed 's/../\\x&/g' <<< "$1")"; }
RARE=$(hex 8350838b837283808354815b834b)  # ケルビムサーガ
ABSENT=$(hex 837a838d834f83898380)        # ホログラム
KATA=$(hex 8366815b835e8374838d815b)      # データフロー
HALF=$(hex c3deb0c0)                      # ﾃﾞｰﾀ
HIRA=$(hex 82d382eb815b)                  # ふろー
CR=$'\r'

# count OUTFILE COMMAND...: the instructions of the command (its standard input from $keys).
count() {
  local out=$1
  shift
  printf '%s' "$keys" | LC_ALL=C valgrind --tool=callgrind --callgrind-out-file="$out" "$@" \
    > /dev/null 2> "$out.log" || true
  awk '/^summary:|^totals:/ {print $2; exit}' "$out"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rows=()
fails=0
pair() {  # pair LABEL LIMIT SWITCH KEYS BATCH-ARGS...: the batch at most LIMIT times the dialogue
  local label=$1 limit=$2 switch=$3
  keys=$4
  shift 4
  local dialogue batch
  dialogue=$(count "$work/d" "$MOKUJI" --encoding=shift_jis "$F" "$switch")
  keys=""
  batch=$(count "$work/b" "$MOKUJI" --encoding=shift_jis "$@" "$F")
  local ratio verdict=PASS
  ratio=$(awk -v b="$batch" -v d="$dialogue" 'BEGIN {printf "%.3f", b / d}')
  awk -v b="$batch" -v d="$dialogue" -v l="$limit" 'BEGIN {exit !(b <= d * l)}' ||
    { verdict=FAIL; fails=$((fails + 1)); }
  rows+=("| $label | $dialogue | $batch | $ratio | $limit | $verdict |")
}
pair "\`--exact=\` ケルビムサーガ" 1.0 /C "t$RARE${CR}nen" --exact="$RARE"
pair "\`--exact=\` ホログラム" 1.0 /C "t$ABSENT${CR}nen" --exact="$ABSENT"
pair "\`-e\` ケルビムサーガ" 1.0 /N "t$RARE${CR}nen" -e "$RARE"
pair "\`-e\` ホログラム" 1.0 /N "t$ABSENT${CR}nen" -e "$ABSENT"
pair "\`-e\` データフロー" 1.0 /N "t$KATA${CR}nen" -e "$KATA"
pair "\`-e -e -e\` データフロー, ﾃﾞｰﾀ, ふろー" 1.2 /N "t$KATA${CR}y$HALF${CR}y$HIRA${CR}nen" \
  -e "$KATA" -e "$HALF" -e "$HIRA"

table=$(
  echo "Instructions (callgrind) of each batch search and of the dialogue's session of the same"
  echo "search, start-up and all, on the 5 MiB index: each one keyword's batch search executes no more"
  echo "instructions than the session (limit 1.0), the three keywords' at most 1.2 times as many."
  echo "$((${#rows[@]} - fails)) of ${#rows[@]} hold."
  echo
  echo "| batch search | dialogue's session | batch | batch ÷ dialogue | limit | |"
  echo "|---|---:|---:|---:|---:|---|"
  printf '%s\n' "${rows[@]}"
)
python3 - "$table" <<'PY'
import sys
path = "bench/README.md"
text = open(path, encoding="utf-8").read()
begin, end = "<!-- instructions:begin -->", "<!-- instructions:end -->"
block = begin + "\n" + sys.argv[1] + "\n" + end
if begin in text and end in text:
    text = text[:text.index(begin)] + block + text[text.index(end) + len(end):]
else:
    text = text.rstrip("\n") + "\n\n## Instructions\n\n" + block + "\n"
open(path, "w", encoding="utf-8").write(text)
PY
printf '%s\n' "$table"
