#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The zaravi developers
#
# --version and --help answer while another copy of the lab runs and holds
# the one-copy lock, where a plain start is refused as a second copy.
#
#   VersionWhileRunningTest.sh <the zaravi program> <version> <scratch folder>
set -uo pipefail
program=$1
version=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/../Support/Checks.sh"

rm -rf "$work"
mkdir -p "$work/config" "$work/data"
mkdir -m 700 -p "$work/run"
lab() {
  timeout 60 env -u ZARAVI_DATA_DIR SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" "$program" "$@"
}

# The first copy runs until this test ends it; it is its own process, so
# that the end reaches it.
env -u ZARAVI_DATA_DIR SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
  "$program" /LM 2>"$work/first.log" &
first=$!
# The first copy holds the lock once its lock file is locked.
held=
for _ in $(seq 1 600); do
  for lock in "$work"/run/zaravi-*.lock; do
    [ -e "$lock" ] && ! flock -n "$lock" true && held=$lock
  done
  [ -n "$held" ] && break
  kill -0 "$first" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$held" ]; then
  kill -KILL "$first" 2>/dev/null
  wait "$first"
  cat "$work/first.log"
  echo "FAIL: the first copy never took the lock"
  exit 1
fi

lab --version >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 0 ] || fail "zaravi --version beside a running copy ended with status $status: $(cat "$work/err")"
[ "$(head -n1 "$work/out")" = "zaravi $version" ] || fail "zaravi --version beside a running copy printed: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "zaravi --version beside a running copy said: $(cat "$work/err")"
lab --help >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 0 ] && grep -q '/NETLAUNCH' "$work/out" || fail "zaravi --help beside a running copy: status $status, $(cat "$work/err")"

# And the lock is real: a plain second start is refused.
lab /LM >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 1 ] && grep -qx 'zaravi: another copy is already running' "$work/err" ||
  fail "a second copy was not refused (status $status): $(cat "$work/err")"

# A scratch copy with nothing to keep: ended at once.
kill -KILL "$first" 2>/dev/null
wait "$first" 2>/dev/null

finish_checks "--version and --help answer while another copy holds the lock"
