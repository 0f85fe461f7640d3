#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the built lab twice, as a package would (DESTDIR and a system
# prefix) and as a person would (a prefix of their own), and checks that the
# installed program starts from another folder with nothing but its own
# place to find its data, and that the desktop files pass their validators.
#
#   InstallTest.sh <build folder> <scratch folder>
set -uo pipefail
build=$1
work=$2
app_id=org.zaravi.Zaravi
source "$(dirname "${BASH_SOURCE[0]}")/../Support/Checks.sh"

rm -rf "$work"
mkdir -p "$work"
# Every install rule is in the default component. Installed by its name, the
# list of what was written goes to install_manifest_Unspecified.txt, and the
# install_manifest.txt of a real install (the README's uninstall reads it)
# stays as it was.
install_lab() { cmake --install "$build" --component Unspecified "$@"; }
manifest_before=$(cat "$build/install_manifest.txt" 2>/dev/null || echo none)

# ---- A package's install: DESTDIR below a system prefix.
dest=$work/dest
root=$dest/usr
DESTDIR=$dest install_lab --prefix /usr >"$work/install-dest.log" 2>&1 ||
  { cat "$work/install-dest.log"; echo "FAIL: cmake --install with DESTDIR"; exit 1; }

for file in bin/zaravi \
    share/zaravi/Zaravi0.res share/zaravi/Zaravi1.res share/zaravi/Zaravi2.res share/zaravi/Zaravi5.res \
    share/zaravi/Zaravi8.res share/zaravi/lab2000.rsc share/zaravi/INTRO.AVI share/zaravi/BRVLFNT1.FON \
    share/zaravi/SYSTEM.FON share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
    share/icons/hicolor/scalable/apps/$app_id.svg share/man/man6/zaravi.6 \
    share/zaravi/FONTS-LICENSE.txt share/doc/zaravi/COPYING share/doc/zaravi/AUTHORS \
    share/doc/zaravi/FONTS-LICENSE.txt share/doc/zaravi/NARRATION-LICENSE.txt; do
  [ -s "$root/$file" ] || fail "the install has no $file"
done
[ -x "$root/bin/zaravi" ] || fail "the installed program cannot be run"
# Nothing but the data folder's files: no leftovers of killed writes.
if find "$root/share/zaravi" -name '.*' | grep -q .; then fail "hidden files were installed in share/zaravi"; fi

# The PNG icons, each the size its folder says (width and height are the
# big-endian words at bytes 16 and 20).
for size in 48 128 256; do
  png=$root/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  if [ ! -s "$png" ]; then
    fail "the install has no ${size} pixel icon"
    continue
  fi
  read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
  width=$(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3))
  height=$(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3))
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "the ${size} pixel icon is ${width} x ${height}"
done

desktop-file-validate "$root/share/applications/$app_id.desktop" || fail "desktop-file-validate"
grep -qx 'Categories=Education;Science;.*' "$root/share/applications/$app_id.desktop" ||
  fail "the desktop entry is not in Education and Science"
# No errors and no warnings (its status counts only the errors).
appstreamcli validate --no-net "$root/share/metainfo/$app_id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  fail "appstreamcli validate --no-net: $(cat "$work/appstream.log")"
if grep -qE '^[EW]:' "$work/appstream.log"; then fail "appstreamcli validate --no-net: $(grep -E '^[EW]:' "$work/appstream.log")"; fi
metainfo=$root/share/metainfo/$app_id.metainfo.xml
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "the metainfo names no project licence"
# Without a published address, no screenshot rather than a made-up one.
if grep -q '<screenshot' "$metainfo"; then fail "the metainfo names a screenshot no one published"; fi
# The licence texts are the ones they say they are.
grep -q 'GNU GENERAL PUBLIC LICENSE' "$root/share/doc/zaravi/COPYING" &&
  grep -q 'Version 3, 29 June 2007' "$root/share/doc/zaravi/COPYING" || fail "COPYING is not the GPL version 3"
grep -q 'Bitstream Vera' "$root/share/zaravi/FONTS-LICENSE.txt" || fail "the fonts' licence beside them is not the Bitstream Vera licence"
if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z "$root/share/man/man6/zaravi.6" 2>&1)
  [ -z "$warnings" ] || fail "the manual page: $warnings"
fi

