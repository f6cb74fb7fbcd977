#!/bin/bash
# Which signatures turn the hardened runtime on: `codesign -dv` outputs of an Apple Developer
# identity, a self-made one and an ad-hoc signature, read by scripts/team-id.
set -uo pipefail
team_id="$1"
failed=0
check() { # name, expected Team ID (empty: none), codesign -dv output
  local got
  got=$(printf '%s\n' "$3" | "$team_id")
  if [ "$got" = "$2" ]; then echo "PASS: $1"; else echo "FAIL: $1: got '$got', wanted '$2'"; failed=1; fi
}
check "Apple Developer identity" "ABCDE12345" 'Executable=/tmp/probe
Identifier=probe
Format=Mach-O thin (arm64)
CodeDirectory v=20500 size=300 flags=0x10000(runtime) hashes=3+2 location=embedded
Signature size=9000
Authority=Developer ID Application: A Student (ABCDE12345)
Authority=Developer ID Certification Authority
Authority=Apple Root CA
TeamIdentifier=ABCDE12345'
check "self-made certificate" "" 'Executable=/tmp/probe
Identifier=probe
Authority=Attentivore Dev
Signed Time=18 Dec 2026 at 07:00:00
TeamIdentifier=not set'
check "ad hoc" "" 'Executable=/tmp/probe
Identifier=probe
Signature=adhoc
TeamIdentifier=not set'
check "no signature" "" '/tmp/probe: code object is not signed at all'
exit $failed
