// URL matching against the educational list: any text, including broken UTF-8.
#include "config/constants.h"

#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString url = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool educational = config::constants::is_educational_url(url);
    // A source view of a page is judged as the page.
    if (educational != config::constants::is_educational_url(QStringLiteral("view-source:") + url))
        __builtin_trap();
    return 0;
}
