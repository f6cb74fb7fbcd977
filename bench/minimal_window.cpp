// The smallest Qt window program: it shows a 1024 × 768 window, says so once it is exposed,
// and runs until closed. The start-up benchmark measures Attentivore against it.

#include <QGuiApplication>
#include <QRasterWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QRasterWindow window;
    window.resize(1024, 768);
    window.show();
    QTimer::singleShot(0, [] {
        std::puts("Window shown");
        std::fflush(stdout);
    });
    return app.exec();
}
