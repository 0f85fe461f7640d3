#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The zaravi developers
# The lab ended by a signal as a session ends it: SIGTERM (a logout, a
# `kill`), SIGINT (Ctrl+C in the terminal it was started from) and SIGHUP
# (that terminal closed, the desktop session ended) each close the lab as
# its window's close button does: status 0, the settings written, nothing
# of a write left beside its file. Runs on the dummy drivers.
#
#   EndSignalsTest.sh <the zaravi program> <scratch folder>
set -uo pipefail
program=$1
work=$2
rm -rf "$work"
failures=0
for signal in TERM INT HUP; do
  home=$work/$signal
  mkdir -p "$home/config" "$home/data"
  mkdir -m 700 -p "$home/run"
  log=$home/zaravi.log
  # A program started in the background from a script ignores SIGINT
  # unless it asks for it: the lab is started as from a terminal.
  (trap - INT; exec env -u ZARAVI_DATA_DIR SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ZARAVI_TRACE=1 \
     XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
     "$program" /R /LM) 2>"$log" &
  pid=$!
  for _ in $(seq 1 1500); do
    grep -qx 'Module 2 entered' "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if ! grep -qx 'Module 2 entered' "$log"; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    tail -n 20 "$log"
    echo "FAIL: SIG$signal: the lab never opened"
    failures=1
    continue
  fi
  # What the start wrote goes: the end must write both settings files itself.
  rm -f "$home/config/zaravi/registry.ini" "$home/config/zaravi/Zaravi.PRF"
  kill -s "$signal" "$pid"
  wait "$pid"
  status=$?
  [ "$status" = 0 ] || { echo "FAIL: SIG$signal ended the lab with status $status"; failures=1; }
  for settings in registry.ini Zaravi.PRF; do
    [ -s "$home/config/zaravi/$settings" ] || { echo "FAIL: SIG$signal: $settings was not written"; failures=1; }
  done
  left=$(find "$home/config" "$home/data" -name '.*.zaravi-*')
  [ -z "$left" ] || { echo "FAIL: SIG$signal left a write behind: $left"; failures=1; }
  if grep -q '^zaravi: ' "$log"; then
    echo "FAIL: SIG$signal: the lab says $(grep '^zaravi: ' "$log")"
    failures=1
  fi
done
[ "$failures" = 0 ] || exit 1
echo "SIGTERM, SIGINT and SIGHUP each closed the lab with its settings written"
