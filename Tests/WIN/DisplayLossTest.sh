#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The display server goes away under the running lab: the program writes its
# settings, says why in one line and ends with status 1, without touching the
# dead connection (the X library's own exit() ran the destructors on it, and
# the X library aborted). Needs Xvfb; skipped (77) without it.
#
#   DisplayLossTest.sh <the zaravi program> <scratch folder>
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../Support/LabOnXvfb.sh"
program=$1
work=$2
command -v Xvfb >/dev/null || { echo "no Xvfb: skipped"; exit 77; }
rm -rf "$work"
mkdir -p "$work/config" "$work/data"
mkdir -m 700 -p "$work/run"

start_xvfb
start_lab "$program"
if ! await_line 'Module 2 entered'; then
  kill -KILL "$pid" "$server" 2>/dev/null
  tail -n 20 "$work/zaravi.log"
  echo "FAIL: the lab never opened on Xvfb"
  exit 1
fi
rm -f "$work/config/zaravi/registry.ini"
kill -TERM "$server"
wait "$server"
wait "$pid"
status=$?
failures=0
[ "$status" = 1 ] || { echo "FAIL: the program ended with status $status"; failures=1; }
grep -qx 'zaravi: the connection to the display was lost' "$work/zaravi.log" ||
  { echo "FAIL: the program did not say the display was lost"; failures=1; }
[ -s "$work/config/zaravi/registry.ini" ] || { echo "FAIL: the settings were not written"; failures=1; }
if [ "$failures" != 0 ]; then
  tail -n 20 "$work/zaravi.log"
  exit 1
fi
echo "the lost display ended the lab at once, its settings written"
