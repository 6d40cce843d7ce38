#!/usr/bin/env bash
# Builds the builder and the five templates, writes the ready sample project, and starts the builder
# on it: press Select All on the Content tab, then Build on the Build tab, and the sample e-book
# lands in build/sample-books/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
build="$top/build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DWD_TESTS=OFF
cmake --build "$build" -j"$(nproc)"
mkdir -p "$build/sample-books"
project="$build/sample-books/sample.pgw"
[ -f "$project" ] || "$build/bin/wd_make_sample_project" "$top/examples/sample" "$build/sample-books" "$project"
exec "$build/bin/wrightdesk" "$project"
