// The dashboard's frame counted in instructions rather than time (a busy machine changes time,
// not instructions): each tab with 50 notifications at 1024 × 768, built, laid out and painted
// FRAMES times while callgrind counts, on all threads (Qt hands large fills to threads of its
// own). Run by bench/frame_cost.sh under valgrind; alone it only draws.

#include "gui_main.h"
#include "ui/qt_measurer.h"
#include "ui/renderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <cstdio>
#include <cstring>

using gui::app::AttentivoreGUI;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    constexpr int FRAMES = 5;
    AttentivoreGUI d = dashboard_with_notifications();
    // A session part focused, part distracted, at a fixed moment: both bars drawn, and the
    // same figures in every run (for the pictures below).
    const QDateTime at(QDate(2027, 1, 4), QTime(18, 0));
    d.clock = [at] { return at; };
    d.session.period_start = at.addSecs(-20);
    d.session.last_seen = at;
    d.session.focused_time = std::chrono::seconds(95);
    d.session.distracted_time = std::chrono::seconds(40);
    d.session.is_distracted = true;
    // "--png DIR": each tab drawn at both sizes into DIR, to compare one build's look with another's.
    if (argc > 2 && std::strcmp(argv[1], "--png") == 0) {
        ui::QtMeasurer m;
        for (const auto& [name, tab] : { std::pair("overview", gui::Tab::Overview), std::pair("inspect", gui::Tab::Inspect),
                                         std::pair("notifications", gui::Tab::Notifications), std::pair("settings", gui::Tab::Overview) })
            for (const QSize size : { QSize(1024, 768), QSize(640, 480) }) {
                d.active_tab = tab;
                if (std::strcmp(name, "settings") == 0)
                    (void)d.update(gui::messages::msg::ShowSettings { true });
                QImage shot(size, QImage::Format_ARGB32_Premultiplied);
                shot.fill(Qt::white);
                const ui::Element tree = d.view();
                const ui::Node n = ui::layout(tree, ui::Limits { QSizeF(size) }, m);
                {
                    QPainter p(&shot);
                    ui::paint(p, tree, n, {}, m);
                }
                shot.save(QStringLiteral("%1/%2-%3x%4.png").arg(QString::fromLocal8Bit(argv[2]), QLatin1String(name)).arg(size.width()).arg(size.height()));
            }
        return 0;
    }
    const char* only = argc > 1 ? argv[1] : nullptr; // "overview", "inspect" or "notifications"
    ui::QtMeasurer measurer;
    QImage img(1024, 768, QImage::Format_ARGB32_Premultiplied);
    const auto frame = [&] {
        const ui::Element tree = d.view();
        const ui::Node n = ui::layout(tree, ui::Limits { QSizeF(1024, 768) }, measurer);
        QPainter p(&img);
        ui::paint(p, tree, n, {}, measurer);
    };
    for (const auto& [name, tab] : { std::pair("overview", gui::Tab::Overview), std::pair("inspect", gui::Tab::Inspect),
                                     std::pair("notifications", gui::Tab::Notifications) }) {
        if (only && std::strcmp(only, name) != 0)
            continue;
        d.active_tab = tab;
        frame(); // fonts and caches warmed once, outside the count
        CALLGRIND_START_INSTRUMENTATION;
        for (int i = 0; i < FRAMES; ++i)
            frame();
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    std::printf("%d frames\n", FRAMES);
    return 0;
}
