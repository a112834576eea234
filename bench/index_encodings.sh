#!/usr/bin/env bash
# The encodings benchmark behind `make bench`: the same index as Shift-JIS with CR LF (the bench's
# 200 MiB file), as its UTF-8 twin (`iconv -f CP932 -t UTF-8`), and each with LF line ends alone
# (`tr -d '\r'`), searched by the batch search and by a dialogue session, beside `cat` of the same
# file. Every file is written by one large write, as a file written in small pieces reads slower
# and would skew the ratios. Every command runs on one processor (BENCH_CPU, default the last this
# process may use) with the cat that reads its output. Each runs once to warm up (which checks its
# exit status and collects its hit count), then BENCH_RUNS times (default 15) in alternation,
# A B C A B C ...; bench/index_encodings.py turns the times into medians and medians of the
# per-round ratios, checks the goals and writes bench/out/index_encodings.md (untracked; the
# tracked bench/index_encodings.md is a dated run copied from it by hand).
#
# The exit status is 0 when the measurements were made, whether or not the goals hold.
set -euo pipefail

cd "$(dirname "$0")/.."
export LC_ALL=C

RUNS=${BENCH_RUNS:-15}
BUILD=${BUILD:-build}
MOKUJI=$BUILD/mokuji
GEN=$BUILD/mokuji-gen-index
OUT=bench/out
SEED=1987
DIR=$OUT/encodings-s$SEED

die() {
  echo "bench: $*" >&2
  exit 1
}

