#pragma once

#include "gui/models/notification.h"
#include "ui/element.h"

#include <span>

namespace gui::views::notifications {

// The Notifications tab: a header with the count, the cards in list order and the button bar.
ui::Element view_notifications(std::span<const models::Notification> notifications);

} // namespace gui::views::notifications
