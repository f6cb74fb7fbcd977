// What every monitor cycle reads in-process: the front application (from the X server here) and
// whether anybody is there (the presence check: the sources' reading and the rule). Run under an
// X server whose root names an active window (bench/probe_cost.py does).
#include "config/settings.h"
#include "platform/front_app.h"
#include "platform/presence.h"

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

int main(int argc, char** argv)
{
    // The system bus (logind) is reached through Qt's D-Bus support, which wants an application.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
