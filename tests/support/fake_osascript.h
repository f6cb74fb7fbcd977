#pragma once

// A fake `osascript`, first on PATH and named by ATTENTIVORE_TEST_OSASCRIPT (so that the real one
// is never run, on macOS either): it records its arguments and environment and answers from files
// that the test writes (standard output, standard error, exit status, an optional delay).

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class FakeOsascript {
public:
    FakeOsascript()
    {
        m_old_path = qgetenv("PATH");
        const QString script = dir() + QStringLiteral("/osascript");
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n"
                "d=\"$(dirname \"$0\")\"\n"
                "n=$(cat \"$d/calls\" 2>/dev/null || echo 0); echo $((n+1)) > \"$d/calls\"\n"
                "i=0; for a in \"$@\"; do i=$((i+1)); printf '%s' \"$a\" > \"$d/arg$i\"; done; echo $i > \"$d/argc\"\n"
                "env > \"$d/env\"\n"
                "[ -f \"$d/delay\" ] && sleep \"$(cat \"$d/delay\")\"\n"
                "[ -f \"$d/stdout\" ] && cat \"$d/stdout\"\n"
                "[ -f \"$d/stderr\" ] && cat \"$d/stderr\" >&2\n"
                "[ -f \"$d/signal\" ] && kill -\"$(cat \"$d/signal\")\" $$\n"
                "exit $(cat \"$d/status\" 2>/dev/null || echo 0)\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir().toLocal8Bit() + ":" + m_old_path);
        qputenv("ATTENTIVORE_TEST_OSASCRIPT", script.toLocal8Bit());
    }
    ~FakeOsascript()
    {
        qputenv("PATH", m_old_path);
        qunsetenv("ATTENTIVORE_TEST_OSASCRIPT");
    }

    QString dir() const { return m_dir.path(); }
    void answer(const QByteArray& out, int status = 0, const QByteArray& err = {})
    {
        write("stdout", out);
        write("status", QByteArray::number(status));
        write("stderr", err);
    }
    void delay(int seconds) { write("delay", QByteArray::number(seconds)); }
    // Ends the run with this signal after the answer is written.
    void die_by(const QByteArray& signal) { write("signal", signal); }
    int calls() const { return read("calls").trimmed().toInt(); }
    QByteArray arg(int i) const { return read("arg" + QByteArray::number(i)); }
    int argc() const { return read("argc").trimmed().toInt(); }
    // The environment it was started with, a "NAME=value" a line.
    QList<QByteArray> environment() const { return read("env").split('\n'); }
    void remove() { QFile::remove(dir() + QStringLiteral("/osascript")); }

private:
    void write(const QByteArray& name, const QByteArray& bytes)
    {
        QFile f(dir() + QLatin1Char('/') + QString::fromLatin1(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    QByteArray read(const QByteArray& name) const
    {
        QFile f(dir() + QLatin1Char('/') + QString::fromLatin1(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QByteArray m_old_path;
};
