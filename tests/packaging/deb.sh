#!/usr/bin/env bash
# The Debian package as a student gets it: built and judged by lintian (scripts/package-deb), its
# desktop entry and metainfo validated, installed with apt-get, started from the desktop entry's
# Exec line in a folder outside the source tree until it has loaded, and removed again, leaving the
# student's settings and history alone. The package is purged whatever happens. Installing needs
# root; without it only the checks before it run. Prints "N passed, N failed".
set -u
src=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/checks.sh"
work=$(mktemp -d)
installed=0
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ "$installed" -eq 1 ] && DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq attentivore >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

deb=$("$src/scripts/package-deb" "$build" | tail -n 1)
check "the package is built and lintian finds no error" test -f "$deb"
[ -f "$deb" ] || { echo "$passed passed, $failed failed"; exit 1; }
dpkg-deb -x "$deb" "$work/tree"
id=com.attentivore.Attentivore
check "the desktop entry validates" desktop-file-validate "$work/tree/usr/share/applications/$id.desktop"
check "the metainfo validates" appstreamcli validate --no-net --pedantic "$work/tree/usr/share/metainfo/$id.metainfo.xml"
for size in 16 24 32 48 64 128 256; do
  check "the ${size}px icon is ${size}px" \
    [ "$(identify -format '%wx%h' "$work/tree/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")" = "${size}x${size}" ]
done
check "the scalable icon" test -s "$work/tree/usr/share/icons/hicolor/scalable/apps/$id.svg"
check "the manual page" bash -c 'zcat "$1" | grep -q "^\.TH ATTENTIVORE 1"' _ "$work/tree/usr/share/man/man1/attentivore.1.gz"
check "the program names no folder of the build" bash -c '! grep -aq -- "$1" "$2"' _ "$(cd "$build" && pwd)" "$work/tree/usr/bin/attentivore"
check "the modules name no folder of the build" bash -c '! grep -raq -- "$1" "$2"' _ "$(cd "$build" && pwd)" "$work/tree/usr/lib"

if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the package is not installed"
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
fi

export DEBIAN_FRONTEND=noninteractive
installed=1
# Without its recommendations, so that the machine is left as it was once it is purged.
check "apt-get installs it" apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.txt" 2>&1 || cat "$work/apt.txt"
check "installed in bin" test -x /usr/bin/attentivore
check "the installed --version" bash -c '/usr/bin/attentivore --version | grep -q "^Attentivore "'

# A student of our own, in a folder of its own.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/displayfd" >/dev/null 2>&1 &
pids+=($!)
wait_for 30 test -s "$work/displayfd"
export DISPLAY=:$(head -n 1 "$work/displayfd")
# Started as the menu starts it: the desktop entry's Exec line, from the home folder.
exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$id.desktop")
check "the Exec line names the program" [ "$exec_line" = attentivore ]
cd "$HOME"
env -u QT_QPA_PLATFORM PATH=/usr/bin:/bin $exec_line >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
pids+=("$pid")
wait_for 90 grep -q 'Application fully loaded!' "$work/out.txt"
check "the installed program loads" grep -q 'Application fully loaded!' "$work/out.txt"
check "its logo from the installed place" grep -qx 'Resolved logo path: "/usr/share/attentivore/resources/images/logo.png"' "$work/out.txt"
check "its icons" grep -q 'Icon #7 (github) loaded successfully' "$work/out.txt"
check "no icon failed" bash -c '! grep -qi "fail" "$1"' _ "$work/out.txt"
kill -TERM "$pid"
wait_for 30 dead "$pid"
check "it ends on SIGTERM" dead "$pid"
check "nothing on stderr" [ ! -s "$work/err.txt" ]
[ -s "$work/err.txt" ] && cat "$work/err.txt"

# Removing the package leaves the student's files alone.
mkdir -p "$XDG_CONFIG_HOME/attentivore" "$XDG_DATA_HOME/attentivore"
echo '{"study_goal": "organic chemistry"}' >"$XDG_CONFIG_HOME/attentivore/settings.json"
touch "$XDG_DATA_HOME/attentivore/history.sqlite"
check "apt-get removes it" apt-get remove -y -qq attentivore >"$work/apt.txt" 2>&1 || cat "$work/apt.txt"
check "the program is gone" test ! -e /usr/bin/attentivore
check "the settings stay" grep -q 'organic chemistry' "$XDG_CONFIG_HOME/attentivore/settings.json"
check "the history stays" test -e "$XDG_DATA_HOME/attentivore/history.sqlite"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
