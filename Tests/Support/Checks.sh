# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the shell tests that go on past a failed check, so that one
# run tells every fault: fail notes one, finish_checks ends the test.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Status 1 with the number of failed checks, or status 0 with the line that
# says what held.
finish_checks() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
  fi
  echo "$1"
  exit 0
}
