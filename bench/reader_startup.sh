#!/usr/bin/env bash
# Start-up with and without a screen reader: the program in an X server of its own with a private
# session bus and accessibility bus, timed to its first frame and to the end of its loading, five
# times each way. "With" has Qt's accessibility on and a reader walking the window's tree while it
# starts; "without" has accessibility off, as on a desktop where no reader runs.
#   bench/reader_startup.sh [BUILD]      (default build-bench)
set -u
build=$(realpath "${1:-build-bench}")
exe=$build/src/attentivore
mine=$(cd "$(dirname "$0")/../tests/screen_reader" && pwd)
here=$mine/../browsers
. "$mine/../support/checks.sh"
. "$here/rig.sh"
start_rig
now() { date +%s.%N; }
run() { # mode
  rm -f first out.txt
  local start first loaded reader=""
  start=$(now)
  if [ "$1" = with ]; then
    env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ATTENTIVORE_FIRST_FRAME_FILE="$work/first" "$exe" >out.txt 2>/dev/null &
    program=$!
    (while kill -0 "$program" 2>/dev/null; do /usr/bin/python3 "$mine/atspi.py" tree >/dev/null 2>&1; done) &
    reader=$!
  else
    env QT_QPA_PLATFORM=xcb ATTENTIVORE_FIRST_FRAME_FILE="$work/first" "$exe" >out.txt 2>/dev/null &
    program=$!
  fi
  wait_for 30 test -e first; first=$(now)
  wait_for 30 grep -q 'Application fully loaded!' out.txt; loaded=$(now)
  kill "$program"; wait "$program" 2>/dev/null
  [ -n "$reader" ] && { kill "$reader" 2>/dev/null; wait "$reader" 2>/dev/null; }
  echo "$(echo "($first - $start) * 1000" | bc) $(echo "($loaded - $start) * 1000" | bc)"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
for mode in without with; do
  [ "$mode" = with ] && accessibility_on
  : >"times-$mode"
  for _ in 1 2 3 4 5; do run "$mode" >>"times-$mode"; done
  printf '%s a reader: first frame %.0f ms, loaded %.0f ms (medians of 5)\n' "$mode" \
    "$(cut -d' ' -f1 "times-$mode" | median)" "$(cut -d' ' -f2 "times-$mode" | median)"
done
