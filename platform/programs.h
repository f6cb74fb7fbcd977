#pragma once

// The programs Attentivore starts, by the path it starts them with.

#include <QString>

namespace platform {

// The AppleScript runner for the probes: on macOS /usr/bin/osascript, by its full path, so that
// nothing on PATH stands in for it; elsewhere "osascript" as found on PATH (the X11 stand-in).
// ATTENTIVORE_TEST_OSASCRIPT, set by tests only, names a fake instead, so that no test ever runs
// the real one.
QString osascript_program();

// The program that opens a URL in the user's browser: /usr/bin/open on macOS, xdg-open elsewhere.
QString url_opener_program();

} // namespace platform
