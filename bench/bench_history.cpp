// The history: what one monitor cycle costs to record, what a report over 30 days of history
// (about 100 000 stretches) costs to make, and a frame of the Inspect tab showing it; and with a
// million stretches in the 30 days, the report and the CSV export.

#include "gui/app.h"
#include "history/csv_export.h"
#include "gui/views/inspect.h"
#include "gui_main.h"
#include "history/report.h"
#include "history/store.h"
#include "ui/renderer.h"
#include "ui/window.h"

#include <QDir>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Made on the first call and shared by the stores and exports below. full_store() and
// million_store() call it while their own static is still being built, so the directory is
// finished first and, as statics are destroyed in reverse order, removed after those stores are
// gone.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// 30 days up to now, a stretch every 26 seconds (about 100 000), in changing applications.
history::Store& full_store()
{
    // The lambda runs once, on the first call, so the benchmarks that share this store fill it a
    // single time, outside their timed loops.
    static std::unique_ptr<history::Store> store = [] {
        auto s = history::Store::open(folder().filePath("full.sqlite"));
        if (!s)
            qFatal("%s", qPrintable(s.error().message));
        const QDateTime now = QDateTime::currentDateTime();
        QDateTime t = now.addDays(-30);
        const char* apps[] = { "xcode", "safari", "terminal", "spotify", "slack" };
        const char* hosts[] = { "", "youtube.com", "", "", "" };
        int i = 0;
        while (t < now) {
            // The remainder picks application, host, flag and reason together: i = 6 gives a = 1,
            // so safari on youtube.com with the flag set.
            const int a = i % 5;
            (*s)->record({ t, apps[a], hosts[a], a == 1 || a == 3, history::Reason(a) });
            t = t.addSecs(26);
            // i goes up here, after a was taken from it. t already stands at the end of the
            // stretch, so the session closes where the next one starts, after 2000 × 26 s = 52 000
            // s.
            if (++i % 2000 == 0)
                (*s)->close_session(t); // a session every 14 hours or so
        }
        (*s)->close_session(now);
        // *s is an lvalue inside the result object, so without the move this would try to copy a
        // unique_ptr and not compile.
        return std::move(*s);
    }();
    return *store;
}

// A million stretches over the last 30 days (one every 2.6 s, 2.5 s long), written in one
// statement: recording them a cycle at a time would take far longer than what is measured.
history::Store& million_store()
{
    static std::unique_ptr<history::Store> store = [] {
        const QString path = folder().filePath("million.sqlite");
        // Opened before the fill, which inserts into tables it does not create itself.
        auto s = history::Store::open(path);
        if (!s)
            qFatal("%s", qPrintable(s.error().message));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            db.setDatabaseName(path);
            if (!db.open())
                qFatal("%s", qPrintable(db.lastError().text()));
            const qint64 start = QDateTime::currentDateTime().addDays(-30).toMSecsSinceEpoch();
            QSqlQuery q(db);
            // Row i starts i × 2592 ms after the start, as 30 days are 2 592 000 000 ms, and ends
            // 2500 ms later, leaving a gap of 92 ms. The last row, i = 999 999, so ends 92 ms
            // short of the 30 days. i / 2000 is an integer division, which gives sessions 1 to
            // 500.
            const QString fill = QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
                "INSERT INTO intervals (session, start_ms, end_ms, verdict, app, host, reason, open) "
                "SELECT 1 + i / 2000, %1 + i * 2592, %1 + i * 2592 + 2500, CASE WHEN i % 5 IN (1, 3) THEN 1 ELSE 0 END, "
                "CASE i % 5 WHEN 0 THEN 'xcode' WHEN 1 THEN 'safari' WHEN 2 THEN 'terminal' WHEN 3 THEN 'spotify' ELSE 'slack' END, "
                "CASE WHEN i % 5 = 1 THEN 'youtube.com' ELSE '' END, i % 5, 0 FROM n")
                                     .arg(start);
            // Ids and bounds have to agree with the fill above: each session spans 2000 × 2592 ms
            // = 5184 s, so session 1 covers rows 0 to 1999 and session 2 starts with row 2000.
            const QString sessions = QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
                "INSERT INTO sessions (id, start_ms, end_ms, open) SELECT i + 1, %1 + i * 2000 * 2592, %1 + (i + 1) * 2000 * 2592, 0 FROM n")
                                         .arg(start);
            // One transaction around the three statements, so the rows and the raised version
            // appear together or not at all.
            if (!db.transaction() || !q.exec(fill) || !q.exec(sessions) || !q.exec(QStringLiteral("UPDATE counter SET version = version + 1"))
                || !db.commit())
                qFatal("%s", qPrintable(q.lastError().text()));
        }
        // Qt wants no QSqlDatabase or QSqlQuery of a connection alive when it is removed; the
        // block above ends their lives first.
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        return std::move(*s);
    }();
    return *store;
}

} // namespace

