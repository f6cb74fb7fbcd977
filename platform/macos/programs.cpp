#include "platform/programs.h"

#include <QtGlobal>

namespace platform {

QString osascript_program()
{
    const QString fake = qEnvironmentVariable("ATTENTIVORE_TEST_OSASCRIPT");
    return fake.isEmpty() ? QStringLiteral("/usr/bin/osascript") : fake;
}

QString url_opener_program() { return QStringLiteral("/usr/bin/open"); }

} // namespace platform
