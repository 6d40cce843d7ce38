#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test under Xvfb.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ "${WD_SKIP_DEPS:-}" = 1 ] || bash "$top/scripts/deps.sh"
build="${WD_TEST_BUILD:-$top/build-asan}"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWD_SANITIZE=ON -DWD_TESTS=ON
cmake --build "$build" -j"$(nproc)"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
# One X display for the whole run: WebEngine views need a real one; the other GUI tests use offscreen.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" --output-on-failure -j"${WD_TEST_JOBS:-$(nproc)}" "$@"
