#!/usr/bin/env bash
# The main job against real browsers: the program watches Debian's Chromium and Firefox ESR in an
# X server of its own with a window manager, reads their pages from the accessibility bus of a
# private session bus, judges an unlisted page with a local AI service, and follows navigations,
# tab switches and the browser's end. Prints "N passed, N failed".
#
# Every wait is for a condition, with a generous limit that only a real hang reaches.
set -u
exe=$(realpath "$1")
xclose=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/checks.sh"
. "$here/rig.sh"
needs Xvfb openbox xdotool dbus-daemon chromium firefox-esr /usr/libexec/at-spi-bus-launcher
start_rig
openbox >/dev/null 2>&1 &
pids+=($!)
# A window mapped while the window manager starts may never be shown.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 30 wm_ready
# A host of the built-in educational list, answered by this machine.
edu_host=www.mathsisfun.com
edu="http://$edu_host:$port/edu"
echo "user_pref(\"network.dns.localDomains\", \"$edu_host\");" >>firefox/user.js

# A student's own file, opened in the browsers.
printf '<!doctype html><title>Lecture notes</title><h1>Lecture notes</h1><p>Week one.</p>\n' >"$work/home/Lecture notes.html"

start_program

# After an action whose page shows when the window's title starts with TITLE, the line
# "Browser URL: URL" comes within two cycles of the title (counted by their first lines, with the
# cycle under way).
follows() { # name url title action...
  local name=$1 url=$2 title=$3; shift 3
  mark
  "$@"
  wait_for 30 title_is "$title"
  local shown_at
  shown_at=$(wc -l <out.txt)
  wait_for 30 saw "Browser URL: $url"
  if ! check "$name" saw "Browser URL: $url"; then
    return
  fi
  local at=$((mark_at + $(since | grep -n -x -m 1 -- "Browser URL: $url" | cut -d: -f1)))
  local cycles=0
  [ "$at" -gt "$shown_at" ] && cycles=$(sed -n "$((shown_at + 1)),${at}p" out.txt | grep -c '^Active app: ')
  check "$name: within two cycles ($cycles)" [ "$cycles" -le 3 ]
}

start_browser() { # name pattern command...
  local name=$1 pattern=$2; shift 2
  "$@" >"$name.log" 2>&1 &
  browser=$!
  pids+=($browser)
  browser_win=""
  find_window() { browser_win=$(xdotool search --onlyvisible --pid "$browser" 2>/dev/null | tail -n 1); [ -n "$browser_win" ] \
    || browser_win=$(xdotool search --onlyvisible --class "$pattern" 2>/dev/null | tail -n 1); [ -n "$browser_win" ]; }
  wait_for 60 find_window
  check "$name: a window" [ -n "$browser_win" ]
}
front() { xdotool windowactivate --sync "$browser_win" 2>/dev/null; }
title_is() { [[ "$(xdotool getwindowname "$browser_win" 2>/dev/null)" == "$1"* ]]; }
keys() { front; xdotool key --clearmodifiers "$@"; }
go_to() { # url
  keys ctrl+l
  sleep 0.3
  xdotool type --delay 5 "$1"
  xdotool key Return
}
title_changed() { [ "$(xdotool getwindowname "$browser_win" 2>/dev/null)" != "$1" ]; }
new_tab() { # url
  local before
  before=$(xdotool getwindowname "$browser_win")
  keys ctrl+t
  wait_for 30 title_changed "$before"
  go_to "$1"
}
end_browser() { # name
  kill "$browser" 2>/dev/null
  wait_for 30 dead "$browser"
  check "$1: ends" dead "$browser"
}

chromium_flags=(--no-sandbox --disable-gpu --password-store=basic --no-first-run --no-default-browser-check
  --disable-background-networking --disable-component-update --disable-sync --disable-features=HttpsUpgrades
  --host-resolver-rules="MAP $edu_host 127.0.0.1")

# 1. Accessibility off: the page can't be read, and the program says what is missing, once. Then
# switched on (as Settings → Permissions does) while Chromium runs: Chromium reads it only at
# start, and the program says so.
mark
start_browser chromium-early chromium chromium "${chromium_flags[@]}" --user-data-dir="$work/chromium-early" "$lecture"
front
wait_for 30 seen "^Web Pages Can't Be Read: "
check "accessibility off: said" seen "^Web Pages Can't Be Read: "
check "accessibility off: no page" bash -c '! grep -q "^Browser URL: " out.txt'
check "chromium by its Linux name" seen '^Active app: chromium$'
accessibility_on
wait_for 30 seen "^Restart Your Browser: Restart Chromium so that Attentivore can read its pages."
check "started before: restart said" seen "^Restart Your Browser: Restart Chromium so that Attentivore can read its pages."
end_browser chromium-early

