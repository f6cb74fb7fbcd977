#pragma once

// The nudge: a system notification that calls the student back to their work, for a distraction
// that counts and for a session's end. None goes out while the student has nudges off or is
// looking at this window, and a distraction's nudge at most once every EVERY_SECS.

#include <QString>

namespace gui::nudge {

inline constexpr qint64 EVERY_SECS = 300;

// The words of a distraction's nudge: "www.youtube.com — back to organic chemistry?".
QString text(const QString& subject, const QString& goal);

// Posts one through the system's notification centre once it allows them (asked the first time
// one is due), else through the status item, which is said once.
void send(const QString& summary, const QString& body);

} // namespace gui::nudge
