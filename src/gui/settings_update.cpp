// The Settings view's side of the dashboard: editing, saving, the keychain, the service test,
// the first run's set-up and leaving the view.

#include "config/settings.h"
#include "config/settings_file.h"
#include "gui/app.h"
#include "gui/widgets.h"
#include "platform/permissions.h"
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

// An answer of the wrong shape, explained.
QString wrong_answer_text(const QString& answered)
{
    return QStringLiteral("The service answered \u201c%1\u201d; it must answer the JSON object {\"is_schoolwork\": true} or "
                          "{\"is_schoolwork\": false}. Check the model: it must be one that reads images and follows a JSON answer format.")
        .arg(widgets::shown(answered.simplified()).left(80));
}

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
    settings.problem_field.reset();
    study_goal = config::settings::study_goal();
    return true;
}

QString AttentivoreGUI::first_missing_step() const
{
    if (config::settings::llm_base_url().isEmpty())
        return QStringLiteral("Set the service's address first (above), then test.");
    if (utils::ai::is_loopback_address(config::settings::llm_base_url()))
        return {};
    for (const char* variable : config::settings_file::KEY_VARIABLES)
        if (config::settings::overridden(variable))
            return {};
    if (settings.key_known && !settings.key_stored)
        return QStringLiteral("Store the service's key first (below, under Key), then test.");
    return {};
}

void AttentivoreGUI::refuse(const QString& problem)
{
    settings.problem = problem;
    settings.problem_field = models::field_in_error(settings);
    settings.note.clear();
}

void AttentivoreGUI::leave_settings()
{
    settings_open = false;
    settings.leaving = false;
    settings.setup = false;
    settings.key_text.clear();
}

