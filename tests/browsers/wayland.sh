#!/usr/bin/env bash
# The main job under Wayland: Firefox ESR and Chromium as Wayland clients of Weston (nested in an
# X server of its own), whose X server names no active window. The program learns the window in
# front from the accessibility bus ("last activated wins") and reads its page; an application
# without accessibility in front (a terminal) is "Unknown". Prints "N passed, N failed".
set -u
exe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null
  pkill -f "$work/" 2>/dev/null
  wait 2>/dev/null
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
. "$here/../support/checks.sh"

for tool in Xvfb weston weston-terminal dbus-daemon chromium firefox-esr /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "missing: $tool"; echo "0 passed, 1 failed"; exit 1; }
done

cd "$work"
mkdir -p run config cache data home firefox
chmod 700 run
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data HOME=$work/home
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
dbus-daemon --session --fork --nopidfile --address="unix:path=$work/run/bus" --print-pid=3 3>bus.pid
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/bus"
bus_pid=$(cat bus.pid)
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
  string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>displayfd >/dev/null 2>&1 &
pids+=($!)
wait_for 30 test -s displayfd
export DISPLAY=:$(head -n 1 displayfd)

echo true >answer
python3 "$here/serve.py" answer requests.txt 600 >port.txt &
pids+=($!)
wait_for 30 test -s port.txt
port=$(head -n 1 port.txt)
lecture="http://127.0.0.1:$port/lecture"
video="http://127.0.0.1:$port/video"

# The program's own window on the X server; it watches the Wayland desktop.
env QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=wayland-test ATTENTIVORE_AWAY_SECONDS=0 ATTENTIVORE_GRACE_SECONDS=0 ATTENTIVORE_RELAY=none \
  GROQ_API_KEY=test-key ATTENTIVORE_LLM_BASE_URL="http://127.0.0.1:$port" "$exe" >out.txt 2>err.txt &
program=$!
pids+=($program)
wait_for 60 grep -q 'Application fully loaded!' out.txt
check "the program loads" grep -q 'Application fully loaded!' out.txt
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Attentivore$' | head -n 1)
xdotool mousemove --window "$win" 204 258 click 1
wait_for 30 grep -q '^Active app: ' out.txt
check "monitoring on" grep -q '^Active app: ' out.txt

weston --backend=x11-backend.so --socket=wayland-test --width=1200 --height=900 --idle-time=0 >weston.log 2>&1 &
pids+=($!)
wait_for 30 test -S "$XDG_RUNTIME_DIR/wayland-test"
check "weston runs" test -S "$XDG_RUNTIME_DIR/wayland-test"
export WAYLAND_DISPLAY=wayland-test

mark() { mark_at=$(wc -l <out.txt); }
since() { tail -n +"$((mark_at + 1))" out.txt; }
saw() { since | grep -qx -- "$1"; }

cat >firefox/user.js <<EOF
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("startup.homepage_welcome_url", "");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.enabled", false);
user_pref("browser.sessionstore.resume_from_crash", false);
EOF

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
if [ "$failed" -gt 0 ]; then
  echo "--- the program's last lines"
  tail -n 30 out.txt
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
