#!/usr/bin/env bash
# Builds the programs and the benchmarks in Release and runs every benchmark. Each prints its figures
# as ratios against a baseline taken in the same run, beside its goal. Best on an otherwise idle
# machine; the figures of a loaded one spread widely.
#   bash scripts/bench.sh [pairs]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
pairs=${1:-7}
[ "${WD_SKIP_DEPS:-}" = 1 ] || bash "$top/scripts/deps.sh"
build="${WD_BENCH_BUILD:-$top/build-bench}"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DWD_BENCH=ON -DWD_TESTS=OFF -DWD_SANITIZE=OFF
cmake --build "$build" -j"$(nproc)"
bin="$build/bin"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"

echo "== build engine against cat"
bash "$top/bench/build/run_build_bench.sh" "$bin/build_driver" "$bin/template/default.tpl" "$pairs" 2>/dev/null
echo "== builder file list"
QT_QPA_PLATFORM=offscreen "$bin/list_fill_bench" "$pairs" 2>/dev/null | grep -v ' pair '
echo "== resource index"
"$bin/wd_bench_res_lookup" "$bin/template/default.tpl" "$pairs"
echo "== resource update cycles"
"$bin/bench_resources"
echo "== MD5 against md5sum"
"$bin/bench_md5" | tail -1
echo "== viewer"
xvfb-run -a -s "-screen 0 1280x1024x24" python3 "$top/bench/viewer/viewer_bench.py" --build "$build" --pairs "$pairs"
echo "== printing to a PDF file against printToPdf"
sandbox=()
[ "$(id -u)" != 0 ] || sandbox=(env QTWEBENGINE_DISABLE_SANDBOX=1) # the engine refuses its sandbox as root
xvfb-run -a -s "-screen 0 1280x1024x24" "${sandbox[@]}" "$bin/wd_bench_print" 20 "$pairs" 2>/dev/null | grep -v '^pair '
