#!/usr/bin/env bash
# scripts/services leaves the Secret Service to the keyring it starts unlocked, even when that keyring is slow to
# take its name on the bus: waiting for it must not make the bus start a keyring of its own (a locked one, whose
# every write fails). The keyring here takes its name a second late.
set -euo pipefail
services=${1:?path to scripts/services}
state=$(mktemp -d)
shims="$state/shims"
trap '"$services" stop "$state/services" >/dev/null 2>&1 || true; rm -rf "$state"' EXIT

fail() { echo "FAIL: $*"; [ -f "$state/services/keyring.log" ] && { echo "--- keyring log:"; cat "$state/services/keyring.log"; }; exit 1; }

real=$(command -v gnome-keyring-daemon) || fail "gnome-keyring-daemon is not installed"
mkdir -p "$shims"
cat >"$shims/gnome-keyring-daemon" <<SHIM
#!/bin/sh
sleep 1
exec "$real" "\$@"
SHIM
chmod +x "$shims/gnome-keyring-daemon"

PATH="$shims:$PATH" "$services" start "$state/services" >/dev/null || fail "the services did not start"
. "$state/services/env"
owner=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk '/uint32/ { print $2 }')
started=$(cat "$state/services/keyring.pid")
[ "$owner" = "$started" ] ||
  fail "the Secret Service is process $owner ($(ps -o args= -p "$owner" 2>/dev/null)), not the keyring started, $started"
echo "the Secret Service is the keyring the services started"
