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

# By keyboard alone, from the window's opening: where each Tab takes the focus, as AT-SPI's focused
# state says.
key() { xdotool key --clearmodifiers "$@"; }
focus_is() { [ "$(atspi focused)" == "$1" ]; }
tabs() { # key, then the element the focus is on after each press, in order
  local k=$1 n=0; shift
  for want in "$@"; do
    n=$((n + 1))
    key "$k"
    wait_for 10 focus_is "$want"
    check "$k $n: $want" focus_is "$want" || echo "  the focus is on: $(atspi focused)"
  done
}
tabs Tab $'push button\tSettings' $'page tab\tOverview' $'check box\tMonitoring' $'push button\tRelay setting' \
  $'push button\tStart session' $'radio button\ttime' $'push button\tReset Stats' $'push button\tSettings'
tabs shift+Tab $'push button\tReset Stats' $'radio button\ttime' $'push button\tStart session' $'push button\tRelay setting' \
  $'check box\tMonitoring'
# Space on the switch starts monitoring.
key space
wait_for 30 grep -q 'Monitoring set to: true' out.txt
check "space on the switch starts monitoring" grep -q 'Monitoring set to: true' out.txt
# The arrows move within the chips, and pick.
tabs Tab $'push button\tRelay setting' $'push button\tStart session' $'radio button\ttime'
tabs Right $'radio button\tpercentage'
checked() { atspi state "$1" "$2" | grep -qw checked; }
wait_for 10 checked "radio button" percentage
check "the arrow picks the chip" checked "radio button" percentage
tabs Left $'radio button\ttime'
# Ctrl+2 shows Inspect; the tabs and the chips are one stop each.
key ctrl+2
shows() { atspi tree >shown.txt && grep -q "$1" shown.txt; }
wait_for 10 shows $'\tradio button\t7 days\t'
check "ctrl+2 shows Inspect" shows $'\tradio button\t7 days\t'
# The chip that had the focus is gone with its view: the focus went to a neighbour still there,
# the tabs' stop, which is now the tab shown.
check "the focus goes to a neighbour" focus_is $'page tab\tInspect'
tabs Tab $'radio button\tToday' $'push button\tExport CSV'
# Escape in Settings with a change asks first, and again Escape keeps editing.
key ctrl+comma
wait_for 10 shows $'\tpush button\tBack\t'
check "ctrl+, shows Settings" shows $'\tpush button\tBack\t'
in_field() { [[ "$(atspi focused)" == text$'\t'* ]]; }
for _ in $(seq 1 40); do in_field && break; key Tab; sleep 0.2; done
check "Tab reaches a field in Settings" in_field
xdotool type x
typed() { [ "$(atspi focused-text)" = x ]; }
wait_for 10 typed
check "what was typed is read back from the field" typed
key Escape
wait_for 10 shows $'\tlabel\tSome changes are not saved.\t'
check "escape with a change asks" shows $'\tlabel\tSome changes are not saved.\t'
key Escape
gone() { atspi tree >shown.txt && ! grep -q $'\tlabel\tSome changes are not saved.\t' shown.txt; }
wait_for 10 gone
check "escape again keeps editing" gone
check "still in Settings" shows $'\tpush button\tBack\t'
# Asked again, the change is discarded by keyboard, and Settings is left.
key Escape
wait_for 10 shows $'\tpush button\tDiscard\t'
for _ in $(seq 1 60); do focus_is $'push button\tDiscard' && break; key Tab; sleep 0.1; done
check "Tab reaches Discard" focus_is $'push button\tDiscard'
key Return
wait_for 10 shows $'\tpage tab\tInspect\t'
check "Discard by Enter leaves Settings" shows $'\tpage tab\tInspect\t'
key ctrl+1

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

# The switch pressed through its action stops and starts monitoring, and reads checked.
atspi do "check box" Monitoring Toggle
wait_for 30 grep -q 'Monitoring set to: false' out.txt
check "the switch's action stops monitoring" grep -q 'Monitoring set to: false' out.txt
unchecked() { ! checked "$@"; }
wait_for 10 unchecked "check box" Monitoring
check "the switch reads unchecked" unchecked "check box" Monitoring
atspi do "check box" Monitoring Toggle
wait_for 30 [ "$(grep -c 'Monitoring set to: true' out.txt)" -ge 2 ]
check "the switch's action starts monitoring" [ "$(grep -c 'Monitoring set to: true' out.txt)" -ge 2 ]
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
