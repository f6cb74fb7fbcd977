#!/bin/bash
# The macOS launcher, with stand-ins for `open` and the program: what it passes on, what it keeps
# off `open`'s command line, and Ctrl+C passed on to the program.
#   tests/launch/run.sh path/to/platform/macos/launch
set -euo pipefail
launch=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill -KILL $(pgrep -x Attentivore) 2>/dev/null || true; rm -rf "$work"' EXIT
bundle="$work/Attentivore.app"
mkdir -p "$bundle/Contents/MacOS"
cp "$here/Attentivore" "$bundle/Contents/MacOS/Attentivore"
chmod +x "$bundle/Contents/MacOS/Attentivore"
fail() { echo "FAIL: $*"; echo "--- open's arguments"; cat "$work/open-args" 2>/dev/null; echo "--- output"; cat "$work/out" 2>/dev/null; exit 1; }
wait_for() { # FILE TEXT
  for _ in $(seq 600); do grep -qF -- "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  fail "no \"$2\" in $1"
}

export ATTENTIVORE_TEST_OPEN="$here/open" OPEN_RECORD="$work/open-args"
export ATTENTIVORE_LAUNCH_OUT="$work/out" ATTENTIVORE_LAUNCH_ERR="$work/err"
export GROQ_API_KEY=gsk_launch_secret_0123 ATTENTIVORE_STUDY_GOAL="organic chemistry" QT_QPA_PLATFORM=offscreen
export UNRELATED_VARIABLE=not-passed TMPDIR="$work"

set -m # the launcher in the background as in a terminal: Ctrl+C reaches it
"$launch" "$bundle" --one "two words" &
launcher=$!
set +m
wait_for "$work/out" "Application fully loaded!"

grep -qxF -- "--env" "$work/open-args" || fail "no --env on open's command line"
grep -qxF "ATTENTIVORE_STUDY_GOAL=organic chemistry" "$work/open-args" || fail "the study goal was not passed on"
grep -qxF "QT_QPA_PLATFORM=offscreen" "$work/open-args" || fail "QT_QPA_PLATFORM was not passed on"
! grep -q "UNRELATED_VARIABLE" "$work/open-args" || fail "a variable the program does not read was passed on"
! grep -q "gsk_launch_secret" "$work/open-args" || fail "the key is on open's command line"
grep -qxF "arguments: --one two words" "$work/out" || fail "the arguments were not passed on"
grep -qxF "ATTENTIVORE_STUDY_GOAL=organic chemistry" "$bundle/Contents/MacOS/environment" || fail "the program did not get the study goal"
! grep -q "^GROQ_API_KEY=" "$bundle/Contents/MacOS/environment" || fail "the key reached the program's environment directly"
[ "$(head -1 "$bundle/Contents/MacOS/key-file")" = 600 ] || fail "the key file is not private"
grep -qxF "GROQ_API_KEY=gsk_launch_secret_0123" "$bundle/Contents/MacOS/key-file" || fail "the key file does not hold the key"

launch_abs="$(cd "$(dirname "$launch")" && pwd)/$(basename "$launch")"
grep -qxF "ATTENTIVORE_LAUNCHER=$launch_abs" "$bundle/Contents/MacOS/environment" || fail "the program was not told which launcher started it"
grep -qxF "ATTENTIVORE_LAUNCHER_OUT=$work/out" "$bundle/Contents/MacOS/environment" || fail "the program was not told where its output goes"

kill -INT "$launcher"
wait "$launcher" || fail "the launcher ended with status $?"
grep -qxF "Received Ctrl+C, shutting down..." "$work/out" || fail "Ctrl+C did not reach the program"
grep -qxF "Attentivore shut down gracefully" "$work/out" || fail "the program did not shut down"
[ -z "$(ls "$work"/attentivore-key.* 2>/dev/null)" ] || fail "the key file was left behind"

# "Restart Attentivore" as the program makes it: the launcher started again without a terminal,
# with the program's own variables (the key not among them), its output where it went, and the
# key in a private file the program made.
handed=$(umask 077 && mktemp "$work/attentivore-key.XXXXXX")
printf 'GROQ_API_KEY=gsk_launch_secret_0123\n' >"$handed"
again=(HOME="$HOME" PATH="$PATH" TMPDIR="$work" ATTENTIVORE_TEST_OPEN="$here/open" OPEN_RECORD="$work/open-args"
  ATTENTIVORE_LAUNCH_OUT="$work/out-again" ATTENTIVORE_KEY_FILE="$handed")
while IFS= read -r line; do
  case "$line" in ATTENTIVORE_KEY_FILE=*|ATTENTIVORE_LAUNCHER*) ;; ATTENTIVORE_*|QT_*) again+=("$line") ;; esac
done <"$bundle/Contents/MacOS/environment"
rm -f "$bundle/Contents/MacOS/environment" "$bundle/Contents/MacOS/key-file"
env -i "${again[@]}" "$launch_abs" "$bundle" --one "two words" </dev/null >"$work/launcher-again" 2>&1 &
restarted=$!
wait_for "$work/out-again" "Application fully loaded!"
grep -qxF "arguments: --one two words" "$work/out-again" || fail "the restart lost the arguments"
grep -qxF "ATTENTIVORE_STUDY_GOAL=organic chemistry" "$bundle/Contents/MacOS/environment" || fail "the restart lost the study goal"
grep -qxF "ATTENTIVORE_LAUNCHER_OUT=$work/out-again" "$bundle/Contents/MacOS/environment" || fail "the restart's output is not named again"
! grep -q "gsk_launch_secret" "$work/open-args" || fail "the restart put the key on open's command line"
[ "$(head -1 "$bundle/Contents/MacOS/key-file")" = 600 ] || fail "the restart's key file is not private"
grep -qxF "GROQ_API_KEY=gsk_launch_secret_0123" "$bundle/Contents/MacOS/key-file" || fail "the restart lost the key"
kill -TERM "$restarted"
wait "$restarted" || true
grep -qxF "Attentivore shut down gracefully" "$work/out-again" || fail "the restarted program did not shut down: $(cat "$work/launcher-again")"
[ ! -e "$handed" ] || fail "the restart's key file was left behind"

# The workflow's check of a built bundle: started, loaded, ended by SIGTERM passed on as Ctrl+C.
rm -f "$work/out"
unset ATTENTIVORE_LAUNCH_OUT ATTENTIVORE_LAUNCH_ERR
"$(dirname "$launch")/../../scripts/launch-check" "$bundle" >"$work/check" 2>&1 || { cat "$work/check"; fail "launch-check failed"; }
grep -q "loaded and shut down" "$work/check" || fail "launch-check said: $(cat "$work/check")"
echo "launcher: passed"
