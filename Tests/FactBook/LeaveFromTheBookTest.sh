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
source "$(dirname "${BASH_SOURCE[0]}")/../Support/LabOnXvfb.sh"
program=$1
work=$2
command -v Xvfb >/dev/null || { echo "no Xvfb: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "no xdotool: skipped"; exit 77; }
rm -rf "$work"
mkdir -p "$work/config" "$work/data"
mkdir -m 700 -p "$work/run"

start_xvfb
finish() {
  kill -KILL "$pid" 2>/dev/null
  kill -TERM "$server" 2>/dev/null
  wait "$server" 2>/dev/null
}

# SDL's D-Bus connection is never given back by SDL itself: not ours.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
start_lab "$program" LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"
if ! await_line 'Module 2 entered'; then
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
if ! await_line 'Module 5 entered'; then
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
