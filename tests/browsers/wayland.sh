#!/usr/bin/env bash
# The main job under Wayland: Firefox ESR and Chromium as Wayland clients of Weston (nested in an
# X server of its own), whose X server names no active window. The program learns the window in
# front from the accessibility bus ("last activated wins") and reads its page; an application
# without accessibility in front (a terminal) is "Unknown". Prints "N passed, N failed".
set -u
exe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/checks.sh"
. "$here/rig.sh"
needs Xvfb weston weston-terminal xdotool dbus-daemon chromium firefox-esr /usr/libexec/at-spi-bus-launcher
start_rig
accessibility_on
echo true >answer

# The program's own window on the X server; it watches the Wayland desktop.
start_program WAYLAND_DISPLAY=wayland-test

weston --backend=x11-backend.so --socket=wayland-test --width=1200 --height=900 --idle-time=0 >weston.log 2>&1 &
pids+=($!)
wait_for 30 test -S "$XDG_RUNTIME_DIR/wayland-test"
check "weston runs" test -S "$XDG_RUNTIME_DIR/wayland-test"
export WAYLAND_DISPLAY=wayland-test

# Firefox, activated as it opens: its page, judged by the AI check.
mark
MOZ_ENABLE_WAYLAND=1 firefox-esr --no-remote --new-instance --profile "$work/firefox" "$lecture" >firefox.log 2>&1 &
pids+=($!)
wait_for 60 saw "Browser URL: $lecture"
check "firefox: in front by its activation" saw 'Active app: firefox'
check "firefox: its page" saw "Browser URL: $lecture"
wait_for 30 saw 'AI analysis result: is_schoolwork = true'
check "firefox: the AI check" saw 'AI analysis result: is_schoolwork = true'

# Chromium opens over it: the last activated wins.
echo false >answer
mark
chromium --ozone-platform=wayland --no-sandbox --disable-gpu --password-store=basic --no-first-run --no-default-browser-check \
  --disable-background-networking --disable-component-update --disable-sync --user-data-dir="$work/chromium" "$video" >chromium.log 2>&1 &
pids+=($!)
wait_for 60 saw "Browser URL: $video"
check "chromium: in front by its activation" saw 'Active app: chromium'
check "chromium: its page" saw "Browser URL: $video"
wait_for 30 saw 'AI analysis result: is_schoolwork = false'
check "chromium: the AI check" saw 'AI analysis result: is_schoolwork = false'

# A terminal without accessibility in front: no window on the bus is active.
mark
weston-terminal >terminal.log 2>&1 &
pids+=($!)
wait_for 30 saw 'Active app: unknown'
check "a terminal in front: Unknown" saw 'Active app: unknown'
check "a terminal in front: no page" bash -c "! tail -n +$((mark_at + 1)) out.txt | sed -n '/^Active app: unknown/,\$p' | grep -q '^Browser URL: '"

kill "$program"
wait_for 30 dead "$program"
check "nothing on standard error" [ ! -s err.txt ]
finish
