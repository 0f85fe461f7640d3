#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The zaravi developers
# The whole program left while the fact book is open: the child opens the
# book from the lab with a real click, and the program is then closed (the
# window system's close; SIGTERM is turned into one) with the book on the
# screen. The program ends with status 0 and says nothing: built with the
# sanitizers, nothing the application objects free as the program ends may
# go through an object already gone. Needs Xvfb and xdotool; skipped (77)
# without them.
#
#   LeaveFromTheBookTest.sh <the zaravi program> <scratch folder>
set -uo pipefail
program=$1
work=$2
command -v Xvfb >/dev/null || { echo "no Xvfb: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "no xdotool: skipped"; exit 77; }
rm -rf "$work"
mkdir -p "$work/config" "$work/data"
mkdir -m 700 -p "$work/run"

Xvfb ${ZARAVI_TEST_DISPLAY:+":$ZARAVI_TEST_DISPLAY"} -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 1 300); do
  [ -s "$work/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
display=$(head -n1 "$work/display")
[ -n "$display" ] || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
finish() {
  kill -KILL "$pid" 2>/dev/null
  kill -TERM "$server" 2>/dev/null
  wait "$server" 2>/dev/null
}

# SDL's D-Bus connection is never given back by SDL itself: not ours.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
env -u SDL_VIDEODRIVER -u ZARAVI_DATA_DIR DISPLAY=":$display" SDL_AUDIODRIVER=dummy ZARAVI_TRACE=1 \
  LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp" \
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
  "$program" /R /LM 2>"$work/zaravi.log" &
pid=$!
# Waits until the log has a line, or the program ends; 1 when it never came.
await() {
  for _ in $(seq 1 1500); do
    grep -qx "$1" "$work/zaravi.log" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  grep -qx "$1" "$work/zaravi.log"
}
if ! await 'Module 2 entered'; then
  tail -n 20 "$work/zaravi.log"
  finish
  echo "FAIL: the lab never opened on Xvfb"
  exit 1
fi
window=$(DISPLAY=":$display" xdotool search --sync --pid "$pid" 2>/dev/null | head -n1)
[ -n "$window" ] || { finish; echo "FAIL: the lab's window was not found"; exit 1; }
# The lab's Facts button (75 x 25 at 5, 364 of the 640 x 480 screen, which
# a window on 800 x 600 shows at its own size).
DISPLAY=":$display" xdotool mousemove --window "$window" 42 376 click 1
if ! await 'Module 5 entered'; then
  tail -n 20 "$work/zaravi.log"
  finish
  echo "FAIL: the fact book did not open"
  exit 1
fi
sleep 1
kill -TERM "$pid"
wait "$pid"
status=$?
kill -TERM "$server"
wait "$server"
failures=0
[ "$status" = 0 ] || { echo "FAIL: the program ended with status $status"; failures=1; }
if grep -E -q 'runtime error|AddressSanitizer|LeakSanitizer|^zaravi: ' "$work/zaravi.log"; then
  echo "FAIL: the program's end was not clean:"
  grep -E -A 12 'runtime error|AddressSanitizer|LeakSanitizer|^zaravi: ' "$work/zaravi.log" | head -n 40
  failures=1
fi
[ "$failures" = 0 ] || exit 1
echo "the program ended cleanly with the fact book open"
