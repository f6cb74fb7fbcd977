#include "presence.h"

#include <mutex>

namespace platform::presence {

namespace {
std::mutex g_mutex;
std::optional<QStringList> g_in_use;
} // namespace

void remember_in_use(const QStringList& sources)
{
    std::lock_guard lock(g_mutex);
    g_in_use = sources;
}

std::optional<QStringList> in_use_now()
{
    std::lock_guard lock(g_mutex);
    return g_in_use;
}

QString threshold_text(std::chrono::seconds threshold)
{
    const auto s = threshold.count();
    return s % 60 == 0 ? QStringLiteral("%1 min").arg(s / 60) : QStringLiteral("%1 s").arg(s);
}

std::optional<QString> away_reason(const Reading& reading, std::chrono::seconds threshold, const std::function<bool()>& playback)
{
    if (reading.asleep)
        return QStringLiteral("asleep");
    if (reading.locked)
        return QStringLiteral("screen locked");
    if (reading.switched_out)
        return QStringLiteral("another user is at the computer");
    if (threshold.count() > 0 && reading.idle && *reading.idle >= threshold && !(playback && playback()))
        return QStringLiteral("no input for ") + threshold_text(threshold);
    return std::nullopt;
}

bool only_input_missing(const Reading& reading) { return !reading.asleep && !reading.locked && !reading.switched_out; }

} // namespace platform::presence
