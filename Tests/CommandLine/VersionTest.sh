#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The zaravi developers
#
# The version a person reads is the one in project(): in --version, the
# manual page, the AppStream release (with its date, the manual page's) and
# the README.
#
#   VersionTest.sh <the zaravi program> <version> <release date> <README> <manual page> <metainfo>
set -uo pipefail
program=$1
version=$2
date=$3
readme=$4
manpage=$5
metainfo=$6
source "$(dirname "${BASH_SOURCE[0]}")/../Support/Checks.sh"

[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version | head -n1)" = "zaravi $version" ] ||
  fail "--version does not say zaravi $version"
grep -qx "\.TH ZARAVI 6 $date \"zaravi $version\" \"Games Manual\"" "$manpage" ||
  fail "the manual page's heading is not zaravi $version of $date: $(grep '^\.TH' "$manpage")"
releases=$(grep -o '<release [^>]*>' "$metainfo")
[ "$releases" = "<release version=\"$version\" date=\"$date\"/>" ] ||
  fail "the AppStream releases are not $version of $date: $releases"
grep -q "zaravi $version\b" "$readme" || fail "the README does not say zaravi $version"
# No other version of the program in the README.
if grep -o 'zaravi [0-9][0-9.]*' "$readme" | grep -vx "zaravi $version" | grep -q .; then
  fail "the README names another version: $(grep -o 'zaravi [0-9][0-9.]*' "$readme" | sort -u | tr '\n' ' ')"
fi

finish_checks "zaravi $version everywhere"
