#include "gui/messages.h"

#include "utils/output.h"

namespace gui::messages {

using utils::output::bool_text;
using utils::output::quoted;

QString to_string(Tab tab)
{
    switch (tab) {
    case Tab::Overview: return QStringLiteral("Overview");
    case Tab::Inspect: return QStringLiteral("Inspect");
    case Tab::Notifications: return QStringLiteral("Notifications");
    }
    return {};
}

QString to_string(DataRepresentation representation)
{
    return representation == DataRepresentation::Time ? QStringLiteral("Time") : QStringLiteral("Percentage");
}

QString ImageResult::debug() const
{
    if (is_ok())
        return QStringLiteral("Ok(Handle { id: %1, bytes: %2 })").arg(handle().id()).arg(handle().bytes().size());
    return QStringLiteral("Err(") + quoted(error()) + QStringLiteral(")");
}

QString debug(const Message& message)
{
    return std::visit(
        [](const auto& m) -> QString {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, msg::ToggleMonitoring>)
                return QStringLiteral("ToggleMonitoring(%1)").arg(bool_text(m.on));
            else if constexpr (std::is_same_v<T, msg::DistractionStatusChanged>)
                return QStringLiteral("DistractionStatusChanged(%1)").arg(bool_text(m.distracted));
            else if constexpr (std::is_same_v<T, msg::Tick>)
                return QStringLiteral("Tick");
            else if constexpr (std::is_same_v<T, msg::Reset>)
                return QStringLiteral("Reset");
            else if constexpr (std::is_same_v<T, msg::StatusReceived>)
                return QStringLiteral("StatusReceived(%1)").arg(bool_text(m.distracted));
            else if constexpr (std::is_same_v<T, msg::ImageLoaded>)
                return QStringLiteral("ImageLoaded(%1)").arg(m.result.debug());
            else if constexpr (std::is_same_v<T, msg::IconLoaded>)
                return QStringLiteral("IconLoaded(%1, %2)").arg(m.index).arg(m.result.debug());
            else if constexpr (std::is_same_v<T, msg::FontLoaded>)
                return QStringLiteral("FontLoaded(%1)").arg(m.outcome.ok ? QStringLiteral("Ok(())") : QStringLiteral("Err(Error)"));
            else if constexpr (std::is_same_v<T, msg::ChangeTab>)
                return QStringLiteral("ChangeTab(%1)").arg(to_string(m.tab));
            else if constexpr (std::is_same_v<T, msg::ChangeDataRepresentation>)
                return QStringLiteral("ChangeDataRepresentation(%1)").arg(to_string(m.representation));
            else if constexpr (std::is_same_v<T, msg::StarApp>)
                return QStringLiteral("StarApp(%1, %2)").arg(quoted(m.name), bool_text(m.starred));
            else if constexpr (std::is_same_v<T, msg::StartLoading>)
                return QStringLiteral("StartLoading");
            else if constexpr (std::is_same_v<T, msg::InitializeComplete>)
                return QStringLiteral("InitializeComplete");
            else if constexpr (std::is_same_v<T, msg::OpenUrl>)
                return QStringLiteral("OpenUrl(%1)").arg(quoted(m.url));
            else if constexpr (std::is_same_v<T, msg::AddNotification>)
                return QStringLiteral("AddNotification(%1)").arg(m.notification.debug());
            else if constexpr (std::is_same_v<T, msg::DismissNotification>)
                return QStringLiteral("DismissNotification(%1)").arg(m.id.toString(QUuid::WithoutBraces));
            else if constexpr (std::is_same_v<T, msg::MarkNotificationAsRead>)
                return QStringLiteral("MarkNotificationAsRead(%1)").arg(m.id.toString(QUuid::WithoutBraces));
            else if constexpr (std::is_same_v<T, msg::DismissAllNotifications>)
                return QStringLiteral("DismissAllNotifications");
            else if constexpr (std::is_same_v<T, msg::MarkAllNotificationsAsRead>)
                return QStringLiteral("MarkAllNotificationsAsRead");
            else if constexpr (std::is_same_v<T, msg::ChangeInspectRange>)
                return QStringLiteral("ChangeInspectRange(%1)").arg(history::to_string(m.range));
            else if constexpr (std::is_same_v<T, msg::HistoryLoaded>)
                return QStringLiteral("HistoryLoaded(%1)").arg(m.report ? QStringLiteral("report") : m.error.isEmpty() ? QStringLiteral("unchanged") : m.error);
            else if constexpr (std::is_same_v<T, msg::ExportHistory>)
                return QStringLiteral("ExportHistory");
            else if constexpr (std::is_same_v<T, msg::HistoryExported>)
                return QStringLiteral("HistoryExported(%1)").arg(m.error.isEmpty() ? m.path : m.error);
            else if constexpr (std::is_same_v<T, msg::EraseHistory>)
                return QStringLiteral("EraseHistory");
            else if constexpr (std::is_same_v<T, msg::ConfirmEraseHistory>)
                return QStringLiteral("ConfirmEraseHistory(%1)").arg(bool_text(m.erase));
            else if constexpr (std::is_same_v<T, msg::HistoryErased>)
                return QStringLiteral("HistoryErased(%1)").arg(m.error);
            else if constexpr (std::is_same_v<T, msg::CountAsStudy>)
                return QStringLiteral("CountAsStudy(%1)").arg(m.id.toString(QUuid::WithoutBraces));
            else if constexpr (std::is_same_v<T, msg::ShowSettings>)
                return QStringLiteral("ShowSettings(%1)").arg(bool_text(m.open));
            else if constexpr (std::is_same_v<T, msg::EditSetting>)
                // The key being typed is never written out.
                return QStringLiteral("EditSetting(%1, %2)").arg(int(m.field)).arg(m.field == models::Field::Key ? QStringLiteral("<hidden>") : m.text);
            else if constexpr (std::is_same_v<T, msg::SaveSettings>)
                return QStringLiteral("SaveSettings");
            else if constexpr (std::is_same_v<T, msg::AddListItem>)
                return QStringLiteral("AddListItem(%1)").arg(int(m.list));
            else if constexpr (std::is_same_v<T, msg::RemoveListItem>)
                return QStringLiteral("RemoveListItem(%1, %2)").arg(int(m.list)).arg(m.entry);
            else if constexpr (std::is_same_v<T, msg::SaveKey>)
                return QStringLiteral("SaveKey");
            else if constexpr (std::is_same_v<T, msg::RemoveKey>)
                return QStringLiteral("RemoveKey");
            else if constexpr (std::is_same_v<T, msg::KeyChecked>)
                return QStringLiteral("KeyChecked(%1, %2%3)").arg(bool_text(m.stored), m.unreachable, m.refused);
            else if constexpr (std::is_same_v<T, msg::TestService>)
                return QStringLiteral("TestService");
            else
                return QStringLiteral("ServiceTested(%1, %2)").arg(bool_text(m.ok), m.text);
        },
        message);
}

} // namespace gui::messages
