#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The zaravi developers
#
# The README's install and uninstall after ./setup.sh run, which builds only
# the program target, and installs that fail.
#
#   ProgramInstallTest.sh whole   <build folder> <scratch folder>
#     Every file the install takes from the build is made by the program
#     target; the list the install writes before it starts names every file
#     the finished install names; the install puts them all in place and the
#     uninstall takes them all out again.
#   ProgramInstallTest.sh stopped <build folder> <scratch folder>
#     An install that stops part way (a folder it cannot make) leaves a list
#     naming every file it wrote, and the uninstall takes them all out.
#   ProgramInstallTest.sh missing <build folder> <scratch folder>
#     With a file the install takes not made (the 48 pixel icon), the install
#     refuses, says which, and writes nothing: not below the prefix and not
#     the build folder's lists.
#
# Every install here is of the default component by its name, so that the
# list of a real install (install_manifest.txt) stays as it was.
set -uo pipefail
mode=$1
build=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/../Support/Checks.sh"

rm -rf "$work"
mkdir -p "$work"
manifest=$build/install_manifest_Unspecified.txt
where=$build/install_where_Unspecified.txt
install_lab() { cmake --install "$build" --component Unspecified "$@"; }
uninstall_lab() { cmake -DZARAVI_MANIFEST="$manifest" -P "$build/uninstall.cmake"; }
files_below() { (cd "$1" && find . -type f -o -type l) | sed 's|^\./||' | sort; }
# The uninstall goes through and takes the lab's own folders below $prefix
# with it.
uninstall_checked() {
  uninstall_lab >"$work/uninstall.log" 2>&1 || fail "the uninstall failed: $(cat "$work/uninstall.log")"
  for folder in share/zaravi share/doc/zaravi; do
    [ ! -e "$prefix/$folder" ] || fail "the uninstall left $folder"
  done
}