# Starts the installed program headless from a folder of its own, with
# private per-user folders and no ZARAVI_DATA_DIR. Sets status and log.
start() {
  local program=$1 name=$2
  local home=$work/home-$name
  mkdir -p "$home/config" "$home/data" "$work/elsewhere-$name"
  mkdir -m 700 -p "$home/run"
  log=$work/$name.log
  (cd "$work/elsewhere-$name" &&
     exec env -u ZARAVI_DATA_DIR SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ZARAVI_TRACE=1 \
       XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
       "$program" /LM) 2>"$log" &
  pid=$!
}

# The lab is open once the lab's module has been entered; then a close (SDL
# turns SIGTERM into one) ends the program as the window's close button does.
start "$root/bin/zaravi" package
for _ in $(seq 1 1500); do
  grep -q '^Module 2 entered$' "$log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if grep -q '^Module 2 entered$' "$log"; then
  kill -TERM "$pid"
  wait "$pid"
  status=$?
  [ "$status" = 0 ] || fail "the installed program ended with status $status after a close"
else
  kill -KILL "$pid" 2>/dev/null
  wait "$pid"
  fail "the installed program never opened the lab"
fi
if grep -q '^zaravi: ' "$log"; then fail "the installed program says: $(grep '^zaravi: ' "$log")"; fi

# ---- A person's install: a prefix of their own, no DESTDIR. Its program
# reads the data below its own prefix and nowhere else: without it, it says
# that its first module file is missing.
prefix=$work/prefix
install_lab --prefix "$prefix" >"$work/install-prefix.log" 2>&1 ||
  { cat "$work/install-prefix.log"; fail "cmake --install with a prefix"; }
if ! diff <(cd "$root" && find . | sort) <(cd "$prefix" && find . | sort) >"$work/files.diff"; then
  cat "$work/files.diff"
  fail "the two installs hold different files"
fi
mv "$prefix/share/zaravi" "$prefix/share/zaravi-aside"
start "$prefix/bin/zaravi" moved
wait "$pid"
status=$?
[ "$status" = 1 ] || fail "without its data the installed program ended with status $status"
grep -qxF "zaravi: the data folder $prefix/share/zaravi is missing, and Zaravi0.res with it (reinstalling the lab puts it back)" "$log" ||
  fail "without its data the installed program did not say so: $(cat "$log")"

mv "$prefix/share/zaravi-aside" "$prefix/share/zaravi"

# ---- Uninstalling. The list of a DESTDIR install names the prefix's paths,
# which it did not write: the uninstall refuses it and removes nothing.
manifest=$build/install_manifest_Unspecified.txt
files_before=$(cd "$prefix" && find . | sort)
DESTDIR=$work/stage install_lab --prefix "$prefix" >"$work/install-stage.log" 2>&1 ||
  { cat "$work/install-stage.log"; fail "cmake --install with DESTDIR below the person's prefix"; }
cmake -DZARAVI_MANIFEST="$manifest" -P "$build/uninstall.cmake" >"$work/uninstall-stage.log" 2>&1 &&
  fail "the uninstall took the list of a DESTDIR install"
grep -q 'zaravi: the last install went to DESTDIR=' "$work/uninstall-stage.log" ||
  fail "the refused uninstall did not say why: $(cat "$work/uninstall-stage.log")"
[ "$(cd "$prefix" && find . | sort)" = "$files_before" ] || fail "the refused uninstall removed files"
# The list of a real install: every file goes, and the lab's own folders.
install_lab --prefix "$prefix" >"$work/install-again.log" 2>&1 ||
  { cat "$work/install-again.log"; fail "cmake --install with a prefix, again"; }
cmake -DZARAVI_MANIFEST="$manifest" -P "$build/uninstall.cmake" >"$work/uninstall.log" 2>&1 ||
  fail "the uninstall failed: $(cat "$work/uninstall.log")"
left=$(find "$prefix" -type f | head -n5)
[ -z "$left" ] || fail "the uninstall left files: $left"
for folder in share/zaravi share/doc/zaravi; do
  [ ! -e "$prefix/$folder" ] || fail "the uninstall left $folder"
done

[ "$(cat "$build/install_manifest.txt" 2>/dev/null || echo none)" = "$manifest_before" ] ||
  fail "the test's installs changed the list a real install left in install_manifest.txt"

finish_checks "the installed lab starts from its own place and its desktop files are valid"
