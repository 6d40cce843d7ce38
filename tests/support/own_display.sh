#!/usr/bin/env bash
# Runs a test program on an X display of its own. Tests on one shared display take the keyboard
# focus from each other's windows, and a window that loses it stops getting its keystrokes.
set -u
out=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null' EXIT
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
DISPLAY=":$display" "$@"
exit $?
