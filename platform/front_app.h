#pragma once

// The application in front, read in-process (no process started): from the window system on
// Linux (X11), from NSWorkspace on macOS. Each system's own: front_app_x11.cpp, macos/front_app.mm.

#include <QString>
#include <QStringList>

#include <expected>

namespace platform {

struct FrontApp {
    QString name;      // the one printed
    QStringList names; // every name it goes by, `name` first, for matching against the lists
};

// Whether this system can read the front application in-process.
bool front_app_in_process();

// Starts keeping the front application current where the system tells of changes (macOS: on the
// main thread, before the monitor reads). Does nothing elsewhere.
void watch_front_app();

// The front application ("Unknown" when no window is active); any thread, each thread its own
// connection. The error says why it could not be read.
std::expected<FrontApp, QString> read_front_app();

} // namespace platform
