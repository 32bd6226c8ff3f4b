#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the installed layout: bin/orvinta, the desktop entry (it
# must pass desktop-file-validate and name the installed program and icon) and the scalable icon; then starts the
# installed program with fresh folders and waits for its launch line, the first frame of its main window (so its
# QML and resources load from there; the opt-in first-frame mark reports it) and its clean quit.
set -euo pipefail
build=${1:?path to the build folder}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"

fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

program="$prefix/bin/orvinta"
entry="$prefix/share/applications/orvinta.desktop"
icon="$prefix/share/icons/hicolor/scalable/apps/orvinta.svg"
[ -x "$program" ] || fail "no executable $program"
[ -f "$entry" ] || fail "no desktop entry $entry"
[ -f "$icon" ] || fail "no icon $icon"
grep -q '<svg' "$icon" || fail "the icon is not an SVG image"

desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
value() { sed -n "s/^$1=//p" "$entry"; }
[ "$(value Exec)" = "orvinta" ] || fail "Exec is not the installed program's name"
[ "$(value Icon)" = "orvinta" ] || fail "Icon is not the installed icon's name"
[ "$(value Name)" = "Orvinta" ] || fail "Name is not Orvinta"

export HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/data" XDG_CONFIG_HOME="$tmp/home/config" XDG_CACHE_HOME="$tmp/home/cache"
export QT_QPA_PLATFORM=offscreen
log="$XDG_DATA_HOME/Orvinta/Logs/orvinta.log"
ORVINTA_FIRST_FRAME_MARK=1 "$program" >"$tmp/output" 2>&1 &
pid=$!
started() { grep -qs ' INFO \[app\] launched ' "$log" && grep -qE '^first-frame [0-9]+$' "$tmp/output"; }
for _ in $(seq 400); do
  started && break
  kill -0 "$pid" 2>/dev/null || { cat "$tmp/output"; fail "the installed program ended at start"; }
  sleep 0.05
done
started || { kill -KILL "$pid"; cat "$tmp/output"; fail "no launch line or no first frame"; }
kill -TERM "$pid"
wait "$pid" || { cat "$tmp/output"; fail "the installed program did not quit cleanly"; }
[ "$(tail -n 1 "$log" | sed 's/^.* INFO \[app\] //')" = "quit" ] || fail "no quit line"
echo "1 passed, 0 failed"
