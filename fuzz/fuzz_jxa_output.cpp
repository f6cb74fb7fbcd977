// osascript's standard output, decoded as the probes read it.
#include "utils/system.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray out(reinterpret_cast<const char*>(data), qsizetype(size));
    auto text = utils::system::decode_jxa_output(out);
    if (text && out.trimmed().isEmpty())
        __builtin_trap(); // nothing printed is no string
    return 0;
}
