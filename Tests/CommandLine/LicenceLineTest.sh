#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The zaravi developers
#
# Every source file of the program, its tools, tests, benchmarks and fuzz
# targets names its licence in an SPDX line near its top, so that a file
# copied out of the tree still says what it may be used under.
#
#   LicenceLineTest.sh <source folder>
set -uo pipefail
cd "$1" || exit 1
missing=0
while IFS= read -r -d '' f; do
  if ! head -n 3 "$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
    echo "no SPDX licence line at the top of $f"
    missing=$((missing + 1))
  fi
done < <(find Src WIN Tools Tests bench fuzz cmake dist Content CMakeLists.txt setup.sh .ci/run \
           -path fuzz/corpus -prune -o -type f \
           \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.cmake' -o -name CMakeLists.txt \
              -o -name '*.sh' -o -name run \) -print0)
if [ "$missing" -gt 0 ]; then
  echo "$missing source files have no licence line"
  exit 1
fi
echo "every source file names its licence"
