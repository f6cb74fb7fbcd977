// The AI service's reply, as the check reads it once the transport is done: status code, content
// type and body. Input: two bytes of status, one byte of content-type length, the content type,
// then the body.
#include "utils/ai.h"
#include "utils/output.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        utils::output::set_sink([](utils::output::Stream, const QString&) {});
        return true;
    }();
    (void)quiet;
    if (size < 3)
        return 0;
    const int status = 100 + (data[0] << 8 | data[1]) % 500;
    const std::size_t type_length = std::min<std::size_t>(data[2], size - 3);
    const QByteArray content_type(reinterpret_cast<const char*>(data + 3), qsizetype(type_length));
    const QByteArray body(reinterpret_cast<const char*>(data + 3 + type_length), qsizetype(size - 3 - type_length));
    auto verdict = utils::ai::read_reply(status, content_type, body);
    if (verdict && (status < 200 || status > 299))
        __builtin_trap(); // only a success status can carry a verdict
    return 0;
}
