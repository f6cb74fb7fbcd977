#include "history/report.h"

namespace history {

QString to_string(Range range)
{
    switch (range) {
    case Range::Today: return QStringLiteral("today");
    case Range::Week: return QStringLiteral("7 days");
    case Range::Month: return QStringLiteral("30 days");
    }
    return {};
}

QDateTime range_start(Range range, const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    const int days = range == Range::Today ? 0 : range == Range::Week ? 6 : 29;
    return today.addDays(-days).startOfDay();
}

void add_by_hour(std::array<Split, 24>& hours, const Interval& interval)
{
    // In steps that end at the next local hour boundary: an hour is as long as the clock says
    // (a day with a clock change has 23 or 25 of them; both of a repeated hour count for it).
    qint64 t = interval.start.toMSecsSinceEpoch();
    const qint64 end = interval.end.toMSecsSinceEpoch();
    while (t < end) {
        const QTime local = QDateTime::fromMSecsSinceEpoch(t).toLocalTime().time();
        const qint64 into_hour = qint64(local.minute()) * 60000 + local.second() * 1000 + local.msec();
        const qint64 next = std::min(end, t + 3600000 - into_hour);
        Split& h = hours[size_t(local.hour())];
        (interval.distracted ? h.distracted_ms : h.focused_ms) += next - t;
        t = next;
    }
}

Report make_report(const Store& store, Range range, const QDateTime& now, int top)
{
    Report r;
    r.range = range;
    r.made_at = now;
    r.version = store.version();
    const QDateTime today_start = range_start(Range::Today, now);
    for (const Interval& i : store.intervals(today_start, now)) {
        add_by_hour(r.today, i);
        (i.distracted ? r.today_total.distracted_ms : r.today_total.focused_ms) += i.start.msecsTo(i.end);
    }
    const QDateTime from = range_start(range, now);
    r.usage = store.usage(from, now, top);
    for (QDate d = from.toLocalTime().date(); d <= now.toLocalTime().date(); d = d.addDays(1)) {
        const auto [focused, distracted] = store.totals(d.startOfDay(), std::min(d.addDays(1).startOfDay(), now));
        r.days.push_back(Day { d, Split { focused, distracted } });
        r.range_total.focused_ms += focused;
        r.range_total.distracted_ms += distracted;
    }
    // The longest run of focused stretches that follow one another.
    qint64 run_start = 0, run_end = 0;
    bool in_run = false;
    for (const Interval& i : store.intervals(from, now)) {
        const qint64 s = i.start.toMSecsSinceEpoch(), e = i.end.toMSecsSinceEpoch();
        if (i.distracted) {
            in_run = false;
            continue;
        }
        if (in_run && s - run_end <= JOIN_GAP_MS) {
            run_end = std::max(run_end, e);
        } else {
            in_run = true;
            run_start = s;
            run_end = e;
        }
        if (run_end - run_start > r.longest_focus_ms) {
            r.longest_focus_ms = run_end - run_start;
            r.longest_focus_start = QDateTime::fromMSecsSinceEpoch(run_start);
        }
    }
    r.sessions = store.sessions(from, now);
    return r;
}

} // namespace history
