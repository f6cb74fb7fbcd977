#pragma once

// A benchmark main that brings up the GUI toolkit (offscreen) first, for fonts and painting.

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#define ATTENTIVORE_BENCHMARK_GUI_MAIN()                                                                               \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                                       \
        QGuiApplication app(argc, argv);                                                                               \
        ::benchmark::Initialize(&argc, argv);                                                                          \
        ::benchmark::RunSpecifiedBenchmarks();                                                                         \
        ::benchmark::Shutdown();                                                                                       \
        return 0;                                                                                                      \
    }
