#pragma once

// The local time zone, read once rather than at every conversion. With TZ unset the C library
// looks at /etc/localtime again at every local-time conversion (a dozen a second on the
// dashboard); named once in TZ, it is read once, and `follow` reads it again when the system's
// zone changed (a student who travels).

namespace utils::time_zone {

// At start-up, before any other thread runs: names the system's zone (its file) in TZ when
// nothing does.
void read_once(const char* system_zone = "/etc/localtime");
// Reads the zone again if the system's changed since (the main thread; cheap: a stat).
void follow();

} // namespace utils::time_zone
