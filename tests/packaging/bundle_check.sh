#!/bin/bash
# The packaged bundle's checks over a bundle laid out as macdeployqt leaves it, with stand-ins for
# otool and vtool that print what the real ones print for each file (by its name), and the
# loader's output as dyld 3 and dyld 4 write it.
#   tests/packaging/bundle_check.sh path/to/scripts/bundle-check
set -uo pipefail
check_script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# The stand-ins: each file's output is in $FIXTURES/NAME.otool or NAME.vtool.
mkdir -p "$work/bin" "$work/fixtures"
cat >"$work/bin/otool" <<'EOF'
#!/bin/bash
f="$FIXTURES/$(basename "$2").otool"
[ -f "$f" ] && cat "$f" && exit 0
echo "$2: is not an object file"; exit 1
EOF
cat >"$work/bin/vtool" <<'EOF'
#!/bin/bash
f="$FIXTURES/$(basename "$2").vtool"
[ -f "$f" ] && cat "$f" && exit 0
echo "error: $2 not a Mach-O file" >&2; exit 1
EOF
chmod +x "$work/bin/otool" "$work/bin/vtool"
export OTOOL="$work/bin/otool" VTOOL="$work/bin/vtool" FIXTURES="$work/fixtures" BUNDLE_CHECK_PAUSE=0

# otool -l's way of writing load commands.
rpath() { printf 'Load command 20\n          cmd LC_RPATH\n      cmdsize 48\n         path %s (offset 12)\n' "$1"; }
dylib() { printf 'Load command 12\n          cmd %s\n      cmdsize 56\n         name %s (offset 24)\n   time stamp 2 Thu Jan  1 00:00:02 1970\n' "${2:-LC_LOAD_DYLIB}" "$1"; }
id() { printf 'Load command 3\n          cmd LC_ID_DYLIB\n      cmdsize 72\n         name %s (offset 24)\n' "$1"; }
build_version() { # PLATFORM MINOS
  printf 'Load command 9\n      cmd LC_BUILD_VERSION\n  cmdsize 32\n platform %s\n    minos %s\n      sdk 14.2\n   ntools 1\n     tool LD\n  version 1022.1\n' "$1" "$2"
}

