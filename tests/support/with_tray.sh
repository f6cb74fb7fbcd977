#!/bin/bash
# Runs a command beside a desktop of its own: an X server (Xvfb) with a tray (trayer, which
# embeds icons the XEmbed way) and a private session bus with a notification service
# (python3-dbusmock's stock notification_daemon template). Everything started here is ended here.
set -euo pipefail
if [[ "${1:-}" != --inside ]]; then
  exec dbus-run-session -- "$0" --inside "$@"
fi
shift
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display")
trayer --edge top --align right --widthtype pixel --width 40 --height 32 --transparent false >/dev/null 2>&1 &
pids+=($!)
/usr/bin/python3 -m dbusmock --session --template notification_daemon >/dev/null 2>"$work/mock.log" &
pids+=($!)
# Ready once the service owns its name (the test waits for the tray itself).
service_ready() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.Notifications 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 300); do service_ready && break; sleep 0.1; done
export QT_QPA_PLATFORM=xcb
"$@"
