#include "platform/programs.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtGlobal>

namespace platform {

namespace detail {
// Each system's own, in programs_<system>.cpp.
extern const char* const OSASCRIPT;
extern const char* const URL_OPENER;
Launch this_program_again();
} // namespace detail

QString osascript_program()
{
    const QString fake = qEnvironmentVariable("ATTENTIVORE_TEST_OSASCRIPT");
    return fake.isEmpty() ? QString::fromLatin1(detail::OSASCRIPT) : fake;
}

QString url_opener_program() { return QString::fromLatin1(detail::URL_OPENER); }

Launch this_program_again()
{
    const QString fake = qEnvironmentVariable("ATTENTIVORE_TEST_RELAUNCH");
    return fake.isEmpty() ? detail::this_program_again() : Launch { fake, {} };
}

Launch after_exit(qint64 pid, const Launch& then)
{
    // The shell's $0 is the process waited for; the rest is the command, as it is.
    QStringList arguments { QStringLiteral("-c"),
                            QStringLiteral("while kill -0 \"$0\" 2>/dev/null; do /bin/sleep 0.2; done; exec \"$@\""),
                            QString::number(pid), then.program };
    arguments += then.arguments;
    return { QStringLiteral("/bin/sh"), arguments };
}

bool relaunch_after_exit(const QProcessEnvironment& environment, qint64* pid)
{
    const Launch helper = after_exit(QCoreApplication::applicationPid(), this_program_again());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(helper.program);
    process.setArguments(helper.arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached(pid);
}

} // namespace platform
