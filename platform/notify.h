#pragma once

// System notifications (the nudge). On macOS they go through the menu-bar item Attentivore shows
// (Qt's status item posts them); elsewhere through the desktop's notification service:
// linux/notify.cpp, macos/notify.cpp.

#include <QString>

namespace platform {

// Whether the menu-bar item's icon is a template image (one colour, following the menu bar's
// light or dark look) rather than coloured.
bool status_item_monochrome();

// Whether notifications go through the menu-bar item rather than a service of their own.
bool notifications_through_status_item();

// Sends a notification through the system's service (org.freedesktop.Notifications on the
// session bus); false when there is none to send it to. Does not wait for an answer.
bool send_notification(const QString& summary, const QString& body);

} // namespace platform
