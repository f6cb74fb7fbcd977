#!/bin/bash
# scripts/package's own logic on this machine, with stand-ins for the Mac's tools (uname says
# Darwin; brew, cmake, macdeployqt, codesign, hdiutil, otool and vtool do what the script needs
# of them and log how they were called) and for the program (it starts only where Qt's offscreen
# platform plugin is in its bundle, as a deployed app does under QT_QPA_PLATFORM=offscreen).
#   tests/packaging/package_mac.sh path/to/repository
set -uo pipefail
repo=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
bin=$work/bin brew_root=$work/brew
mkdir -p "$bin" "$brew_root/qtbase/share/qt/plugins/platforms" "$brew_root/qttools/bin"
: >"$brew_root/qtbase/share/qt/plugins/platforms/libqoffscreen.dylib"
export LOG=$work/log BREW_ROOT=$brew_root
stub() { # NAME, BODY
  printf '#!/bin/bash\necho "%s $*" >>"$LOG"\n%s\n' "$1" "$2" >"$bin/$1"
  chmod +x "$bin/$1"
}
stub uname 'echo Darwin'
stub sysctl 'echo 2'
stub brew 'case "$1" in --prefix) echo "$BREW_ROOT/$2" ;; esac; exit 0'
stub otool 'echo "$2: is not an object file"; exit 1'
stub vtool 'exit 1'
stub codesign '[ -n "${FAKE_TEAM:-}" ] && [ "$1" = -dv ] && echo "TeamIdentifier=$FAKE_TEAM" >&2; exit 0'
stub spctl 'exit 0'
stub xcrun '[ "$1 $2" = "notarytool submit" ] && echo "{\"id\":\"1\",\"status\":\"${FAKE_NOTARY:-Accepted}\"}"; exit 0'
# cmake: the configure step does nothing; the build lays out the bundle with the program, which
# starts only with the offscreen plugin in its bundle.
stub cmake '
[ "$1" = --build ] || exit 0
app="$2/src/Attentivore.app"
mkdir -p "$app/Contents/MacOS" "$app/Contents/PlugIns" "$app/Contents/Resources"
printf "<plist>\n<dict>\n\t<key>CFBundleIconFile</key>\n\t<string>Attentivore</string>\n\t<key>LSMinimumSystemVersion</key>\n\t<string>14.0</string>\n</dict>\n</plist>\n" >"$app/Contents/Info.plist"
printf icns >"$app/Contents/Resources/Attentivore.icns"
: >"$app/Contents/PlugIns/attentivore_svg.so"
cat >"$app/Contents/MacOS/Attentivore" <<"PROGRAM"
#!/bin/bash
here=$(cd "$(dirname "$0")/.." && pwd)
plugin="$here/PlugIns/platforms/lib q${QT_QPA_PLATFORM}.dylib"
plugin=${plugin// /}
if [ ! -e "$plugin" ]; then
  echo "qt.qpa.plugin: Could not find the Qt platform plugin \"$QT_QPA_PLATFORM\" in \"\"" >&2
  exit 1
fi
[ -n "${DYLD_PRINT_LIBRARIES:-}" ] && echo "dyld[1]: <ABC> $here/Frameworks/QtCore.framework/Versions/A/QtCore" >&2
echo "Application fully loaded!"
# (Started in the background, SIGINT does not reach it: it ends by itself.)
sleep 1
PROGRAM
chmod +x "$app/Contents/MacOS/Attentivore"'
# macdeployqt: notes whether the offscreen plugin was in the bundle when it ran, and what it was
# told to fix up.
printf '#!/bin/bash\necho "macdeployqt $*" >>"$LOG"\n[ -e "$1/Contents/PlugIns/platforms/libqoffscreen.dylib" ] && echo "macdeployqt found the offscreen plugin" >>"$LOG"\nmkdir -p "$1/Contents/Frameworks/QtCore.framework/Versions/A"\n[ -n "${DROP_PLUGIN:-}" ] && rm -f "$1/Contents/PlugIns/platforms/libqoffscreen.dylib"\n: >"$1/Contents/Resources/qt.conf"\n' \
  >"$brew_root/qttools/bin/macdeployqt"
chmod +x "$brew_root/qttools/bin/macdeployqt"
# hdiutil: the image is a file with its contents in a folder beside it; attaching it mounts a copy.
stub hdiutil '
case "$1" in
  create) src="" out=""; while [ $# -gt 0 ]; do case "$1" in -srcfolder) src=$2; shift ;; *.dmg) out=$1 ;; esac; shift; done
          rm -rf "$out.d"; cp -R "$src" "$out.d"; : >"$out" ;;
  attach) mount="" image=""; while [ $# -gt 0 ]; do case "$1" in -mountpoint) mount=$2; shift ;; *.dmg) image=$1 ;; esac; shift; done
          cp -R "$image.d"/. "$mount"/ ;;
  detach) rm -rf "${@: -1}"/* ;;
esac'

run() { # expected status, then what the output must say
  local want=$1 text=$2 out status
  : >"$LOG"
  out=$(PATH="$bin:$PATH" bash "$repo/scripts/package" "$work/build" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: status $status (wanted $want), output:"
    echo "$out" | tail -n 15
    failed=1
    return 1
  fi
}
logged() { grep -qF -- "$1" "$LOG"; }
check() { # name, condition...
  local name=$1; shift
  if "$@"; then echo "PASS: $name"; else echo "FAIL: $name"; failed=1; fi
}

# As it is: the offscreen plugin goes into the bundle before macdeployqt, which fixes it up with
# the rest; the app on the image starts; the image is made.
if run 0 "package: $work/build/Attentivore.dmg"; then echo "PASS: the image is made and its app starts"; fi
check "the plugin is in the bundle when macdeployqt runs" logged "macdeployqt found the offscreen plugin"
check "macdeployqt fixes the plugin up" logged "-executable=$work/build/src/Attentivore.app/Contents/PlugIns/platforms/libqoffscreen.dylib"
check "the plugin is signed with the rest" logged "codesign --force --sign - $work/build/src/Attentivore.app/Contents/PlugIns/platforms/libqoffscreen.dylib"
check "without a Team ID the image is not notarized" bash -c "! grep -q notarytool '$LOG'"

# With a Team ID and the notary's key: the image is signed with a timestamp, notarized, stapled
# and checked as Gatekeeper checks it; a refusal from the notary stops the script.
export FAKE_TEAM=ABCDE12345 ATTENTIVORE_CODESIGN_IDENTITY="Developer ID Application: A School (ABCDE12345)"
export ATTENTIVORE_NOTARY_KEY=$work/key.p8 ATTENTIVORE_NOTARY_KEY_ID=KEY123 ATTENTIVORE_NOTARY_ISSUER=issuer-1
if run 0 "package: the image is signed, notarized and stapled"; then echo "PASS: a Team ID's image is notarized"; fi
check "the image is signed with a timestamp" logged "codesign --force --timestamp --sign Developer ID Application: A School (ABCDE12345) $work/build/Attentivore.dmg"
check "the key is given as a file" logged "xcrun notarytool submit $work/build/Attentivore.dmg --key $work/key.p8 --key-id KEY123 --issuer issuer-1 --wait"
check "the ticket is stapled" logged "xcrun stapler staple $work/build/Attentivore.dmg"
check "Gatekeeper's check" logged "spctl -a -t open --context context:primary-signature -v $work/build/Attentivore.dmg"
export FAKE_NOTARY=Invalid
if run 1 "the notary service did not accept the image"; then echo "PASS: a refusal from the notary stops the script"; fi
unset FAKE_TEAM FAKE_NOTARY ATTENTIVORE_CODESIGN_IDENTITY ATTENTIVORE_NOTARY_KEY ATTENTIVORE_NOTARY_KEY_ID ATTENTIVORE_NOTARY_ISSUER

# A bundle without the plugin (as macdeployqt alone leaves it): the app on the image does not
# start, and the script stops before it names an image.
export DROP_PLUGIN=1
if run 1 "package: the app on the image did not start"; then echo "PASS: without the plugin the app does not start and the script says so"; fi
unset DROP_PLUGIN
# Homebrew without the plugin: the script stops at once.
mv "$brew_root/qtbase/share/qt/plugins/platforms/libqoffscreen.dylib" "$work/aside.dylib"
if run 1 "libqoffscreen.dylib"; then echo "PASS: without Homebrew's plugin the script stops"; fi
mv "$work/aside.dylib" "$brew_root/qtbase/share/qt/plugins/platforms/libqoffscreen.dylib"

exit $failed