std::optional<Values> AttentivoreGUI::save_form()
{
    auto values = models::settings_from(settings);
    if (!values) {
        refuse(values.error());
        return std::nullopt;
    }
    if (!save_settings(*values))
        return std::nullopt;
    // A relay light wanted from now on needs the radio: asked now, not at the next start.
    ask_for_bluetooth();
    return *values;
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

Command AttentivoreGUI::on(ShowSettings m)
{
    if (m.open == settings_open)
        return Command::none();
    if (m.open) {
        settings_open = true;
        read_start_at_login();
        // Fresh from the file unless something typed is still waiting to be saved.
        if (!settings.dirty())
            settings = models::SettingsForm::from(config::settings_file::current());
        settings.note.clear();
        return check_key();
    }
    // Changes not saved: the student is asked first (save, discard or keep editing).
    if (settings.dirty()) {
        settings.leaving = true;
        settings.note.clear();
        return Command::none();
    }
    leave_settings();
    return Command::none();
}

void AttentivoreGUI::read_start_at_login()
{
    start_at_login = platform::autostart::read();
    start_at_login_note.clear();
    start_at_login_failed = false;
}

Command AttentivoreGUI::on(SetStartAtLogin m)
{
    const auto done = platform::autostart::set(m.on);
    start_at_login = platform::autostart::read();
    start_at_login_failed = !done;
    if (!done)
        start_at_login_note = QStringLiteral("Not changed: ") + done.error();
    else if (start_at_login.state == platform::autostart::State::NeedsApproval)
        start_at_login_note = QStringLiteral("Allow Attentivore in System Settings, Login Items, and it starts when you log in.");
    else if (start_at_login.state == platform::autostart::State::On)
        start_at_login_note = QStringLiteral("Attentivore will start when you log in, in the status item.");
    else
        start_at_login_note = QStringLiteral("Attentivore will no longer start when you log in.");
    return Command::none();
}

Command AttentivoreGUI::on(OpenLoginItems)
{
    platform::autostart::open_login_items_page();
    return Command::none();
}

Command AttentivoreGUI::on(ShowSetup m)
{
    if (!m.open) {
        settings.setup = false; // every setting, from the set-up
        return Command::none();
    }
    Command opened = settings_open ? Command::none() : on(ShowSettings { true });
    settings.setup = settings_open;
    return opened;
}

Command AttentivoreGUI::on(EndSetup m)
{
    // Done: saved as "Save" saves; skipped: the settings as they are, so that the first
    // run is over either way.
    if (m.how == SetupEnd::Skip)
        settings = models::SettingsForm::from(config::settings_file::current());
    const auto saved = save_form();
    if (!saved)
        return Command::none();
    settings.show_saved(*saved);
    settings.setup = false;
    leave_settings();
    // Its card has done its part.
    for (Notification& n : notifications)
        if (n.action == models::notification::NotificationAction::SetUp) {
            n.read = true;
            n.action = models::notification::NotificationAction::None;
        }
    return Command::none();
}

Command AttentivoreGUI::on(LeaveSettings m)
{
    settings.leaving = false;
    switch (m.choice) {
    case LeaveChoice::KeepEditing: return Command::none();
    case LeaveChoice::Discard:
        settings = models::SettingsForm::from(config::settings_file::current());
        leave_settings();
        return Command::none();
    case LeaveChoice::Save: break;
    }
    const auto saved = save_form();
    if (!saved) {
        // Said beside the field, and the question stays.
        settings.leaving = true;
        return Command::none();
    }
    settings.show_saved(*saved);
    leave_settings();
    return Command::none();
}

Command AttentivoreGUI::on(EditSetting m)
{
    settings.text(m.field) = m.text;
    settings.note.clear();
    if (settings.problem_field == m.field) {
        settings.problem.clear();
        settings.problem_field.reset();
    }
    return Command::none();
}

Command AttentivoreGUI::on(SaveSettings)
{
    if (const auto saved = save_form()) {
        settings.show_saved(*saved);
        settings.note = QStringLiteral("Saved.");
        // Another service: the key shown is that service's.
        if (key_origin() != settings.key_origin)
            return check_key();
    }
    return Command::none();
}

Command AttentivoreGUI::on(AddListItem m)
{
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
}

Command AttentivoreGUI::on(RemoveListItem m)
{
    Values v = settings.saved;
    models::list_in(v, m.list).removeAll(m.entry);
    if (save_settings(v))
        settings.note = QStringLiteral("Removed %1.").arg(m.entry);
    return Command::none();
}

Command AttentivoreGUI::on(SaveKey)
{
    const QString key = settings.key_text.trimmed();
    if (key.isEmpty()) {
        settings.key_text.clear();
        settings.problem = QStringLiteral("Type or paste the key first.");
        return Command::none();
    }
    // Refused here, as the environment's key is, rather than stored and refused when it is sent.
    if (!utils::ai::sendable_key(key)) {
        settings.problem = QStringLiteral("Key not saved: it holds a space or a character that can't be sent (only printable ASCII "
                                          "without spaces). It is still in its field.");
        return Command::none();
    }
    // The key is for the address shown: one typed and not yet saved is saved first.
    const QString typed = settings.draft.llm_base_url.trimmed();
    if (typed != settings.saved.llm_base_url) {
        if (const QString problem = models::base_url_problem(typed); !problem.isEmpty()) {
            settings.problem = QStringLiteral("Key not saved: ") + problem;
            return Command::none();
        }
        Values v = settings.saved;
        v.llm_base_url = typed;
        if (!save_settings(v))
            return Command::none();
        settings.draft.llm_base_url = typed;
    }
    settings.key_origin = key_origin();
    if (settings.key_origin.isEmpty()) {
        settings.problem = QStringLiteral("Set the service's address first: the key is kept for that service only.");
        return Command::none();
    }
    // The key stays in its field until the keychain has it: a prompt cancelled or a
    // refusal leaves it there to try again.
    settings.key_busy = true;
    settings.key_saving = true;
    return Command::perform([key, origin = settings.key_origin] {
        return Message(key_outcome(utils::key_store::write(origin, key, KEYCHAIN_PROMPT_LIMIT), true,
                                   QStringLiteral("The key is stored in the keychain.")));
    });
}

Command AttentivoreGUI::on(RemoveKey)
{
    settings.key_text.clear();
    settings.key_origin = key_origin();
    if (settings.key_origin.isEmpty())
        return Command::none();
    settings.key_busy = true;
    return Command::perform([origin = settings.key_origin] {
        return Message(key_outcome(utils::key_store::remove(origin, KEYCHAIN_PROMPT_LIMIT), false,
                                   QStringLiteral("The key is removed from the keychain.")));
    });
}

Command AttentivoreGUI::on(KeyChecked m)
{
    const bool saving = std::exchange(settings.key_saving, false);
    const bool failed = !m.unreachable.isEmpty() || !m.refused.isEmpty();
    settings.key_busy = false;
    settings.key_known = !failed;
    settings.key_stored = m.stored;
    settings.key_problem = m.unreachable;
    // Handed on: the key is not kept here.
    if (saving && !failed)
        settings.key_text.clear();
    if (saving && failed)
        settings.problem = QStringLiteral("The key was not stored: the keychain was locked, the request was cancelled or refused "
                                          "(%1). It is still in its field: choose Save key to try again.")
                               .arg(widgets::shown(m.refused.isEmpty() ? m.unreachable : m.refused));
    else if (!m.refused.isEmpty())
        settings.problem = QStringLiteral("The keychain did not say whether a key is stored: it was locked, or the request was "
                                          "cancelled or refused (%1).")
                               .arg(widgets::shown(m.refused));
    else if (!m.note.isEmpty())
        settings.note = m.note;
    return Command::none();
}

Command AttentivoreGUI::on(TestService)
{
    // The test asks the service as it is saved: what is typed is saved first.
    if (settings.dirty() && !save_form())
        return Command::none();
    // The first step missing, only: the address, then the key.
    if (const QString missing = first_missing_step(); !missing.isEmpty()) {
        settings.test_ok = false;
        settings.test_result = missing;
        return Command::none();
    }
    settings.testing = true;
    settings.test_result.clear();
    return Command::perform([] {
        auto answer = utils::ai::test_service();
        if (!answer && !answer.error().answered.isEmpty())
            return Message(ServiceTested { false, wrong_answer_text(answer.error().answered) });
        if (!answer)
            return Message(ServiceTested { false, utils::ai::redact(answer.error().full()) });
        return Message(ServiceTested { true, QStringLiteral("The service answered: is_schoolwork = %1")
                                                 .arg(*answer ? QStringLiteral("true") : QStringLiteral("false")) });
    });
}

Command AttentivoreGUI::on(SwitchOn m)
{
    settings.switched_on = QStringLiteral("Turning it on…");
    settings.switch_ok = true;
    return Command::perform([permission = m.permission] {
        return Message(SwitchedOn { permission, platform::switch_on(permission).value_or(QString()) });
    });
}

Command AttentivoreGUI::on(SwitchedOn m)
{
    settings.switch_ok = m.error.isEmpty();
    if (settings.switch_ok) {
        platform::record(m.permission, platform::State::Allowed);
        settings.switched_on = QStringLiteral("On. Firefox reads its pages from now on; restart Chromium if it is open.");
    } else {
        settings.switched_on = QStringLiteral("Not turned on: ") + m.error;
    }
    return Command::none();
}

Command AttentivoreGUI::on(ServiceTested m)
{
    settings.testing = false;
    settings.test_ok = m.ok;
    settings.test_result = m.text;
    return Command::none();
}

} // namespace gui::app
