#pragma once

// Files a test writes and reads whole.

#include <QFile>
#include <QString>

// Writes `bytes` to `path`, replacing it; a test that can't is stopped.
inline void write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// What `path` holds; empty when it can't be read.
inline QByteArray read_file(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
