#!/usr/bin/env bash
# Runs a test program on an X display of its own. Tests on one shared display take the keyboard
# focus from each other's windows, and a window that loses it stops getting its keystrokes.
set -u
out=$(mktemp)
# Xvfb must not hold the test's output open, or ctest waits for it after the test has ended. It must not
# start over when its last client leaves, or a program started just then finds no display.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$out" >/dev/null 2>&1 &
server=$!
test_pid=""
trap 'kill "$server" 2>/dev/null; [ -z "$test_pid" ] || kill -KILL -- "-$test_pid" 2>/dev/null' EXIT
trap 'exit 143' TERM INT
for _ in $(seq 600); do
  [ -s "$out" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "own_display.sh: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$out" ]; then
  echo "own_display.sh: Xvfb gave no display within 60 s" >&2
  exit 1
fi
display=$(tr -d '[:space:]' <"$out")
rm -f "$out"
# The test runs in a process group of its own, so that browser helpers it leaves behind (which would
# keep ctest waiting on their inherited output) end with it.
DISPLAY=":$display" setsid "$@" &
test_pid=$!
wait "$test_pid"
exit $?
