// The Settings view's side of the dashboard: editing, saving, the keychain, the service test,
// and the one-click correction of a distraction.

#include "config/settings.h"
#include "config/settings_file.h"
#include "gui/app.h"
#include "utils/ai.h"
#include "utils/key_store.h"

namespace gui::app {

using namespace messages::msg;
using models::Field;
using models::List;
using models::NotificationType;
using Values = config::settings_file::Values;

namespace {

// The keychain may ask the student first (to unlock it, or to allow this program): the Settings
// view waits for that answer longer than a monitor cycle would.
constexpr std::chrono::milliseconds KEYCHAIN_PROMPT_LIMIT { 120'000 };

KeyChecked key_outcome(const std::expected<void, utils::key_store::Failure>& done, bool stored, const QString& note)
{
    if (done)
        return KeyChecked { stored, {}, {}, note };
    const QString detail = done.error().detail.isEmpty() ? QStringLiteral("no answer") : done.error().detail;
    if (done.error().problem == utils::key_store::Problem::Unreachable)
        return KeyChecked { false, detail, {}, {} };
    return KeyChecked { false, {}, detail, {} };
}

// The service the key field is about: the origin of the address in use.
QString key_origin() { return utils::key_store::origin_of(config::settings::llm_base_url()); }

} // namespace

bool AttentivoreGUI::save_settings(const Values& values)
{
    auto saved = config::settings_file::change(values);
    if (!saved) {
        settings.problem = QStringLiteral("Not saved: ") + saved.error();
        settings.note.clear();
        return false;
    }
    settings.saved = values;
    // The lists are saved at every change; the text fields keep what is being typed.
    for (List l : models::ALL_LISTS)
        settings.list(l) = models::list_in(values, l);
    settings.problem.clear();
    study_goal = config::settings::study_goal();
    return true;
}

Command AttentivoreGUI::check_key()
{
    settings.key_origin = key_origin();
    settings.service_local = utils::ai::is_loopback_address(config::settings::llm_base_url());
    if (settings.key_origin.isEmpty())
        return Command::done(KeyChecked { false, {}, {}, {} });
    settings.key_busy = true;
    return Command::perform([origin = settings.key_origin] {
        auto read = utils::key_store::read(origin, KEYCHAIN_PROMPT_LIMIT);
        if (read)
            return Message(KeyChecked { read->has_value(), {}, {}, {} });
        return Message(key_outcome(std::unexpected(read.error()), false, {}));
    });
}

Command AttentivoreGUI::settings_step(Message message)
{
    return std::visit(
        [this](auto& m) -> Command {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, ShowSettings>) {
                if (m.open == settings_open)
                    return Command::none();
                if (m.open) {
                    settings_open = true;
                    // Fresh from the file unless something typed is still waiting to be saved.
                    if (!settings.dirty())
                        settings = models::SettingsForm::from(config::settings_file::current());
                    settings.note.clear();
                    return check_key();
                }
                // Leaving keeps what was typed: saved when it can be, else kept for later and said.
                settings_open = false;
                settings.key_text.clear();
                if (settings.dirty()) {
                    auto values = models::settings_from(settings);
                    if (values && save_settings(*values))
                        settings.show_saved(*values);
                    else
                        add_notification(Notification::make(QStringLiteral("Settings Not Saved"),
                                                            values ? settings.problem : values.error(), NotificationType::Warning));
                }
                return Command::none();
            } else if constexpr (std::is_same_v<T, EditSetting>) {
                settings.text(m.field) = m.text;
                settings.note.clear();
                return Command::none();
            } else if constexpr (std::is_same_v<T, SaveSettings>) {
                auto values = models::settings_from(settings);
                if (!values) {
                    settings.problem = values.error();
                    settings.note.clear();
                } else if (save_settings(*values)) {
                    settings.show_saved(*values);
                    settings.note = QStringLiteral("Saved.");
                    // Another service: the key shown is that service's.
                    if (key_origin() != settings.key_origin)
                        return check_key();
                }
                return Command::none();
            } else if constexpr (std::is_same_v<T, AddListItem>) {
                QString& typed = settings.text(models::add_field(m.list));
                auto entry = models::list_entry(m.list, typed);
                if (!entry) {
                    settings.problem = entry.error();
                    return Command::none();
                }
                Values v = settings.saved;
                models::add_to(v, m.list, *entry);
                if (save_settings(v)) {
                    typed.clear();
                    settings.note = QStringLiteral("Added %1.").arg(*entry);
                }
                return Command::none();
            } else if constexpr (std::is_same_v<T, RemoveListItem>) {
                Values v = settings.saved;
                models::list_in(v, m.list).removeAll(m.entry);
                if (save_settings(v))
                    settings.note = QStringLiteral("Removed %1.").arg(m.entry);
                return Command::none();
            } else if constexpr (std::is_same_v<T, SaveKey>) {
                // The key is handed to the keychain and not kept here.
                const QString key = std::exchange(settings.key_text, QString()).trimmed();
                if (key.isEmpty()) {
                    settings.problem = QStringLiteral("Type or paste the key first.");
                    return Command::none();
                }
                settings.key_origin = key_origin();
                if (settings.key_origin.isEmpty()) {
                    settings.problem = QStringLiteral("Set the service's address first: the key is kept for that service only.");
                    return Command::none();
                }
                settings.key_busy = true;
                return Command::perform([key, origin = settings.key_origin] {
                    return Message(key_outcome(utils::key_store::write(origin, key, KEYCHAIN_PROMPT_LIMIT), true,
                                               QStringLiteral("The key is stored in the keychain.")));
                });
            } else if constexpr (std::is_same_v<T, RemoveKey>) {
                settings.key_text.clear();
                settings.key_origin = key_origin();
                if (settings.key_origin.isEmpty())
                    return Command::none();
                settings.key_busy = true;
                return Command::perform([origin = settings.key_origin] {
                    return Message(key_outcome(utils::key_store::remove(origin, KEYCHAIN_PROMPT_LIMIT), false,
                                               QStringLiteral("The key is removed from the keychain.")));
                });
            } else if constexpr (std::is_same_v<T, KeyChecked>) {
                settings.key_busy = false;
                settings.key_known = m.unreachable.isEmpty() && m.refused.isEmpty();
                settings.key_stored = m.stored;
                settings.key_problem = m.unreachable;
                if (!m.refused.isEmpty())
                    settings.problem = QStringLiteral("The keychain refused: ") + m.refused;
                else if (!m.note.isEmpty())
                    settings.note = m.note;
                return Command::none();
            } else if constexpr (std::is_same_v<T, TestService>) {
                // The test asks the service as it is saved: what is typed is saved first.
                if (settings.dirty()) {
                    auto values = models::settings_from(settings);
                    if (!values) {
                        settings.problem = values.error();
                        return Command::none();
                    }
                    if (!save_settings(*values))
                        return Command::none();
                }
                settings.testing = true;
                settings.test_result.clear();
                return Command::perform([] {
                    auto answer = utils::ai::test_service();
                    if (!answer)
                        return Message(ServiceTested { false, utils::ai::redact(answer.error().full()) });
                    return Message(ServiceTested { true, QStringLiteral("The service answered: is_schoolwork = %1")
                                                             .arg(*answer ? QStringLiteral("true") : QStringLiteral("false")) });
                });
            } else if constexpr (std::is_same_v<T, ServiceTested>) {
                settings.testing = false;
                settings.test_ok = m.ok;
                settings.test_result = m.text;
                return Command::none();
            } else if constexpr (std::is_same_v<T, CountAsStudy>) {
                auto it = std::find_if(notifications.begin(), notifications.end(), [&](const Notification& n) { return n.id == m.id; });
                if (it == notifications.end() || it->correctable.isEmpty() || it->corrected)
                    return Command::none();
                const QString entry = it->correctable.toLower();
                Values v = config::settings_file::current();
                if (it->correctable_site) {
                    models::add_to(v, List::StudySites, entry);
                    // Listed as always distracting, it would still be judged so: the correction wins.
                    v.distracting_sites.removeAll(entry);
                } else {
                    models::add_to(v, List::FocusApps, entry);
                }
                if (!save_settings(v)) {
                    add_notification(Notification::make(QStringLiteral("Settings Not Saved"), settings.problem, NotificationType::Warning));
                    return Command::none();
                }
                it->corrected = true;
                it->read = true;
                return Command::none();
            } else {
                return Command::none();
            }
        },
        message);
}

} // namespace gui::app