static void BM_RecordUnchanged(benchmark::State& state)
{
    auto store = history::Store::open(folder().filePath("unchanged.sqlite")).value();
    QDateTime t = QDateTime::currentDateTime();
    for (auto _ : state) {
        // Time is simulated: t moves on one second per iteration however little real time has
        // passed, and nothing else in the record changes.
        t = t.addSecs(1);
        benchmark::DoNotOptimize(store->record({ t, "xcode", {}, false, history::Reason::AllowedApp }));
    }
}
BENCHMARK(BM_RecordUnchanged)->Unit(benchmark::kMicrosecond);

static void BM_RecordChanged(benchmark::State& state)
{
    auto store = history::Store::open(folder().filePath("changed.sqlite")).value();
    QDateTime t = QDateTime::currentDateTime();
    bool flip = false;
    for (auto _ : state) {
        t = t.addSecs(1);
        // Two records in a row differ in their application, unlike in BM_RecordUnchanged.
        flip = !flip;
        benchmark::DoNotOptimize(store->record({ t, flip ? "xcode" : "safari", {}, false, history::Reason::AllowedApp }));
    }
}
BENCHMARK(BM_RecordChanged)->Unit(benchmark::kMicrosecond);

static void BM_Report30Days(benchmark::State& state)
{
    history::Store& store = full_store();
    state.counters["stretches"] = double(store.interval_count());
    for (auto _ : state)
        benchmark::DoNotOptimize(history::make_report(store, history::Range::Month, QDateTime::currentDateTime()));
}
BENCHMARK(BM_Report30Days)->Unit(benchmark::kMillisecond);

static void BM_Report30DaysMillion(benchmark::State& state)
{
    // Fetched before the loop, so the million rows are written outside the measured time.
    history::Store& store = million_store();
    state.counters["stretches"] = double(store.interval_count());
    for (auto _ : state)
        benchmark::DoNotOptimize(history::make_report(store, history::Range::Month, QDateTime::currentDateTime(), 8, 4 * 3600'000));
}
BENCHMARK(BM_Report30DaysMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The 30 days' million stretches as a CSV file, a new one each time (removed after).
static void BM_Export30DaysMillion(benchmark::State& state)
{
    history::Store& store = million_store();
    const QDateTime now = QDateTime::currentDateTime();
    QDir out(folder().filePath("exports"));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        auto written = history::export_csv(store, now.addDays(-30), now, out.path(), QStringLiteral("history"), [] { return false; });
        if (!written)
            qFatal("%s", qPrintable(written.error().message));
        bytes = QFileInfo(written->path).size();
        // Deleting is kept out of the time, and no two exports lie on the disk at once.
        state.PauseTiming();
        QFile::remove(written->path);
        state.ResumeTiming();
    }
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_Export30DaysMillion)->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_InspectFrame30Days(benchmark::State& state)
{
    // Made once, so that the loop times the view, layout and paint alone. The view gets a pointer
    // to it, so it has to outlive each tree.
    const auto report = history::make_report(full_store(), history::Range::Month, QDateTime::currentDateTime());
    ui::QtMeasurer measurer;
    QImage img(1024, 768, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const ui::Element tree = gui::views::inspect::view_inspect({ &report, {}, history::Range::Month, gui::DataRepresentation::Time, false });
        const ui::Node n = ui::layout(tree, ui::Limits { QSizeF(1024, 560) }, measurer);
        QPainter p(&img);
        ui::paint(p, tree, n, {}, measurer);
    }
}
BENCHMARK(BM_InspectFrame30Days)->Unit(benchmark::kMicrosecond);

ATTENTIVORE_BENCHMARK_GUI_MAIN()
