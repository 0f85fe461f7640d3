#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The zaravi developers
#
# The uninstall removes only what lies below the prefix its install went to:
# a list naming any path outside it (another folder, a folder whose name
# only begins like the prefix's, a way out through "..") is refused whole,
# with a line saying which, and nothing is removed, not even the paths that
# are below the prefix. The same list with only those paths is taken.
#
#   UninstallRefusalTest.sh <uninstall.cmake> <scratch folder>
set -uo pipefail
uninstall=$1
work=$2
source "$(dirname "${BASH_SOURCE[0]}")/../Support/Checks.sh"

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix

# name|path outside the prefix that the list names
cases=(
  "another folder|$work/elsewhere/notes.txt"
  "a folder named like the prefix|$work/prefix-old/bin/zaravi"
  "a way out through ..|$prefix/share/../../elsewhere/notes.txt"
  "the prefix's parent itself|$work"
)
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  outside=${entry#*|}
  rm -rf "$prefix" "$work/elsewhere" "$work/prefix-old" "$work/lists"
  mkdir -p "$prefix/bin" "$prefix/share/zaravi" "$work/elsewhere" "$work/prefix-old/bin" "$work/lists"
  echo program >"$prefix/bin/zaravi"
  echo data >"$prefix/share/zaravi/Zaravi0.res"
  echo "someone's notes" >"$work/elsewhere/notes.txt"
  echo "an older program" >"$work/prefix-old/bin/zaravi"
  before=$(cd "$work" && find . -path ./lists -prune -o -print | sort)
  printf '%s\n' "$prefix/bin/zaravi" "$outside" "$prefix/share/zaravi/Zaravi0.res" >"$work/lists/install_manifest.txt"
  printf 'DESTDIR=\nPREFIX=%s\n' "$prefix" >"$work/lists/install_where.txt"
  if cmake -DZARAVI_MANIFEST="$work/lists/install_manifest.txt" -P "$uninstall" >"$work/lists/out.log" 2>&1; then
    fail "$name: the uninstall took a list naming $outside"
  fi
  grep -qF "zaravi: $outside in $work/lists/install_manifest.txt is not below $prefix" "$work/lists/out.log" ||
    fail "$name: the refusal did not say which path: $(cat "$work/lists/out.log")"
  grep -q 'Nothing was uninstalled' "$work/lists/out.log" || fail "$name: the refusal did not say nothing was removed"
  [ "$(cd "$work" && find . -path ./lists -prune -o -print | sort)" = "$before" ] ||
    fail "$name: the refused uninstall removed something"
done

# Without the outside path, the same list goes, and the lab's folder with it.
printf '%s\n' "$prefix/bin/zaravi" "$prefix/share/zaravi/Zaravi0.res" >"$work/lists/install_manifest.txt"
cmake -DZARAVI_MANIFEST="$work/lists/install_manifest.txt" -P "$uninstall" >"$work/lists/out.log" 2>&1 ||
  fail "the uninstall refused a list below its prefix: $(cat "$work/lists/out.log")"
[ ! -e "$prefix/bin/zaravi" ] && [ ! -e "$prefix/share/zaravi" ] || fail "the uninstall left files below the prefix"
[ -s "$work/elsewhere/notes.txt" ] && [ -s "$work/prefix-old/bin/zaravi" ] || fail "the uninstall removed files outside"

rm -rf "$work"
finish_checks "the uninstall refuses a list naming a path outside its prefix and removes nothing"
