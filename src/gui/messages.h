#pragma once

#include "gui/models/notification.h"
#include "gui/models/settings_form.h"
#include "history/report.h"
#include "platform/permissions.h"
#include "ui/element.h"
#include "ui/types.h"

#include <QString>
#include <QUuid>

#include <cstddef>
#include <memory>
#include <optional>
#include <variant>

namespace gui::messages {

enum class Tab { Overview, Inspect, Notifications };
enum class DataRepresentation { Time, Percentage };
// What a correction is about: the page (its key), the whole site (its host) or the application.
enum class Scope { Page, Site, App };
// The fields of the form a planned session is started from.
enum class SessionField { Goal, Minutes, BreakMinutes };

QString to_string(Tab tab);
QString to_string(DataRepresentation representation);

// A loaded image or the error text of a failed load.
struct ImageResult {
    std::variant<ui::ImageHandle, QString> value;

    static ImageResult ok(ui::ImageHandle h) { return { std::move(h) }; }
    static ImageResult err(QString e) { return { std::move(e) }; }
    bool is_ok() const { return value.index() == 0; }
    const ui::ImageHandle& handle() const { return std::get<0>(value); }
    const QString& error() const { return std::get<1>(value); }
    // Ok(..) or Err("text") as in the progress lines.
    QString debug() const;
    bool operator==(const ImageResult&) const = default;
};

// The outcome of registering a font with the toolkit.
struct FontOutcome {
    bool ok = false;
    bool operator==(const FontOutcome&) const = default;
};

namespace msg {
struct ToggleMonitoring { bool on; bool operator==(const ToggleMonitoring&) const = default; };
struct DistractionStatusChanged { bool distracted; QString subject = {}; bool site = false; QString page = {}; bool operator==(const DistractionStatusChanged&) const = default; };
struct Tick { bool operator==(const Tick&) const = default; };
struct Reset { bool operator==(const Reset&) const = default; };
struct StatusReceived { bool distracted; QString subject = {}; bool site = false; bool away = false; bool on_break = false;
                        history::Reason reason = history::Reason::Unlisted; QString page = {}; std::int64_t away_for_secs = 0;
                        bool own_window = false; QString waiting_for = {}; bool operator==(const StatusReceived&) const = default; };
struct ImageLoaded { ImageResult result; bool operator==(const ImageLoaded&) const = default; };
struct IconLoaded { std::size_t index; ImageResult result; bool operator==(const IconLoaded&) const = default; };
struct FontLoaded { FontOutcome outcome; bool operator==(const FontLoaded&) const = default; };
struct ChangeTab { Tab tab; bool operator==(const ChangeTab&) const = default; };
struct ChangeDataRepresentation { DataRepresentation representation; bool operator==(const ChangeDataRepresentation&) const = default; };
struct StarApp { QString name; bool starred; bool operator==(const StarApp&) const = default; };
struct StartLoading { bool operator==(const StartLoading&) const = default; };
struct InitializeComplete { bool operator==(const InitializeComplete&) const = default; };
struct OpenUrl { QString url; bool operator==(const OpenUrl&) const = default; };
struct AddNotification { models::Notification notification; bool operator==(const AddNotification&) const = default; };
struct DismissNotification { QUuid id; bool operator==(const DismissNotification&) const = default; };
struct MarkNotificationAsRead { QUuid id; bool operator==(const MarkNotificationAsRead&) const = default; };
struct DismissAllNotifications { bool operator==(const DismissAllNotifications&) const = default; };
struct MarkAllNotificationsAsRead { bool operator==(const MarkAllNotificationsAsRead&) const = default; };
// The history views.
struct ChangeInspectRange { history::Range range; bool operator==(const ChangeInspectRange&) const = default; };
// A fresh report; none when the history had not changed since the last one.
struct HistoryLoaded { std::shared_ptr<const history::Report> report; QString error; bool operator==(const HistoryLoaded&) const = default; };
struct ExportHistory { bool operator==(const ExportHistory&) const = default; };
struct HistoryExported { QString path; QString error; std::size_t rows = 0; bool operator==(const HistoryExported&) const = default; };
struct EraseHistory { bool operator==(const EraseHistory&) const = default; };
struct ConfirmEraseHistory { bool erase; bool operator==(const ConfirmEraseHistory&) const = default; };
struct HistoryErased { QString error; bool operator==(const HistoryErased&) const = default; };
// The one-click correction of a status-change notification.
struct CountAsStudy { QUuid id; Scope scope = Scope::Site; bool operator==(const CountAsStudy&) const = default; };
// A correction: the page, the site or the application counted as study (or as a distraction) from
// the next check on; from the Inspect tab, when asked, the range's history too (not for a page:
// the history keeps hosts only).
struct Correct {
    bool study;
    Scope scope;
    QString subject; // the host or the application
    QString page = {};
    bool remark = false;
    bool operator==(const Correct&) const = default;
};
struct HistoryRemarked { QString error; std::int64_t rows = 0; bool operator==(const HistoryRemarked&) const = default; };
// Whether corrections from the Inspect tab apply to the range's history too.
struct RemarkHistory { bool on; bool operator==(const RemarkHistory&) const = default; };
// The Settings view.
struct ShowSettings { bool open; bool operator==(const ShowSettings&) const = default; };
// The short set-up of a first run, in the Settings view: opened, or finished (saved) or skipped.
struct ShowSetup { bool open; bool operator==(const ShowSetup&) const = default; };
enum class SetupEnd { Done, Skip };
struct EndSetup { SetupEnd how; bool operator==(const EndSetup&) const = default; };
// Starting Attentivore when the student logs in, as the system keeps it; and the system's own page
// for its login items (macOS).
struct SetStartAtLogin { bool on; bool operator==(const SetStartAtLogin&) const = default; };
struct OpenLoginItems { bool operator==(const OpenLoginItems&) const = default; };
// The answer to leaving Settings with changes not saved.
enum class LeaveChoice { Save, Discard, KeepEditing };
struct LeaveSettings { LeaveChoice choice; bool operator==(const LeaveSettings&) const = default; };
struct EditSetting { models::Field field; QString text; bool operator==(const EditSetting&) const = default; };
struct SaveSettings { bool operator==(const SaveSettings&) const = default; };
struct AddListItem { models::List list; bool operator==(const AddListItem&) const = default; };
struct RemoveListItem { models::List list; QString entry; bool operator==(const RemoveListItem&) const = default; };
struct SaveKey { bool operator==(const SaveKey&) const = default; };
struct RemoveKey { bool operator==(const RemoveKey&) const = default; };
// What the keychain said: whether a key is stored; why no keychain could be asked
// (`unreachable`), or why the one asked would not do it (`refused`); what was done (`note`).
struct KeyChecked { bool stored = false; QString unreachable; QString refused; QString note; bool operator==(const KeyChecked&) const = default; };
struct TestService { bool operator==(const TestService&) const = default; };
struct ServiceTested { bool ok = false; QString text; bool operator==(const ServiceTested&) const = default; };
// Switches a permission on from here (Linux: the browsers' accessibility), and what came of it.
struct SwitchOn { platform::Permission permission; bool operator==(const SwitchOn&) const = default; };
struct SwitchedOn { platform::Permission permission; QString error; bool operator==(const SwitchedOn&) const = default; };
// Ends this run and starts Attentivore again (a permission the system applies to a new start).
struct RestartAttentivore { bool operator==(const RestartAttentivore&) const = default; };

// Planned sessions: the form, starting and ending, and what the history says of them.
struct ShowSessionForm { bool open; bool operator==(const ShowSessionForm&) const = default; };
struct EditSessionForm { SessionField field; QString text; bool operator==(const EditSessionForm&) const = default; };
struct StartSession { bool operator==(const StartSession&) const = default; };
// Ends the session under way early, or the break.
struct EndSession { bool operator==(const EndSession&) const = default; };
// A session the history holds as running (the program ended while it ran), read at start.
struct PlanRestored { std::optional<history::Plan> plan; bool operator==(const PlanRestored&) const = default; };
struct PlanSaved { QString error; bool operator==(const PlanSaved&) const = default; };
// A session ended: its figures from the history (none: it could not be read), else `fallback`
// (what the dashboard counted, when it counted the whole session).
struct SessionSummarised {
    history::Plan plan;
    std::optional<history::PlanFigures> figures;
    std::optional<history::PlanFigures> fallback;
    bool break_started = false;
    bool operator==(const SessionSummarised&) const = default;
};
// The window's keyboard shortcuts: closing the window (hidden while the status item stays) and
// quitting.
struct CloseWindow { bool operator==(const CloseWindow&) const = default; };
struct Quit { bool operator==(const Quit&) const = default; };
} // namespace msg

// The dashboard's events, in declaration order.
using Message = std::variant<msg::ToggleMonitoring, msg::DistractionStatusChanged, msg::Tick, msg::Reset,
                             msg::StatusReceived, msg::ImageLoaded, msg::IconLoaded, msg::FontLoaded, msg::ChangeTab,
                             msg::ChangeDataRepresentation, msg::StarApp, msg::StartLoading, msg::InitializeComplete,
                             msg::OpenUrl, msg::AddNotification, msg::DismissNotification, msg::MarkNotificationAsRead,
                             msg::DismissAllNotifications, msg::MarkAllNotificationsAsRead, msg::ChangeInspectRange,
                             msg::HistoryLoaded, msg::ExportHistory, msg::HistoryExported, msg::EraseHistory,
                             msg::ConfirmEraseHistory, msg::HistoryErased, msg::CountAsStudy, msg::ShowSettings,
                             msg::EditSetting, msg::SaveSettings, msg::AddListItem, msg::RemoveListItem, msg::SaveKey,
                             msg::RemoveKey, msg::KeyChecked, msg::TestService, msg::ServiceTested, msg::SwitchOn, msg::SwitchedOn, msg::RestartAttentivore,
                             msg::ShowSessionForm, msg::EditSessionForm, msg::StartSession, msg::EndSession, msg::PlanRestored,
                             msg::PlanSaved, msg::SessionSummarised, msg::Correct, msg::HistoryRemarked, msg::RemarkHistory, msg::LeaveSettings, msg::ShowSetup, msg::EndSetup,
                             msg::SetStartAtLogin, msg::OpenLoginItems, msg::CloseWindow, msg::Quit>;

} // namespace gui::messages

// Widgets of the dashboard carry its messages.
template<>
struct ui::is_message<gui::messages::Message> : std::true_type { };

namespace gui {
using messages::DataRepresentation;
using messages::SessionField;
using messages::Scope;
using messages::Message;
using messages::Tab;
}
