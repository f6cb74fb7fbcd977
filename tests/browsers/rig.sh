# What the real-browser tests share; sourced after support/checks.sh, with `exe` and `here` set.
# Everything of the desktop's stays in the run's own folder: the accessibility bus's socket, the
# desktop setting that switching accessibility on writes, the browsers' profiles, the history.
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null
  # The accessibility bus and its registry were started by the private bus for this run alone.
  pkill -f "$work/" 2>/dev/null
  # A browser that crashed on its way out can be held by its crash handler, which ignores the
  # request: what is still there after a while is ended outright.
  local left=50
  while pgrep -f "$work/" >/dev/null && [ "$left" -gt 0 ]; do sleep 0.2; left=$((left - 1)); done
  pkill -KILL -f "$work/" 2>/dev/null
  wait 2>/dev/null
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

needs() { # tools...
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing: $tool"; echo "0 passed, 1 failed"; exit 1; }
  done
}

# A private session bus, an X server, and the pages and AI service (answering what `answer` says).
start_rig() {
  cd "$work" || exit 1
  mkdir -p run config cache data home firefox
  chmod 700 run
  export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data HOME=$work/home
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
  dbus-daemon --session --fork --nopidfile --address="unix:path=$work/run/bus" --print-pid=3 3>bus.pid
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/bus"
  bus_pid=$(cat bus.pid)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>displayfd >/dev/null 2>&1 &
  pids+=($!)
  wait_for 30 test -s displayfd
  export DISPLAY=:$(head -n 1 displayfd)
  echo false >answer
  python3 "$here/serve.py" answer requests.txt 600 >port.txt &
  pids+=($!)
  wait_for 30 test -s port.txt
  port=$(head -n 1 port.txt)
  lecture="http://127.0.0.1:$port/lecture"
  video="http://127.0.0.1:$port/video"
  cat >firefox/user.js <<PREFS
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("startup.homepage_welcome_url", "");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.enabled", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("dom.security.https_first", false);
user_pref("network.proxy.type", 0);
user_pref("browser.newtabpage.enabled", false);
PREFS
}

# The browsers publish their pages (as Settings → Permissions does).
accessibility_on() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
}

# The program, watching from the start, with no grace period and no relay light (more environment
# may be given).
start_program() { # environment...
  env QT_QPA_PLATFORM=xcb ATTENTIVORE_AWAY_SECONDS=0 ATTENTIVORE_GRACE_SECONDS=0 ATTENTIVORE_RELAY=none \
    GROQ_API_KEY=test-key ATTENTIVORE_LLM_BASE_URL="http://127.0.0.1:$port" "$@" "$exe" >out.txt 2>err.txt &
  program=$!
  pids+=($program)
  wait_for 60 grep -q 'Application fully loaded!' out.txt
  check "the program loads" grep -q 'Application fully loaded!' out.txt
  win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Attentivore$' | head -n 1)
  xdotool mousemove --window "$win" 204 258 click 1
  wait_for 30 grep -q '^Active app: ' out.txt
  check "monitoring on" grep -q '^Active app: ' out.txt
}

# Lines printed since mark() was last called.
mark() { mark_at=$(wc -l <out.txt); }
since() { tail -n +"$((mark_at + 1))" out.txt; }
saw() { since | grep -qx -- "$1"; }
seen() { since | grep -q -- "$1"; }

# The end of a run: the program's last lines when something failed, and the count.
finish() {
  if [ "$failed" -gt 0 ]; then
    echo "--- the program's last lines"
    tail -n 40 out.txt
  fi
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
