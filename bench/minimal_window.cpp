// The smallest Qt window program: it shows a 1024 × 768 window and runs until closed. The
// start-up benchmark measures Attentivore against it: both make the file named by
// ATTENTIVORE_FIRST_FRAME_FILE once their first frame is painted.

#include <QFile>
#include <QGuiApplication>
#if defined(MINIMAL_WITH_WIDGETS)
#include <QApplication>
#endif
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <cstdio>

namespace {

class Window final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(QPoint(0, 0), size()), Qt::white);
        if (!m_painted) {
            m_painted = true;
            QTimer::singleShot(0, [] {
                if (const QString marker = qEnvironmentVariable("ATTENTIVORE_FIRST_FRAME_FILE"); !marker.isEmpty())
                    QFile(marker).open(QIODevice::WriteOnly);
                std::puts("Window shown");
                std::fflush(stdout);
            });
        }
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv)
{
#if defined(MINIMAL_WITH_WIDGETS)
    // The same window under a QApplication (what the status item's menu needs), to tell its cost.
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    Window window;
    window.resize(1024, 768);
    window.show();
    // MINIMAL_TICK=1: repainted once a second, the floor a program that shows a clock pays.
    QTimer tick;
    if (qEnvironmentVariable("MINIMAL_TICK") == QLatin1String("1")) {
        QObject::connect(&tick, &QTimer::timeout, &window, [&window] { window.requestUpdate(); });
        tick.start(1000);
    }
    return app.exec();
}
