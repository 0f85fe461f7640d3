#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The zaravi developers
#
# setup.sh as a newcomer meets it, with stand-ins for the package tools and
# cmake that only note how they were called (nothing is installed or built):
# a mistyped mode or preset gets the usage and status 2 before any package
# is looked at; a known one asks for the packages; and the packages it asks
# for are the ones the README lists for a plain cmake build and for the
# tests.
#
#   SetupTest.sh <source folder> <scratch folder>
set -uo pipefail
source=$1
work=$2
source "$(dirname "${BASH_SOURCE[0]}")/../Support/Checks.sh"

rm -rf "$work"
mkdir -p "$work/bin"
calls=$work/calls
# dpkg-query finds nothing installed, the user is not root, and every other
# stand-in succeeds.
for tool in dpkg-query apt-get cmake ctest sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$calls" >"$work/bin/$tool"
done
echo 'exit 1' >>"$work/bin/dpkg-query"
printf '#!/bin/sh\necho 1000\n' >"$work/bin/id"
chmod +x "$work/bin"/*
setup() { : >"$calls"; PATH=$work/bin:$PATH bash "$source/setup.sh" "$@" >"$work/out" 2>"$work/err"; }

for args in "bogus" "--help" "tset" "test nosuch" "build nosuch" "test fuzz"; do
  # shellcheck disable=SC2086
  setup $args
  status=$?
  [ "$status" = 2 ] || fail "./setup.sh $args ended with status $status, not 2"
  grep -q '^usage: .*setup.sh MODE' "$work/err" || fail "./setup.sh $args printed no usage: $(cat "$work/err")"
  grep -q '^  run \[switches\]' "$work/err" || fail "./setup.sh $args: the usage does not list the modes"
  [ ! -s "$calls" ] || fail "./setup.sh $args looked at packages or built: $(cat "$calls")"
done

# The packages a mode asks for: the apt-get line it prints for a user who is
# not root, when none is installed.
asked() {
  setup "$@"
  [ -s "$calls" ] && grep -q '^dpkg-query ' "$calls" || fail "./setup.sh $* did not look at the packages"
  sed -n 's/^ *sudo apt-get update && sudo apt-get install -y //p' "$work/out" | tr ' ' '\n' | sed '/^$/d' | sort
}
asked run >"$work/run-packages"
asked test >"$work/test-packages"
[ -s "$work/run-packages" ] || fail "./setup.sh run named no packages: $(cat "$work/out")"

# The README's lists: each "sudo apt-get install" line with its continuation
# lines, the first for the program, the second for the tests.
awk '
  /^    sudo apt-get install / { block++; sub(/^    sudo apt-get install( -y)?/, ""); open = 1 }
  open { line = $0; more = sub(/\\$/, "", line); n = split(line, words, " ")
         for (i = 1; i <= n; i++) print block, words[i]
         if (!more) open = 0 }' "$source/README.md" >"$work/readme"
awk '$1 == 1 { print $2 }' "$work/readme" | sort >"$work/readme-run"
awk '{ print $2 }' "$work/readme" | sort >"$work/readme-test"
diff "$work/run-packages" "$work/readme-run" >"$work/run.diff" ||
  fail "the README's packages for a plain build are not those of ./setup.sh run (< setup, > README): $(cat "$work/run.diff")"
diff "$work/test-packages" "$work/readme-test" >"$work/test.diff" ||
  fail "the README's packages with the tests are not those of ./setup.sh test (< setup, > README): $(cat "$work/test.diff")"

rm -rf "$work"
finish_checks "setup.sh tells a mistyped mode before it installs anything, and asks for the README's packages"
