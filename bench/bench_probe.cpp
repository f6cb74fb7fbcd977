// One read of the front application in-process (from the X server here), the read every monitor
// cycle makes. Run under an X server whose root names an active window (bench/probe_cost.py does).
#include "platform/front_app.h"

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

BENCHMARK_MAIN();