[[ -x $MOKUJI && -x $GEN ]] || die "$MOKUJI and $GEN are missing: run 'make build' first"
[[ $RUNS =~ ^[0-9]+$ && $RUNS -ge 1 ]] || die "BENCH_RUNS must be a positive number"
command -v python3 > /dev/null || die "python3 is missing (the package python3)"
command -v iconv > /dev/null || die "iconv is missing (the package libc-bin)"
command -v taskset > /dev/null || die "taskset is missing (the package util-linux)"
CPU=${BENCH_CPU:-$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')}
[[ $CPU =~ ^[0-9]+$ ]] || die "BENCH_CPU must be a processor number"
PIN=(taskset -c "$CPU")
"${PIN[@]}" true 2> /dev/null || die "cannot run on processor $CPU (BENCH_CPU)"

# The keywords of bench/run.sh, in Shift-JIS and in UTF-8.
RARE_HEX=8350838b837283808354815b834b # ケルビムサーガ, planted once per 5 MiB
ABSENT_HEX=837a838d834f83898380       # ホログラム, in no record
KATA_HEX=8366815b835e8374838d815b     # データフロー: データ is everywhere, the word is rare
utf8_of() { printf '%s' "$1" | xxd -r -p | iconv -f CP932 -t UTF-8; }
# RARE, ABSENT and KATA are read through ${!word} in run_entry.
# shellcheck disable=SC2034
RARE=$(utf8_of $RARE_HEX)
# shellcheck disable=SC2034
ABSENT=$(utf8_of $ABSENT_HEX)
# shellcheck disable=SC2034
KATA=$(utf8_of $KATA_HEX)

# The four files, made again when the generator's source or the options change, and written again
# at every run: how fast a file reads from the page cache depends on how its pages got there (a
# file written in one go reads fast; the same file read back after its pages were dropped, or
# written in small pieces, up to a third slower), and the ratios would compare page layouts.
mkdir -p "$DIR"
options=(--periodical=ZV --bytes=200M "--seed=$SEED" --kana-heavy
  "--plant-hex=$RARE_HEX:40" "--plant-hex=$ABSENT_HEX:0")
source_hash=$(git hash-object tools/gen_index.cpp 2> /dev/null || sha1sum < tools/gen_index.cpp)
stamp="${options[*]} $source_hash"
if [[ ! -f $DIR/stamp || $(< "$DIR/stamp") != "$stamp" ]]; then
  echo "bench: generating the twins in $DIR" >&2
  rm -f "$DIR/stamp" "$DIR"/*.TXT "$DIR"/*.csv
  "$GEN" "${options[@]}" --output="$DIR/generated" || die "the generator failed"
  iconv -f CP932 -t UTF-8 < "$DIR/generated" > "$DIR/generated.utf8" || die "iconv failed"
  mv "$DIR/generated" "$DIR/ZV.TXT"
  mv "$DIR/generated.utf8" "$DIR/zv-utf8.csv"
  printf '%s' "$stamp" > "$DIR/stamp"
fi
echo "bench: writing the four files in $DIR" >&2
python3 - "$DIR" << 'EOF'
import os, sys
folder = sys.argv[1]
def write(name, data):
    # One write of the whole file (os.write may write less: the rest in as few writes as it
    # takes), under another name first, so that the old file's pages go with the old file.
    path = os.path.join(folder, name)
    fd = os.open(path + ".new", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]
    os.close(fd)
    os.replace(path + ".new", path)
sjis = open(os.path.join(folder, "ZV.TXT"), "rb").read()
utf8 = open(os.path.join(folder, "zv-utf8.csv"), "rb").read()
write("ZV.TXT", sjis)
write("zv-utf8.csv", utf8)
write("ZVLF.TXT", sjis.replace(b"\r", b""))
write("zv-utf8-lf.csv", utf8.replace(b"\r", b""))
EOF

declare -A FILES=([sjis]=$DIR/ZV.TXT [utf8]=$DIR/zv-utf8.csv [sjis-lf]=$DIR/ZVLF.TXT
  [utf8-lf]=$DIR/zv-utf8-lf.csv)
KINDS=(sjis utf8 sjis-lf utf8-lf)

# Output goes into a pipe read by a cat on the same processor (written to SINK).
SINK=/dev/null
c_cat() { "${PIN[@]}" cat "$F" > /dev/null; }
# c_batch /C|/N KEYWORD: a batch search, every hit line to SINK. (A pipeline's statuses are taken
# inside a list that set -e leaves alone: a search without hits ends with 1.)
c_batch() {
  local option=(-e "$2") status=()
  [[ $1 == /C ]] && option=("--exact=$2")
  {
    "${PIN[@]}" "$MOKUJI" --encoding=utf-8 "${option[@]}" "$F" | "${PIN[@]}" cat > "$SINK"
    status=("${PIPESTATUS[@]}")
  } || true
  [[ ${status[0]} == 0 || ${status[0]} == 1 ]] ||
    die "a batch search of $F ended with status ${status[0]}"
}
# c_session /C|/N KEYWORD: the dialogue from start to exit status 78 (keys from a pipe: the title,
# the keyword, one record shown, the end), the screen to SINK.
c_session() {
  local status=()
  {
    printf 't%s\rnen' "$2" |
      "${PIN[@]}" "$MOKUJI" --encoding=utf-8 --periodical=ZV "$F" "$1" | "${PIN[@]}" cat > "$SINK"
    status=("${PIPESTATUS[@]}")
  } || true
  [[ ${status[1]} == 78 ]] || die "a session on $F ended with status ${status[1]}"
}

PLAN=()
for kind in "${KINDS[@]}"; do
  PLAN+=("$kind|cat|c_cat")
  for key in RARE ABSENT KATA; do
    PLAN+=("$kind|batch-exact-${key,,}|c_batch /C $key" "$kind|batch-folded-${key,,}|c_batch /N $key")
  done
  PLAN+=("$kind|session-exact-rare|c_session /C RARE" "$kind|session-folded-rare|c_session /N RARE")
done

TIMES=$OUT/encodings-times.tsv
HITS=$OUT/encodings-hits.tsv
: > "$TIMES"
: > "$HITS"

run_entry() {
  local entry=$1 round=${2:-}
  local kind=${entry%%|*} rest=${entry#*|}
  local name=${rest%%|*} words
  read -r -a words <<< "${rest#*|}"
  F=${FILES[$kind]}
  local args=() word
  for word in "${words[@]:1}"; do
    if [[ $word == /* ]]; then args+=("$word"); else args+=("${!word}"); fi
  done
  if [[ -z $round ]]; then
    "${words[0]}" "${args[@]}"
    return
  fi
  local t0=$EPOCHREALTIME
  "${words[0]}" "${args[@]}"
  local t1=$EPOCHREALTIME
  printf '%s\t%s\t%s\t%s\n' "$kind" "$name" "$round" "$((${t1/./} - ${t0/./}))" >> "$TIMES"
}

STARTED=$EPOCHREALTIME
echo "bench: encodings: warm-up" >&2
for entry in "${PLAN[@]}"; do
  kind=${entry%%|*}
  rest=${entry#*|}
  name=${rest%%|*}
  SINK=$OUT/encodings-warm
  run_entry "$entry"
  case $name in
    batch-*) printf '%s\t%s\t%s\n' "$kind" "$name" "$(wc -l < "$SINK")" >> "$HITS" ;;
    *) ;;
  esac
  rm -f "$SINK"
done
SINK=/dev/null

for ((round = 1; round <= RUNS; ++round)); do
  echo "bench: encodings: round $round of $RUNS" >&2
  for entry in "${PLAN[@]}"; do run_entry "$entry" "$round"; done
done

sizes=()
for kind in "${KINDS[@]}"; do sizes+=("$kind=$(stat -c %s "${FILES[$kind]}")"); done
python3 bench/index_encodings.py --times "$TIMES" --hits "$HITS" --runs "$RUNS" --cpu "$CPU" \
  --seconds "$(python3 -c "print(round($EPOCHREALTIME - $STARTED))")" \
  --commit "$(git rev-parse --short HEAD 2> /dev/null || echo unknown)" \
  --out "$OUT/index_encodings.md" "${sizes[@]}"
echo "bench: encodings: results in $OUT/index_encodings.md" >&2
