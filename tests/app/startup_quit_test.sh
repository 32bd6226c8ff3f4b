#!/usr/bin/env bash
# The real application: a launch and a SIGTERM quit write the launch line and "quit" to the log and leave no
# warning for the next launch; a launch after SIGKILL warns, right after its launch line.
set -euo pipefail
app=${1:?path to orvinta}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export QT_QPA_PLATFORM=offscreen
log="$XDG_DATA_HOME/Orvinta/Logs/orvinta.log"

launch() { # starts the app and waits until its launch line count reaches $1
  "$app" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 200); do
    [ -f "$log" ] && [ "$(grep -c ' INFO \[app\] launched ' "$log")" -ge "$1" ] && return 0
    sleep 0.05
  done
  echo "FAIL: no launch line"; exit 1
}

fail() { echo "FAIL: $*"; echo "--- log:"; cat "$log"; exit 1; }

launch 1
kill -TERM "$pid"; wait "$pid" || true
grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}\.[0-9]{3} INFO \[app\] launched [0-9]+\.[0-9]+\.[0-9]+ \([0-9]+\) on .+, Linux [0-9.]+ ' "$log" || fail "launch line format"
[ "$(tail -n 1 "$log" | sed 's/^.* INFO \[app\] //')" = "quit" ] || fail "no quit line after SIGTERM"
grep -q 'lastRunEndedCleanly=true' "$XDG_CONFIG_HOME/Orvinta/settings.ini" || fail "clean end not stored"

launch 2
grep -q 'previous run ended unexpectedly' "$log" && fail "warning after a clean quit"
# The launch has read the flag once it stored false; only then is a SIGKILL an unclean end of a started run.
for _ in $(seq 200); do grep -q 'lastRunEndedCleanly=false' "$XDG_CONFIG_HOME/Orvinta/settings.ini" && break; sleep 0.05; done
kill -KILL "$pid"; wait "$pid" 2>/dev/null || true

launch 3
# The warning follows the launch line as soon as the launch has read the flag: wait for the next line.
line=$(grep -n ' INFO \[app\] launched ' "$log" | tail -n 1 | cut -d: -f1)
for _ in $(seq 200); do
  next=$(sed -n "$((line + 1))p" "$log")
  [ -n "$next" ] && break
  sleep 0.05
done
[[ "$next" == *" WARN [app] the previous run ended unexpectedly" ]] || fail "no warning right after the launch line"
kill -INT "$pid"; wait "$pid" || true
[ "$(tail -n 1 "$log" | sed 's/^.* INFO \[app\] //')" = "quit" ] || fail "no quit line after SIGINT"
echo "1 passed, 0 failed"
