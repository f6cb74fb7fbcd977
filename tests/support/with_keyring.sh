#!/bin/bash
# Runs a command with a keychain service of its own: a private D-Bus session bus and an
# unlocked GNOME keyring whose files live in a temporary folder, all gone afterwards. Only the
# daemon started here is ended: never another keyring of the user's.
set -euo pipefail
if [[ "${1:-}" != --inside ]]; then
  exec dbus-run-session -- "$0" --inside "$@"
fi
shift
home=$(mktemp -d)
keyring_pid=
trap '[ -n "$keyring_pid" ] && kill "$keyring_pid" 2>/dev/null; rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# The keyring's password on standard input unlocks its login collection. Kept in the
# foreground (as a child of this script) so that its pid is known.
printf 'test' | gnome-keyring-daemon --unlock --components=secrets --foreground >/dev/null 2>&1 &
keyring_pid=$!
# Ready once it owns the Secret Service's name on this bus.
for _ in $(seq 300); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
       string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    break
  fi
  kill -0 "$keyring_pid" 2>/dev/null || { echo "gnome-keyring-daemon ended at start" >&2; exit 1; }
  sleep 0.1
done
"$@"
