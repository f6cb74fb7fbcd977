#include "history/session_request.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace history {

namespace {

// The moment a new session was asked to start at, in ms since the epoch; NO_REQUEST: none,
// AT_NEXT_RECORD: at the monitor's next record.
constexpr std::int64_t NO_REQUEST = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t AT_NEXT_RECORD = std::numeric_limits<std::int64_t>::max();
std::atomic<std::int64_t> g_new_session { NO_REQUEST };

} // namespace

void request_new_session(const QDateTime& at)
{
    g_new_session.store(at.isValid() ? at.toMSecsSinceEpoch() : AT_NEXT_RECORD);
}

std::optional<QDateTime> take_new_session_request()
{
    const std::int64_t at = g_new_session.exchange(NO_REQUEST);
    if (at == NO_REQUEST)
        return std::nullopt;
    return at == AT_NEXT_RECORD ? QDateTime() : QDateTime::fromMSecsSinceEpoch(at);
}

} // namespace history
