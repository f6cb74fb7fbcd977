/*
 * Gives a benchmark program its main function and a filled dashboard to draw. The macro picks the
 * offscreen platform, creates the application object and then runs the registered benchmarks, so
 * fonts and painting are ready before the first of them. The function is called from inside a
 * benchmark or another main, once that application exists.
 */
#pragma once

// A benchmark main that brings up the GUI toolkit (offscreen) first, for fonts and painting.

#include "gui/app.h"
#include "utils/output.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

// The platform variable has to be set before QGuiApplication is constructed, which reads it then.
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

// The dashboard the frame benchmarks draw: monitoring, with 50 notifications of every kind.
inline gui::app::AttentivoreGUI dashboard_with_notifications()
{
    // Output is swallowed while the dashboard is made, so that it does not mix with the
    // benchmark's results.
    utils::output::set_sink([](auto, const QString&) {});
    auto made = gui::app::AttentivoreGUI::make(gui::app::Flags {}).first;
    utils::output::set_sink({});
    made.initialized = true;
    made.monitoring = true;
    // The kinds go round 0 to 3, so 50 notifications give 13 each of kinds 0 and 1 and 12 each of
    // kinds 2 and 3.
    for (int i = 0; i < 50; ++i)
        made.add_notification(gui::models::Notification::make(QStringLiteral("Status Change"), QStringLiteral("You've switched to a distracting activity."),
                                                              gui::models::NotificationType(i % 4)));
    return made;
}
