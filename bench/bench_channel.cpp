#include "app/channel.h"

#include <benchmark/benchmark.h>

#include <thread>

using namespace app::channel;

// One send and one receive, with one or more receivers on the channel.
static void BM_SendReceive(benchmark::State& state)
{
    auto [tx, rx] = make_channel<bool>(CAPACITY);
    std::vector<Receiver<bool>> others;
    for (int i = 1; i < state.range(0); ++i)
        others.push_back(tx.subscribe());
    bool v = false;
    for (auto _ : state) {
        tx.send(v);
        auto r = rx.try_recv();
        benchmark::DoNotOptimize(r);
        for (auto& o : others)
            benchmark::DoNotOptimize(o.try_recv());
        v = !v;
    }
}
BENCHMARK(BM_SendReceive)->Arg(1)->Arg(4);

// A value crossing from one thread to a receiver blocked in recv.
static void BM_CrossThread(benchmark::State& state)
{
    auto [tx, rx] = make_channel<int>(CAPACITY);
    auto [back_tx, back_rx] = make_channel<int>(CAPACITY);
    utils::JoiningThread echo([rx = std::move(rx), back = back_tx](utils::StopToken stop) mutable {
        for (;;) {
            auto v = rx.recv(stop);
            if (!v)
                return;
            back.send(*v);
        }
    });
    int i = 0;
    for (auto _ : state) {
        tx.send(++i);
        benchmark::DoNotOptimize(back_rx.recv());
    }
    echo.request_stop();
}
BENCHMARK(BM_CrossThread);

BENCHMARK_MAIN();
