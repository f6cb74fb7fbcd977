#include "platform/programs.h"

#include <QCoreApplication>
#include <QDir>

namespace platform::detail {

// By their full paths: nothing on PATH stands in for them.
extern const char* const OSASCRIPT = "/usr/bin/osascript";
extern const char* const URL_OPENER = "/usr/bin/open";

// LaunchServices starts the new instance with its own environment, not this one's.
extern const bool AGAIN_KEEPS_ENVIRONMENT = false;

QString launched_path() { return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).canonicalPath(); }

// A new instance of the bundle, through LaunchServices, so that it is its own responsible
// process and sees the permissions granted to it.
Launch this_program_again() { return { QStringLiteral("/usr/bin/open"), { QStringLiteral("-n"), launched_path() } }; }

} // namespace platform::detail
