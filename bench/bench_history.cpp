// The history: what one monitor cycle costs to record, what a report over 30 days of history
// (about 100 000 stretches) costs to make, and a frame of the Inspect tab showing it.

#include "gui/app.h"
#include "gui/views/inspect.h"
#include "gui_main.h"
#include "history/report.h"
#include "history/store.h"
#include "ui/renderer.h"
#include "ui/window.h"

#include <QPainter>
#include <QTemporaryDir>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// 30 days up to now, a stretch every 26 seconds (about 100 000), in changing applications.
history::Store& full_store()
{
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
            const int a = i % 5;
            (*s)->record({ t, apps[a], hosts[a], a == 1 || a == 3, history::Reason(a) });
            t = t.addSecs(26);
            if (++i % 2000 == 0)
                (*s)->close_session(t); // a session every 14 hours or so
        }
        (*s)->close_session(now);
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

static void BM_InspectFrame30Days(benchmark::State& state)
{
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
