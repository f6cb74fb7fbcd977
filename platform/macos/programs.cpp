#include "platform/programs.h"

#include <QCoreApplication>
#include <QDir>

namespace platform::detail {

// By their full paths: nothing on PATH stands in for them.
extern const char* const OSASCRIPT = "/usr/bin/osascript";
extern const char* const URL_OPENER = "/usr/bin/open";

// A new instance of the bundle, through LaunchServices, so that it is its own responsible
// process and sees the permissions granted to it.
Launch this_program_again()
{
    const QString bundle = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).canonicalPath();
    return { QStringLiteral("/usr/bin/open"), { QStringLiteral("-n"), bundle } };
}

} // namespace platform::detail
