#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The zaravi developers
#
# The sanitizer build's leak suppressions take the memory libdbus keeps and
# nothing of ours. The same leaking program is built twice: with the
# suppressions built in, as the lab and its tests are (a run by hand), and
# without them, run with the asan preset's suppressions file and with none.
# Without any suppression, libdbus's leak is reported: it is a real one.
#
#   LeakCheckTest.sh <program with them built in> <program without> <suppressions file> <scratch folder>
set -uo pipefail
with=$1
without=$2
rules=$3
work=$4
source "$(dirname "${BASH_SOURCE[0]}")/../Support/Checks.sh"

rm -rf "$work"
mkdir -p "$work"
# Only the options a run by hand would have, whatever ctest's preset sets.
run() {
  local options=$1
  shift
  env -u LSAN_OPTIONS ASAN_OPTIONS=detect_leaks=1 ${options:+LSAN_OPTIONS=$options} "$@" >"$work/out" 2>&1
}
reported() { grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$work/out"; }
# A leak report's frame in libdbus, "(/lib/.../libdbus-1.so.3+0x211cf)" (the
# list of suppressions used names the rule, not a frame).
dbus_frames() { grep -qE '\(/[^)]*libdbus-1\.so[^)]*\+0x[0-9a-f]+\)' "$work/out"; }

# name|program|LSAN_OPTIONS|what it loses|libdbus's leak reported (1) or not (0)
cases=(
  "built in|$with||libdbus|0"
  "built in, with ours|$with||both|0"
  "the preset's file|$without|suppressions=$rules:print_suppressions=0|both|0"
  "none at all|$without||libdbus|1"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name program options what dbus_reported <<<"$entry"
  run "$options" "$program" "$what"
  status=$?
  if [ "$status" = 77 ]; then
    echo "libdbus cannot be loaded here: $(cat "$work/out")"
    exit 77
  fi
  if [ "$what" = both ]; then
    [ "$status" != 0 ] || fail "$name: our leak ended with status 0"
    grep -q 'Direct leak of 4242 byte(s) in 1 object(s)' "$work/out" || fail "$name: our leak was not reported: $(cat "$work/out")"
    grep -q 'in LoseOurs' "$work/out" || fail "$name: the report does not say where our leak was made"
    grep -q 'SUMMARY: AddressSanitizer: 4242 byte(s) leaked in 1 allocation(s)' "$work/out" ||
      fail "$name: more than our leak was reported: $(cat "$work/out")"
  fi
  if [ "$dbus_reported" = 1 ]; then
    [ "$status" != 0 ] && reported && dbus_frames ||
      fail "$name: libdbus's leak was not reported: status $status, $(cat "$work/out")"
  else
    if dbus_frames; then fail "$name: libdbus's leak was reported: $(cat "$work/out")"; fi
    # Ended clean, and quietly: not even the list of suppressions used.
    if [ "$what" = libdbus ]; then
      [ "$status" = 0 ] && [ ! -s "$work/out" ] || fail "$name: status $status with only libdbus's leak: $(cat "$work/out")"
    fi
  fi
done
# Our own leak alone, with everything suppressed that can be.
run "suppressions=$rules" "$with" ours
status=$?
[ "$status" != 0 ] && grep -q 'SUMMARY: AddressSanitizer: 4242 byte(s) leaked in 1 allocation(s)' "$work/out" ||
  fail "our leak alone: status $status, $(cat "$work/out")"

rm -rf "$work"
finish_checks "the leak suppressions take libdbus's leak and report ours"
