// What every monitor cycle reads in-process: the front application (from the X server here) and
// whether anybody is there (the presence check: the sources' reading and the rule). Run under an
// X server whose root names an active window (bench/probe_cost.py does). With a browser in front
// and the accessibility bus on (bench/page_cost.py), also the page: one read with what the reader
// keeps (the browser's bus name and frame) warm, and one read by a new reader.
#include "config/settings.h"
#include "platform/front_app.h"
#include "platform/presence.h"
#include "platform/script_runner.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

static void BM_front_app_in_process(benchmark::State& state)
{
    if (!platform::read_front_app()) {
        state.SkipWithError("no X server to read from (run it through bench/probe_cost.py)");
        return;
    }
    for (auto _ : state) {
        auto app = platform::read_front_app();
        benchmark::DoNotOptimize(app);
    }
}
BENCHMARK(BM_front_app_in_process)->Unit(benchmark::kMicrosecond);

static void BM_presence_check(benchmark::State& state)
{
    auto source = platform::presence::system_source();
    if (source->in_use().isEmpty()) {
        state.SkipWithError("no presence source (run it through bench/probe_cost.py)");
        return;
    }
    state.SetLabel(source->in_use().join(QStringLiteral(", ")).toStdString());
    for (auto _ : state) {
        auto away = platform::presence::away_reason(source->read(), config::settings::away_threshold(), [&] { return source->playback(); });
        benchmark::DoNotOptimize(away);
    }
}
BENCHMARK(BM_presence_check)->Unit(benchmark::kMicrosecond);

// The window in front, when it is a browser whose page the reader can read.
static std::optional<platform::PageRequest> browser_in_front(benchmark::State& state)
{
    const auto app = platform::read_front_app();
    if (!app || app->window.pid == 0) {
        state.SkipWithError("no browser in front (run it through bench/page_cost.py)");
        return std::nullopt;
    }
    platform::PageRequest request { QStringLiteral("google chrome"), QString(), app->window };
    const auto first = platform::page_engine()()->run(request);
    if (first.kind != platform::ScriptOutcome::Kind::Answered || first.text == QStringLiteral("\"\"")) {
        state.SkipWithError("the browser's page cannot be read (run it through bench/page_cost.py)");
        return std::nullopt;
    }
    state.SetLabel(first.text.toStdString());
    return request;
}

static void BM_page_read_warm(benchmark::State& state)
{
    auto request = browser_in_front(state);
    if (!request)
        return;
    auto engine = platform::page_engine()();
    const quint32 window = request->window.id;
    for (auto _ : state) {
        // Another window id each time, so that the read is made, not given from the last one.
        request->window.id = request->window.id == window ? window + 1 : window;
        auto out = engine->run(*request);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_page_read_warm)->Unit(benchmark::kMicrosecond)->UseRealTime();

static void BM_page_read_cold(benchmark::State& state)
{
    auto request = browser_in_front(state);
    if (!request)
        return;
    for (auto _ : state) {
        auto out = platform::page_engine()()->run(*request);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_page_read_cold)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(50);

int main(int argc, char** argv)
{
    // The system bus (logind) is reached through Qt's D-Bus support, which wants an application.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
