#!/usr/bin/env bash
# Runs the real program as a user would: without a display, with a toolkit that cannot start, and
# in a real window under Xvfb (Ctrl+C, closing the window, closing it while the AI service holds a
# request open). Prints "N passed, N failed".
#
# Every wait is for a condition, with a generous limit that only a real hang reaches.
set -u
exe=$1
xclose=$2
xfront=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
. "$here/../support/checks.sh"
has_line() { grep -qx -- "$1" "$2"; }
# same ACTUAL EXPECTED: equal, else says what it got.
same() { [ "$1" = "$2" ] || { echo "got: $1"; echo "expected: $2"; false; }; }
cd "$work"
# The history goes to this run's own folder, never the user's.
export XDG_DATA_HOME="$work/data"
export XDG_CONFIG_HOME="$work/config"
# The single-instance lock and socket too: each test's programs are alone in theirs.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The user's own keychain stays out of it: no session bus to find one on.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
# Nor the machine's logind: no system bus either, unless a scenario brings its own.
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
history_file="$XDG_DATA_HOME/attentivore/history.sqlite"

start_lines=$'Starting Attentivore with new UI...\nStarting GUI on main thread...'

# 0. The command line, without a display: --help and --version on standard output with status
# 0; anything else refused on standard error with status 2, before any window or lock.
env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --help >out.txt 2>err.txt
status=$?
check "--help exits 0" [ "$status" -eq 0 ]
check "--help: usage first" grep -qx 'Usage: attentivore \[OPTION\]' <(head -n 1 out.txt)
check "--help: the options" grep -q -- '--at-login' out.txt
check "--help: the environment" grep -q 'ATTENTIVORE_START_MONITORING' out.txt
check "--help: nothing on stderr" [ ! -s err.txt ]
env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --version >out.txt 2>err.txt
status=$?
check "--version exits 0" [ "$status" -eq 0 ]
check "--version: one line" grep -qx 'Attentivore [0-9]*\.[0-9]*\.[0-9]*' out.txt
for wrong in --no-such-option extra; do
  env -u DISPLAY -u WAYLAND_DISPLAY "$exe" "$wrong" >out.txt 2>err.txt
  status=$?
  check "$wrong: exits 2" [ "$status" -eq 2 ]
  check "$wrong: said on stderr" grep -q "attentivore: .*'$wrong'" err.txt
  check "$wrong: nothing on stdout" [ ! -s out.txt ]
done
check "the command line takes no lock" [ -z "$(ls -A "$XDG_RUNTIME_DIR")" ]

# 1. No display: the run ends in order with the error line and status 1, no core dump.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" >out.txt 2>err.txt
status=$?
check "no display exits 1" [ "$status" -eq 1 ]
end_lines=$'Monitoring thread stopped\nAttentivore shut down gracefully'
check "no display: the whole output" diff out.txt <(printf '%s\n%s\n' "$start_lines" "$end_lines")
check "no display error line" diff err.txt <(printf '%s\n' 'Error: "GUI error: WindowCreationFailed(\"no display: DISPLAY is not set\")"')

# 2. A toolkit that cannot start at all (no such platform plugin): the same order, status 1.
QT_QPA_PLATFORM=no-such-platform "$exe" >out.txt 2>err.txt
status=$?
check "toolkit failure exits 1" [ "$status" -eq 1 ]
check "toolkit failure: the whole output" diff out.txt <(printf '%s\n%s\n' "$start_lines" "$end_lines")
check "toolkit failure error line" grep -q '^Error: "GUI error: Fatal(' err.txt
check "toolkit failure: one line on stderr" [ "$(wc -l <err.txt)" -eq 1 ]

# 3. Real windows under Xvfb.
if ! command -v Xvfb >/dev/null; then
  echo "Xvfb missing"; failed=$((failed + 1))
