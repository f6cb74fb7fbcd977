/*
 * Builds the Notifications tab from a list of notifications: a header with their count, then one
 * card for each in the order given, then buttons that act on the whole list. A card shows title,
 * time and message, and ends in a row of buttons chosen from the notification's action and its
 * correction state. Nothing is changed here: each button carries a message, and those for a single
 * card identify it by its id. An empty list gives a short notice in place of the cards and the
 * buttons for the whole list.
 */
#include "gui/views/notifications.h"

#include "gui/messages.h"
#include "gui/styles.h"
#include "gui/views/helpers.h"
#include "gui/widgets.h"

namespace gui::views::notifications {

using models::NotificationType;
using ui::Length;

namespace {

// The switch has no default, so compilers that check enum switches can point out a new type left
// without a colour. The return after it covers a value outside the listed ones and gives the same
// colour as Info.
ui::Color title_color(NotificationType type)
{
    const auto& t = styles::THEME();
    switch (type) {
    case NotificationType::Achievement: return t.focus;
    case NotificationType::Warning: return t.secondary;
    case NotificationType::Info: return t.primary;
    case NotificationType::Tip: return t.success;
    }
    return t.primary;
}

ui::Element action_button(const QString& label, float size, float padding, Message message)
{
    return ui::button(body(label, size)).style(styles::CyberpunkButton {}).padding(padding).on_press(std::move(message));
}

// What a notice offers: the system's settings page, a restart or the Settings view.
std::optional<ui::Element> offered(const models::Notification& n)
{
    using models::notification::NotificationAction;
    // An action of None, or a value outside the list, gives nullopt, and the card's row then
    // simply has no such button. Only OpenUrl takes data from the notification, its address.
    switch (n.action) {
    case NotificationAction::None: return std::nullopt;
    case NotificationAction::OpenUrl:
        return action_button(QStringLiteral("Open System Settings"), 14, 5, Message(messages::msg::OpenUrl { n.action_url }));
    case NotificationAction::Restart:
        return action_button(QStringLiteral("Restart Attentivore"), 14, 5, Message(messages::msg::RestartAttentivore {}));
    case NotificationAction::OpenSettings:
        return action_button(QStringLiteral("Open Settings"), 14, 5, Message(messages::msg::ShowSettings { true }));
    case NotificationAction::SetUp:
        return action_button(QStringLiteral("Set up"), 14, 5, Message(messages::msg::ShowSetup { true }));
    }
    return std::nullopt;
}

// A card's buttons: a distraction that can be corrected offers "Count as study".
ui::Element actions(const models::Notification& n)
{
    // The leading spacer takes up the free width, so the buttons line up on the right, with
    // Dismiss last.
    std::vector<ui::Element> row;
    row.push_back(ui::horizontal_space());
    if (auto button = offered(n))
        row.push_back(std::move(*button));
    using messages::Scope;
    // Three states are told apart. Something correctable and not yet corrected gets the buttons, a
    // corrected notice gets a line saying what was counted, and a notice that is neither gets
    // nothing here. Once corrected is set the buttons are gone, so the same card cannot send the
    // correction twice.
    if (!n.correctable.isEmpty() && !n.corrected) {
        // A page can be counted alone, or with its whole site.
        if (n.correctable_site) {
            // The page is named before it is counted: host and path, cut to fit.
            row.push_back(body(n.correctable_page.isEmpty() ? QStringLiteral("Count as study:")
                                                            : QStringLiteral("Count as study (the page: %1):").arg(widgets::shown_place(n.correctable_page, 48)),
                               14)
                              .color(styles::THEME().text_secondary));
            // Without a known page this button is left out, and the choice comes down to the whole
            // site.
            if (!n.correctable_page.isEmpty())
                row.push_back(action_button(QStringLiteral("This page"), 14, 5, Message(messages::msg::CountAsStudy { n.id, Scope::Page })));
            // The message carries the id and the scope, not the site's name, so whoever handles it
            // has to find the notification again by its id.
            row.push_back(action_button(QStringLiteral("Whole ") + widgets::site_word(n.correctable), 14, 5, Message(messages::msg::CountAsStudy { n.id, Scope::Site })));
        } else {
            row.push_back(action_button(QStringLiteral("Count as study"), 14, 5, Message(messages::msg::CountAsStudy { n.id, Scope::App })));
        }
    } else if (n.corrected) {
        // Names what was actually counted when that was recorded, and otherwise falls back to the
        // subject that could be corrected.
        row.push_back(body(QStringLiteral("Counted as study: ") + widgets::shown_place(n.corrected_as.isEmpty() ? n.correctable : n.corrected_as), 14)
                          .color(styles::THEME().focus));
    }
    // Offered in each state, corrected or not.
    row.push_back(action_button(QStringLiteral("Dismiss"), 14, 5, Message(messages::msg::DismissNotification { n.id })));
    return ui::row(std::move(row)).spacing(10).align_items(ui::Align::Center);
}

// One card, keyed by its notification's id: its widgets keep their identity while cards are
// added or removed above it.
ui::Element card(const models::Notification& n)
{
    const auto& t = styles::THEME();
    // The time in the offset stored with the notification.
    const QString time = n.timestamp.toString(QStringLiteral("HH:mm:ss"));
    // The read flag sets the card's style and also its name: an unread "Break" is named "Break,
    // unread", so the state is not conveyed by looks alone. The key is a hash of the id, which
    // comes out the same each time the view is rebuilt.
    return ui::container(
               ui::column(ui::row(heading(n.title).color(title_color(n.notification_type)), ui::horizontal_space(),
                                  body(time, 14).color(t.text_secondary))
                              .spacing(10),
                          body(n.message).color(t.text),
                          actions(n))
                   .spacing(10)
                   .padding(10))
        .width(Length::Fill())
        .padding(0)
        .style(styles::NotificationStyle { n.read })
        .role(ui::Role::ListItem)
        .name(n.read ? n.title : n.title + QStringLiteral(", unread"))
        .key(qHash(n.id));
}

} // namespace

// Reads the notifications through a span without copying the list, so the caller's storage has to
// stay in place for the length of the call.
ui::Element view_notifications(std::span<const models::Notification> notifications)
{
    const auto& t = styles::THEME();
    // The badge counts all notifications, not just the unread ones: five cards of which three are
    // read still show 5.
    ui::Element header = ui::row(heading(QStringLiteral("Notifications"), 20).color(t.text), ui::horizontal_space(),
                                 ui::container(heading(QString::number(notifications.size()), 16))
                                     .padding(5)
                                     .style(styles::NotificationBadge {}))
                             .padding(20)
                             .spacing(0);

    ui::Element content;
    if (notifications.empty()) {
        content = ui::column(ui::container(body(QStringLiteral("No notifications")).color(t.text_secondary))
                                 .width(Length::Fill())
                                 .padding(20)
                                 .center_x())
                      .spacing(0);
    } else {
        std::vector<ui::Element> items;
        // One place more than there are cards, for the panel of buttons added after them.
        items.reserve(notifications.size() + 1);
        for (const models::Notification& n : notifications)
            items.push_back(card(n));
        // This panel is the last child of the same column as the cards, so it scrolls with them
        // and is reached at the end of the list.
        items.push_back(ui::container(ui::row(action_button(QStringLiteral("Mark All as Read"), 16, 8,
                                                            Message(messages::msg::MarkAllNotificationsAsRead {})),
                                              action_button(QStringLiteral("Dismiss All"), 16, 8,
                                                            Message(messages::msg::DismissAllNotifications {})))
                                          .spacing(10))
                            .width(Length::Fill())
                            .padding(15)
                            .style(styles::PanelStyle {}));
        // The list role belongs on this column because the cards, which have the list item role,
        // are its direct children.
        content = ui::column(std::move(items)).width(Length::Fill()).spacing(10).padding(10).role(ui::Role::List).name(QStringLiteral("Notifications"));
    }

    // The list grows downwards; when it outgrows the tab, it scrolls under the fixed header.
    return ui::container(ui::column(std::move(header), scroller(std::move(content))).width(Length::Fill()).height(Length::Fill()).spacing(0))
        .width(Length::Fill())
        .height(Length::Fill())
        .style(styles::PanelStyle {});
}

} // namespace gui::views::notifications
