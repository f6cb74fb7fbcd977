// macOS: the menu-bar item's ways. Notifications go through the system's notification centre
// (notify_centre.mm), or the menu-bar item when it can't be used; never a desktop service.
#include "../notify.h"

namespace platform {

bool status_item_monochrome() { return true; }

bool status_item_markup() { return false; }

bool status_item_click_opens_menu() { return true; }
bool activation_shows_window() { return true; }

void prepare_status_item() {}

bool send_notification(const QString&, const QString&) { return false; }

} // namespace platform
