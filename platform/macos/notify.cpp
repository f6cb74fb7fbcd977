// macOS: notifications go through the menu-bar item (QSystemTrayIcon), which posts them as the
// application's own.
#include "../notify.h"

namespace platform {

bool status_item_monochrome() { return true; }

bool status_item_markup() { return false; }

bool notifications_through_status_item() { return true; }

bool status_item_click_opens_menu() { return true; }

void prepare_status_item() {}

bool send_notification(const QString&, const QString&) { return false; }

} // namespace platform
