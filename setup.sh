#!/usr/bin/env bash
# Installs what the lab needs from Debian's packages, builds it, and then
# starts it or runs its tests.
#
#   ./setup.sh run            build the release program and start it
#   ./setup.sh test [preset]  build and run every test (preset: release, asan)
#   ./setup.sh build [preset] build only
#   ./setup.sh fuzz [seconds] build the fuzz targets and run each one briefly
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-run}
packages=(build-essential cmake ninja-build pkg-config zlib1g-dev libsdl2-dev
          libgtest-dev libgmock-dev libbenchmark-dev libfreetype-dev fonts-dejavu-core
          librsvg2-dev libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
          libavutil-dev libcairo2-dev libcups2-dev poppler-utils festival festvox-us-slt-hts
          desktop-file-utils appstream)
if [ "$mode" = fuzz ]; then
  packages+=(clang libclang-rt-dev)
fi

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

build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
}

case "$mode" in
  run)
    build release
    shift || true
    exec ./build/release/zaravi "$@"
    ;;
  build)
    build "${2:-release}"
    ;;
  test)
    preset=${2:-release}
    build "$preset"
    ctest --preset "$preset" -j "$jobs"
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
  *)
    echo "usage: $0 run | test [release|asan] | build [preset] | fuzz [seconds]" >&2
    exit 2
    ;;
esac
