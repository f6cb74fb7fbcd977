// The history views on the dashboard's side: the range shown, its report, the export and erasing.

#include "history/session_request.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "gui/app.h"
#include "gui/history_tasks.h"

namespace gui::app {

using namespace messages::msg;
using models::NotificationType;

// A target of zero counts as not set; start-up asks this before it reads a first report.
bool AttentivoreGUI::daily_target_set() const { return config::settings::number(config::settings_file::DAILY_TARGET_MINUTES) > 0; }

// Builds the report on the task pool, one load at a time: a call during a load does nothing, and
// HistoryLoaded ends the wait.
Command AttentivoreGUI::load_report()
{
    if (report_loading)
        return Command::none();
    report_loading = true;
    // The version counts as known only when the held report covers the range now shown; -1 stands
    // for nothing to compare with.
    const std::int64_t known = report && report->range == inspect_range ? report->version : -1;
    const std::int64_t target_ms = std::int64_t(config::settings::number(config::settings_file::DAILY_TARGET_MINUTES)) * 60'000;
    const std::int64_t known_target = report ? report->target_ms : -1;
    // A changed target needs a new report even from an unchanged history: going from 120 to 90
    // minutes compares 7,200,000 with 5,400,000 ms, so -1 is passed on. Values are captured
    // because the task runs off the main thread.
    return Command::perform([path = history_path, range = inspect_range, known = known_target == target_ms ? known : -1, target_ms] {
        return history_tasks::load_report(path, range, known, target_ms);
    });
}

Command AttentivoreGUI::on(ChangeInspectRange m)
{
    inspect_range = m.range;
    inspect_outcome.clear();
    // With no report held, load_report() passes -1 as the known version.
    report.reset();
    return load_report();
}

Command AttentivoreGUI::on(HistoryLoaded m)
{
    // Cleared on failure too, or load_report() would turn down every later call.
    report_loading = false;
    if (m.report) {
        report = m.report;
        report_error.clear();
    } else if (!m.error.isEmpty()) {
        // Neither a report nor an error means the history's version is unchanged, so the report
        // held stays.
        report.reset();
        report_error = m.error;
    }
    return Command::none();
}

Command AttentivoreGUI::on(ExportHistory)
{
    // One at a time: the button is disabled meanwhile, and a click already queued is dropped.
    if (exporting)
        return Command::none();
    exporting = true;
    inspect_outcome = QStringLiteral("Exporting…");
    inspect_outcome_failed = false;
    // The mark is read here, not inside the task, so that stop_exports() also ends an export still
    // waiting to run: a mark of 0 no longer matches a count of 1.
    return Command::perform([path = history_path, folder = export_folder, range = inspect_range, mark = history_tasks::export_mark()] {
        return history_tasks::export_range(path, folder, range, mark);
    });
}

Command AttentivoreGUI::on(HistoryExported m)
{
    exporting = false;
    // Said beside the button, and kept as a notification.
    inspect_outcome_failed = !m.error.isEmpty();
    if (!inspect_outcome_failed) {
        inspect_outcome = QStringLiteral("%1 stretches saved to %2").arg(m.rows).arg(m.path);
        add_notification(Notification::make(QStringLiteral("History Exported"), inspect_outcome, NotificationType::Info));
    } else {
        inspect_outcome = QStringLiteral("Export failed: ") + m.error;
        add_notification(Notification::make(QStringLiteral("Export Failed"), m.error, NotificationType::Warning));
    }
    return Command::none();
}

Command AttentivoreGUI::on(EraseHistory)
{
    confirm_erase = true;
    return Command::none();
}

Command AttentivoreGUI::on(ConfirmEraseHistory m)
{
    // Either answer closes the question; only a yes goes on to erase.
    confirm_erase = false;
    if (!m.erase)
        return Command::none();
    // The monitor starts a new session at its next cycle: nothing it writes refers to what is
    // erased.
    history::request_new_session();
    return Command::perform([path = history_path] { return history_tasks::erase(path); });
}

Command AttentivoreGUI::on(HistoryErased m)
{
    inspect_outcome_failed = !m.error.isEmpty();
    inspect_outcome = inspect_outcome_failed ? QStringLiteral("Not erased: ") + m.error : QStringLiteral("The history was erased.");
    if (m.error.isEmpty())
        add_notification(Notification::make(QStringLiteral("History Erased"), QStringLiteral("Every recorded session has been deleted."),
                                            NotificationType::Info));
    else
        add_notification(Notification::make(QStringLiteral("History Not Erased"), m.error, NotificationType::Warning));
    // Dropped after a failure as well, so the next load does not rely on the old version.
    report.reset();
    return load_report();
}

} // namespace gui::app
