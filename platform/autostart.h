#pragma once

// Starting Attentivore when the student logs in, as the system keeps it: an XDG autostart entry
// on Linux, the app's login item (SMAppService) on macOS. What is shown is read back from the
// system every time, never from a copy of our own, so a login item removed in the system's
// settings reads as off.

#include <QString>

#include <expected>

namespace platform::autostart {

enum class State {
    Off,
    On,
    NeedsApproval, // macOS: registered, waiting for the student in Login Items
    Unavailable,   // this system or this copy of the program can't have one
};

struct Reading {
    State state = State::Off;
    QString detail; // why it is unavailable, or what the system said
};

// The system's answer now.
Reading read();
// Turns the start at login on or off; the error in words when the system refused.
std::expected<void, QString> set(bool on);
// Whether the system has a settings page for its login items (macOS), and opens it.
bool has_login_items_page();
void open_login_items_page();

// Linux: the entry's text for `program` (started with the at-login option), and the Exec field's
// quoting of one argument (as freedesktop's desktop entries quote it, then its string escapes).
QString desktop_entry(const QString& program);
QString exec_argument(const QString& argument);

} // namespace platform::autostart
