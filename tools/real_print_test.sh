#!/usr/bin/env bash
# Prints two records with mokuji through a real print system and reads the pages back; then a
# reading list of 50 records, as one job and as a PDF of its own.
#
# A private cupsd (configuration, spool, logs and state under a temporary folder, listening only on
# the loopback) gets a PDF queue as its default destination: cups-filters' Generic PDF printer on a
# backend of this script's own that keeps every finished job as a PDF file. mokuji runs with no
# --printer option and CUPS_SERVER pointing at that cupsd, prints two records, and the test checks
# that two PDF jobs came out, that their text stays inside the page (ghostscript's bbox device) and
# that the lines are single-spaced, and that OCR (pdftoppm at 300 dpi, tesseract -l jpn, read as
# one block of text) finds the labels and the record's words. Then a batch search's reading list
# of 50 records goes out as one job (--print) and as a PDF (--print-to): both have the pages the
# list's text has, OCR finds the heading on the first page and every page's number at its foot;
# lp's request id comes on standard error, and every job's title is in its control file.
#
# Needs root and: cups cups-filters paps fonts-ipafont-gothic poppler-utils ghostscript
# tesseract-ocr tesseract-ocr-jpn, and mokuji-gen-index beside mokuji. Usage:
# tools/real_print_test.sh [BUILD_DIR] (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mokuji=$(realpath "$build/mokuji")
[ -x "$mokuji" ] || { echo "no mokuji in $build; build it first"; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "the private cupsd needs root"; exit 1; }
for tool in cupsd lpadmin lpstat lp paps pdftoppm gs tesseract; do
  command -v "$tool" > /dev/null || { echo "missing: $tool"; exit 1; }
done
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
[ -f "$ppd" ] || { echo "missing: $ppd (cups-filters)"; exit 1; }
[ -n "$(fc-list IPAGothic)" ] || { echo "missing: the IPAGothic font (fonts-ipafont-gothic)"; exit 1; }

