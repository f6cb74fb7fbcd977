/*
 * Turns what is typed in the settings fields into values that can be saved, or into words for what
 * is wrong. Saved values are copied into a draft, with the numbers kept apart as text so that
 * half-typed input survives; settings_from then trims, parses and checks a copy of the draft, and
 * the form itself stays as typed. Lists take another path: list_entry normalises one typed entry
 * and add_to appends it.
 */
#include "gui/models/settings_form.h"
#include "config/page_key.h"

#include "utils/ai.h"

#include <QUrl>

namespace gui::models {

QStringList& list_in(config::settings_file::Values& values, List list)
{
    // as_const picks the const overload, without which this would call itself forever; casting
    // const away is sound because values came in as non-const.
    return const_cast<QStringList&>(list_in(std::as_const(values), list));
}

const QStringList& list_in(const config::settings_file::Values& values, List list)
{
    switch (list) {
    case List::FocusApps: return values.focus_apps;
    case List::StudySites: return values.study_sites;
    case List::Distracting: return values.distracting_sites;
    case List::NeverShot: return values.never_screenshot;
    case List::StudyPages: return values.study_pages;
    case List::DistractingPages: return values.distracting_pages;
    case List::DistractingApps: return values.distracting_apps;
    }
    return values.focus_apps;
}

Field add_field(List list)
{
    switch (list) {
    case List::FocusApps: return Field::AddFocusApp;
    case List::StudySites: return Field::AddStudySite;
    case List::Distracting: return Field::AddDistracting;
    case List::NeverShot: return Field::AddNeverShot;
    case List::StudyPages: return Field::AddStudyPage;
    case List::DistractingPages: return Field::AddDistractingPage;
    case List::DistractingApps: return Field::AddDistractingApp;
    }
    return Field::AddFocusApp;
}

std::optional<List> list_added_by(Field field)
{
    // Searches add_field rather than keeping a second table, so the two can't disagree;
    // Field::Goal, say, matches no list and gives nullopt.
    for (List l : ALL_LISTS)
        if (add_field(l) == field)
            return l;
    return std::nullopt;
}

SettingsForm SettingsForm::from(const config::settings_file::Values& values)
{
    SettingsForm f;
    f.show_saved(values);
    return f;
}

void SettingsForm::show_saved(const config::settings_file::Values& values)
{
    saved = values;
    draft = values;
    for (size_t i = 0; i < std::size(NUMBER_FIELDS); ++i)
        number_text[i] = QString::number(values.*NUMBER_FIELDS[i].setting.member);
}

QString& SettingsForm::text(Field f) { return const_cast<QString&>(std::as_const(*this).text(f)); }

const QString& SettingsForm::text(Field f) const
{
    // The "add" fields and number fields are looked up first, so the switch sees only what is
    // left. Its default serves Field::Key, and a new text field without a case would end up
    // sharing the key's text.
    if (const auto list = list_added_by(f))
        return adding[size_t(*list)];
    for (size_t i = 0; i < std::size(NUMBER_FIELDS); ++i)
        if (NUMBER_FIELDS[i].field == f)
            return number_text[i];
    switch (f) {
    case Field::Goal: return draft.study_goal;
    case Field::BaseUrl: return draft.llm_base_url;
    case Field::Model: return draft.llm_model;
    case Field::Path: return draft.llm_path;
    case Field::Relay: return draft.relay;
    case Field::Nudges: return draft.nudges;
    case Field::KeepRunning: return draft.keep_running;
    case Field::StartMonitoring: return draft.start_monitoring;
    case Field::LocalFiles: return draft.local_files;
    default: return key_text;
    }
}

QStringList& SettingsForm::list(List l) { return list_in(draft, l); }

const QStringList& SettingsForm::list(List l) const { return list_in(draft, l); }

bool SettingsForm::dirty() const
{
    // Compares the values that would be saved, not the raw text: " 30 " against a saved 30 is no
    // change. Text that can't be parsed or fails a check counts as unsaved.
    auto values = settings_from(*this);
    return !values || *values != saved;
}

namespace {

std::optional<int> whole_number(const QString& text, const config::settings_file::NumberSetting& setting)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || !config::settings_file::in_range(setting, n))
        return std::nullopt;
    return n;
}

} // namespace

