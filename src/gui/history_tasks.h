#pragma once

// The history's work for the dashboard, done on the task pool. Each task is given values (never
// the model), opens the history itself and ends in the message that brings its outcome back to
// the main thread.

#include "gui/messages.h"
#include "history/report.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace gui::history_tasks {

// A fresh report of `range`; none when the history's version is still `known_version`.
Message load_report(const QString& path, history::Range range, std::int64_t known_version, std::int64_t target_ms);
// The range's stretches as a new CSV file in `folder`. `mark` is export_mark() as the export was
// asked for: stop_exports() after it ends the export early, its unfinished file removed.
Message export_range(const QString& path, const QString& folder, history::Range range, std::uint64_t mark);
std::uint64_t export_mark();
// Ends every export asked for until now (the window is closing: it does not wait for them).
void stop_exports();
// Every stretch, session and planned session deleted.
Message erase(const QString& path);
// The stretches of [from, to) re-marked as `correction` says (an application or a site).
Message remark(const QString& path, const QDateTime& from, const QDateTime& to, const messages::msg::Correct& correction);
// The planned session the history holds as running, if any.
Message running_plan(const QString& path);
// A planned session recorded as it starts or ends (the history is made when there is none).
Message save_plan(const QString& path, const history::Plan& plan);
// A session's figures from the history, once the monitor has written up to its end.
Message summarise(const QString& path, const history::Plan& plan, const std::optional<history::PlanFigures>& fallback, bool break_started);

} // namespace gui::history_tasks
