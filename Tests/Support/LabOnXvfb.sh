# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tests that run the whole program on a display server of
# their own: Xvfb started, the lab started on it, and a wait for a line of
# the lab's trace. Each takes the scratch folder from $work, which the test
# has emptied and given config, data and run folders.

# Starts Xvfb on a display number of its own, whatever else runs on this
# machine, or on the one ZARAVI_TEST_DISPLAY names for it (where display
# numbers are shared out). Sets $server (its process) and $display; ends the
# test when it does not start.
start_xvfb() {
  Xvfb ${ZARAVI_TEST_DISPLAY:+":$ZARAVI_TEST_DISPLAY"} -displayfd 3 -screen 0 800x600x24 -nolisten tcp \
    3>"$work/display" 2>"$work/xvfb.log" &
  server=$!
  for _ in $(seq 1 300); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  display=$(head -n1 "$work/display")
  [ -n "$display" ] || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
}

# Starts the program (its path the first argument) on that display with its
# trace on, its settings, labs and lock in the scratch folder and its
# standard error in $work/zaravi.log; the other arguments are more
# variables for its environment (NAME=value). Sets $pid.
start_lab() {
  local program=$1
  shift
  env -u SDL_VIDEODRIVER -u ZARAVI_DATA_DIR DISPLAY=":$display" SDL_AUDIODRIVER=dummy ZARAVI_TRACE=1 "$@" \
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
    "$program" /R /LM 2>"$work/zaravi.log" &
  pid=$!
}

# Waits until the lab's log has the line, or the lab ends; 1 when the line
# never came.
await_line() {
  for _ in $(seq 1 1500); do
    grep -qx "$1" "$work/zaravi.log" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  grep -qx "$1" "$work/zaravi.log"
}
