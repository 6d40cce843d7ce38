#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test under
# Xvfb, on one session bus of the run's own. Fails when a process the tests started outlives them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ "${WD_SKIP_DEPS:-}" = 1 ] || bash "$top/scripts/deps.sh"
build="${WD_TEST_BUILD:-$top/build-asan}"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWD_SANITIZE=ON -DWD_TESTS=ON
cmake --build "$build" -j"$(nproc)"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
# Keys and other per-user data the tests make stay out of the user's own.
data_home=$(mktemp -d)
trap 'rm -rf "$data_home"' EXIT
export XDG_DATA_HOME="$data_home"

# Every process of the run carries this mark in its environment, daemons that detach included.
mark="WD_TEST_RUN=$$-$(od -An -N8 -tx8 /dev/urandom | tr -d ' ')"
status=0
# The bus ends with the run; with its address always set nothing launches a bus for a display.
# One X display for the whole run: WebEngine views need a real one; the other GUI tests use offscreen.
env "$mark" dbus-run-session --config-file="$top/tests/support/session-bus.conf" -- \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" --output-on-failure -j"${WD_TEST_JOBS:-$(nproc)}" "$@" || status=$?

left_over() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    grep -qzxF "$mark" "$environ" 2>/dev/null && echo "$pid"
  done
  return 0
}
# Servers told to end at the close of the run get a moment to do so.
for _ in $(seq 50); do
  [ -z "$(left_over)" ] && break
  sleep 0.2
done
pids=$(left_over)
if [ -n "$pids" ]; then
  echo "test.sh: processes started by the tests are still running:" >&2
  for pid in $pids; do
    echo "  $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
  done
  # They are this run's own; end them so that they do not pile up on the machine.
  kill -KILL $pids 2>/dev/null || true
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
