#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with ASan and UBSan and the asserts on) and runs them.
#   tools/fuzz.sh ci         replays each seed corpus, then a fixed number of runs with a fixed seed
#   tools/fuzz.sh [SECONDS]  fuzzes each target for SECONDS (default 60), keeping what it finds
#                            in fuzz/out/TARGET
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-60}
build=build-fuzz

CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithAsserts -DMOKUJI_FUZZ=ON \
  -DMOKUJI_SANITIZE=ON -DMOKUJI_TESTS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for source in fuzz/*_fuzz.cpp; do
  target=$(basename "$source" .cpp)
  name=${target%_fuzz}
  corpus=fuzz/corpus/$name
  mkdir -p "$corpus"
  if [ "$mode" = ci ]; then
    # A whole search, or a query's evaluation held to a plain one, costs far more than one match,
    # so it gets fewer runs in the same time.
    case $name in
      search | query) runs=20000 ;;
      record) runs=100000 ;;
      *) runs=200000 ;;
    esac
    scratch=$(mktemp -d)
    echo "-- $target: replay and $runs runs, seed 1"
    "$build/$target" -seed=1 -runs="$runs" -max_len=4096 "$scratch" "$corpus" 2>&1 | tail -n 2
    rm -rf "$scratch"
  else
    mkdir -p "fuzz/out/$name"
    "$build/$target" -max_total_time="$mode" -max_len=70000 "fuzz/out/$name" "$corpus"
  fi
done
