#include "platform/programs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QtGlobal>

namespace platform {

namespace detail {
// Each system's own, in programs_<system>.cpp.
extern const char* const OSASCRIPT;
extern const char* const URL_OPENER;
Launch this_program_again();
// What the launcher is given to start: the application bundle on macOS, the executable elsewhere.
QString launched_path();
// Whether a new instance started the system's own way has this one's environment.
extern const bool AGAIN_KEEPS_ENVIRONMENT;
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
    // The shell's $0 is the process waited for; the rest is the command, as it is. With a key
    // handed over in a file (ATTENTIVORE_KEY_FILE), the command is waited for: when it fails or
    // is killed the file is removed, since no new instance will take it.
    QStringList arguments { QStringLiteral("-c"),
                            QStringLiteral("while kill -0 \"$0\" 2>/dev/null; do /bin/sleep 0.2; done; "
                                           "if [ -z \"$ATTENTIVORE_KEY_FILE\" ]; then exec \"$@\"; fi; "
                                           "\"$@\" || { status=$?; /bin/rm -f -- \"$ATTENTIVORE_KEY_FILE\"; exit \"$status\"; }"),
                            QString::number(pid), then.program };
    arguments += then.arguments;
    return { QStringLiteral("/bin/sh"), arguments };
}

namespace {

const QString LAUNCHER = QStringLiteral("ATTENTIVORE_LAUNCHER");

// The launcher that started this instance, when it is one that can be started.
QString launcher_of(const QProcessEnvironment& environment)
{
    const QString launcher = environment.value(LAUNCHER);
    const QFileInfo info(launcher);
    return !launcher.isEmpty() && info.isAbsolute() && info.isFile() && info.isExecutable() ? launcher : QString();
}

} // namespace

Restart restart_of(const QProcessEnvironment& environment)
{
    const QString launcher = launcher_of(environment);
    if (launcher.isEmpty())
        return { this_program_again(), environment, false };
    QProcessEnvironment env = environment;
    // Its output goes where the first one's went; it names itself and that again.
    const QString out = env.value(LAUNCHER + QStringLiteral("_OUT"));
    const QString err = env.value(LAUNCHER + QStringLiteral("_ERR"), out);
    for (const QString& name : env.keys())
        if (name.startsWith(LAUNCHER) || name.startsWith(QStringLiteral("ATTENTIVORE_LAUNCH_")))
            env.remove(name);
    if (!out.isEmpty()) {
        env.insert(QStringLiteral("ATTENTIVORE_LAUNCH_OUT"), out);
        env.insert(QStringLiteral("ATTENTIVORE_LAUNCH_ERR"), err);
    }
    QStringList arguments { detail::launched_path() };
    arguments += QCoreApplication::arguments().mid(1);
    return { { launcher, arguments }, env, true };
}

bool restart_loses_variables(const QProcessEnvironment& environment)
{
    return restart_loses_variables(environment, detail::AGAIN_KEEPS_ENVIRONMENT);
}

bool restart_loses_variables(const QProcessEnvironment& environment, bool again_keeps_environment)
{
    if (again_keeps_environment || !launcher_of(environment).isEmpty())
        return false;
    for (const QString& name : environment.keys())
        if ((name.startsWith(QStringLiteral("ATTENTIVORE_")) && !name.startsWith(QStringLiteral("ATTENTIVORE_TEST_")))
            || name.startsWith(QStringLiteral("QT_")) || name == QStringLiteral("GROQ_API_KEY"))
            return true;
    return false;
}

bool relaunch_after_exit(const Restart& restart, qint64* pid)
{
    const Launch helper = after_exit(QCoreApplication::applicationPid(), restart.launch);
    QProcess process;
    process.setProcessEnvironment(restart.environment);
    process.setProgram(helper.program);
    process.setArguments(helper.arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached(pid);
}

} // namespace platform
