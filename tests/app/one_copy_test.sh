#!/usr/bin/env bash
# Two launches on the same data folder: the second opens nothing, asks the running copy to show its window and
# ends with 0; the store and the log are the first copy's alone. So it is when the data folder is reached through a
# symbolic link, and when both are launched at the same instant (the second then waits for the first to answer). A
# lock left by a killed copy is taken over. When the running copy does not answer, the second launch says why on
# standard error and ends non-zero.
set -euo pipefail
app=${1:?path to orvinta}
home=$(mktemp -d)
# At the end, the copies of this test still running: `jobs -p` names only this shell's children that have not
# ended, so no process id that has ended, and may by then be another program's, is killed.
trap 'for p in $(jobs -p); do kill -KILL "$p" 2>/dev/null || true; done; rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
log="$XDG_DATA_HOME/Orvinta/Logs/orvinta.log"

fail() { echo "FAIL: $*"; [ -f "$log" ] && { echo "--- log:"; cat "$log"; }; exit 1; }

# The waits below are for a condition; their limit only keeps a hang from running on: a loaded machine may take
# its time.
limit=300

# Fails when the copy $1 has ended, saying how, with $2 for what that means.
running() {
  kill -0 "$1" 2>/dev/null && return 0
  local status=0
  wait "$1" || status=$?
  fail "$2 (ended with $status: $(cat "$home/first.err"))"
}

launch() { # starts the first copy and waits until its launch line count reaches $1
  "$app" >/dev/null 2>"$home/first.err" &
  pid=$!
  local deadline=$((SECONDS + limit))
  until [ -f "$log" ] && [ "$(grep -c ' INFO \[app\] launched ' "$log")" -ge "$1" ]; do
    running "$pid" "the copy ended before its launch line"
    [ "$SECONDS" -lt "$deadline" ] || fail "no launch line"
    sleep 0.05
  done
}

launch 1
status=0
timeout "$limit" "$app" >/dev/null 2>"$home/second.err" || status=$?
[ "$status" -eq 0 ] || fail "second launch ended with $status: $(cat "$home/second.err")"
[ "$(grep -c ' INFO \[app\] launched ' "$log")" -eq 1 ] || fail "the second launch started the application"
running "$pid" "the first copy ended"

# The same data folder through a symbolic link.
ln -s "$home/data" "$home/linked"
status=0
XDG_DATA_HOME="$home/linked" timeout "$limit" "$app" >/dev/null 2>"$home/second.err" || status=$?
[ "$status" -eq 0 ] || fail "a launch through a linked data folder ended with $status: $(cat "$home/second.err")"
[ "$(grep -c ' INFO \[app\] launched ' "$log")" -eq 1 ] || fail "the launch through the link started the application"

# A copy that does not answer: the second launch says why and fails.
kill -STOP "$pid"
status=0
timeout "$limit" "$app" >/dev/null 2>"$home/second.err" || status=$?
kill -CONT "$pid"
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "a launch beside a copy that does not answer ended with $status"
grep -q 'cannot start: another copy is running' "$home/second.err" || fail "no reason on stderr: $(cat "$home/second.err")"

# A killed copy leaves its lock behind: the next launch takes it over.
kill -KILL "$pid"; wait "$pid" 2>/dev/null || true
launch 2
kill -TERM "$pid"; wait "$pid" || true

# Pairs launched at the same instant: one runs, the other hands over to it and ends with 0, whichever wins the lock.
for pair in $(seq 20); do
  "$app" >/dev/null 2>"$home/a.err" & a=$!
  "$app" >/dev/null 2>"$home/b.err" & b=$!
  status=0
  wait -n -p ended "$a" "$b" || status=$?
  [ "$status" -eq 0 ] || fail "pair $pair: a launch ended with $status: $(cat "$home/a.err" "$home/b.err")"
  running=$a; [ "$ended" = "$a" ] && running=$b
  kill -0 "$running" 2>/dev/null || fail "pair $pair: neither copy runs"
  kill -TERM "$running"; wait "$running" || true
done
echo "PASS"
