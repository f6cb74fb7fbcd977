#!/bin/bash
# Runs a command with a keychain service of its own: a private D-Bus session bus and an
# unlocked GNOME keyring whose files live in a temporary folder, all gone afterwards.
set -euo pipefail
if [[ "${1:-}" != --inside ]]; then
  exec dbus-run-session -- "$0" --inside "$@"
fi
shift
home=$(mktemp -d)
trap 'kill "${keyring_pid:-0}" 2>/dev/null || true; rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# The keyring's password on standard input unlocks its login collection.
printf 'test' | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
keyring_pid=$(pgrep -n -u "$(id -u)" gnome-keyring-d || true)
"$@"
