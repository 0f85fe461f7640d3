#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The zaravi developers
#
# The questions a packager asks the program first, asked of the built program
# as processes: --help and --version answer with status 0 and nothing on
# standard error, without a display and without starting anything; an
# unknown dash option is refused in one line with status 2; the lab's own
# slash switches are never refused.
#
#   CommandLineTest.sh <the zaravi program> <version> <scratch folder>
set -uo pipefail
program=$1
version=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/../Support/Checks.sh"

rm -rf "$work"
mkdir -p "$work/home" "$work/config" "$work/data"
mkdir -m 700 -p "$work/run"

# No display of any kind, no SDL driver chosen, private per-user folders.
run() {
  env -i PATH="$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_RUNTIME_DIR="$work/run" ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
    timeout 60 "$program" "$@" >"$work/out" 2>"$work/err"
  status=$?
}

# arguments | status | what standard output holds (a grep -x line; empty:
# nothing) | what standard error holds (a whole line; empty: nothing)
unknown() { echo "zaravi: unknown option $1, try --help"; }
cases=(
  "--version|0|zaravi $version|"
  "--version /LM|0|zaravi $version|"
  "/r --version|0|zaravi $version|"
  "--help|0|Usage: zaravi \[/R\] \[/LM\] \[/NETLAUNCH\]|"
  "--help --version|0|Usage: zaravi .*|"
  "--bogus|2||$(unknown --bogus)"
  "-x|2||$(unknown -x)"
  "/R --nope|2||$(unknown --nope)"
  "--help -h|2||$(unknown -h)"
  "--HELP|2||$(unknown --HELP)"
  "-|2||$(unknown -)"
)
for case in "${cases[@]}"; do
  IFS='|' read -r args want_status want_out want_err <<<"$case"
  read -ra argv <<<"$args"
  run "${argv[@]}"
  [ "$status" = "$want_status" ] || fail "zaravi $args ended with status $status, not $want_status: $(cat "$work/err")"
  if [ -n "$want_out" ]; then
    head -n1 "$work/out" | grep -qx -- "$want_out" || fail "zaravi $args printed: $(head -n3 "$work/out")"
  else
    [ ! -s "$work/out" ] || fail "zaravi $args printed on standard output: $(head -n3 "$work/out")"
  fi
  if [ -n "$want_err" ]; then
    [ "$(cat "$work/err")" = "$want_err" ] || fail "zaravi $args said: $(cat "$work/err")"
  else
    [ ! -s "$work/err" ] || fail "zaravi $args said on standard error: $(cat "$work/err")"
  fi
done

# The help names every switch and the environment the README names.
run --help
for word in /R /LM /NETLAUNCH bvlaunch.ini --help --version XDG_CONFIG_HOME XDG_DATA_HOME XDG_RUNTIME_DIR \
    ZARAVI_DATA_DIR SDL_FRAMEBUFFER_ACCELERATION; do
  grep -qF -- "$word" "$work/out" || fail "the help does not name $word"
done
# The version says whose it is and under which licence.
run --version
grep -qx 'Copyright (C) 2026 The zaravi developers' "$work/out" || fail "the version has no copyright line"
grep -qF 'GPL-3.0-or-later' "$work/out" || fail "the version does not name the licence"

# An answer that could not be written is no success.
env -i PATH="$PATH" HOME="$work/home" timeout 60 "$program" --version >/dev/full 2>"$work/err"
status=$?
[ "$status" = 1 ] || fail "zaravi --version into a full disk ended with status $status"

# Nothing of the lab started: no settings, no users' folders, no lock.
leftovers=$(find "$work/home" "$work/config" "$work/data" "$work/run" -mindepth 1 | head -n5)
[ -z "$leftovers" ] || fail "answering left files behind: $leftovers"

# The lab's own switches, in the letter case the lab reads them, and plain
# words pass through to the lab: without a display it starts and ends with
# its own reason (status 1), never refusing them as unknown.
run /R /r /LM /NETLAUNCH /DEBUG /debug word
[ "$status" = 1 ] || fail "zaravi with its own switches and no display ended with status $status"
if grep -q 'unknown option' "$work/err"; then fail "the lab's own switches were refused: $(cat "$work/err")"; fi
grep -q '^zaravi: ' "$work/err" || fail "without a display the lab did not say why: $(cat "$work/err")"

finish_checks "--help, --version and unknown options are answered without a display"
