#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each briefly from its seed corpus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${WD_FUZZ_BUILD:-$top/build-fuzz}"
seconds="${WD_FUZZ_SECONDS:-10}"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWD_FUZZ=ON
cmake --build "$build" -j"$(nproc)"
for corpus in "$top"/fuzz/corpus/*/; do
  name=$(basename "$corpus")
  exe="$build/bin/$name"
  [ -x "$exe" ] || { echo "missing fuzz target $name"; exit 1; }
  work=$(mktemp -d)
  cp -r "$corpus"/. "$work"/
  echo "== $name: ${seconds}s"
  "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "$work" 2>&1 | tail -n 5
  rm -rf "$work"
done
