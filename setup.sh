#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The zaravi developers
#
# Installs what the lab needs from Debian's packages, builds it, and then
# starts it or runs its tests.
#
#   ./setup.sh run [switches] build the program and its data, and start it
#   ./setup.sh test [preset]  build and run every test (preset: release, asan)
#   ./setup.sh build [preset] build everything, tests and benchmarks too
#                             (preset: release, asan, fuzz)
#   ./setup.sh fuzz [seconds] build the fuzz targets and run each one briefly
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat >&2 <<EOF
usage: $0 MODE
  run [switches]   build the program and its data, and start it (the
                   switches go to the program)
  test [preset]    build and run every test (preset: release, asan)
  build [preset]   build everything, tests and benchmarks too
                   (preset: release, asan, fuzz)
  fuzz [seconds]   build the fuzz targets and run each one briefly
Missing Debian packages are installed first (as root) or named.
EOF
  exit 2
}

# A mistyped mode or preset is told before anything is installed.
mode=${1:-run}
case "$mode" in
  run|fuzz) ;;
  test) case "${2:-release}" in release|asan) ;; *) usage ;; esac ;;
  build) case "${2:-release}" in release|asan|fuzz) ;; *) usage ;; esac ;;
  *) usage ;;
esac
# What the program and its data are built from.
packages=(build-essential cmake ninja-build pkg-config zlib1g-dev libsdl2-dev
          libfreetype-dev fonts-dejavu-core librsvg2-dev libavformat-dev libavcodec-dev
          libswscale-dev libswresample-dev libavutil-dev libcairo2-dev libcups2-dev libxml2-dev
          festival festvox-us-slt-hts)
case "$mode" in
  run) ;;
  fuzz) packages+=(clang libclang-rt-dev) ;;
  # The tests and benchmarks, the checks of the installed desktop files and
  # printed pages, and a real X server with input for the whole-program
  # tests that need one.
  *) packages+=(libgtest-dev libgmock-dev libbenchmark-dev poppler-utils desktop-file-utils appstream
                xvfb xdotool x11-utils) ;;
esac
if [ "$mode" = build ] && [ "${2:-}" = fuzz ]; then packages+=(clang libclang-rt-dev); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "setup: these packages are missing. Install them, then run this again:"
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
fi

jobs=$(nproc 2>/dev/null || echo 4)

# build PRESET [TARGET...]: everything, or only the targets named.
build() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build --preset "$preset" -j "$jobs" --target "$@"
  else
    cmake --build --preset "$preset" -j "$jobs"
  fi
}

# Lists the tests ctest skipped, each with the reason it printed: the line
# after GoogleTest's "Skipped", else its last line. Then their number.
report_skipped() {
  local junit=$1
  [ -s "$junit" ] || return 0
  awk '
    function unescape(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "'\''", s)
      gsub(/&amp;/, "\\&", s); return s
    }
    /<testsuite / { in_suite = 1 }
    in_suite && match($0, /tests="[0-9]+"/) && total == "" { total = substr($0, RSTART + 7, RLENGTH - 8) }
    /<testcase / {
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
      skipping = ($0 ~ /status="notrun"/); reason = ""; last = ""; next_is_reason = 0
      next
    }
    skipping && /<\/testcase>/ {
      if (reason == "") reason = last
      if (reason == "") reason = "(it printed no reason)"
      lines[++skipped] = "  " unescape(name) ": " unescape(reason)
      skipping = 0
      next
    }
    skipping {
      line = $0; sub(/^[ \t]*<system-out>/, "", line); sub(/<\/system-out>.*/, "", line)
      if (next_is_reason) { reason = line; next_is_reason = 0 }
      else if (line ~ /: Skipped$/) next_is_reason = 1
      else if (line ~ /[^ \t]/ && line !~ /^\[/ && line !~ /<skipped /) last = line
    }
    END {
      if (total == "") total = 0
      printf "setup: %d of %d tests skipped%s\n", skipped, total, skipped ? ":" : ""
      for (i = 1; i <= skipped; i++) print lines[i]
    }' "$junit"
}

case "$mode" in
  run)
    build release program
    shift || true
    exec ./build/release/zaravi "$@"
    ;;
  build)
    build "${2:-release}"
    ;;
  test)
    preset=${2:-release}
    build "$preset"
    junit=$PWD/build/$preset/ctest-junit.xml
    rm -f "$junit"
    status=0
    ctest --preset "$preset" -j "$jobs" --output-junit "$junit" || status=$?
    report_skipped "$junit"
    exit "$status"
    ;;
  fuzz)
    seconds=${2:-20}
    build fuzz
    for target in build/fuzz/fuzz_*; do
      [ -x "$target" ] || continue
      name=$(basename "$target")
      corpus=build/fuzz/corpus/$name
      mkdir -p "$corpus"
      seeds=fuzz/corpus/${name#fuzz_}
      [ -d "$seeds" ] || seeds=
      echo "setup: fuzzing $name for ${seconds}s"
      "$target" -max_total_time="$seconds" -print_final_stats=0 $corpus $seeds >"build/fuzz/$name.log" 2>&1 ||
        { tail -n 40 "build/fuzz/$name.log"; exit 1; }
    done
    ;;
esac
