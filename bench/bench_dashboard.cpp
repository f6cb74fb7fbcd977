// view + layout + paint of each dashboard tab with 50 notifications, at 1024 × 768.

#include "gui/app.h"
#include "gui_main.h"
#include "ui/accessible.h"
#include "ui/damage.h"
#include "ui/events.h"
#include "ui/renderer.h"
#include "ui/window.h"

#include <QPainter>

using namespace gui;
using gui::app::AttentivoreGUI;

namespace {

AttentivoreGUI& dashboard()
{
    static AttentivoreGUI a = dashboard_with_notifications();
    return a;
}

void run_tab(benchmark::State& state, Tab tab)
{
    auto& d = dashboard();
    d.active_tab = tab;
    ui::QtMeasurer measurer;
    QImage img(1024, 768, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const ui::Element tree = d.view();
        const ui::Node n = ui::layout(tree, ui::Limits { QSizeF(1024, 768) }, measurer);
        QPainter p(&img);
        ui::paint(p, tree, n, {}, measurer);
    }
}

// What a one-second tick costs while nothing moves: the rebuild, the comparison that finds the
// layout unchanged and the damage pass that finds nothing to repaint.
void run_idle_tick(benchmark::State& state, Tab tab)
{
    auto& d = dashboard();
    d.active_tab = tab;
    const bool was_monitoring = std::exchange(d.monitoring, false);
    ui::QtMeasurer measurer;
    const ui::Element first = d.view();
    const ui::Node n = ui::layout(first, ui::Limits { QSizeF(1024, 768) }, measurer);
    for (auto _ : state) {
        const ui::Element tree = d.view();
        if (!ui::same_layout(first, tree) || !ui::damage(first, n, tree, n, {}).empty())
            state.SkipWithError("the idle tree changed");
    }
    d.monitoring = was_monitoring;
}

// What a screen reader adds to a tick while it listens: the rebuilt tree read again into the
// nodes it is told of. Without a reader none of this runs (the idle tick above is the whole cost).
void run_reader_tick(benchmark::State& state, Tab tab)
{
    auto& d = dashboard();
    d.active_tab = tab;
    ui::QtMeasurer measurer;
    const ui::Element first = d.view();
    const ui::Node n = ui::layout(first, ui::Limits { QSizeF(1024, 768) }, measurer);
    std::size_t nodes = 0;
    for (auto _ : state) {
        const ui::Element tree = d.view();
        nodes = ui::access_tree(tree, n, {}).size();
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["nodes"] = double(nodes);
}

} // namespace

static void BM_ReaderTickOverview(benchmark::State& state) { run_reader_tick(state, Tab::Overview); }
static void BM_ReaderTickNotifications(benchmark::State& state) { run_reader_tick(state, Tab::Notifications); }
BENCHMARK(BM_ReaderTickOverview)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReaderTickNotifications)->Unit(benchmark::kMicrosecond);

static void BM_IdleTickOverview(benchmark::State& state) { run_idle_tick(state, Tab::Overview); }
static void BM_IdleTickNotifications(benchmark::State& state) { run_idle_tick(state, Tab::Notifications); }
BENCHMARK(BM_IdleTickOverview)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleTickNotifications)->Unit(benchmark::kMicrosecond);

static void BM_Overview(benchmark::State& state) { run_tab(state, Tab::Overview); }
static void BM_Inspect(benchmark::State& state) { run_tab(state, Tab::Inspect); }
static void BM_Notifications(benchmark::State& state) { run_tab(state, Tab::Notifications); }
BENCHMARK(BM_Overview)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Inspect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Notifications)->Unit(benchmark::kMicrosecond);

ATTENTIVORE_BENCHMARK_GUI_MAIN()