# 3. Each browser: the page, a navigation, a tab switch, the AI check, the end. Each browser has
# pages of its own (a parameter tells them apart): a page judged once is not asked about again.
browser_round() { # name class first-tab-key (the rest starts it, on its own lecture page)
  local name=$1 class=$2 tab1=$3; shift 3
  local lecture="$lecture?id=$name" video="$video?id=$name"
  echo true >answer
  mark
  start_browser "$name" "$class" "$@"
  front
  wait_for 60 saw "Browser URL: $lecture"
  check "$name: the lecture's address" saw "Browser URL: $lecture"
  wait_for 30 saw 'AI analysis result: is_schoolwork = true'
  check "$name: the AI check judges the lecture" saw 'AI analysis result: is_schoolwork = true'
  check "$name: the screenshot went to the service" grep -q "^POST /openai/v1/chat/completions true" requests.txt
  wait_for 10 seen "^No distraction detected: $name"
  check "$name: the lecture is focus" seen "^No distraction detected: "

  # A failed check is no verdict: with the service down the page is a failed check, and once the
  # service is back the same page is asked again after the rest (Chromium alone: it takes 30 s).
  if [ "$name" = chromium ]; then
    echo error >answer
    local retry="http://127.0.0.1:$port/lecture?id=$name-retry"
    follows "$name: a page while the service is down" "$retry" "Organic chemistry lecture" go_to "$retry"
    wait_for 30 seen '^Error querying AI: '
    check "$name: the failed check is said" seen '^Error querying AI: '
    echo true >answer
    wait_for 90 seen 'AI analysis result: is_schoolwork = true'
    check "$name: the same page is asked again after the rest" seen 'AI analysis result: is_schoolwork = true'
  fi

  # A navigation that keeps the title is seen within two cycles, and back again; a page whose
  # title the window shows cut is read all the same.
  local notes="http://127.0.0.1:$port/notes?id=$name"
  follows "$name: a page of study notes" "$notes" "Study notes" go_to "$notes"
  follows "$name: a navigation that keeps the title" "$notes&part=2" "Study notes" go_to "$notes&part=2"
  # (Firefox ESR keeps its frame's relation on the page it went back from: not read yet.)
  [ "$name" = chromium ] && follows "$name: back, under the same title" "$notes" "Study notes" keys alt+Left
  local long="http://127.0.0.1:$port/long?id=$name"
  follows "$name: a page whose title is shown cut" "$long" "Reaction mechanisms explained" go_to "$long"
  # Its cycle ends (its check, its screenshot) before the new tab is looked at.
  judged() { since | sed -n "\|^Browser URL: $long\$|,\$p" | grep -qE '^(No distraction|Distraction) detected: '; }
  wait_for 60 judged

  # A new tab is the browser's own page: focus, never captured or asked about.
  mark
  local before
  before=$(xdotool getwindowname "$browser_win")
  keys ctrl+t
  wait_for 30 title_changed "$before"
  own_page() { since | grep -qE '^Browser URL: (about|chrome):'; }
  wait_for 30 own_page
  check "$name: a new tab is the browser's own page" own_page
  wait_for 10 seen "^No distraction detected: $name"
  check "$name: a new tab is focus" seen "^No distraction detected: $name"
  check "$name: a new tab is not captured" bash -c "! tail -n +$((mark_at + 1)) out.txt | grep -q '^Screenshot captured'"
  keys ctrl+w

  # A local file is read by its address and is private: focus, never captured or asked about.
  local file="file://$work/home/Lecture%20notes.html"
  follows "$name: a local file" "$file" "Lecture notes" go_to "$file"
  wait_for 10 seen '^Not captured: a local file, private; counted as focus$'
  check "$name: a local file is private" seen '^Not captured: a local file, private; counted as focus$'
  check "$name: a local file is not captured" bash -c "! tail -n +$((mark_at + 1)) out.txt | grep -q '^Screenshot captured'"

  # A navigation in the same tab.
  echo false >answer
  follows "$name: a navigation" "$video" "Funny cat videos" go_to "$video"
  wait_for 30 saw 'AI analysis result: is_schoolwork = false'
  check "$name: the video is judged a distraction" seen '^Distraction detected: '

  # A new tab with a listed page, then back to the first tab.
  follows "$name: a new tab" "$edu" "Fractions explained" new_tab "$edu"
  check "$name: a listed page needs no AI check" bash -c "! tail -n +$((mark_at + 1)) out.txt | grep -q '^Screenshot captured'"
  follows "$name: a tab switch" "$video" "Funny cat videos" keys "$tab1"

  # The browser's end: no page any more.
  end_browser "$name"
  mark
  wait_for 30 bash -c "[ \$(tail -n +$((mark_at + 1)) out.txt | grep -c '^Active app: ') -ge 2 ]"
  check "$name: no page once closed" bash -c "! tail -n +$((mark_at + 1)) out.txt | grep -q '^Browser URL: '"
}

browser_round chromium chromium ctrl+1 chromium "${chromium_flags[@]}" --user-data-dir="$work/chromium" "$lecture?id=chromium"
check "told once to restart" [ "$(grep -c '^Restart Your Browser: ' out.txt)" -eq 1 ]

browser_round firefox-esr firefox-esr alt+1 firefox-esr --no-remote --new-instance --profile "$work/firefox" "$lecture?id=firefox-esr"

# The program ends in order, and leaves nothing of the browsers behind.
"$xclose" "$win"
wait_for 30 dead "$program"
check "the program ends" dead "$program"
wait_for 30 bash -c "! pgrep -f -- '$work/(chromium|firefox)' >/dev/null"
check "no browser process left" bash -c "! pgrep -f -- '$work/(chromium|firefox)' >/dev/null"
check "nothing on standard error" [ ! -s err.txt ]
[ -s err.txt ] && head -n 5 err.txt

finish