work=$(mktemp -d /tmp/mokuji-print-XXXXXX)
chmod 755 "$work"  # the filters and the backend run as the lp user
cupsd_pid=
finish() {
  if [ -n "$cupsd_pid" ]; then
    kill "$cupsd_pid" 2> /dev/null || true
    wait "$cupsd_pid" 2> /dev/null || true
  fi
  if [ "${keep:-0}" = 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap finish EXIT

mkdir -p "$work/etc/ppd" "$work/spool/tmp" "$work/cache" "$work/state" "$work/log" \
  "$work/bin/backend" "$work/out" "$work/data"
chmod 1777 "$work/spool/tmp" "$work/out"
# The system's filters and helpers, with a backend of our own beside them.
for part in cgi-bin daemon driver filter monitor notifier; do
  ln -s "/usr/lib/cups/$part" "$work/bin/$part"
done
cat > "$work/bin/backend/keeppdf" << 'EOF'
#!/bin/sh
# Keeps each job's document as job-ID.pdf in the folder of the device URI (keeppdf:/FOLDER).
if [ $# -eq 0 ]; then
  echo 'direct keeppdf "Unknown" "Keep PDF files"'
  exit 0
fi
folder=${DEVICE_URI#keeppdf:}
if [ -n "${6:-}" ]; then cat "$6"; else cat; fi > "$folder/job-$1.tmp"
mv "$folder/job-$1.tmp" "$folder/job-$1.pdf"
EOF
chmod 755 "$work/bin/backend/keeppdf"

port=$((20000 + RANDOM % 20000))
cat > "$work/etc/cups-files.conf" << EOF
ServerRoot $work/etc
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
ServerBin $work/bin
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
Printcap $work/state/printcap
User lp
Group lp
SystemGroup root
EOF
cat > "$work/etc/cupsd.conf" << EOF
Listen 127.0.0.1:$port
LogLevel info
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow 127.0.0.1
  </Limit>
</Policy>
EOF

cupsd -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" &
cupsd_pid=$!
export CUPS_SERVER=127.0.0.1:$port
# lp takes LPDEST, PRINTER and ~/.cups/lpoptions before the scheduler's default destination: none
# of the caller's may send the jobs elsewhere.
unset LPDEST PRINTER
export HOME=$work/home
mkdir -p "$HOME"
for _ in $(seq 100); do lpstat -r 2> /dev/null | grep -q 'is running' && break; sleep 0.1; done
lpstat -r | grep -q 'is running' || { echo "the private cupsd did not start"; cat "$work/log/error_log"; exit 1; }

lpadmin -p mokuji-pdf -E -v "keeppdf:$work/out" -P "$ppd" -o PageSize=A4 2>&1 |
  grep -v 'drivers are deprecated' || true
lpadmin -d mokuji-pdf
lpstat -d | grep -q mokuji-pdf

# Two records of periodical 2 (summary not shown), Shift-JIS with CR LF. The second has fields
# long enough to wrap.
"$mokuji" --version > /dev/null
python3 - "$work/data/MK.TXT" << 'EOF'
import sys
records = [
    "1990,4,総目次の検索と印刷,日本語の組版,特集記事,12,4,山田太郎",
    "1991,10,ｺﾝﾋﾟｭｰﾀ文化論　情報社会における書籍と雑誌の役割について考える長い題名,"
    "出版文化研究,連載,30,2,鈴木花子",
]
with open(sys.argv[1], "wb") as f:
    for r in records:
        f.write(r.encode("cp932") + b"\r\n")
EOF

# The keyword 19 is in both records: print the first, go on, print the second, leave.
(cd "$work/data" && printf 't19\r\rpnpen' |
  env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 CUPS_SERVER="$CUPS_SERVER" HOME="$HOME" \
    "$mokuji" MK.TXT /n > "$work/screen.out") || status=$?
[ "${status:-0}" -eq 78 ] || { echo "mokuji ended with ${status:-0}, not 78"; exit 1; }
if grep -q 'プリンターに出力できませんでした' "$work/screen.out"; then
  echo "mokuji reported a failed print:"
  tr '\033' '\n' < "$work/screen.out" | grep -a '^\[24;1H' || true
  exit 1
fi

# Both jobs through the filters and the backend.
for _ in $(seq 300); do
  [ "$(find "$work/out" -name 'job-*.pdf' | wc -l)" -ge 2 ] && [ -z "$(lpstat -o)" ] && break
  sleep 0.2
done
mapfile -t pdfs < <(find "$work/out" -name 'job-*.pdf' | sort -V)
if [ "${#pdfs[@]}" -ne 2 ]; then
  echo "expected two PDF jobs, found ${#pdfs[@]}"
  lpstat -W all -o || true
  tail -20 "$work/log/error_log"
  exit 1
fi

# The PDF printer wraps its PDF in printer job language; the page is what lies between.
for pdf in "${pdfs[@]}"; do
  python3 - "$pdf" << 'EOF'
import sys
data = open(sys.argv[1], "rb").read()
start = data.find(b"%PDF-")
end = data.rfind(b"%%EOF")
if start >= 0 and end > start:
    open(sys.argv[1], "wb").write(data[start:end + 5] + b"\n")
EOF
done

fail=0
check() {  # check PDF WORD...: every word is found by OCR on the page
  local pdf=$1
  shift
  local pages
  pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
  [ "$pages" = 1 ] || { echo "$pdf: $pages pages, not 1"; fail=1; }
  head -c 5 "$pdf" | grep -q '%PDF-' || { echo "$pdf is no PDF"; fail=1; return; }
  # The marks on the page stay inside it, with a margin.
  local box
  box=$(gs -q -dNOPAUSE -dBATCH -sDEVICE=bbox "$pdf" 2>&1 | awk '/^%%BoundingBox:/ {print $2, $3, $4, $5}')
  read -r llx lly urx ury <<< "$box"
  local size
  size=$(pdfinfo "$pdf" | awk '/^Page size:/ {print $3, $5}')
  read -r width height <<< "$size"
  if ! awk -v a="$llx" -v b="$lly" -v c="$urx" -v d="$ury" -v w="$width" -v h="$height" \
    'BEGIN { exit !(a >= 18 && b >= 18 && c <= w - 18 && d <= h - 18 && c > a && d > b) }'; then
    echo "$pdf: text at $box is not inside the page of $width x $height"
    fail=1
  fi
  pdftoppm -r 300 -gray -png -singlefile "$pdf" "${pdf%.pdf}"
  # Single-spaced: the text lines follow each other at the pitch paps was given (5 lines an inch,
  # 60 pixels at 300 dpi), not at twice that as CR LF line ends would make them.
  pdftoppm -r 300 -gray -singlefile "$pdf" "${pdf%.pdf}"
  local pitch
  pitch=$(python3 - "${pdf%.pdf}.pgm" <<'PITCH'
import statistics, sys
data = open(sys.argv[1], "rb").read()
fields = data.split(maxsplit=4)  # P5, width, height, maxval, pixels
width, height = int(fields[1]), int(fields[2])
pixels = fields[4][-width * height:]
inked = [min(pixels[r * width:(r + 1) * width]) < 128 for r in range(height)]
starts = [r for r in range(1, height) if inked[r] and not inked[r - 1]]
gaps = [b - a for a, b in zip(starts, starts[1:])]
print(int(statistics.median(gaps)) if gaps else 0)
PITCH
)
  if [ "$pitch" -lt 45 ] || [ "$pitch" -gt 90 ]; then
    echo "$pdf: text lines $pitch pixels apart, not single-spaced (60)"
    fail=1
  fi
  echo "$pdf: text lines $pitch pixels apart"
  tesseract "${pdf%.pdf}.png" "${pdf%.pdf}" -l jpn --psm 6 > /dev/null 2>&1
  local read
  # Without any white space, the ideographic space included.
  read=$(python3 -c 'import sys; print("".join(open(sys.argv[1], encoding="utf-8").read().split()))' \
    "${pdf%.pdf}.txt")
  # OCR misreads the long-vowel sign: the pieces around it are looked for instead.
  local word piece
  for word in "$@"; do
    for piece in ${word//ー/ }; do
      case $read in
        *"$piece"*) ;;
        *) echo "$pdf: OCR did not find $piece (of $word)"; fail=1 ;;
      esac
    done
  done
}
labels=(検索キーワード 発行年 月号 メインタイトル サブタイトル 種類 開始ページ ページ数 筆者名)
check "${pdfs[0]}" "${labels[@]}" 総目次の検索と印刷 日本語の組版 特集記事 山田太郎
check "${pdfs[1]}" "${labels[@]}" 文化論 情報社会における書籍と雑誌の役割について 出版文化研究 連載 鈴木花子

if [ "$fail" -ne 0 ]; then
  keep=1
  for pdf in "${pdfs[@]}"; do echo "--- OCR of $pdf"; cat "${pdf%.pdf}.txt"; done
  exit 1
fi
echo "real print test: two legible PDF pages"

# A reading list of 50 records (among 120 of periodical 1, their summaries of different lengths):
# once as one job through the print system with no --printer option, once as a PDF through
# --print-to. Its text, written to a file, says how many pages it has (a form feed between
# them); both PDFs must have as many, so that no page overflowed on paper and every record stands
# where the text put it, whole on one page. OCR reads the heading and every page's number.
"$(realpath "$build/mokuji-gen-index")" --periodical=ZV --records=120 --seed=5 \
  --plant-hex=835B8393837D8343:50 --output="$work/data/ZV.TXT"
batch() {
  (cd "$work/data" && env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
    CUPS_SERVER="$CUPS_SERVER" HOME="$HOME" "$mokuji" "$@")
}
batch --print --printer="$work/list.txt" -e ゼンマイ ZV.TXT
pages=$(($(tr -cd '\f' < "$work/list.txt" | wc -c) + 1))
echo "the list's text has $pages pages"
[ "$pages" -ge 5 ] || { echo "a list of 50 records on $pages pages"; exit 1; }

jobs_before=$(find "$work/out" -name 'job-*.pdf' | wc -l)
batch --print -e ゼンマイ ZV.TXT > "$work/list.out" 2> "$work/list.err" ||
  { echo "mokuji --print failed: $(cat "$work/list.err")"; exit 1; }
[ ! -s "$work/list.out" ] || { echo "mokuji --print wrote to standard output"; exit 1; }
# lp's request id, passed on to standard error.
grep -q '^mokuji: request id is mokuji-pdf-[0-9]' "$work/list.err" ||
  { echo "mokuji --print did not pass lp's request id on: $(cat "$work/list.err")"; exit 1; }
for _ in $(seq 300); do
  [ "$(find "$work/out" -name 'job-*.pdf' | wc -l)" -gt "$jobs_before" ] && [ -z "$(lpstat -o)" ] &&
    break
  sleep 0.2
done
mapfile -t all < <(find "$work/out" -name 'job-*.pdf' | sort -V)
[ "${#all[@]}" -eq $((jobs_before + 1)) ] ||
  { echo "the list made $((${#all[@]} - jobs_before)) jobs, not one"; exit 1; }
spooled=${all[-1]}
python3 - "$spooled" << 'EOF'
import sys
data = open(sys.argv[1], "rb").read()
start, end = data.find(b"%PDF-"), data.rfind(b"%%EOF")
if start >= 0 and end > start:
    open(sys.argv[1], "wb").write(data[start:end + 5] + b"\n")
EOF
batch --print-to="$work/list.pdf" -e ゼンマイ ZV.TXT > "$work/list.out" 2> "$work/list.err" ||
  { echo "mokuji --print-to failed: $(cat "$work/list.err")"; exit 1; }
[ ! -s "$work/list.out" ] || { echo "mokuji --print-to wrote to standard output"; exit 1; }

ocr_page() {  # ocr_page PDF PAGE: the page's text without white space, dashes as '-'
  pdftoppm -r 200 -gray -png -f "$2" -l "$2" -singlefile "$1" "$work/page"
  tesseract "$work/page.png" "$work/page" -l jpn --psm 6 > /dev/null 2>&1
  python3 -c 'import sys; t = "".join(open(sys.argv[1], encoding="utf-8").read().split())
print(t.translate(str.maketrans("一ー－—–_", "------")))' "$work/page.txt"
}
for pdf in "$spooled" "$work/list.pdf"; do
  got=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
  [ "$got" = "$pages" ] || { echo "$pdf: $got pages, the text has $pages"; fail=1; }
  first=$(ocr_page "$pdf" 1)
  for word in 検索結果 検索キ 該当件数 件 作成日付 "-1-"; do
    case $first in
      *"$word"*) ;;
      *) echo "$pdf: OCR did not find $word on page 1"; fail=1 ;;
    esac
  done
  # Every page's number at its foot (of the print system's job, the last).
  if [ "$pdf" = "$spooled" ]; then numbers=("$pages"); else mapfile -t numbers < <(seq 2 "$pages"); fi
  for n in "${numbers[@]}"; do
    case $(ocr_page "$pdf" "$n") in
      *"-$n-") ;;
      *) echo "$pdf: OCR did not find the number $n at the foot of page $n"; fail=1 ;;
    esac
  done
done
# Every job's title as the print system keeps it: Get-Jobs answers an empty job-name for fresh
# jobs here, so the job's control file in the spool is read (an IPP message, the title a UTF-8
# string in it).
for title in "ミケルナ 1990 総目次の検索と印刷" "ミケルナ 1991 ｺﾝﾋﾟｭｰﾀ文化論" "mokuji: ゼンマイ (50 hits)"; do
  if ! grep -a -q -F "$title" "$work"/spool/c*; then
    echo "no job in the spool has the title $title"
    fail=1
  fi
done
if [ "$fail" -ne 0 ]; then
  keep=1
  exit 1
fi
echo "real print test: a reading list of 50 records as one job and as a PDF, $pages numbered pages, every job titled"
