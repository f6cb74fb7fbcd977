// Corrections: a page, a site or an application counted as study or as a distraction from the
// next check on, from a notification or the Inspect tab, and the range's history re-marked when
// the student asks.

#include "config/page_key.h"
#include "config/settings_file.h"
#include "gui/app.h"
#include "gui/history_tasks.h"
#include "gui/widgets.h"

namespace gui::app {

using namespace messages::msg;
using models::List;
using models::NotificationType;

Command AttentivoreGUI::on(CountAsStudy m)
{
    auto it = std::find_if(notifications.begin(), notifications.end(), [&](const Notification& n) { return n.id == m.id; });
    if (it == notifications.end() || it->correctable.isEmpty() || it->corrected)
        return Command::none();
    const Scope scope = !it->correctable_site ? Scope::App : m.scope == Scope::Page && !it->correctable_page.isEmpty() ? Scope::Page : Scope::Site;
    if (!apply_correction(true, scope, it->correctable, it->correctable_page))
        return Command::none();
    it->corrected = true;
    it->corrected_as = scope == Scope::Page ? it->correctable_page : it->correctable;
    it->read = true;
    return Command::none();
}

Command AttentivoreGUI::on(Correct m)
{
    if (m.subject.isEmpty() || !apply_correction(m.study, m.scope, m.subject, m.page))
        return Command::none();
    // Said back: what changed, and what it changes from now on.
    const bool folder = config::is_folder(m.subject);
    const QString what = m.scope == Scope::Page ? QStringLiteral("The page ") + widgets::shown_place(m.page, 60)
        : m.scope == Scope::Site && folder      ? QStringLiteral("The folder ") + widgets::shown_place(m.subject, 60) + QStringLiteral(" and the folders in it")
        : m.scope == Scope::Site                 ? widgets::shown(m.subject, 60) + QStringLiteral(" and the sites below it")
                                                 : widgets::shown(m.subject, 60);
    QString said = QStringLiteral("%1 now counts as %2, from the next second on").arg(what, m.study ? QStringLiteral("study") : QStringLiteral("a distraction"));
    if (m.remark && m.scope != Scope::Page)
        said += QStringLiteral(", and in this range's history");
    const char* list = m.scope == Scope::Page ? (m.study ? "My study pages" : "Pages that always distract")
        : m.scope == Scope::Site              ? (m.study ? "My study sites" : "Sites that always distract")
                                              : (m.study ? "My focus applications" : "Applications that always distract");
    said += QStringLiteral(". Settings lists it under \u201c%1\u201d.").arg(QLatin1String(list));
    add_notification(Notification::make(QStringLiteral("Correction Saved"), said, NotificationType::Info));
    if (active_tab == Tab::Inspect) {
        inspect_outcome = said;
        inspect_outcome_failed = false;
    } else if (active_tab == Tab::Overview) {
        overview_said = said;
        overview_said_for = { status_subject, status_page };
    }
    if (!m.remark || m.scope == Scope::Page)
        return Command::none();
    // The range shown, re-marked as the student now says.
    const QDateTime now = clock();
    const QDateTime from = history::range_start(inspect_range, now);
    return Command::perform([path = history_path, from, now, m] { return history_tasks::remark(path, from, now, m); });
}

Command AttentivoreGUI::on(RemarkHistory m)
{
    remark_history = m.on;
    return Command::none();
}

Command AttentivoreGUI::on(HistoryRemarked m)
{
    if (!m.error.isEmpty())
        add_notification(Notification::make(QStringLiteral("History Not Changed"), m.error, NotificationType::Warning));
    else
        add_notification(Notification::make(QStringLiteral("History Changed"), QStringLiteral("%1 stretches re-marked as you said.").arg(m.rows),
                                            NotificationType::Info));
    report.reset();
    return load_report();
}

bool AttentivoreGUI::apply_correction(bool study, Scope scope, const QString& subject, const QString& page)
{
    // The entry goes into the list the student chose and out of the one that says the opposite.
    List to = List::StudySites, from = List::Distracting;
    // Hosts and application names are kept in lower case; a folder's path as it is.
    QString entry = config::is_folder(subject) ? subject : subject.toLower();
    switch (scope) {
    case Scope::Page:
        to = study ? List::StudyPages : List::DistractingPages;
        from = study ? List::DistractingPages : List::StudyPages;
        entry = page;
        break;
    case Scope::Site:
        to = study ? List::StudySites : List::Distracting;
        from = study ? List::Distracting : List::StudySites;
        break;
    case Scope::App:
        to = study ? List::FocusApps : List::DistractingApps;
        from = study ? List::DistractingApps : List::FocusApps;
        break;
    }
    if (entry.isEmpty())
        return false;
    // A page with an address of a megabyte would make a settings file too large to read again.
    if (entry.size() > config::settings_file::MAX_ENTRY_LENGTH) {
        add_notification(Notification::make(QStringLiteral("Not Counted"),
                                            QStringLiteral("This %1 is too long to keep in a list (at most %2 characters): %3")
                                                .arg(scope == Scope::Page ? QStringLiteral("page's address") : QStringLiteral("name"))
                                                .arg(config::settings_file::MAX_ENTRY_LENGTH)
                                                .arg(widgets::shown(entry, 60)),
                                            NotificationType::Warning));
        return false;
    }
    config::settings_file::Values v = config::settings_file::current();
    models::add_to(v, to, entry);
    models::list_in(v, from).removeAll(entry);
    if (!save_settings(v)) {
        add_notification(Notification::make(QStringLiteral("Settings Not Saved"), settings.problem, NotificationType::Warning));
        return false;
    }
    return true;
}

} // namespace gui::app
