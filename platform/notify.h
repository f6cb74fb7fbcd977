#pragma once

// System notifications (the nudge). On macOS they go through the menu-bar item Attentivore shows
// (Qt's status item posts them); elsewhere through the desktop's notification service:
// linux/notify.cpp, macos/notify.cpp.

#include <QString>

namespace platform {

// Whether the menu-bar item's icon is a template image (one colour, following the menu bar's
// light or dark look) rather than coloured.
bool status_item_monochrome();

// Starts, off the GUI thread, what making the menu-bar item would otherwise wait for there: on
// Linux the session bus connection, over which Qt asks whether a tray is there (which can mean
// starting a bus first). Called once the application object exists; nothing to do on macOS.
void prepare_status_item();

// Whether the item's tooltip is read as markup (a Linux tray renders rich text; the menu bar
// shows plain text), so that outside text in it must be escaped.
bool status_item_markup();

// Whether a click on the item opens its menu (macOS): the click, which Qt also reports as a
// trigger, is then no call to open the window.
bool status_item_click_opens_menu();

// Whether notifications go through the menu-bar item rather than a service of their own.
bool notifications_through_status_item();

// Sends a notification through the system's service (org.freedesktop.Notifications on the
// session bus); false when there is none to send it to. Does not wait for an answer. The body is
// plain text: it is escaped for the services that read markup in it.
bool send_notification(const QString& summary, const QString& body);

} // namespace platform
