#!/usr/bin/env bash
# Regenerates the bundled sample indexes samples/ZV.TXT ... samples/OM.TXT with the built
# generator, each from its own fixed seed, so that the committed files can be made again byte for
# byte. Usage: tools/make_samples.sh [GENERATOR]   (default: build/mokuji-gen-index)
#
# Besides the generator's own words, each file gets a word that the generator never writes,
# planted in a known number of records in each of its forms, so that a folded search for any
# form visibly finds more records than an exact one: ゼンマイ (3 records), ｾﾞﾝﾏｲ (2) and
# ぜんまい (1); ＰＬＬ (2), PLL (1) and pll (1).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
gen=${1:-$root/build/mokuji-gen-index}
if [ ! -x "$gen" ]; then
  echo "make_samples.sh: no generator at $gen (build the target mokuji-gen-index first)" >&2
  exit 1
fi

# The Shift-JIS bytes of a UTF-8 text, as hex.
hex() { printf '%s' "$1" | iconv -f UTF-8 -t CP932 | od -An -v -tx1 | tr -d ' \n'; }

plants=(
  --plant-hex="$(hex ゼンマイ):3"
  --plant-hex="$(hex ｾﾞﾝﾏｲ):2"
  --plant-hex="$(hex ぜんまい):1"
  --plant-hex="$(hex ＰＬＬ):2"
  --plant-hex="$(hex PLL):1"
  --plant-hex="$(hex pll):1"
)

make_one() {  # CODE RECORDS SEED
  "$gen" --periodical="$1" --records="$2" --seed="$3" "${plants[@]}" \
    --output="$root/samples/$1.TXT"
}

make_one ZV 320 101
make_one MK 360 102
make_one PW 280 103
make_one DG 300 104
make_one OM 340 105
