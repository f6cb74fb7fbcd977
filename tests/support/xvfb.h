#pragma once

// An X server of a test's own (Xvfb), on the display it picked; ended with the object.
#include <QProcess>
#include <QString>

struct Xvfb {
    QProcess process;
    QString display;
    Xvfb()
    {
        process.start(QStringLiteral("Xvfb"), { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                                 QStringLiteral("-noreset") });
        if (!process.waitForStarted())
            return;
        while (!process.canReadLine() && process.waitForReadyRead(60'000)) {
        }
        display = QStringLiteral(":") + QString::fromLatin1(process.readLine()).trimmed();
    }
    ~Xvfb()
    {
        process.kill();
        process.waitForFinished();
    }
};
