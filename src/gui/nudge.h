#pragma once

// The nudge: a system notification that calls the student back to their work, for a distraction
// that counts and for a session's end. None goes out while the student has nudges off or is
// looking at this window, and a distraction's nudge at most once every EVERY_SECS.

#include <QString>

#include <functional>

namespace gui::nudge {

inline constexpr qint64 EVERY_SECS = 300;

// The words of a distraction's nudge: "www.youtube.com — back to organic chemistry?".
QString text(const QString& subject, const QString& goal);

// Posts one through the system's notification centre once it allows them (asked the first time
// one is due). When the centre cannot be used or was refused, it goes into the window's
// Notifications tab instead (a status item's messages go through the same refused centre on a
// Mac), which is said once.
void send(const QString& summary, const QString& body);

// Where a nudge goes when the system's centre cannot take it: the window's Notifications tab,
// while the window lives (set by the running dashboard; none: dropped).
void set_in_window(std::function<void(const QString& summary, const QString& body)> post);
// Posts one there.
void post_in_window(const QString& summary, const QString& body);

} // namespace gui::nudge
