#!/usr/bin/env bash
# The dashboard as a screen reader and a keyboard reach it: the program in an X server of its own
# with a window manager, its window read over the accessibility bus of a private session bus, and
# driven by AT-SPI actions and by keys alone (no mouse event). Prints "N passed, N failed".
set -u
exe=$(realpath "$1")
mine=$(cd "$(dirname "$0")" && pwd)
here=$mine/../browsers
. "$mine/../support/checks.sh"
. "$here/rig.sh"
needs Xvfb openbox xdotool dbus-daemon /usr/libexec/at-spi-bus-launcher
start_rig
openbox >/dev/null 2>&1 &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 30 wm_ready
accessibility_on

atspi() { /usr/bin/python3 "$mine/atspi.py" "$@"; }
echo Anki >front.txt
env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 PATH="$mine/../process:$PATH" ATTENTIVORE_PROBE=osascript \
  FAKE_FRONT_APP_FILE="$work/front.txt" ATTENTIVORE_AWAY_SECONDS=0 ATTENTIVORE_GRACE_SECONDS=0 ATTENTIVORE_RELAY=none \
  GROQ_API_KEY=test-key ATTENTIVORE_LLM_BASE_URL="http://127.0.0.1:$port" "$exe" >out.txt 2>err.txt &
program=$!
pids+=($program)
wait_for 60 grep -q 'Application fully loaded!' out.txt
check "the program loads" grep -q 'Application fully loaded!' out.txt
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Attentivore$' | head -n 1)
xdotool windowactivate --sync "$win" 2>/dev/null
on_bus() { atspi tree >tree.txt 2>/dev/null && grep -q $'\tpush button\tSettings\t' tree.txt; }
wait_for 30 on_bus
check "the window's elements are on the bus" on_bus

/usr/bin/python3 "$mine/atspi.py" listen "$work/events.txt" &
pids+=($!)
touch events.txt
wait_for 10 grep -q listening events.txt

# Each interactive element of a view has a role and a name.
named() { # view
  local unnamed
  unnamed=$(awk -F'\t' '$3 == "" && $2 ~ /^(push button|check box|radio button|page tab|text|link)$/ {print}' tree.txt)
  [ -z "$unnamed" ] || { echo "unnamed on $1:"; echo "$unnamed"; return 1; }
}
atspi tree >tree.txt
check "overview: every control named" named Overview
check "overview: the monitoring switch" grep -q $'^.*\tcheck box\tMonitoring\t' tree.txt
check "overview: the tabs" grep -q $'\tpage tab list\tViews\t' tree.txt
check "overview: the chart described" grep -q $'\tgraphic\tFocus vs Distraction chart\t' tree.txt

# The switch pressed through its action starts monitoring, and reads checked.
atspi do "check box" Monitoring Toggle
wait_for 30 grep -q 'Monitoring set to: true' out.txt
check "the switch's action starts monitoring" grep -q 'Monitoring set to: true' out.txt
checked() { atspi state "$1" "$2" | grep -qw checked; }
wait_for 10 checked "check box" Monitoring
check "the switch reads checked" checked "check box" Monitoring

# The status line follows the verdict, and its change is sent as an event.
status_is() { atspi tree | grep -q $'\tstatus bar\tFocus status: '"$1"$'\t'; }
wait_for 30 status_is FOCUSED
check "status: focused" status_is FOCUSED
echo Spotify >front.txt
wait_for 30 status_is DISTRACTED
check "status: distracted" status_is DISTRACTED
told() { grep -q $'^PropertyChange\tstatus bar\tFocus status: DISTRACTED\taccessible-name' events.txt; }
wait_for 10 told
check "status: the change is sent" told
check "status: sent once" [ "$(grep -c $'\tFocus status: DISTRACTED\t' events.txt)" -le 1 ]

# A tab pressed through its action shows its view.
atspi do "page tab" Inspect Press
shows() { atspi tree | grep -q "$1"; }
wait_for 10 shows $'\tradio button\t7 days\t'
check "the Inspect tab's action shows it" shows $'\tradio button\t7 days\t'
atspi tree >tree.txt
check "inspect: every control named" named Inspect
atspi do "radio button" "7 days" Press
wait_for 10 checked "radio button" "7 days"
check "a chip's checked state follows a press" checked "radio button" "7 days"
check "the other chip is not checked" bash -c "! /usr/bin/python3 '$mine/atspi.py' state 'radio button' Today | grep -qw checked"

atspi do "page tab" "Notifications" Press 2>/dev/null || atspi do "page tab" "$(atspi tree | awk -F'\t' '$2 == "page tab" && $3 ~ /^Notifications/ {print $3; exit}')" Press
wait_for 10 shows $'\tlabel\tNotifications\t'
atspi tree >tree.txt
check "notifications: every control named" named Notifications

atspi do "push button" Settings Press
wait_for 10 shows $'\tpush button\tBack\t'
atspi tree >tree.txt
check "settings: every control named" named Settings
check "settings: a field named by its label" grep -q $'\ttext\tModel\t' tree.txt

finish
