#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures the real program on a lab under Xvfb: starts it in a window
# (/R /LM) with fresh user folders, opens the lab through its own screens
# with real clicks (xdotool), turns the electron balls on, lets it settle
# and prints the share of one core it took over the measured seconds, read
# from /proc/PID/stat (user + system time of all its threads), with its
# anonymous memory and how long the window took to appear.
#
#   bench/measure-lab.sh [--program PATH] [--lab full|transistor|empty]
#                        [--balls on|off] [--seconds N] [--settle N]
#                        [--display :N] [--labs-file PATH] [--shot FILE]
#
# full: the full board (60 parts, a capacitor, 150 wires) from the child's
#   labs file the build makes (build/release/bench/Mod2000.rsc, from
#   bench/FullBoard/ by the content compiler), opened through Labs, My labs.
# transistor: the ready-made "A transistor switch" (six parts).
# empty: the lab as it starts, nothing on the board.
# The display is started (Xvfb, 1280 x 960 x 24, so the window is scaled
# x2) when no X server answers there; it is :97 unless --display or
# MEASURE_LAB_DISPLAY names another. Needs Xvfb, xdotool, xdpyinfo;
# ImageMagick's import for --shot.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
program=$here/build/release/zaravi
lab=full
balls=on
seconds=30
settle=5
display=${MEASURE_LAB_DISPLAY:-:97}
labsFile=$here/build/release/bench/Mod2000.rsc
shot=

while [ $# -gt 0 ]; do
    case $1 in
    --program) program=$2; shift 2 ;;
    --lab) lab=$2; shift 2 ;;
    --balls) balls=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --labs-file) labsFile=$2; shift 2 ;;
    --shot) shot=$2; shift 2 ;;
    *) echo "measure-lab.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
case $lab in full|transistor|empty) ;; *) echo "measure-lab.sh: --lab full, transistor or empty" >&2; exit 2 ;; esac
[ -x "$program" ] || { echo "measure-lab.sh: no program at $program" >&2; exit 2; }
if [ "$lab" = full ] && [ ! -f "$labsFile" ]; then
    echo "measure-lab.sh: no full-board labs file at $labsFile (build the bench-full-board target)" >&2
    exit 2
fi

work=$(mktemp -d)
xvfb=
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export DISPLAY=$display
if ! xdpyinfo >/dev/null 2>&1; then
    Xvfb "$display" -screen 0 1280x960x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

mkdir -p "$work/run" "$work/config" "$work/data/zaravi"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
[ "$lab" = full ] && cp "$labsFile" "$work/data/zaravi/Mod2000.rsc"

start=$(date +%s.%N)
"$program" /R /LM >"$work/program.log" 2>&1 &
app=$!
window=
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.01
done
shown=$(date +%s.%N)
[ -n "$window" ] || { echo "measure-lab.sh: the window did not appear" >&2; cat "$work/program.log" >&2; exit 1; }

# Screen pixel (x, y) of the 640 x 480 screen to the display, through the
# window's whole scale and letterbox.
eval "$(xdotool getwindowgeometry --shell "$window")"
scale=$(( WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480 ))
left=$(( X + (WIDTH - 640 * scale) / 2 ))
top=$(( Y + (HEIGHT - 480 * scale) / 2 ))
click() {
    xdotool mousemove $(( left + $1 * scale + scale / 2 )) $(( top + $2 * scale + scale / 2 )) click 1
    sleep "${3:-1.5}"
}

# The intro movie, the home screen and the board's slide.
sleep 12
case $lab in
full)
    click 42 327      # Labs
    click 145 400     # My labs
    click 155 165     # the first slot: the full board
    click 402 400 3   # Open
    ;;
transistor)
    click 42 327      # Labs
    for _ in 1 2 3 4; do click 551 368 1; done # down to the last row
    click 157 302     # A transistor switch
    click 402 400 3   # Open
    ;;
esac
[ "$balls" = on ] && click 456 374 # the electron-ball button
# The pointer rests off the board, on the bench at the right.
xdotool mousemove $(( left + 636 * scale )) $(( top + 300 * scale ))
sleep "$settle"

ticks() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
t0=$(date +%s.%N)
sleep "$seconds"
after=$(ticks)
t1=$(date +%s.%N)
anon=$(awk '/^RssAnon:/ { print $2 }' "/proc/$app/status")
[ -n "$shot" ] && import -window root "$shot"
awk -v a="$before" -v b="$after" -v hz="$hz" -v t0="$t0" -v t1="$t1" -v s="$start" -v w="$shown" \
    -v anon="$anon" -v lab="$lab" -v balls="$balls" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
    printf "lab %s, balls %s: %.2f %% of a core over %.1f s; window after %.2f s; anonymous memory %.1f MB; load average %s\n",
           lab, balls, 100 * (b - a) / hz / (t1 - t0), t1 - t0, w - s, anon / 1024, load
}'
