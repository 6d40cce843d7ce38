#!/usr/bin/env bash
# Runs a test program with a keyring of its own: a private session bus, the desktop's real keyring
# daemon on it (its login collection unlocked with WD_TEST_KEYRING_PASSWORD, made afresh), and an X
# display where the daemon's unlock prompts appear (the bus starts the real prompter on demand).
# The test fails when the keyring daemon did not live through it.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d /tmp/wd-keyring-XXXXXX)
server="" bus="" keyring="" test_pid=""
cleanup() {
  [ -z "$test_pid" ] || kill -KILL -- "-$test_pid" 2>/dev/null
  for pid in $keyring $bus $server; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Waits up to 60 s for a file to be filled in by a process that is still running.
await() {
  for _ in $(seq 600); do
    [ -s "$1" ] && return 0
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  echo "private_keyring.sh: $3 did not start" >&2
  exit 1
}

# Servers must not hold the test's output open, or ctest waits for them after the test has ended.
# Without -noreset the server starts over whenever its last client leaves (each look for the prompt
# is a client), and a prompter connecting just then finds no display.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$root/display" >/dev/null 2>&1 &
server=$!
await "$root/display" "$server" Xvfb
export DISPLAY=":$(tr -d '[:space:]' <"$root/display")"

mkdir -p "$root/services" "$root/data" "$root/run"
chmod 700 "$root/run"
cat >"$root/services/org.gnome.keyring.SystemPrompter.service" <<EOF
[D-BUS Service]
Name=org.gnome.keyring.SystemPrompter
Exec=/usr/libexec/gcr-prompter
EOF
sed "s|</busconfig>|  <servicedir>$root/services</servicedir>\n</busconfig>|" "$here/session-bus.conf" >"$root/bus.conf"
dbus-daemon --nofork --config-file="$root/bus.conf" --print-address=4 4>"$root/address" >/dev/null 2>"$root/bus.log" &
bus=$!
await "$root/address" "$bus" dbus-daemon
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$root/address")
# The test may point the code under test elsewhere; its own look at the keyring stays here.
export WD_TEST_KEYRING_BUS=$DBUS_SESSION_BUS_ADDRESS

export XDG_DATA_HOME="$root/data" XDG_RUNTIME_DIR="$root/run"
export WD_TEST_KEYRING_PASSWORD="keyring of the test"
printf '%s' "$WD_TEST_KEYRING_PASSWORD" |
  gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>"$root/keyring.log" &
keyring=$!
for _ in $(seq 600); do
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.NameHasOwner \
    org.freedesktop.secrets 2>/dev/null | grep -q true && break
  kill -0 "$keyring" 2>/dev/null || break
  sleep 0.1
done
export WD_TEST_KEYRING_PID=$keyring
# For tests that want a bus with no keyring on it.
export WD_TEST_PLAIN_BUS_CONFIG="$here/session-bus.conf"

# The test runs in a process group of its own, so that whatever it leaves behind ends with it.
setsid "$@" &
test_pid=$!
wait "$test_pid"
status=$?
if [ "$status" -ne 0 ]; then
  kill -0 "$server" 2>/dev/null || echo "private_keyring.sh: the X server of $DISPLAY had ended" >&2
  for log in keyring bus; do
    if [ -s "$root/$log.log" ]; then
      echo "private_keyring.sh: what the $log daemon and the services it started said:" >&2
      cat "$root/$log.log" >&2
    fi
  done
fi
state=$(awk '{print $3}' "/proc/$keyring/stat" 2>/dev/null)
if [ -z "$state" ] || [ "$state" = Z ]; then
  echo "private_keyring.sh: the keyring daemon died during the test" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
