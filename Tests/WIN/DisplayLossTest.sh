#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The display server goes away under the running lab: the program writes its
# settings, says why in one line and ends with status 1, without touching the
# dead connection (the X library's own exit() ran the destructors on it, and
# the X library aborted). Needs Xvfb; skipped (77) without it.
#
#   DisplayLossTest.sh <the zaravi program> <scratch folder>
set -uo pipefail
program=$1
work=$2
command -v Xvfb >/dev/null || { echo "no Xvfb: skipped"; exit 77; }
rm -rf "$work"
mkdir -p "$work/config" "$work/data"
mkdir -m 700 -p "$work/run"

# A display number of its own, whatever else runs on this machine, or the
# one ZARAVI_TEST_DISPLAY names for it (where display numbers are shared out).
Xvfb ${ZARAVI_TEST_DISPLAY:+":$ZARAVI_TEST_DISPLAY"} -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 1 300); do
  [ -s "$work/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
display=$(head -n1 "$work/display")
[ -n "$display" ] || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }

env -u SDL_VIDEODRIVER -u ZARAVI_DATA_DIR DISPLAY=":$display" SDL_AUDIODRIVER=dummy ZARAVI_TRACE=1 \
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
  "$program" /R /LM 2>"$work/zaravi.log" &
pid=$!
for _ in $(seq 1 1500); do
  grep -q '^Module 2 entered$' "$work/zaravi.log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if ! grep -q '^Module 2 entered$' "$work/zaravi.log"; then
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