case "$mode" in
whole)
  # ---- What the program target makes. The plan names each file the install
  # takes ("DESTINATION|FILE", or a file the build makes in a folder whose
  # files all go); the program target's graph names every file it builds.
  if [ ! -f "$build/build.ninja" ]; then
    echo "not a Ninja build folder: the program target's files are not checked"
    exit 77
  fi
  plan=$build/install-plan.cmake
  [ -s "$plan" ] || { echo "FAIL: the configure wrote no $plan"; exit 1; }
  grep -o '"[^"]*"' "$plan" | tr -d '"' | sed 's/^[^|]*|//' | sort -u >"$work/sources"
  # Each file that lies in a folder going whole, whoever made it.
  while IFS= read -r folder; do
    find "$folder" -mindepth 1 -name '.*' -prune -o -type f -print >>"$work/sources"
  done < <(sed -n '/^set(zaravi_plan_folders/,/)/p' "$plan" | grep -o '"[^"]*"' | tr -d '"' | sed 's/^[^|]*|//')
  sort -u -o "$work/sources" "$work/sources"
  ninja -C "$build" -t targets all | sed 's/: [A-Za-z_]*$//' | sed "s|^$build/||" | sort -u >"$work/built"
  ninja -C "$build" -t graph program | sed -n 's/^"[^"]*" \[label="\(.*\)"\]$/\1/p' | sed "s|^$build/||" |
    sort -u >"$work/program"
  [ "$(wc -l <"$work/program")" -gt 100 ] || fail "the program target's graph names almost nothing"
  checked=0
  while IFS= read -r source; do
    case "$source" in
      "$build"/*) ;;
      *) continue ;;
    esac
    rel=${source#"$build"/}
    [ -d "$source" ] && continue
    # A file no build step makes (the configure wrote it) is there already.
    grep -qxF "$rel" "$work/built" || continue
    checked=$((checked + 1))
    grep -qxF "$rel" "$work/program" || fail "the install takes $rel, which the program target does not build"
  done <"$work/sources"
  # The program, its module files, the labs, the movie, the fonts and their
  # licence, and the three icons at least.
  [ "$checked" -ge 13 ] || fail "only $checked built files were checked against the program target"

  # ---- The list written before the install starts: the check alone, as the
  # install runs it first, with the install's own settings.
  prefix=$work/prefix
  cmake -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_COMPONENT=Unspecified -Dzaravi_build_folder="$build" \
    -P "$build/install-check.cmake" >"$work/check.log" 2>&1 ||
    { cat "$work/check.log"; fail "the install's first step failed"; }
  [ -e "$prefix" ] && fail "the install's first step wrote below the prefix"
  sort "$manifest" | sed '/^$/d' >"$work/planned"

  # ---- The install itself.
  install_lab --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }
  sort "$manifest" | sed '/^$/d' >"$work/finished"
  diff "$work/planned" "$work/finished" >"$work/lists.diff" ||
    fail "the list written first is not the finished install's: $(cat "$work/lists.diff")"
  files_below "$prefix" | sed "s|^|$prefix/|" >"$work/installed"
  diff "$work/finished" "$work/installed" >"$work/installed.diff" ||
    fail "the install's list is not what it put in place: $(cat "$work/installed.diff")"
  for file in bin/zaravi share/zaravi/Zaravi0.res share/zaravi/INTRO.AVI share/zaravi/lab2000.rsc \
      share/icons/hicolor/48x48/apps/org.zaravi.Zaravi.png share/man/man6/zaravi.6; do
    [ -s "$prefix/$file" ] || fail "the install has no $file"
  done

  # ---- And out again.
  uninstall_checked
  left=$(files_below "$prefix" | head -n5)
  [ -z "$left" ] || fail "the uninstall left files: $left"
  finish_checks "the program target makes all the install takes, and it installs and uninstalls whole"
  ;;

stopped)
  # The manual page goes last: a plain file where its folder's parent should
  # be stops the install after everything else is written.
  prefix=$work/prefix
  mkdir -p "$prefix/share"
  echo "in the way" >"$prefix/share/man"
  rm -f "$manifest"
  if install_lab --prefix "$prefix" >"$work/install.log" 2>&1; then
    fail "the install went through with share/man a file"
  fi
  written=$(files_below "$prefix" | grep -vx 'share/man')
  [ "$(wc -l <<<"$written")" -ge 10 ] || fail "the install stopped before it wrote much: $written"
  [ -s "$manifest" ] || { echo "FAIL: the stopped install left no list of what it wrote"; exit 1; }
  while IFS= read -r file; do
    grep -qxF "$prefix/$file" "$manifest" || fail "the stopped install's list does not name $file"
  done <<<"$written"
  uninstall_checked
  left=$(files_below "$prefix")
  [ "$left" = share/man ] || fail "the uninstall left more than the file in the way: $left"
  finish_checks "an install that stops part way is undone by the uninstall"
  ;;

missing)
  icon=$build/dist/icons/48/org.zaravi.Zaravi.png
  [ -s "$icon" ] || { echo "FAIL: the build has no $icon to take away"; exit 1; }
  # The build's own file is put back however this ends.
  mv "$icon" "$work/icon.png" || exit 1
  trap 'mv "$work/icon.png" "$icon"' EXIT
  echo "an earlier list" >"$manifest"
  echo "an earlier place" >"$where"
  prefix=$work/prefix
  install_lab --prefix "$prefix" >"$work/install.log" 2>&1 && fail "the install went through without its icon"
  grep -qF "zaravi: the build has not made $icon" "$work/install.log" ||
    fail "the install did not say what it missed: $(cat "$work/install.log")"
  grep -qF -- "--target program" "$work/install.log" || fail "the install did not say what to build"
  [ ! -e "$prefix" ] || fail "the refused install wrote: $(files_below "$prefix" | head -n5)"
  [ "$(cat "$manifest")" = "an earlier list" ] || fail "the refused install replaced the list of the last one"
  [ "$(cat "$where")" = "an earlier place" ] || fail "the refused install replaced where the last one went"
  rm -f "$manifest" "$where"
  finish_checks "an install missing a file writes nothing"
  ;;

*)
  echo "unknown mode $mode"
  exit 2
  ;;
esac
