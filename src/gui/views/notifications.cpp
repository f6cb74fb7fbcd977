#include "gui/views/notifications.h"

#include "gui/messages.h"
#include "gui/styles.h"

namespace gui::views::notifications {

using models::NotificationType;
using ui::Length;

namespace {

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

ui::Element card(const models::Notification& n)
{
    const auto& t = styles::THEME();
    // The time in the offset stored with the notification.
    const QString time = n.timestamp.toString(QStringLiteral("HH:mm:ss"));
    return ui::container(
               ui::column({
                              ui::row({ ui::text(n.title).font(t.heading_font).color(title_color(n.notification_type)),
                                        ui::horizontal_space(),
                                        ui::text(time).font(t.font).size(14).color(t.text_secondary) })
                                  .with_spacing(10),
                              ui::text(n.message).font(t.font).color(t.text),
                              ui::row({ ui::horizontal_space(),
                                        ui::button(ui::text(QStringLiteral("Dismiss")).font(t.font).size(14))
                                            .style(styles::CyberpunkButton {})
                                            .with_padding(5)
                                            .on_press(Message(messages::msg::DismissNotification { n.id })) })
                                  .with_spacing(10),
                          })
                   .with_spacing(10)
                   .with_padding(10))
        .width(Length::Fill())
        .with_padding(0)
        .style(styles::NotificationStyle { n.read });
}

} // namespace

ui::Element view_notifications(std::span<const models::Notification> notifications)
{
    const auto& t = styles::THEME();
    ui::Element header = ui::row({
                                     ui::text(QStringLiteral("Notifications")).font(t.heading_font).size(20).color(t.text),
                                     ui::horizontal_space(),
                                     ui::container(ui::text(QString::number(notifications.size())).font(t.heading_font).size(16))
                                         .with_padding(5)
                                         .style(styles::NotificationBadge {}),
                                 })
                             .with_padding(20)
                             .with_spacing(0);

    ui::Element content;
    if (notifications.empty()) {
        content = ui::column({ ui::container(ui::text(QStringLiteral("No notifications")).font(t.font).color(t.text_secondary))
                                   .width(Length::Fill())
                                   .with_padding(20)
                                   .center_x() })
                      .with_spacing(0);
    } else {
        std::vector<ui::Element> items;
        items.reserve(notifications.size() + 1);
        for (const models::Notification& n : notifications)
            items.push_back(card(n));
        items.push_back(ui::container(ui::row({
                                                  ui::button(ui::text(QStringLiteral("Mark All as Read")).font(t.font))
                                                      .style(styles::CyberpunkButton {})
                                                      .with_padding(8)
                                                      .on_press(Message(messages::msg::MarkAllNotificationsAsRead {})),
                                                  ui::button(ui::text(QStringLiteral("Dismiss All")).font(t.font))
                                                      .style(styles::CyberpunkButton {})
                                                      .with_padding(8)
                                                      .on_press(Message(messages::msg::DismissAllNotifications {})),
                                              })
                                              .with_spacing(10))
                            .width(Length::Fill())
                            .with_padding(15)
                            .style(styles::PanelStyle {}));
        content = ui::column(std::move(items)).width(Length::Fill()).with_spacing(10).with_padding(10);
    }

    return ui::container(ui::column({ std::move(header), std::move(content) })
                             .width(Length::Fill())
                             .height(Length::Fill())
                             .with_spacing(0))
        .width(Length::Fill())
        .height(Length::Fill())
        .style(styles::PanelStyle {});
}

} // namespace gui::views::notifications