else
  # Xvfb picks a free display itself and writes its number once it accepts connections. Without
  # -noreset it resets when its last client leaves, and a program started just then finds no
  # display.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>displayfd >/dev/null 2>&1 &
  pids+=($!)
  wait_for 30 test -s displayfd
  display=:$(head -n 1 displayfd)
  check "Xvfb started" [ "$display" != ":" ]
  export DISPLAY=$display

  window_of() { xwininfo -root -tree | awk '/"Attentivore"/ {print $1; exit}'; }
  start_program() { # extra environment...
    # The last run's lines go first: the shell truncates them in the new process, which on a busy
    # machine may not have run yet when the wait below first reads them.
    rm -f out.txt err.txt
    # The scenarios drive the program through the stand-in osascript unless they say otherwise,
    # and nobody goes away for want of input (a slow run must not) unless a scenario tests it.
    env QT_QPA_PLATFORM=xcb ATTENTIVORE_PROBE=osascript ATTENTIVORE_AWAY_SECONDS=0 "$@" "$exe" >out.txt 2>err.txt &
    pid=$!
    pids+=("$pid")
    local started=$SECONDS
    wait_for 60 grep -q 'Application fully loaded!' out.txt
    if ! check "window loads" grep -q 'Application fully loaded!' out.txt; then
      echo "after $((SECONDS - started)) s; the program is $(alive "$pid" && echo running || echo gone); its last lines:"
      tail -n 5 out.txt err.txt
    fi
    has_window() { [ -n "$(window_of)" ]; }
    wait_for 10 has_window
    win=$(window_of)
    check "window titled Attentivore" [ -n "$win" ]
  }
  # Waits for the program to end after WHAT (killed when it does not); sets `status`.
  await_end() { # what
    if ! wait_for 30 dead "$pid"; then
      kill -9 "$pid"
      echo "the program did not end after $1"
    fi
    wait "$pid"
    status=$?
  }
  close_window() {
    [ -n "$win" ] && "$xclose" "$win"
    await_end "its window was closed"
  }
  # The monitoring switch of the Overview tab.
  switch_monitoring_on() { xdotool mousemove --window "$win" 204 258 click 1; }
  # Closes the window while the monitor waits for something, and checks that the run ends at once.
  close_mid_wait() { # what
    local start elapsed_ms
    start=$(date +%s%N)
    close_window
    elapsed_ms=$((($(date +%s%N) - start) / 1000000))
    echo "closing during $1 took ${elapsed_ms} ms"
    check "closing during $1 exits 0" [ "$status" -eq 0 ]
    check "closing during $1 ends promptly" [ "$elapsed_ms" -lt 5000 ]
    check "closing during $1: the last two lines" diff <(tail -n 2 out.txt) <(printf 'Monitoring thread stopped\nAttentivore shut down gracefully\n')
    check "closing during $1: nothing on stderr" [ ! -s err.txt ]
    [ -s err.txt ] && cat err.txt
  }

  # 3a. Ctrl+C stops the monitor only; closing then ends the run.
  start_program
  # Loaded, and not watching yet: nothing has needed the network, Bluetooth or the SVG library.
  check "start-up loads no network, Bluetooth or SVG library" \
    bash -c '! grep -q -e libQt6Network -e libQt6Bluetooth -e librsvg "/proc/$1/maps"' _ "$pid"
  geometry=$(xwininfo -id "$win" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  check "window is 1024 x 768" [ "$geometry" = "1024x768" ]
  kill -INT "$pid"
  wait_for 30 grep -q 'Monitoring thread stopped' out.txt
  check "Ctrl+C stops the monitor" has_line 'Received Ctrl+C, shutting down...' out.txt
  check "monitor stopped line" has_line 'Monitoring thread stopped' out.txt
  sleep 1
  check "window stays after Ctrl+C" alive "$pid"
  close_window
  check "closing exits 0" [ "$status" -eq 0 ]
  check "nothing on stderr" [ ! -s err.txt ]
  # The whole output, line by line. The icons load on a pool, so the lines of their loading come
  # in any order after "Scheduling" (the last icon's may even follow the fonts); they are
  # compared as a set, and the order that is fixed is checked on its own.
  res=$(cd "$(dirname "$exe")" && pwd)/resources
  icons=(arrow-left:arrow-left-solid.svg home:home-solid.svg cog:cog-solid.svg chart:chart-line-solid.svg
         bell:bell-solid.svg heart:heart-solid.svg globe:globe-solid.svg github:github.svg)
  {
    printf '%s\n' "$start_lines" 'Initializing fonts - this should happen only once' \
      "Resolved logo path: \"$res/images/logo.png\"" 'Logo loaded successfully' 'Starting to load 8 icons'
    for i in "${!icons[@]}"; do
      printf 'Scheduling icon load #%d: %s from path: images/icons/%s\n' "$i" "${icons[$i]%%:*}" "${icons[$i]#*:}"
    done
  } >expected_head.txt
  {
    for i in "${!icons[@]}"; do
      name=${icons[$i]%%:*} file=${icons[$i]#*:}
      printf 'Attempting to load icon: %s from path: images/icons/%s\n' "$file" "$file"
      printf 'Resolved path: "%s"\n' "$res/images/icons/$file"
      printf 'Read SVG file from disk: %s (%d bytes)\n' "$file" "$(wc -c <"$res/images/icons/$file")"
      printf 'Successfully converted SVG to PNG: %s (N bytes)\n' "$file"
      printf 'Icon #%d (%s) loaded successfully\n' "$i" "$name"
    done
    printf '%s\n' 'All icons loaded, proceeding to fonts' 'Application fully loaded!'
  } | sort >expected_icons.txt
  printf '%s\n' 'Received Ctrl+C, shutting down...' 'Monitoring thread stopped' 'Attentivore shut down gracefully' >expected_tail.txt
  # The window's own lines, without those the loading pool prints from its threads for the icons
  # still converting, which may fall anywhere between them.
  grep -v -e '^Read SVG file from disk: ' -e '^Successfully converted SVG to PNG: ' out.txt >main_lines.txt
  line_of() { grep -nx -- "$1" main_lines.txt | head -n 1 | cut -d: -f1; }
  icon7=$(line_of 'Icon #7 (github) loaded successfully')
  all=$(line_of 'All icons loaded, proceeding to fonts')
  loaded=$(line_of 'Application fully loaded!')
  fonts_follow_icon7() { [ -n "$icon7" ] && [ "$all" = "$((icon7 + 1))" ] && [ "$loaded" -gt "$all" ]; }
  check "close: the fonts follow the last icon" fonts_follow_icon7
  head_lines=$(wc -l <expected_head.txt)
  tail_lines=$(wc -l <expected_tail.txt)
  check "close: the first lines" diff <(head -n "$head_lines" out.txt) expected_head.txt
  check "close: the icon lines" diff <(sed -n "$((head_lines + 1)),$(($(wc -l <out.txt) - tail_lines))p" out.txt |
    sed 's/^\(Successfully converted SVG to PNG: .*\) ([0-9]* bytes)$/\1 (N bytes)/' | sort) expected_icons.txt
  check "close: the last lines" diff <(tail -n "$tail_lines" out.txt) expected_tail.txt

  # 3b. Closing while the AI service holds the request open ends the run at once.
  python3 "$here/hold_server.py" requests.txt 120 >port.txt &
  pids+=($!)
  wait_for 30 test -s port.txt
  port=$(head -n 1 port.txt)
  start_program PATH="$here:$PATH" GROQ_API_KEY=test-key ATTENTIVORE_LLM_BASE_URL="http://127.0.0.1:$port"
  switch_monitoring_on
  wait_for 30 test -s requests.txt
  check "the AI request is under way" grep -q '^POST /openai/v1/chat/completions' requests.txt
  close_mid_wait "the AI request"
  check "closing during the AI request: no verdict printed" [ "$(grep -c -e '^Error querying AI' -e '^AI analysis result' out.txt)" -eq 0 ]

  # 3b'. A front application named with a megabyte: the window shows a short form of it, goes
  # on answering, and closes at once.
  head -c 1048576 /dev/zero | tr '\0' 'W' >long-name.txt
  start_program PATH="$here:$PATH" FAKE_FRONT_APP_FILE="$work/long-name.txt"
  switch_monitoring_on
  # Read whole, printed cut: every line that names it stops at 2048 characters with a marker.
  long_cut="Distraction detected: $(head -c 2048 /dev/zero | tr '\0' w)… (cut at 2048 characters). "
  long_seen() { grep -qF "$long_cut" out.txt; }
  wait_for 60 long_seen
  check "a 1 MB name is read and printed cut" long_seen
  check "a 1 MB name: no line of more than 4096 bytes" awk 'length($0) > 4096 {f = 1} END {exit f}' out.txt
  # The window still answers: a click on the Settings tab redraws it.
  shot() { timeout 10 import -window "$win" png:- 2>/dev/null | md5sum; }
  before_click=$(shot)
  xdotool mousemove --window "$win" 988 25 click 1
  redrawn() { [ "$(shot)" != "$before_click" ]; }
  wait_for 30 redrawn
  check "a 1 MB name: the window answers a click" redrawn
  close_mid_wait "a 1 MB application name"
  rm -f long-name.txt

  # 3c. The relay on an emulated BlueZ (tests/ble): the light is ON while a distracting app is in
  # front, and an orderly close switches it OFF before the monitor stops.
  rig() { # scenario: starts the bus and the stand-in, sets rig_env
    mapfile -t r < <("$here/../ble/start_rig" "$1" "$work/relay-$1.log")
    [ "${#r[@]}" -eq 3 ] || return 1
    pids+=("${r[2]}" "${r[1]}")
    rig_env=(DBUS_SYSTEM_BUS_ADDRESS="${r[0]}")
  }
  if rig ok; then
    start_program PATH="$here:$PATH" FAKE_FRONT_APP=Spotify "${rig_env[@]}"
    switch_monitoring_on
    wait_for 60 grep -q 'WriteValue ON' relay-ok.log
    check "the light goes ON" grep -qx 'Relay turned ON' out.txt
    close_window
    check "relay close exits 0" [ "$status" -eq 0 ]
    check "relay close: OFF before the monitor stops" diff <(tail -n 3 out.txt) \
      <(printf 'Relay turned OFF\nMonitoring thread stopped\nAttentivore shut down gracefully\n')
    check "relay close: the last write is OFF" [ "$(grep WriteValue relay-ok.log | tail -n 1)" = "WriteValue OFF" ]
  else
    check "the BlueZ stand-in starts" false
  fi

  # 3d. Closing while the relay never answers a connection ends the run at once.
  if rig connect_hang; then
    start_program PATH="$here:$PATH" FAKE_FRONT_APP=Spotify "${rig_env[@]}"
    switch_monitoring_on
    wait_for 60 grep -q '^Connect' relay-connect_hang.log
    close_mid_wait "a relay connection"
  else
    check "the BlueZ stand-in starts" false
  fi

  # 3e. The history outlives a kill: a few seconds of monitoring, SIGKILL, a new start. A running
  # stretch's end is written every 5 s: the kill loses what came after the last write.
  cycles() { [ "$(grep -c '^No distraction detected: terminal' out.txt)" -ge "$1" ]; }
  rows() { python3 -c 'import sqlite3,sys; print("\n".join("|".join(map(str, r)) for r in sqlite3.connect(sys.argv[1]).execute(sys.argv[2])))' "$history_file" "$1"; }
  rm -rf "$XDG_DATA_HOME" # this test's own folder: the runs above wrote to it too
  start_program PATH="$here:$PATH" FAKE_FRONT_APP=terminal
  switch_monitoring_on
  wait_for 30 cycles 7
  kill -9 "$pid"
  wait "$pid" 2>/dev/null
  check "killed: the stretch is in the file" same "$(rows 'SELECT app, verdict, end_ms - start_ms >= 5000 FROM intervals')" "terminal|0|1"
  last_end=$(rows 'SELECT end_ms FROM intervals')
  start_program PATH="$here:$PATH" FAKE_FRONT_APP=terminal
  # The Inspect tab shows the killed run's stretch: today's chart has a bar in the focus colour.
  xdotool mousemove --window "$win" 512 83 click 1
  # Without a window, import would wait for a click to choose one.
  focus_pixels() { [ -n "$win" ] && timeout 10 import -window "$win" inspect.png 2>/dev/null && convert inspect.png -format %c histogram:info:- | awk '/#1AF280/ {print $1+0; exit}'; }
  has_bar() { [ "$(focus_pixels)" -gt 200 ] 2>/dev/null; }
  wait_for 30 has_bar
  check "restart: the Inspect tab shows the history" has_bar
  xdotool mousemove --window "$win" 170 83 click 1
  switch_monitoring_on
  wait_for 30 cycles 2
  close_window
  check "restart after a kill exits 0" [ "$status" -eq 0 ]
  check "restart: the killed stretch ends at its last second" same "$(rows 'SELECT end_ms FROM intervals WHERE session = 1')" "$last_end"
  check "restart: a second session" same "$(rows 'SELECT COUNT(*) FROM sessions')" "2"
  check "restart: nothing on stderr" [ ! -s err.txt ]

  # 3g. The front application read in-process: from the X server, with no process started (the
  # stand-in on PATH counts its calls). `xfront` plays the window manager.
  "$xfront" Spotify
  : >"$work/osascript-calls"
  start_program PATH="$here:$PATH" FAKE_OSASCRIPT_CALLS="$work/osascript-calls" ATTENTIVORE_PROBE=auto
  switch_monitoring_on
  front_read() { grep -q "^Distraction detected: spotify" out.txt; }
  wait_for 30 front_read
  check "in-process: the X server's active window" front_read
  "$xfront" Obsidian
  focus_read() { grep -q '^No distraction detected: obsidian' out.txt; }
  wait_for 30 focus_read
  check "in-process: a change of window is seen" focus_read
  close_window
  check "in-process: no osascript started" same "$(wc -c <"$work/osascript-calls")" 0
  check "in-process: nothing on stderr" [ ! -s err.txt ]
  "$xfront" none

  # 3h. A stopped process (as a sleeping machine): 8 s of SIGSTOP count neither in the dashboard
  # nor in the history; the stretch ends before the stop and a new one starts after it.
  rm -rf "$XDG_DATA_HOME"
  "$xfront" Obsidian
  start_program PATH="$here:$PATH" ATTENTIVORE_PROBE=auto
  started_ns=$(date +%s%N)
  switch_monitoring_on
  obsidian_cycles() { [ "$(grep -c '^No distraction detected: obsidian' out.txt)" -ge "$1" ]; }
  wait_for 30 obsidian_cycles 3
  kill -STOP "$pid"
  sleep 8
  kill -CONT "$pid"
  before=$(grep -c '^No distraction detected: obsidian' out.txt)
  wait_for 30 obsidian_cycles $((before + 2))
  "$xfront" Spotify
  wait_for 30 grep -q '^Updated focused time: ' out.txt
  # Everything since the switch, less the stop, and a second to spare.
  allowed=$((($(date +%s%N) - started_ns) / 1000000000 - 8 + 1))
   focused=$(sed -n 's/^Updated focused time: \([0-9]*\) seconds$/\1/p' out.txt | head -n 1)
  echo "stopped for 8 s: the dashboard counted ${focused} s focused, at most ${allowed} s allowed"
  check "stopped: the dashboard leaves the stop out ($focused s of at most $allowed)" [ "${focused:-999}" -le "$allowed" ]
  close_window
  check "stopped: the history leaves the stop out" [ "$(rows "SELECT SUM(end_ms - start_ms) FROM intervals WHERE app = 'obsidian'")" -le $((allowed * 1000)) ]
  check "stopped: a stretch before and one after" same "$(rows "SELECT COUNT(*) FROM intervals WHERE app = 'obsidian'")" 2
  check "stopped: nothing on stderr" [ ! -s err.txt ]
  "$xfront" none

  # 3i. Away for want of input (3 s here): said once, a distraction's light goes OFF, no probe
  # while away; input sent through XTest brings the probe back.
  if rig ok; then
    start_program PATH="$here:$PATH" FAKE_FRONT_APP=Spotify ATTENTIVORE_AWAY_SECONDS=3 "${rig_env[@]}"
    switch_monitoring_on
    # Input until the light is ON: the student is there while it connects.
    for _ in $(seq 120); do grep -qx 'Relay turned ON' out.txt && break; xdotool key shift; sleep 0.5; done
    check "away: the light was ON" grep -qx 'Relay turned ON' out.txt
    wait_for 30 grep -qx 'Away: no input for 3 s' out.txt
    check "away: said" same "$(grep -c '^Away: ' out.txt)" 1
    off_after_away() { sed -n '/^Away: no input for 3 s$/,$p' out.txt | grep -qx 'Relay turned OFF'; }
    wait_for 30 off_after_away
    check "away: the light goes OFF" off_after_away
    # A few cycles away (the history's away stretch grows), then a key.
    away_for() { [ "$(rows 'SELECT COALESCE(MAX(end_ms - start_ms), 0) FROM intervals WHERE verdict = 2')" -ge "$1" ]; }
    wait_for 30 away_for 2000
    check "away: kept as away in the history" away_for 2000
    xdotool key shift
    back() { sed -n '/^Back after /,$p' out.txt | grep -q '^Distraction detected: spotify'; }
    wait_for 30 back
    check "away: no probe while away" same "$(sed -n '/^Away: /,/^Back after /p' out.txt | grep -c '^Active app: ')" 0
    check "away: input brings the probe back" back
    close_window
    check "away: nothing on stderr" [ ! -s err.txt ]
  else
    check "the BlueZ stand-in starts" false
  fi

  # 3j. Kept running in the tray: closing the window hides it and monitoring goes on; the
  # status item's Quit ends the run with its last lines.
  trayer --edge top --align right --widthtype pixel --width 40 --height 32 >/dev/null 2>&1 &
  pids+=($!)
  start_program PATH="$here:$PATH" FAKE_FRONT_APP=terminal ATTENTIVORE_KEEP_RUNNING=on
  tray_icon() { xwininfo -root -tree | awk '/"attentivore": \("attentivore"/ && !/1024x768/ {print $1; exit}'; }
  has_icon() { [ -n "$(tray_icon)" ]; }
  wait_for 30 has_icon
  check "tray: the status item is shown" has_icon
  switch_monitoring_on
  wait_for 30 cycles 1
  "$xclose" "$win"
  hidden() { [ -z "$(xwininfo -root -tree | awk '/"Attentivore"/ {print $1}')" ] || ! xwininfo -id "$win" 2>/dev/null | grep -q IsViewable; }
  wait_for 30 hidden
  check "tray: the closed window is hidden" hidden
  before=$(grep -c '^No distraction detected: terminal' out.txt)
  wait_for 30 cycles $((before + 2))
  check "tray: monitoring goes on without the window" cycles $((before + 2))
  check "tray: still running" alive "$pid"
  # A second start (from the menu, or at login) brings the hidden window back.
  env QT_QPA_PLATFORM=xcb "$exe" >second.txt 2>&1
  check "tray: a second start says the first is shown" same "$(cat second.txt)" 'Attentivore is already running: its window is shown'
  shown() { xwininfo -id "$win" 2>/dev/null | grep -q 'Map State: IsViewable'; }
  wait_for 30 shown
  check "tray: a second start shows the hidden window" shown
  # The menu is one more window of the program's.
  windows() { xwininfo -root -tree | grep -c '"attentivore": ("attentivore" "attentivore")'; }
  closed_menu=$(windows)
  menu_open() { [ "$(windows)" -gt "$closed_menu" ]; }
  # The menu takes the keyboard once it is shown; on a busy machine a key may come first, and the
  # menu is opened again.
  for _ in 1 2 3; do
    xdotool mousemove --window "$(tray_icon)" 10 10 click 3
    wait_for 30 menu_open
    xdotool key Up Return
    wait_for 10 dead "$pid" && break
    xdotool key Escape
  done
  await_end Quit
  check "tray: Quit exits 0" [ "$status" -eq 0 ]
  check "tray: Quit's last lines" diff <(tail -n 2 out.txt) <(printf 'Monitoring thread stopped\nAttentivore shut down gracefully\n')
  check "tray: nothing on stderr" [ ! -s err.txt ]

  # 3k. Started at login with a tray: only the status item, no window taking the focus; a start
  # from the menu afterwards shows the window. With monitoring to start with the program, it runs.
  rm -f out.txt err.txt
  env QT_QPA_PLATFORM=xcb ATTENTIVORE_PROBE=osascript ATTENTIVORE_AWAY_SECONDS=0 PATH="$here:$PATH" FAKE_FRONT_APP=terminal \
    ATTENTIVORE_START_MONITORING=on "$exe" --at-login >out.txt 2>err.txt &
  pid=$!
  pids+=("$pid")
  wait_for 60 grep -q 'Application fully loaded!' out.txt
  check "at login: it loads" grep -q 'Application fully loaded!' out.txt
  wait_for 30 has_icon
  check "at login: the status item is shown" has_icon
  viewable_window() { local w; w=$(window_of); [ -n "$w" ] && xwininfo -id "$w" | grep -q IsViewable; }
  check "at login: no window shown" bash -c '! "$@"' _ viewable_window
  wait_for 30 cycles 1
  check "at login: monitoring started as asked" cycles 1
  env QT_QPA_PLATFORM=xcb "$exe" >second.txt 2>&1
  wait_for 30 viewable_window
  check "at login: a start from the menu shows the window" viewable_window
  kill -TERM "$pid"
  wait_for 30 dead "$pid"
  wait "$pid"
  check "at login: SIGTERM exits 0" [ "$?" -eq 0 ]
  check "at login: nothing on stderr" [ ! -s err.txt ]
  kill "${pids[-1]}" 2>/dev/null

  # 3f. A history that cannot be kept: monitoring goes on, and it is said once.
  touch "$work/not-a-folder"
  start_program PATH="$here:$PATH" FAKE_FRONT_APP=terminal XDG_DATA_HOME="$work/not-a-folder"
  switch_monitoring_on
  wait_for 30 cycles 2
  close_window
  check "no history: monitoring goes on" cycles 2
  check "no history: said once" same "$(grep -c '^History Not Saved: ' out.txt)" 1
  check "no history: nothing on stderr" [ ! -s err.txt ]

  # 3g. SIGTERM and SIGHUP (logout, shutdown) mid-cycle end the run as closing does: status 0,
  # the relay told, the monitor stopped, and no session left open in the history.
  for signal in TERM HUP; do
    start_program PATH="$here:$PATH" FAKE_FRONT_APP=terminal
    switch_monitoring_on
    wait_for 30 cycles 2
    kill -"$signal" "$pid"
    await_end "SIG$signal"
    check "SIG$signal exits 0" [ "$status" -eq 0 ]
    check "SIG$signal: the last lines" diff <(tail -n 3 out.txt) \
      <(printf 'Asked to end by the system, closing...\nMonitoring thread stopped\nAttentivore shut down gracefully\n')
    check "SIG$signal: no session left open" same "$(rows 'SELECT COUNT(*) FROM sessions WHERE open = 1')" 0
    check "SIG$signal: no stretch left open" same "$(rows 'SELECT COUNT(*) FROM intervals WHERE open = 1')" 0
    check "SIG$signal: nothing on stderr" [ ! -s err.txt ]
  done

  # 3h. One instance per user session. A second start shows the first one's window, says so and
  # ends with status 0, writing nothing to the history; the first goes on.
  second() { # extra environment...: runs a second start, its output in second.txt
    env QT_QPA_PLATFORM=xcb "$@" "$exe" >second.txt 2>second-err.txt
  }
  start_program PATH="$here:$PATH" FAKE_FRONT_APP=terminal
  switch_monitoring_on
  wait_for 30 cycles 2
  sessions_before=$(rows 'SELECT COUNT(*) FROM sessions')
  second
  status=$?
  check "a second start exits 0" [ "$status" -eq 0 ]
  check "a second start says the first is shown" same "$(cat second.txt)" 'Attentivore is already running: its window is shown'
  check "a second start: nothing on stderr" [ ! -s second-err.txt ]
  check "the first one goes on" alive "$pid"
  check "a second start does not monitor" [ "$(grep -c 'Starting Attentivore' second.txt)" -eq 0 ]
  check "a second start writes no session" same "$(rows 'SELECT COUNT(*) FROM sessions')" "$sessions_before"
  # Another account's runtime folder (another user): a start of its own, alone there.
  mkdir -m 700 "$work/run-other"
  env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run-other" XDG_DATA_HOME="$work/data-other" XDG_CONFIG_HOME="$work/config-other" \
    "$exe" >other.txt 2>&1 &
  other=$!
  pids+=("$other")
  wait_for 60 grep -q 'Application fully loaded!' other.txt
  check "another user's start runs its own" grep -q 'Application fully loaded!' other.txt
  kill -TERM "$other"
  wait_for 30 dead "$other"
  # The first killed (no chance to let go of its lock): the next start runs all the same.
  kill -9 "$pid"
  wait "$pid" 2>/dev/null
  check "a killed instance left its lock" test -e "$XDG_RUNTIME_DIR/com.attentivore.Attentivore.lock"
  start_program PATH="$here:$PATH" FAKE_FRONT_APP=terminal
  check "after a killed instance a new start runs" alive "$pid"
  # A start while the first is ending: it finds the first still there (and says so) or the lock
  # free (and runs itself); it never waits for ever, and the first ends in order.
  "$xclose" "$win"
  env QT_QPA_PLATFORM=xcb PATH="$here:$PATH" FAKE_FRONT_APP=terminal "$exe" >second.txt 2>second-err.txt &
  spid=$!
  pids+=("$spid")
  wait_for 30 dead "$pid"
  wait "$pid"
  check "the first ends in order while another starts" diff <(tail -n 2 out.txt) <(printf 'Monitoring thread stopped\nAttentivore shut down gracefully\n')
  told_or_loaded() { grep -q -e '^Attentivore is already running' -e 'Application fully loaded!' second.txt; }
  wait_for 60 told_or_loaded
  if grep -q '^Attentivore is already running' second.txt; then
    wait_for 30 dead "$spid"
    check "a start while the first closes: told, and ended" dead "$spid"
  else
    check "a start while the first closes: runs itself" grep -q 'Application fully loaded!' second.txt
    kill -TERM "$spid"
    wait_for 30 dead "$spid"
  fi
  wait "$spid"
  check "a start while the first closes exits 0" [ "$?" -eq 0 ]

  # 4. The Linux stand-in for osascript answers the front-application program and gives no URL.
  standin=$here/../../platform/linux/osascript
  answer=$("$standin" -l JavaScript -e "var systemEvents = Application('System Events'); return 'Unknown'")
  check "stand-in names the front application" [ "$answer" = '"Unknown"' ]
  answer=$("$standin" -l JavaScript -e "try { var safari = Application('Safari'); } catch (e) { return ''; }")
  check "stand-in gives no URL" [ "$answer" = '""' ]
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