std::expected<config::settings_file::Values, QString> settings_from(const SettingsForm& form)
{
    // The draft's numbers may be stale, since typing goes to number_text; the loop below
    // overwrites each of them.
    config::settings_file::Values v = form.draft;
    v.study_goal = v.study_goal.trimmed();
    v.llm_base_url = v.llm_base_url.trimmed();
    v.llm_model = v.llm_model.trimmed();
    v.llm_path = v.llm_path.trimmed();
    for (size_t i = 0; i < std::size(NUMBER_FIELDS); ++i) {
        const auto& setting = NUMBER_FIELDS[i].setting;
        const auto n = whole_number(form.number_text[i], setting);
        if (!n)
            return std::unexpected(QStringLiteral("The %1 must be a whole number of %2 from %3 to %4.")
                                       .arg(QLatin1String(setting.what), QLatin1String(setting.unit))
                                       .arg(setting.min)
                                       .arg(setting.max));
        v.*setting.member = *n;
    }
    if (const QString problem = base_url_problem(v.llm_base_url); !problem.isEmpty())
        return std::unexpected(problem);
    if (!v.llm_path.isEmpty() && !utils::ai::check_path(v.llm_path))
        return std::unexpected(QStringLiteral("The request path must start with / and hold no spaces."));
    return v;
}

std::optional<Field> field_in_error(const SettingsForm& form)
{
    // Runs the checks in the order settings_from does, numbers, address, path, so the field
    // returned matches its message; change both together.
    for (const NumberField& f : NUMBER_FIELDS)
        if (!whole_number(form.text(f.field), f.setting))
            return f.field;
    if (!base_url_problem(form.draft.llm_base_url.trimmed()).isEmpty())
        return Field::BaseUrl;
    const QString path = form.draft.llm_path.trimmed();
    if (!path.isEmpty() && !utils::ai::check_path(path))
        return Field::Path;
    return std::nullopt;
}

QString base_url_problem(const QString& address)
{
    // An empty address passes, so the service can be left unset.
    if (address.isEmpty() || utils::ai::check_base_url(address))
        return {};
    return QStringLiteral("The service address must be https://, or http:// for this machine (localhost, 127.0.0.1, ::1).");
}

std::expected<QString, QString> list_entry(List list, const QString& typed)
{
    const QString t = typed.trimmed();
    // The empty error text still refuses the entry but leaves nothing to show.
    if (t.isEmpty())
        return std::unexpected(QString());
    if (list == List::StudyPages || list == List::DistractingPages) {
        // fromUserInput supplies a missing scheme, so "moodle.org/x" is read as a web address
        // before its key is made.
        const auto key = config::page_key(QUrl::fromUserInput(t).toString());
        if (!key || t.size() > 2000)
            return std::unexpected(QStringLiteral("\"%1\" is not a page: type or paste its address.").arg(t.left(80)));
        return *key;
    }
    // Application names are settled before the folder and host rules, which the two site lists and
    // NeverShot go through.
    if (list == List::FocusApps || list == List::DistractingApps) {
        if (t.size() > 200)
            return std::unexpected(QStringLiteral("An application name is at most 200 characters."));
        return t.toLower();
    }
    // A folder of local files ("/home/me/lectures", "~/lectures", "file:///home/me/lectures").
    if (const auto folder = config::entry_folder(t)) {
        if (folder->size() > config::settings_file::MAX_ENTRY_LENGTH)
            return std::unexpected(QStringLiteral("A folder's address is at most %1 characters.").arg(config::settings_file::MAX_ENTRY_LENGTH));
        return *folder;
    }
    const QUrl url = QUrl::fromUserInput(t);
    QString host = url.host().toLower();
    // A trailing dot names the same host, so "Moodle.org." and "moodle.org" must give one entry.
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    // A bare word such as "moodle" has no dot and is refused; localhost is the exception.
    if (!url.isValid() || host.isEmpty() || (!host.contains(QLatin1Char('.')) && host != QLatin1String("localhost")))
        return std::unexpected(QStringLiteral("\"%1\" is not a site: type its address, like moodle.org.").arg(t.left(80)));
    return host;
}

void add_to(config::settings_file::Values& values, List list, const QString& entry)
{
    QStringList& l = list_in(values, list);
    // contains compares exactly, case included, so entries need list_entry's normal form for
    // duplicates to be caught.
    if (!l.contains(entry))
        l.append(entry);
}

} // namespace gui::models
