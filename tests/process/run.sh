#!/usr/bin/env bash
# Runs the real program as a user would: without a display, and in a real window under Xvfb
# (Ctrl+C, then closing the window). Prints "N passed, N failed".
set -u
exe=$1
xclose=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
passed=0
failed=0
check() { # name, condition...
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $name"; fi
}
cd "$work"

# 1. No display: the run ends in order with the error line and status 1, no core dump.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" >out.txt 2>err.txt
status=$?
check "no display exits 1" [ "$status" -eq 1 ]
check "no display start lines" diff <(head -n 2 out.txt) <(printf 'Starting Attentivore with new UI...\nStarting GUI on main thread...\n')
check "no display shutdown line" [ "$(tail -n 1 out.txt)" = "Attentivore shut down gracefully" ]
check "no display error line" grep -qx 'Error: "GUI error: WindowCreationFailed(\\"no display: DISPLAY is not set\\")"' err.txt
check "only the error line on stderr" [ "$(wc -l <err.txt)" -eq 1 ]

# 2. A real window under Xvfb.
if ! command -v Xvfb >/dev/null; then
  echo "Xvfb missing"; failed=$((failed + 1))
else
  # A display number nobody holds.
  n=$((90 + RANDOM % 100))
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  display=:$n
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  QT_QPA_PLATFORM=xcb DISPLAY=$display "$exe" >out.txt 2>err.txt &
  pid=$!
  for _ in $(seq 100); do grep -q 'Application fully loaded!' out.txt && break; sleep 0.1; done
  check "window loads" grep -q 'Application fully loaded!' out.txt
  win=$(DISPLAY=$display xwininfo -root -tree | awk '/"Attentivore"/ {print $1; exit}')
  check "window titled Attentivore" [ -n "$win" ]
  geometry=$(DISPLAY=$display xwininfo -id "$win" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  check "window is 1024 x 768" [ "$geometry" = "1024x768" ]

  kill -INT "$pid"
  for _ in $(seq 50); do grep -q 'Monitoring thread stopped' out.txt && break; sleep 0.1; done
  check "Ctrl+C stops the monitor" grep -qx 'Received Ctrl+C, shutting down...' out.txt
  check "monitor stopped line" grep -qx 'Monitoring thread stopped' out.txt
  check "window stays after Ctrl+C" kill -0 "$pid"

  [ -n "$win" ] && DISPLAY=$display "$xclose" "$win"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid"
    echo "the program did not end after its window was closed"
  fi
  wait "$pid"
  status=$?
  check "closing exits 0" [ "$status" -eq 0 ]
  check "shutdown line last" [ "$(tail -n 1 out.txt)" = "Attentivore shut down gracefully" ]
  check "nothing on stderr" [ ! -s err.txt ]
fi

# 3. The Linux stand-in for osascript answers the front-application program and gives no URL.
standin=$here/../../platform/linux/osascript
if [ -n "${display:-}" ]; then
  answer=$(DISPLAY=$display "$standin" -l JavaScript -e "var systemEvents = Application('System Events'); return 'Unknown'")
  check "stand-in names the front application" [ "$answer" = '"Unknown"' ]
  answer=$(DISPLAY=$display "$standin" -l JavaScript -e "try { var safari = Application('Safari'); } catch (e) { return ''; }")
  check "stand-in gives no URL" [ "$answer" = '""' ]
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
