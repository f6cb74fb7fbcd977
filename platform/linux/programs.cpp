#include "platform/programs.h"

#include <QCoreApplication>

namespace platform::detail {

// Found on PATH: the X11 stand-in, or a test's fake.
extern const char* const OSASCRIPT = "osascript";
extern const char* const URL_OPENER = "xdg-open";

extern const bool AGAIN_KEEPS_ENVIRONMENT = true;

QString launched_path() { return QCoreApplication::applicationFilePath(); }

Launch this_program_again()
{
    return { QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1) };
}

} // namespace platform::detail