# A bundle as macdeployqt leaves it: every reference inside it, or the system's.
make_bundle() { # FOLDER
  app="$1/Attentivore.app"
  rm -rf "$1" "$FIXTURES"/*
  mkdir -p "$app/Contents/MacOS" "$app/Contents/Frameworks/QtCore.framework/Versions/A" "$app/Contents/PlugIns/platforms" \
    "$app/Contents/Resources"
  for f in MacOS/Attentivore Frameworks/QtCore.framework/Versions/A/QtCore PlugIns/platforms/libqcocoa.dylib \
    Frameworks/libqt6keychain.1.dylib; do
    : >"$app/Contents/$f"
    chmod +x "$app/Contents/$f"
  done
  : >"$app/Contents/Resources/qt.conf"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n\t<key>LSMinimumSystemVersion</key>\n\t<string>14.0</string>\n</dict>\n</plist>\n' \
    >"$app/Contents/Info.plist"
  { rpath "@executable_path/../Frameworks"; dylib "@rpath/QtCore.framework/Versions/A/QtCore"
    dylib "@executable_path/../Frameworks/libqt6keychain.1.dylib"; dylib /usr/lib/libSystem.B.dylib
    dylib /System/Library/Frameworks/AppKit.framework/Versions/C/AppKit; } >"$FIXTURES/Attentivore.otool"
  { id "@rpath/QtCore.framework/Versions/A/QtCore"; rpath "@loader_path/../../.."; dylib /usr/lib/libc++.1.dylib; } >"$FIXTURES/QtCore.otool"
  # A plugin found through the executable's search path, and a library beside the loader's own.
  { id libqcocoa.dylib; dylib "@rpath/QtCore.framework/Versions/A/QtCore"
    dylib "@loader_path/../../Frameworks/libqt6keychain.1.dylib" LC_LOAD_WEAK_DYLIB; } >"$FIXTURES/libqcocoa.dylib.otool"
  { id "@executable_path/../Frameworks/libqt6keychain.1.dylib"; dylib /usr/lib/libSystem.B.dylib; } >"$FIXTURES/libqt6keychain.1.dylib.otool"
  for f in Attentivore QtCore libqcocoa.dylib libqt6keychain.1.dylib; do build_version MACOS 14.0 >"$FIXTURES/$f.vtool"; done
}

expect() { # NAME, WANTED STATUS (pass|fail), TEXT THE OUTPUT MUST HOLD (may be empty), COMMAND...
  local name=$1 wanted=$2 text=$3 out status
  shift 3
  out=$("$@" 2>&1)
  status=$?
  if { [ "$wanted" = pass ] && [ $status -ne 0 ]; } || { [ "$wanted" = fail ] && [ $status -eq 0 ]; } \
    || { [ -n "$text" ] && ! grep -qF -- "$text" <<<"$out"; }; then
    echo "FAIL: $name: status $status, output:"
    echo "$out"
    failed=1
  else
    echo "PASS: $name"
  fi
}

# --- what the bundle's files ask for
make_bundle "$work/one"
expect "as macdeployqt leaves it" pass "" "$check_script" links "$app"
{ id libqcocoa.dylib; dylib /opt/homebrew/opt/qtbase/lib/QtGui.framework/Versions/A/QtGui; } >"$FIXTURES/libqcocoa.dylib.otool"
expect "a library by Homebrew's absolute path" fail \
  "PlugIns/platforms/libqcocoa.dylib loads /opt/homebrew/opt/qtbase/lib/QtGui.framework/Versions/A/QtGui, outside" \
  "$check_script" links "$app"

make_bundle "$work/two"
{ id "@executable_path/../Frameworks/libqt6keychain.1.dylib"; rpath /opt/homebrew/lib; } >"$FIXTURES/libqt6keychain.1.dylib.otool"
expect "a search path in Homebrew" fail "Frameworks/libqt6keychain.1.dylib searches /opt/homebrew/lib for libraries" \
  "$check_script" links "$app"

make_bundle "$work/three"
{ id libqcocoa.dylib; dylib "@loader_path/../../../../../../opt/homebrew/opt/glib/lib/libglib-2.0.0.dylib"; } >"$FIXTURES/libqcocoa.dylib.otool"
expect "a loader-relative path out of the bundle" fail "loads @loader_path/../../../../../../opt/homebrew/opt/glib/lib/libglib-2.0.0.dylib, outside the bundle" \
  "$check_script" links "$app"

make_bundle "$work/four"
{ id libqcocoa.dylib; rpath "@loader_path/../../../../../../usr/local/lib"; dylib "@rpath/libintl.8.dylib"; } >"$FIXTURES/libqcocoa.dylib.otool"
expect "a loader-relative search path out of the bundle" fail "searches @loader_path/../../../../../../usr/local/lib for libraries" \
  "$check_script" links "$app"
expect "a library found only through it" fail "loads @rpath/libintl.8.dylib, which is not in the bundle" "$check_script" links "$app"

make_bundle "$work/five"
{ id libqcocoa.dylib; dylib "@rpath/QtSvg.framework/Versions/A/QtSvg"; } >"$FIXTURES/libqcocoa.dylib.otool"
expect "a library the bundle does not carry" fail "loads @rpath/QtSvg.framework/Versions/A/QtSvg, which is not in the bundle" \
  "$check_script" links "$app"

make_bundle "$work/a folder with spaces"
expect "a bundle in a folder with spaces" pass "" "$check_script" links "$app"

# --- the oldest macOS each file runs on
make_bundle "$work/six"
expect "all built for the bundle's macOS" pass "" "$check_script" min-os "$app"
build_version MACOS 15.0 >"$FIXTURES/libqt6keychain.1.dylib.vtool"
expect "a library built for a newer macOS" fail "Frameworks/libqt6keychain.1.dylib needs macOS 15.0; the bundle says it runs on 14.0" \
  "$check_script" min-os "$app"
build_version MACOS 14.2 >"$FIXTURES/libqt6keychain.1.dylib.vtool"
expect "a newer minor version" fail "needs macOS 14.2" "$check_script" min-os "$app"
printf 'Load command 8\n      cmd LC_VERSION_MIN_MACOSX\n  cmdsize 16\n  version 10.13\n      sdk 10.15\n' >"$FIXTURES/libqt6keychain.1.dylib.vtool"
expect "an old library (LC_VERSION_MIN_MACOSX)" pass "" "$check_script" min-os "$app"
{ build_version MACOS 13.0; build_version IOSSIMULATOR 17.0; } >"$FIXTURES/libqt6keychain.1.dylib.vtool"
expect "another platform's build version is not macOS's" pass "" "$check_script" min-os "$app"
sed -i 's/<string>14.0</<string>latest</' "$app/Contents/Info.plist"
expect "no LSMinimumSystemVersion" fail "gives no LSMinimumSystemVersion" "$check_script" min-os "$app"

# --- the icon
make_bundle "$work/icon"
expect "no CFBundleIconFile" fail "names no CFBundleIconFile" "$check_script" icon "$app"
sed -i 's#<dict>#<dict>\n\t<key>CFBundleIconFile</key>\n\t<string>Attentivore</string>#' "$app/Contents/Info.plist"
expect "the named icon is not carried" fail "the icon Attentivore.icns is not in" "$check_script" icon "$app"
printf 'icns' >"$app/Contents/Resources/Attentivore.icns"
expect "the icon named and carried" pass "" "$check_script" icon "$app"

# --- what the loader loaded
make_bundle "$work/seven"
dyld4="dyld[4075]: <D6D4F1D0-1F3B-3C2C-9E5C-7E0E6F6A1B2C> $app/Contents/MacOS/Attentivore
dyld[4075]: <0B4C4BB5-6A7D-3B8E-8F4F-1E2E3D4C5B6A> $app/Contents/Frameworks/QtCore.framework/Versions/A/QtCore
dyld[4075]: <1F2E3D4C-5B6A-3798-8A9B-0C1D2E3F4A5B> /usr/lib/libSystem.B.dylib
dyld[4075]: <2A3B4C5D-6E7F-3809-9A1B-2C3D4E5F6A7B> /System/Library/Frameworks/AppKit.framework/Versions/C/AppKit
Application fully loaded!"
expect "all from the bundle and the system (dyld 4)" pass "loaded 4 libraries" "$check_script" loaded "$app" <<<"$dyld4"
expect "a library from Homebrew" fail "the program loaded /opt/homebrew/opt/qtbase/lib/QtDBus.framework/Versions/A/QtDBus, outside" \
  "$check_script" loaded "$app" <<<"$dyld4
dyld[4075]: <3B4C5D6E-7F80-3910-8A2B-3C4D5E6F7A8B> /opt/homebrew/opt/qtbase/lib/QtDBus.framework/Versions/A/QtDBus"
expect "dyld 3's lines" fail "the program loaded /usr/local/lib/libintl.8.dylib" "$check_script" loaded "$app" <<<"dyld: loaded: <AB12CD34-0000-3000-8000-000000000000> $app/Contents/MacOS/Attentivore
dyld: loaded: /usr/local/lib/libintl.8.dylib"
expect "a path that only begins like the bundle's" fail "Attentivore.app.old/Contents/Frameworks/QtGui" "$check_script" loaded "$app" \
  <<<"dyld[1]: <X> $app.old/Contents/Frameworks/QtGui"
ln -s "$work/seven" "$work/linked"
expect "the bundle named through a link, the loader naming its real path" pass "loaded 4 libraries" \
  "$check_script" loaded "$work/linked/Attentivore.app" <<<"$dyld4"
expect "nothing listed" fail "listed no library" "$check_script" loaded "$app" <<<"Application fully loaded!"

# --- hdiutil on a busy runner
attempts="$work/attempts"
cat >"$work/bin/flaky" <<'EOF'
#!/bin/bash
# Fails with "Resource busy" until the given attempt, then succeeds; or fails otherwise.
n=$(( $(cat "$ATTEMPTS" 2>/dev/null || echo 0) + 1 )); echo $n >"$ATTEMPTS"
case "$1" in
  busy-until) [ "$n" -ge "$2" ] && { echo "created: image.dmg"; exit 0; }
              echo "hdiutil: create failed - Resource busy" >&2; exit 1 ;;
  other) echo "hdiutil: create failed - No space left on device" >&2; exit 1 ;;
esac
EOF
chmod +x "$work/bin/flaky"
export ATTEMPTS="$attempts"
tries() { cat "$attempts"; rm -f "$attempts"; }
expect "busy twice, then made" pass "trying again (2 of 3)" "$check_script" retry "$work/bin/flaky" busy-until 3
[ "$(tries)" = 3 ] || { echo "FAIL: busy twice: not three attempts"; failed=1; }
expect "busy every time" fail "Resource busy" "$check_script" retry "$work/bin/flaky" busy-until 99
[ "$(tries)" = 4 ] || { echo "FAIL: busy every time: not one attempt and three more"; failed=1; }
expect "another failure is not tried again" fail "No space left on device" "$check_script" retry "$work/bin/flaky" other
[ "$(tries)" = 1 ] || { echo "FAIL: another failure was tried again"; failed=1; }
exit $failed
