// Linux: the start at login is a desktop entry in $XDG_CONFIG_HOME/autostart, named after the
// application id, where freedesktop desktops look for what to start with the session.

#include "platform/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform::autostart {

namespace {

QString entry_path()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/" ATTENTIVORE_APP_ID ".desktop");
}

// The program the entry starts: the installed one when there is one, else this one.
QString program()
{
    const QString installed = QStringLiteral(ATTENTIVORE_INSTALLED_PROGRAM);
    return QFileInfo(installed).isExecutable() ? installed : QCoreApplication::applicationFilePath();
}

} // namespace

Reading read()
{
    QFile file(entry_path());
    if (!file.open(QIODevice::ReadOnly))
        return { State::Off, {} };
    // An entry that says it is hidden or not enabled starts nothing.
    for (const QByteArray& raw : file.read(64 * 1024).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return { State::Off, {} };
    }
    return { State::On, {} };
}

std::expected<void, QString> set(bool on)
{
    const QString path = entry_path();
    if (!on) {
        if (QFile::exists(path) && !QFile::remove(path))
            return std::unexpected(QStringLiteral("%1 could not be removed").arg(path));
        return {};
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return std::unexpected(QStringLiteral("The folder %1 could not be made").arg(QFileInfo(path).absolutePath()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
    file.write(desktop_entry(program()).toUtf8());
    if (!file.commit())
        return std::unexpected(QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
    return {};
}

bool has_login_items_page() { return false; }
void open_login_items_page() { }

} // namespace platform::autostart
