#include "gui/models/session_stats.h"

#include <algorithm>

namespace gui::models {

SessionStats SessionStats::fresh()
{
    const QDateTime now = QDateTime::currentDateTime();
    SessionStats s;
    s.period_start = now;
    s.last_seen = now;
    return s;
}

void SessionStats::close_period(const QDateTime& until, const QDateTime& next)
{
    if (!is_away && !on_break) {
        const std::chrono::nanoseconds elapsed = std::chrono::milliseconds(std::max<qint64>(0, period_start.msecsTo(until)));
        (is_distracted ? distracted_time : focused_time) += elapsed;
        last_closed = Closed { period_start, until, is_distracted };
    }
    period_start = next;
}

void SessionStats::count_away_since(const QDateTime& since, const QDateTime& now)
{
    const QDateTime start = period_start;
    const std::optional<Closed> before = last_closed;
    // The running period up to `since` only.
    close_period(std::clamp(since, start, std::max(start, now)), now);
    // An earlier period that ran past `since` gives back what it counted after it.
    if (before && since < before->end) {
        const qint64 back = before->start.msecsTo(before->end) - std::max<qint64>(0, before->start.msecsTo(since));
        auto& total = before->distracted ? distracted_time : focused_time;
        total = std::max(std::chrono::nanoseconds(0), total - std::chrono::milliseconds(std::max<qint64>(0, back)));
        last_closed.reset();
    }
}

void SessionStats::note_time(const QDateTime& now)
{
    if (last_seen.isValid()) {
        const qint64 since = last_seen.msecsTo(now);
        if (since < 0 || since > GAP_SECS * 1000)
            close_period(last_seen, now);
    }
    last_seen = now;
}

SessionFigures session_figures(const SessionStats& session, bool monitoring, const QDateTime& now)
{
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    SessionFigures f;
    f.focused_secs = duration_cast<seconds>(session.focused_time).count();
    f.distracted_secs = duration_cast<seconds>(session.distracted_time).count();
    if (monitoring && !session.is_away && !session.on_break) {
        // Whole seconds of the running period, truncated toward zero; nothing after a gap the
        // dashboard has not yet seen the end of, nor before a clock set back.
        const QDateTime until = session.last_seen.isValid() && session.last_seen.msecsTo(now) > SessionStats::GAP_SECS * 1000
            ? session.last_seen : now;
        const std::int64_t running = std::max<qint64>(0, session.period_start.msecsTo(until)) / 1000;
        (session.is_distracted ? f.distracted_secs : f.focused_secs) += running;
    }
    return history::figures(f.focused_secs, f.distracted_secs);
}

} // namespace gui::models
