/*
 * Builds the Settings view from a SettingsState, whose `form` holds the texts being edited and the
 * outcome of saving, of testing the service and of asking for the key. The controls send Messages
 * and change nothing themselves. Panels are put together from the small builders field, choice and
 * labelled; view_settings stacks them, shows the short setup_view instead when the form says so,
 * and puts the question about unsaved changes above either. ai_check and permissions_now work out
 * what the Permissions panel reports. `st.form` is read without a test for null, so it must be set
 * before these views are built.
 */
#include "gui/views/settings.h"

#include "config/settings.h"

#include "gui/styles.h"
#include "gui/views/helpers.h"
#include "gui/widgets.h"
#include "utils/ai.h"

namespace gui::views::settings {

using namespace messages::msg;
using models::Field;
using models::List;
using ui::Length;

namespace {

// What Enter in a field does: the key is stored, an "add" field adds to its list, the others save.
Message submit_of(Field f)
{
    // The order goes from the special fields to the rest. For the key and the "add" fields Enter
    // matches the button beside them and does not ask for the other settings to be saved. Any
    // other field sends SaveSettings, in the set-up view too, where Enter therefore does not end
    // the set-up.
    if (f == Field::Key)
        return SaveKey {};
    if (const auto list = models::list_added_by(f))
        return AddListItem { *list };
    return SaveSettings {};
}

// The placeholder doubles as the accessible name. labelled and list_panel replace that name
// afterwards; the key's field keeps it.
ui::Element field(const models::SettingsForm& form, Field f, const QString& placeholder, bool secure = false)
{
    // Each edit is sent with the field it belongs to, as raw text. `f` is captured by value
    // because the callback runs after this function has returned.
    ui::Element input = ui::text_input<Message>(placeholder, form.text(f), [f](QString v) { return EditSetting { f, std::move(v) }; })
                            .font(styles::THEME().font)
                            .size(15)
                            .secure(secure)
                            .style(styles::TextField {})
                            .on_submit(submit_of(f))
                            .name(placeholder);
    // The form holds one problem and the field it belongs to, so a field without it returns here
    // as a bare input. With it the result is a column instead, and name_by_label has to allow for
    // both shapes.
    if (form.problem_field != f || form.problem.isEmpty())
        return input;
    // Gives a screen reader the problem together with the field. It has to be set before the input
    // is moved into the column below.
    input.edit_semantics().description = form.problem;
    // Why it could not be saved, under the field itself.
    return ui::column(std::move(input), body(form.problem, 13).color(styles::THEME().danger)).spacing(4).width(Length::Fill());
}

// A setting of two words, as two buttons: the chosen one is drawn active.
ui::Element choice(const models::SettingsForm& form, Field f, const config::settings_file::TextSetting& setting, const QString& first_label,
                   const QString& second_label)
{
    // One chip is lit whatever the text is: what is_second does not accept counts as the first, so
    // a text that is neither word still shows a choice.
    const bool second = setting.is_second(form.text(f));
    // The message carries the setting's own word and not the label, so a label can be reworded
    // without changing what is stored in the form.
    const auto option = [&](const QString& text, const char* word, bool chosen) {
        return choice_chip(text, Message(EditSetting { f, QString::fromLatin1(word) }), chosen);
    };
    // The group has no name yet; labelled gives it one through name_by_label.
    return choices(QString(), ui::row(option(first_label, setting.first, !second), option(second_label, setting.second, second)).spacing(8));
}

// A screen reader names the field or the choices under a label by the label.
void name_by_label(ui::Element& input, const QString& name)
{
    // A text input or a group of choices takes the name itself. For anything else the first child
    // of a column is tried, which is where `field` puts the input when a problem is shown under
    // it. An element of another kind is left as it is, without a word, so a new kind of control
    // has to be added here to get its name.
    if (input.kind() == ui::Kind::TextInput || ui::is_choice_group(input.semantics().role)) {
        input.edit_semantics().name = name;
        // Stops at the element that was named, so the search below does not go into its children.
        return;
    }
    // A field with its problem under it.
    if (auto* column = input.as<ui::widgets::Column>(); column && !column->children.empty())
        name_by_label(column->children.front(), name);
}

// Both this and `hint` return a builder, not a finished element, so that a caller can still change
// the colour, as the key's status and the environment notes do.
ui::TextBuilder label(const QString& text) { return body(text, 15).color(styles::THEME().text); }
ui::TextBuilder hint(const QString& text) { return body(text, 13).color(styles::THEME().text_secondary); }

// A labelled field, with a note when an environment variable decides instead.
ui::Element labelled(const SettingsState& st, const QString& name, ui::Element input, const char* variable, const QString& help = {})
{
    // The parts come in the order label, control, help, environment note; the last two are left
    // out when they don't apply.
    std::vector<ui::Element> parts;
    parts.push_back(label(name));
    // Must come before the move on the next line, after which `input` no longer holds the control.
    name_by_label(input, name);
    parts.push_back(std::move(input));
    if (!help.isEmpty())
        parts.push_back(hint(help));
    // `variable` may be null for a setting without one. The note is added to the help and does not
    // replace it, and the field can still be edited: the note tells why an edit may have no effect
    // for now.
    if (variable && st.overridden.contains(QLatin1String(variable)))
        parts.push_back(hint(QStringLiteral("%1 is set in the environment and is used instead.").arg(QLatin1String(variable)))
                            .color(styles::THEME().secondary));
    return ui::column(std::move(parts)).spacing(6).width(Length::Fill());
}

// Describes one list's panel. The texts are plain UTF-8 literals, which lets the table be
// constexpr; list_panel decodes them with fromUtf8, as a placeholder with "…" would come out
// garbled if read as Latin-1.
struct ListInfo {
    List list;
    const char* title;
    const char* help;
    const char* placeholder;
};
// The order is that of the panels on the screen, not the order in which the lists are checked.
// view_settings makes a panel for each entry, so a list left out of the table cannot be edited
// here.
constexpr ListInfo LISTS[] = {
    { List::StudySites, "My study sites", "Always counted as focus, with no screenshot.", "moodle.example.edu" },
    { List::StudyPages, "My study pages", "Single pages counted as focus (a lecture on a video site), with no screenshot.",
      "www.youtube.com/watch?v=…" },
    { List::FocusApps, "My focus applications", "Applications counted as focus.", "Mathematica" },
    { List::Distracting, "Sites that always distract", "Always counted as a distraction; checked first.",
      "news.example.com" },
    { List::DistractingPages, "Pages that always distract", "Single pages always counted as a distraction; checked before the sites.",
      "www.example.com/feed" },
    { List::DistractingApps, "Applications that always distract", "Always counted as a distraction, before any other list.", "Steam" },
    { List::NeverShot, "Sites never to screenshot",
      "Never captured or sent to the AI; counted as a distraction unless listed as a study page or site.", "bank.example.com" },
};

// From the top: title, help, the entries with a Remove button each, and a row to add one. The same
// code serves each list, and `info.list` goes into the messages to say which one is meant.
ui::Element list_panel(const models::SettingsForm& form, const ListInfo& info)
{
    const auto& t = styles::THEME();
    std::vector<ui::Element> rows;
    rows.push_back(heading(QString::fromUtf8(info.title)).color(t.text));
    rows.push_back(hint(QString::fromUtf8(info.help)));
    const QStringList& entries = form.list(info.list);
    if (entries.isEmpty())
        rows.push_back(hint(QStringLiteral("None yet.")));
    // Remove sends the entry exactly as the form holds it, while the text and the button's name
    // use its shown form, so the two may differ without the removal missing. The accessible name
    // includes the entry because the visible word is the same in each row. The key is made from
    // the entry rather than its position, so a row keeps its key when one above it goes.
    for (const QString& entry : entries)
        rows.push_back(ui::row(body(widgets::shown_place(entry), 15).color(t.text).width(Length::Fill()),
                               named(action(QStringLiteral("Remove"), Message(RemoveListItem { info.list, entry })),
                                     QStringLiteral("Remove ") + widgets::shown_place(entry)))
                           .spacing(10)
                           .align_items(ui::Align::Center)
                           .key(qHash(entry)));
    // Finds the text field that belongs to this list; what is typed there lives in the form like
    // any other setting.
    ui::Element add = field(form, models::add_field(info.list), QString::fromUtf8(info.placeholder));
    // The placeholder is a sample entry and would make a misleading name, so the field is named
    // after the list. This comes before the move into the row, and reaches the input even when
    // `field` returned a column with a problem in it.
    name_by_label(add, QStringLiteral("Add to ") + QString::fromUtf8(info.title));
    rows.push_back(ui::row(std::move(add), named(action(QStringLiteral("Add"), Message(AddListItem { info.list })),
                                                 QStringLiteral("Add to ") + QString::fromUtf8(info.title)))
                       .spacing(10)
                       .align_items(ui::Align::Center));
    // The width is set on the panel, so a list with short entries is as wide as the others.
    return panel(ui::column(std::move(rows)).spacing(8)).width(Length::Fill());
}

ui::Element key_panel(const SettingsState& st)
{
    const auto& t = styles::THEME();
    const models::SettingsForm& form = *st.form;
    // Stays empty when none of the cases below applies: the keychain has not answered, is not
    // being asked and has reported no problem.
    QString status;
    ui::Color color = t.text_secondary;
    if (form.key_busy)
        status = QStringLiteral("Asking the keychain…");
    else if (!form.key_problem.isEmpty()) {
        status = QStringLiteral("No keychain service is reachable (%1); the key comes from the environment only "
                                "(GROQ_API_KEY or ATTENTIVORE_LLM_API_KEY).")
                     .arg(form.key_problem);
        // Picks the problem out from the ordinary states, which keep the secondary text colour.
        color = t.secondary;
    } else if (form.key_known && form.key_origin.isEmpty())
        status = QStringLiteral("Set the service's address to keep a key for it.");
    else if (form.key_known)
        status = (form.key_stored ? QStringLiteral("A key is stored in the keychain for %1; it is sent to that service only.")
                                  : QStringLiteral("No key is stored in the keychain for %1."))
                     .arg(form.key_origin);
    std::vector<ui::Element> parts;
    parts.push_back(heading(QStringLiteral("Key")).color(t.text));
    // The last argument makes the input a secure one, which the other fields are not. The key has
    // its own save and remove messages, apart from the Save button of the view.
    parts.push_back(ui::row(field(form, Field::Key, QStringLiteral("Paste the service's key"), true),
                            action(QStringLiteral("Save key"), Message(SaveKey {})),
                            action(QStringLiteral("Remove key"), Message(RemoveKey {})))
                        .spacing(10)
                        .align_items(ui::Align::Center));
    parts.push_back(hint(status).color(color));
    // Each variable that is set gets a line of its own, so two can appear. They are added whatever
    // the status says, since the environment is used before the stored key.
    for (const char* variable : config::settings_file::KEY_VARIABLES)
        if (st.overridden.contains(QLatin1String(variable)))
            parts.push_back(hint(QStringLiteral("%1 is set in the environment and is used before the stored key.").arg(QLatin1String(variable)))
                                .color(t.secondary));
    return panel(ui::column(std::move(parts)).spacing(8)).width(Length::Fill());
}

// "Test", and what the service answered.
ui::Element test_row(const models::SettingsForm& form)
{
    // Shared by the service panel and the set-up view. Both read the same form, so a test started
    // in one shows its result in the other.
    const auto& t = styles::THEME();
    std::vector<ui::Element> row;
    // While a test runs the text takes the button's place, so a second one cannot be started from
    // here. The hint is turned into an Element by hand because both sides of the conditional need
    // a common type.
    row.push_back(form.testing ? ui::Element(hint(QStringLiteral("Testing…"))) : action(QStringLiteral("Test"), Message(TestService {})));
    // The result takes the rest of the row and can wrap there. Its colour follows test_ok, not the
    // words of the result.
    if (!form.test_result.isEmpty())
        row.push_back(body(form.test_result, 14).color(form.test_ok ? t.focus : t.secondary).width(Length::Fill()));
    return ui::row(std::move(row)).spacing(10).align_items(ui::Align::Center);
}

// Address, model and request path, then the test. Each names its environment variable, so the note
// from labelled appears at the very field that is overridden.
ui::Element service_panel(const SettingsState& st)
{
    const auto& t = styles::THEME();
    const models::SettingsForm& form = *st.form;
    std::vector<ui::Element> parts;
    parts.push_back(heading(QStringLiteral("AI service")).color(t.text));
    parts.push_back(hint(QStringLiteral("Any OpenAI-compatible service with a vision model; a local one (llama.cpp's server, Ollama, "
                                        "LM Studio on http://127.0.0.1) keeps every screenshot on this machine.")));
    parts.push_back(labelled(st, QStringLiteral("Address"), field(form, Field::BaseUrl, QStringLiteral("https://api.example.com")),
                             config::settings_file::LLM_BASE_URL.variable, QStringLiteral("Empty: the address this build was made with.")));
    // The placeholders of the model and the path are constants from utils::ai, so an empty field
    // shows a real value and not an invented sample.
    parts.push_back(labelled(st, QStringLiteral("Model"), field(form, Field::Model, utils::ai::AI_MODEL), config::settings_file::LLM_MODEL.variable));
    parts.push_back(labelled(st, QStringLiteral("Request path"), field(form, Field::Path, utils::ai::CHAT_COMPLETIONS_PATH),
                             config::settings_file::LLM_PATH.variable));
    // Test sends no values with it; what is tested is up to the receiver of the message.
    parts.push_back(test_row(form));
    return panel(ui::column(std::move(parts)).spacing(10)).width(Length::Fill());
}

// The short set-up of a first run: the study goal, the relay light and the AI check, each saved
// as the full view saves it; then done, or skipped.
// Starting at login: the system's answer as two chips (a click changes it at once), what the last
// change came to, and where the system waits for the student's approval, its page.
ui::Element start_at_login_row(const SettingsState& st)
{
    using platform::autostart::State;
    const auto& t = styles::THEME();
    // The state comes from `st`, not from the form: this choice is not an edit waiting for Save,
    // and the chips send SetStartAtLogin in place of EditSetting.
    const State state = st.start_at_login.state;
    std::vector<ui::Element> parts;
    parts.push_back(label(QStringLiteral("Start Attentivore when I log in")));
    // Without the feature there is nothing to choose, so the reason stands where the chips would
    // be.
    if (state == State::Unavailable) {
        parts.push_back(hint(QStringLiteral("Not available: ") + st.start_at_login.detail));
    } else {
        // Waiting for approval counts as on, because the student has already said yes: "Yes" stays
        // lit and "No" can still take it back.
        const bool on = state == State::On || state == State::NeedsApproval;
        // The group is named here by hand, with the words of the visible label, because this row
        // is not built through labelled.
        parts.push_back(choices(QStringLiteral("Start Attentivore when I log in"),
                                ui::row(choice_chip(QStringLiteral("No"), Message(SetStartAtLogin { false }), !on),
                                        choice_chip(QStringLiteral("Yes"), Message(SetStartAtLogin { true }), on))
                                    .spacing(8)));
    }
    // The line under the chips says what is left to do when approval is pending, with a button
    // that leads there.
    if (state == State::NeedsApproval)
        parts.push_back(ui::row(hint(QStringLiteral("Waiting for your approval in System Settings, Login Items.")).width(Length::Fill()),
                                action(QStringLiteral("Open Login Items"), Message(OpenLoginItems {})))
                            .spacing(10)
                            .align_items(ui::Align::Center));
    else
        parts.push_back(hint(QStringLiteral("Opens quietly in the status item, without taking the focus.")));
    // The note is set apart from the state: a failed change is shown in the danger colour while
    // the chips go on showing the state that was last read.
    if (!st.start_at_login_note.isEmpty())
        parts.push_back(body(st.start_at_login_note, 13).color(st.start_at_login_failed ? t.danger : t.text_secondary));
    return ui::column(std::move(parts)).spacing(6).width(Length::Fill());
}

// The questions use the same Field values and builders as the full view, so an answer typed here
// is found there when "All settings" is pressed. It is wrapped in its own scroller and takes the
// place of the full view.
ui::Element setup_view(const SettingsState& st)
{
    const auto& t = styles::THEME();
    const models::SettingsForm& form = *st.form;
    using config::settings_file::RELAY;
    std::vector<ui::Element> parts;
    parts.push_back(heading(QStringLiteral("Set up Attentivore"), 20).color(t.text));
    parts.push_back(hint(QStringLiteral("Three answers, each kept as in Settings, where you can change them later.")));
    // A problem is shown at the top whatever it belongs to, as it may come from something that has
    // no field in this short view.
    if (!form.problem.isEmpty())
        parts.push_back(body(form.problem, 14).color(t.danger));
    // The variable is passed here too, so a goal set in the environment is pointed out during the
    // set-up and an answer typed in vain does not puzzle anyone.
    parts.push_back(panel(labelled(st, QStringLiteral("1. What are you studying?"),
                                   field(form, Field::Goal, QStringLiteral("e.g. organic chemistry, reaction mechanisms")),
                                   config::settings_file::STUDY_GOAL.variable,
                                   QStringLiteral("Shown as the active task, and given to the AI so it can tell related pages from unrelated ones.")))
                        .build());
    // The labels are longer than plain yes and no, but the words sent are those of RELAY, the same
    // as in the full view.
    parts.push_back(panel(labelled(st, QStringLiteral("2. Do you have a relay light?"),
                                   choice(form, Field::Relay, RELAY, QStringLiteral("Use the relay light"), QStringLiteral("I have no relay light")),
                                   RELAY.variable, QStringLiteral("A Bluetooth light that goes on while you are distracted.")))
                        .build());
    // Offers the address and the test but not the model or the request path; those are changed in
    // the full view. Its problem and its test result come from the same form.
    parts.push_back(panel(ui::column(label(QStringLiteral("3. The AI check")),
                                     hint(QStringLiteral("Pages Attentivore doesn't know are judged from a screenshot by an AI service. Give its "
                                                         "address and key, or the address of a server on this computer "
                                                         "(http://127.0.0.1:…), which needs no key.")),
                                     labelled(st, QStringLiteral("Address"), field(form, Field::BaseUrl, QStringLiteral("https://api.example.com")),
                                              config::settings_file::LLM_BASE_URL.variable),
                                     test_row(form))
                              .spacing(8))
                        .build());
    // The whole key panel is reused, with its status and its own save button: the key is not among
    // the values that "Save and finish" would have to carry.
    parts.push_back(key_panel(st));
    parts.push_back(panel(start_at_login_row(st)).build());
    // "Save and finish" and "Skip" both send EndSetup and differ in its value. "All settings" asks
    // for the full view instead, without sending EndSetup. The space between them pushes it to the
    // far end, away from the two that finish.
    parts.push_back(ui::row(action(QStringLiteral("Save and finish"), Message(EndSetup { SetupEnd::Done })),
                            action(QStringLiteral("Skip"), Message(EndSetup { SetupEnd::Skip })), ui::horizontal_space(),
                            action(QStringLiteral("All settings"), Message(ShowSetup { false })))
                        .spacing(10)
                        .align_items(ui::Align::Center));
    return scroller(ui::column(std::move(parts)).spacing(12).padding(20).width(Length::Fill()));
}

// The rows show what `st.permissions` holds and do not ask the system again, so they are as old as
// that list. Two rows that are not permissions, presence and the AI check, follow in the same
// layout.
ui::Element permissions_panel(const SettingsState& st)
{
    const auto& t = styles::THEME();
    const models::SettingsForm& form = *st.form;
    std::vector<ui::Element> parts;
    parts.push_back(heading(QStringLiteral("Permissions")).color(t.text));
    parts.push_back(hint(QStringLiteral("What Attentivore may use, as it last saw it.")));
    for (const PermissionRow& row : st.permissions) {
        // Decides the colour of the state alone; the words are chosen further down.
        const bool refused = row.state == platform::State::Refused;
        // The web pages row differs in two ways: its purpose lists the browsers seen, and its
        // state is put in other words.
        const bool web_pages = row.info.id == platform::Permission::WebPages;
        QString purpose = QString::fromLatin1(row.info.purpose);
        // The browsers are asked for at each build, unlike the row's state, so the list can grow
        // while the state stays the same.
        if (web_pages) {
            const QStringList seen = platform::browsers_seen();
            purpose += QStringLiteral(" Browsers seen: ") + (seen.isEmpty() ? QStringLiteral("none yet") : seen.join(QStringLiteral(", ")))
                + QStringLiteral(".");
        }
        std::vector<ui::Element> about;
        about.push_back(body(QString::fromLatin1(row.info.name), 15).color(t.text));
        about.push_back(hint(purpose));
        // The form keeps one answer to "Turn on", so it is shown under the permission that can be
        // switched on from here and not under the others.
        if (platform::can_switch_on(row.info.id) && !form.switched_on.isEmpty())
            about.push_back(body(form.switched_on, 14).color(form.switch_ok ? t.focus : t.secondary));
        std::vector<ui::Element> line;
        // The description fills the width, which lines up the states and buttons at the right
        // edge.
        line.push_back(ui::column(std::move(about)).spacing(2).width(Length::Fill()));
        // Accessibility is on or off, rather than allowed or refused.
        const QString state = !web_pages                             ? platform::state_text(row.state)
            : row.state == platform::State::Allowed                  ? QStringLiteral("on")
            : row.state == platform::State::Refused                  ? QStringLiteral("off")
                                                                     : QStringLiteral("not checked yet");
        // A refusal stands out by its colour as well as by its word.
        line.push_back(body(state, 14).color(refused ? t.secondary : t.text_secondary));
        // Tests the first character: an empty `pane` means that there is no settings page to open,
        // and the button is left out. The pointer itself must not be null.
        if (*row.info.pane)
            line.push_back(action(QStringLiteral("Open"), Message(OpenUrl { QString::fromLatin1(row.info.pane) })));
        // Offered until the permission is allowed, so also while its state is not yet known.
        if (platform::can_switch_on(row.info.id) && row.state != platform::State::Allowed)
            line.push_back(action(QStringLiteral("Turn on"), Message(SwitchOn { row.info.id })));
        // The key comes from the permission and not from its place in the list, so a row can be
        // told from the others if their order changes.
        parts.push_back(ui::row(std::move(line)).spacing(10).align_items(ui::Align::Center).key(int(row.info.id)));
    }
    // Telling presence needs no permission: these are the system's sources that were found.
    const QString presence = !st.presence ? QStringLiteral("found when monitoring first runs")
        : st.presence->isEmpty()          ? QStringLiteral("none found: time without input, a locked screen and sleep are not told apart")
                                          : st.presence->join(QStringLiteral(", "));
    // The text above has three cases: `st.presence` unset means that nothing has been looked for
    // yet, set but empty that no source was found, and otherwise the sources are joined with
    // commas. The unset case has to be tested first, as the others read through it.
    parts.push_back(ui::row(ui::column(body(QStringLiteral("Presence"), 15).color(t.text),
                                       hint(QStringLiteral("Whether you are at the computer: ") + presence))
                                .spacing(2)
                                .width(Length::Fill()),
                            body(QStringLiteral("not needed here"), 14).color(t.text_secondary))
                        .spacing(10)
                        .align_items(ui::Align::Center));
    // The verdict and its text come together from ai_check, so "set up" cannot stand beside a text
    // that says the opposite.
    const AiCheck ai = ai_check(st);
    // Not being set up gets the same colour as a refused permission, since the check cannot work
    // in either case.
    parts.push_back(ui::row(ui::column(body(QStringLiteral("AI check"), 15).color(t.text), hint(ai.text)).spacing(2).width(Length::Fill()),
                            body(ai.set_up ? QStringLiteral("set up") : QStringLiteral("not set up"), 14)
                                .color(ai.set_up ? t.text_secondary : t.secondary))
                        .spacing(10)
                        .align_items(ui::Align::Center));
    return panel(ui::column(std::move(parts)).spacing(8)).width(Length::Fill());
}

} // namespace

// Asks the platform about each permission and returns a fresh list; the views read such rows from
// `st.permissions` and do not call this themselves.
std::vector<PermissionRow> permissions_now()
{
    std::vector<PermissionRow> rows;
    // When no relay light is wanted, Bluetooth is reported as NotNeeded and platform::state is not
    // called for it. The wish is read from config::settings and not from the form, so a choice
    // that is still being edited makes no difference here.
    for (const platform::PermissionInfo& p : platform::permissions_used())
        rows.push_back({ p, p.id == platform::Permission::Bluetooth && !config::settings::relay_wanted() ? platform::State::NotNeeded
                                                                                                       : platform::state(p.id) });
    return rows;
}

// Tells from the form and the environment whether a check could be made; nothing is sent to the
// service to find out. The tests run from what settles the matter alone to what is still open, and
// the first that holds gives the answer.
AiCheck ai_check(const SettingsState& st)
{
    const models::SettingsForm& form = *st.form;
    // Added to the two answers that are final, no address and no key. It is left off while the
    // keychain is being asked, because a key may yet turn up.
    const QString unknown = QStringLiteral(", so every page Attentivore doesn't know counts as a distraction.");
    // Comes first because a local service needs no key: with it, neither the origin nor the key
    // variables matter.
    if (form.service_local)
        return { true, QStringLiteral("The service is on this computer and needs no key.") };
    // Comes before the keys, as a key without an address to send it to is of no use: with
    // GROQ_API_KEY set and no origin the answer is still "not set up".
    if (form.key_origin.isEmpty())
        return { false, QStringLiteral("No service address is set") + unknown };
    // The environment is looked at before the stored key, in the order in which key_panel says
    // they are used. When two variables are set, the first in KEY_VARIABLES is the one named.
    for (const char* variable : config::settings_file::KEY_VARIABLES)
        if (st.overridden.contains(QLatin1String(variable)))
            return { true, QStringLiteral("The key comes from %1.").arg(QLatin1String(variable)) };
    // Tested before key_busy, so a key already known to be stored keeps the check "set up" while
    // the keychain is asked again.
    if (form.key_stored)
        return { true, QStringLiteral("A key is stored for %1.").arg(form.key_origin) };
    // Counts as not set up for the moment; the text says that the answer is still to come.
    if (form.key_busy)
        return { false, QStringLiteral("Asking the keychain whether a key is stored for %1…").arg(form.key_origin) };
    // Reached when there is an address elsewhere, no key in the environment, none stored and no
    // question under way.
    return { false, QStringLiteral("No key is set for %1").arg(form.key_origin) + unknown };
}

// The caller gets one element: the full view or the set-up, with or without the question about
// unsaved changes above it.
ui::Element view_settings(const SettingsState& st)
{
    const auto& t = styles::THEME();
    const models::SettingsForm& form = *st.form;
    std::vector<ui::Element> parts;

    // Between the title and Save there is one item that fills the width, a problem, a note or an
    // empty space, so the button stays at the right edge. A problem is shown in preference to a
    // note when the form holds both.
    std::vector<ui::Element> bar;
    bar.push_back(heading(QStringLiteral("Settings"), 20).color(t.text));
    // What the last save came to, beside the button, wrapped within the room left.
    if (!form.problem.isEmpty())
        bar.push_back(body(form.problem, 14).color(t.secondary).width(Length::Fill()));
    else if (!form.note.isEmpty())
        bar.push_back(body(form.note, 14).color(t.focus).width(Length::Fill()));
    else
        bar.push_back(ui::horizontal_space());
    // Sends no values: the receiver saves what the edit messages have put into the form.
    bar.push_back(action(QStringLiteral("Save"), Message(SaveSettings {})));
    parts.push_back(ui::row(std::move(bar)).spacing(10).align_items(ui::Align::Center));

    // The goal comes first and is the same field as the first question of the set-up, with a
    // longer placeholder.
    parts.push_back(panel(labelled(st, QStringLiteral("Study goal"),
                                   field(form, Field::Goal, QStringLiteral("What are you working on? e.g. organic chemistry, reaction mechanisms")),
                                   config::settings_file::STUDY_GOAL.variable,
                                   QStringLiteral("Shown as the active task, and given to the AI so it can tell related pages from unrelated ones.")))
                        .build());
    for (const ListInfo& info : LISTS)
        parts.push_back(list_panel(form, info));
    using config::settings_file::LOCAL_FILES;
    // The labels follow the order of the setting's two words: the first chip sends `first`, the
    // second `second`. Swapping the labels alone would turn the meaning round.
    parts.push_back(panel(labelled(st, QStringLiteral("Local files"),
                                   choice(form, Field::LocalFiles, LOCAL_FILES, QStringLiteral("Never screenshot"),
                                          QStringLiteral("Judge like any page")),
                                   LOCAL_FILES.variable,
                                   QStringLiteral("Files opened from this computer (file://) are private: never captured or sent to the "
                                                  "AI, and counted as focus unless a list says otherwise. A folder counts in the site "
                                                  "lists: ~/lectures.")))
                        .build());
    // The service comes before its key because the key is kept for one address, the one that
    // key_panel names.
    parts.push_back(service_panel(st));
    parts.push_back(key_panel(st));
    using config::settings_file::GRACE_SECONDS;
    using config::settings_file::SCREENSHOT_MAX_SIDE;
    using config::settings_file::AWAY_MINUTES;
    using config::settings_file::DAILY_TARGET_MINUTES;
    // The four numbers are edited as text like any other field. Each placeholder is the setting's
    // own fallback turned into text, so what an empty field shows follows the settings table and
    // has no second copy here to keep in step. A value that is refused comes back as the form's
    // problem and is shown under its field.
    parts.push_back(panel(ui::column(labelled(st, QStringLiteral("Grace period (seconds)"),
                                              field(form, Field::Grace, QString::number(GRACE_SECONDS.fallback)), GRACE_SECONDS.variable,
                                              QStringLiteral("How long a distraction may last before the light goes on and it counts. "
                                                             "0: at once.")),
                                     labelled(st, QStringLiteral("Largest screenshot side (pixels)"),
                                              field(form, Field::MaxSide, QString::number(SCREENSHOT_MAX_SIDE.fallback)),
                                              SCREENSHOT_MAX_SIDE.variable,
                                              QStringLiteral("Larger screenshots are scaled down before they are sent.")),
                                     labelled(st, QStringLiteral("Away after (minutes without input)"),
                                              field(form, Field::Away, QString::number(AWAY_MINUTES.fallback)), AWAY_MINUTES.variable,
                                              QStringLiteral("Time without keyboard or mouse is not counted; a locked screen or a sleeping "
                                                             "computer never is. A video keeping the screen on counts as there. 0: never by input.")),
                                     labelled(st, QStringLiteral("Daily focus target (minutes)"),
                                              field(form, Field::Target, QString::number(DAILY_TARGET_MINUTES.fallback)),
                                              DAILY_TARGET_MINUTES.variable,
                                              QStringLiteral("Today's focused time against it in the Overview, and your streak in the "
                                                             "Inspect tab. 0: none.")))
                              .spacing(12))
                        .build());
    using config::settings_file::KEEP_RUNNING;
    using config::settings_file::START_MONITORING;
    using config::settings_file::NUDGES;
    using config::settings_file::RELAY;
    // The first four are edits that wait for Save, and each names its variable. The last row,
    // starting at login, acts at once and so does not belong to what Save or Discard decide.
    parts.push_back(panel(ui::column(labelled(st, QStringLiteral("Relay light"),
                                              choice(form, Field::Relay, RELAY, QStringLiteral("Use the relay light"),
                                                     QStringLiteral("I have no relay light")),
                                              RELAY.variable,
                                              QStringLiteral("Without one, Attentivore never scans for it nor asks for Bluetooth.")),
                                     labelled(st, QStringLiteral("Nudges"),
                                              choice(form, Field::Nudges, NUDGES, QStringLiteral("On"), QStringLiteral("Off")), NUDGES.variable,
                                              QStringLiteral("A system notification when a distraction counts: one per distraction, "
                                                             "at most one every 5 minutes, none while this window is in front.")),
                                     labelled(st, QStringLiteral("Keep running in the menu bar when the window is closed"),
                                              choice(form, Field::KeepRunning, KEEP_RUNNING, QStringLiteral("No"), QStringLiteral("Yes")),
                                              KEEP_RUNNING.variable,
                                              QStringLiteral("Then only Quit in the menu bar's menu ends Attentivore.")),
                                     labelled(st, QStringLiteral("Start monitoring when Attentivore starts"),
                                              choice(form, Field::StartMonitoring, START_MONITORING, QStringLiteral("No"), QStringLiteral("Yes")),
                                              START_MONITORING.variable,
                                              QStringLiteral("Otherwise monitoring waits for the switch in the Overview.")),
                                     start_at_login_row(st))
                              .spacing(12))
                        .build());
    // Last, because it mostly reports: its buttons open a page or switch something on, and none of
    // them edits the form.
    parts.push_back(permissions_panel(st));
    // The set-up has its own scroller and stands in for the whole view, heading and Save button
    // included.
    ui::Element all = form.setup ? setup_view(st) : scroller(ui::column(std::move(parts)).spacing(12).padding(20).width(Length::Fill()));
    // Without a question to ask, the view is returned as it is, with no column around it.
    if (!form.leaving)
        return all;
    // Asked to leave with changes not saved: the question stays above the view, where the back
    // arrow that asked it is, whatever the view is scrolled to.
    std::vector<ui::Element> ask;
    // The question is built apart from the view, so it can stand above the set-up as well as above
    // the full settings.
    ask.push_back(body(QStringLiteral("Some changes are not saved."), 15).color(t.text));
    // Saving from here can fail too. The reason is repeated beside the question because the field
    // it belongs to may be scrolled out of sight.
    if (!form.problem.isEmpty())
        ask.push_back(body(form.problem, 14).color(t.danger));
    // The three answers are one message with different values, so the receiver decides in one
    // place whether to leave.
    ask.push_back(ui::row(action(QStringLiteral("Save"), Message(LeaveSettings { LeaveChoice::Save })),
                          action(QStringLiteral("Discard"), Message(LeaveSettings { LeaveChoice::Discard })),
                          action(QStringLiteral("Keep editing"), Message(LeaveSettings { LeaveChoice::KeepEditing })))
                      .spacing(10));
    // The question is outside the scroller held in `all`, which is what keeps it in view. Its side
    // padding of 20 equals that of the column below, so the edges line up, and the 0 leaves the
    // gap between them to the padding of that column.
    return ui::column(ui::container(panel(ui::column(std::move(ask)).spacing(8)).build()).padding(ui::Padding(10, 20, 0, 20)), std::move(all))
        .width(Length::Fill())
        .height(Length::Fill());
}

} // namespace gui::views::settings
