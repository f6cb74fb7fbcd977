#include "platform/programs.h"

#include <QtGlobal>

namespace platform {

namespace detail {
// Each system's own, in programs_<system>.cpp.
extern const char* const OSASCRIPT;
extern const char* const URL_OPENER;
} // namespace detail

QString osascript_program()
{
    const QString fake = qEnvironmentVariable("ATTENTIVORE_TEST_OSASCRIPT");
    return fake.isEmpty() ? QString::fromLatin1(detail::OSASCRIPT) : fake;
}

QString url_opener_program() { return QString::fromLatin1(detail::URL_OPENER); }

} // namespace platform
