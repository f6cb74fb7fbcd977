#include "history/csv_export.h"
#include "gui/history_tasks.h"
#include "app/history_writer.h"

#include "utils/notices.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace gui::history_tasks {

using namespace messages::msg;

namespace {

// Counts the times exports were stopped: an export whose mark is behind it stops.
std::atomic<std::uint64_t> export_stops { 0 };

// How long a summary waits for the monitor's last stretches, in 50 ms steps: the time between
// two writes of a running stretch's end, and 3 s for a slow cycle.
constexpr int SUMMARY_WAIT_STEPS = int((::app::monitor::HistoryWriter::WRITE_EVERY_MS + 3000) / 50);

// `read` of the history opened for reading beside the monitor, or `failed` with why it could
// not be opened.
template<class Read, class Failed>
auto reading(const QString& path, Read read, Failed failed) -> decltype(read(std::declval<history::Store&>()))
{
    auto store = history::Store::open_for_reading(path);
    if (!store)
        return failed(store.error().message);
    return read(**store);
}

} // namespace

Message load_report(const QString& path, history::Range range, std::int64_t known_version, std::int64_t target_ms)
{
    return reading(
        path,
        [&](history::Store& store) {
            if (store.version() == known_version)
                return Message(HistoryLoaded { nullptr, {} });
            return Message(HistoryLoaded {
                std::make_shared<const history::Report>(history::make_report(store, range, QDateTime::currentDateTime(), 8, target_ms)), {} });
        },
        [](const QString& error) { return Message(HistoryLoaded { nullptr, error }); });
}

std::uint64_t export_mark() { return export_stops.load(); }

void stop_exports() { ++export_stops; }

Message export_range(const QString& path, const QString& folder, history::Range range, std::uint64_t mark)
{
    return reading(
        path,
        [&](history::Store& store) {
            const QDateTime now = QDateTime::currentDateTime();
            const QString stem = QStringLiteral("attentivore-history-%1-%2")
                                     .arg(history::to_string(range).replace(QLatin1Char(' '), QLatin1Char('-')),
                                          now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
            auto written = history::export_csv(store, history::range_start(range, now), now, folder, stem,
                                               [mark] { return export_stops.load() != mark; });
            if (!written)
                return Message(HistoryExported { {}, written.error().message, 0 });
            return Message(HistoryExported { written->path, {}, written->rows });
        },
        [](const QString& error) { return Message(HistoryExported { {}, error, 0 }); });
}

Message erase(const QString& path)
{
    return reading(
        path,
        [](history::Store& store) {
            auto erased = store.erase_all();
            return Message(HistoryErased { erased ? QString() : erased.error().message });
        },
        [](const QString& error) { return Message(HistoryErased { error }); });
}

Message remark(const QString& path, const QDateTime& from, const QDateTime& to, const Correct& m)
{
    return reading(
        path,
        [&](history::Store& store) {
            auto done = store.remark(from, to, m.scope == Scope::App ? m.subject : QString(), m.scope == Scope::Site ? m.subject : QString(),
                                     !m.study);
            return done ? Message(HistoryRemarked { {}, *done }) : Message(HistoryRemarked { done.error().message, 0 });
        },
        [](const QString& error) { return Message(HistoryRemarked { error, 0 }); });
}

Message running_plan(const QString& path)
{
    return reading(
        path, [](history::Store& store) { return Message(PlanRestored { store.running_plan() }); },
        [](const QString&) { return Message(PlanRestored { std::nullopt }); });
}

Message save_plan(const QString& path, const history::Plan& plan)
{
    QString moved_to;
    auto store = history::Store::open(path, &moved_to);
    if (!moved_to.isEmpty())
        ::utils::notices::raise(::utils::notices::Notice::HistoryMovedAside, moved_to);
    if (!store)
        return Message(PlanSaved { store.error().message });
    auto saved = (*store)->save_plan(plan);
    return Message(PlanSaved { saved ? QString() : saved.error().message });
}

Message summarise(const QString& path, const history::Plan& plan, const std::optional<history::PlanFigures>& fallback, bool break_started)
{
    const auto figures = reading(
        path,
        [&](history::Store& store) {
            // The monitor writes a running stretch's end every few seconds: its stretches up to
            // the end are waited for (a few seconds more at most: a slow page check holds its
            // cycle up).
            for (int i = 0; i < SUMMARY_WAIT_STEPS && store.recording_toward(plan.end); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return std::optional<history::PlanFigures>(history::plan_figures(store, plan.start, plan.end));
        },
        [](const QString&) { return std::optional<history::PlanFigures>(); });
    return Message(SessionSummarised { plan, figures, fallback, break_started });
}

} // namespace gui::history_tasks
