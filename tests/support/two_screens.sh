#!/usr/bin/env bash
# Runs a test program against an X server of its own with two screens side by side (640 × 480,
# then 800 × 600 to its right: two RandR monitors on one X screen, as two displays are), with a
# front window on the second one that `xfront` names active.
#   tests/support/two_screens.sh TEST_PROGRAM XFRONT [TEST ARGUMENTS...]
set -u
program=$1 xfront=$2; shift 2
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1440x600x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 300); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display")
xrandr --setmonitor first 640/169x480/127+0+0 none >/dev/null || exit 1
xrandr --setmonitor second 800/211x600/159+640+0 none >/dev/null || exit 1
"$xfront" Lecture 0 "Lecture - Browser" 400x300+840+100 || exit 1
QT_QPA_PLATFORM=xcb "$program" "$@"
