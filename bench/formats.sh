#!/usr/bin/env bash
# The output formats' benchmark, which `make bench` runs after bench/run.sh: the batch search's
# CSV and TSV beside its JSON on the same hits (the goal: as fast as JSON), and a reading list of
# 1,000 hits to a PDF by --print-to beside paps and ps2pdf run by hand on the same text (the goal:
# within 1.3 times). Every command runs once to warm up, then BENCH_RUNS times (default 5; 3 for
# the PDFs, whose ps2pdf takes most of a minute) in alternation; the medians, their ratios and the
# goals go to standard output and to bench/out/formats.md (nothing tracked is written: a dated run
# is copied into bench/formats.md by hand).
#
# Usage: bench/formats.sh [BUILD_DIR] (default: build). The exit status is 0 when the measurements
# were made, whether or not the goals hold.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C

build=${1:-${BUILD:-build}}
mokuji=$build/mokuji
gen=$build/mokuji-gen-index
runs=${BENCH_RUNS:-5}
pdf_runs=$(((runs + 1) / 2))
[[ $pdf_runs -ge 3 ]] || pdf_runs=3
out=bench/out/formats
[[ -x $mokuji && -x $gen ]] || { echo "bench: build $mokuji and $gen first" >&2; exit 1; }
for tool in paps ps2pdf python3; do
  command -v "$tool" > /dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done
mkdir -p "$out"

# The table formats: a 50 MB index, a common folded keyword (コンピュータ, a third of the records).
[[ -f $out/ZV.TXT ]] || "$gen" --periodical=ZV --bytes=50M --seed=1987 --output="$out/ZV.TXT"
common=$(printf '\x83\x52\x83\x93\x83\x73\x83\x85\x81\x5b\x83\x5e')
# The list: 1,000 hits planted among 3,000 records.
[[ -f $out/list.TXT ]] ||
  "$gen" --periodical=ZV --records=3000 --seed=7 --plant-hex=835B8393837D8343:1000 \
    --output="$out/list.TXT"
planted=$(printf '\x83\x5b\x83\x93\x83\x7d\x83\x43')

seconds() {  # seconds COMMAND...: the wall time of one run, its output discarded
  local start=$EPOCHREALTIME
  "$@" > /dev/null
  python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.4f}')" "$start" \
    "$EPOCHREALTIME"
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

table() { "$mokuji" --encoding=shift_jis --format="$1" -e "$common" "$out/ZV.TXT"; }
declare -A times=()
for format in json csv tsv; do table "$format" > /dev/null; done
for _ in $(seq "$runs"); do
  for format in json csv tsv; do times[$format]+=" $(seconds table "$format")"; done
done

# The same text paps gets from --print-to: the list as the print command takes it (UTF-8, LF).
"$mokuji" --encoding=shift_jis --print --printer="$out/list.txt" --printer-encoding=utf-8 \
  --printer-line-ends=lf -e "$planted" "$out/list.TXT"
ours() { "$mokuji" --encoding=shift_jis --print-to="$out/ours.pdf" -e "$planted" "$out/list.TXT"; }
by_hand() {
  paps --font='IPAGothic 11' --lpi=5 --paper=a4 --encoding=UTF-8 < "$out/list.txt" |
    ps2pdf - "$out/by-hand.pdf"
}
ours
by_hand
for _ in $(seq "$pdf_runs"); do
  times[ours]+=" $(seconds ours)"
  times[hand]+=" $(seconds by_hand)"
done
# shellcheck disable=SC2086
{
  json=$(median ${times[json]})
  csv=$(median ${times[csv]})
  tsv=$(median ${times[tsv]})
  pdf=$(median ${times[ours]})
  hand=$(median ${times[hand]})
}
pages=$(pdfinfo "$out/ours.pdf" 2> /dev/null | awk '/^Pages:/ {print $2}' || echo '?')
hits=$("$mokuji" --encoding=shift_jis -c -e "$common" "$out/ZV.TXT")
report=$(python3 - "$json" "$csv" "$tsv" "$pdf" "$hand" "$hits" "$pages" "$runs" "$pdf_runs" << 'PY'
import sys
json_, csv_, tsv_, pdf, hand = map(float, sys.argv[1:6])
hits, pages, runs, pdf_runs = sys.argv[6:]
ok = lambda held: "holds" if held else "MISSED"
# "As fast as": within the spread of one wall-clock median of another, 5 %.
print(f"| what | median | ratio | goal |")
print(f"|---|---|---|---|")
print(f"| JSON, {hits} hits of 50 MB | {json_:.3f} s | 1.00 | |")
print(f"| CSV, the same hits | {csv_:.3f} s | {csv_ / json_:.2f} x JSON | as fast as JSON: {ok(csv_ <= json_ * 1.05)} |")
print(f"| TSV, the same hits | {tsv_:.3f} s | {tsv_ / json_:.2f} x JSON | as fast as JSON: {ok(tsv_ <= json_ * 1.05)} |")
print(f"| --print-to, 1,000 hits ({pages} pages) | {pdf:.2f} s | {pdf / hand:.2f} x by hand | within 1.3 x: {ok(pdf <= hand * 1.3)} |")
print(f"| paps and ps2pdf by hand, the same text | {hand:.2f} s | 1.00 | |")
print()
print(f"{runs} rounds of the table formats, {pdf_runs} of the PDFs, after one to warm up.")
PY
)
echo "$report"
{
  echo "Run of $(date +%Y-%m-%d) on $(nproc) processors:"
  echo
  echo "$report"
} > "$out/../formats.md"
echo "bench: the table is in bench/out/formats.md"
