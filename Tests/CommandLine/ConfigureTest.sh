#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The zaravi developers
#
# A plain configure, as a distribution does it, where neither GoogleTest nor
# Google Benchmark is found: it succeeds, says in one line what it left out,
# keeps the program in the build and treats warnings as warnings.
#
#   ConfigureTest.sh <source folder> <scratch folder>
set -uo pipefail
source=$1
work=$2
source "$(dirname "${BASH_SOURCE[0]}")/../Support/Checks.sh"

rm -rf "$work"
if ! cmake -S "$source" -B "$work" -G Ninja -DZARAVI_TESTS=ON -DZARAVI_BENCH=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work.log" 2>&1; then
  tail -n 30 "$work.log"
  echo "FAIL: the configure without GoogleTest failed"
  exit 1
fi
said=$(grep -c '^zaravi: ' "$work.log")
[ "$said" = 1 ] || fail "the configure said $said lines, not one: $(grep '^zaravi: ' "$work.log")"
grep -qx 'zaravi: left out of this build: the tests (ZARAVI_TESTS: GoogleTest was not found) and the benchmarks (ZARAVI_BENCH: Google Benchmark was not found)' "$work.log" ||
  fail "the configure did not say what it left out: $(grep '^zaravi: ' "$work.log")"
grep -qx 'ZARAVI_WERROR:BOOL=OFF' "$work/CMakeCache.txt" || fail "warnings are errors in a plain configure"
targets=$(ninja -C "$work" -t targets all 2>/dev/null)
for target in zaravi program; do
  grep -q "^$target: " <<<"$targets" || fail "the build has no $target"
done
if grep -qE '^(TestWin|bench_[A-Za-z]+): ' <<<"$targets"; then fail "the build still has tests or benchmarks"; fi

rm -rf "$work" "$work.log"
finish_checks "without GoogleTest the configure keeps the program and says what it left out"
