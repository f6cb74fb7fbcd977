/*
 * Turns the stretches read from the store into figures: shares of focus, time per clock hour and
 * per local day, streaks and the longest focused run. make_report drives the rest: it reads the
 * stretches from the store, cuts them to the spans of time it needs and hands them to the helpers,
 * while plan_figures does a smaller version for one period. The helpers keep no state and work on
 * what they are given. by_hour, split_by_day and longest_focus walk the stretches once, so these
 * must come oldest first.
 */
#include "history/report.h"

#include <limits>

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
    // Today is itself one of the days, so the offset is one less than the length: for a week
    // ending on 10 March it is 6, which gives the start of 4 March.
    const int days = range == Range::Today ? 0 : range == Range::Week ? 6 : 29;
    return today.addDays(-days).startOfDay();
}

Figures figures(std::int64_t focused_secs, std::int64_t distracted_secs)
{
    Figures f { focused_secs, distracted_secs };
    const std::int64_t total = focused_secs + distracted_secs;
    // Without any time the shares keep their default of 0, and nothing is divided by zero.
    if (total > 0) {
        f.focus_pct = float(focused_secs) / float(total) * 100.0f;
        f.distraction_pct = float(distracted_secs) / float(total) * 100.0f;
    }
    return f;
}

// Each part drops its own fraction before the shares are worked out: 1999 ms focused and 1000 ms
// distracted become 1 s each, so 50 % each.
Figures figures(const Split& split) { return figures(split.focused_ms / 1000, split.distracted_ms / 1000); }

std::array<Split, 24> by_hour(const std::vector<Store::Span>& spans, const QDateTime& day_start, const QDateTime& now)
{
    // The day's clock hours up to now, found once: an hour is as long as the clock says (a day
    // with a clock change has 23 or 25 of them; both of a repeated hour count for it). Then each
    // stretch is shared out among the hours it covers.
    struct Hour {
        std::int64_t start, end;
        int hour;
    };
    std::vector<Hour> hours;
    const std::int64_t end = now.toMSecsSinceEpoch();
    for (std::int64_t t = day_start.toMSecsSinceEpoch(); t < end;) {
        const QTime local = QDateTime::fromMSecsSinceEpoch(t).toLocalTime().time();
        // How far `t` lies past its clock hour. At 10:20:30.500 that is 1,230,500 ms, so the next
        // boundary is 2,369,500 ms on. It stays below an hour, so `t` moves forward on each pass.
        const std::int64_t into_hour = std::int64_t(local.minute()) * 60000 + local.second() * 1000 + local.msec();
        const std::int64_t next = std::min(end, t + 3600000 - into_hour);
        hours.push_back(Hour { t, next, local.hour() });
        t = next;
    }
    std::array<Split, 24> out {};
    size_t first = 0;
    for (const Store::Span& s : spans) {
        // `first` never moves back: an hour that ended before this stretch began can't matter to
        // later ones, as they start no earlier.
        while (first < hours.size() && hours[first].end <= s.start)
            ++first;
        for (size_t h = first; h < hours.size() && hours[h].start < s.end; ++h) {
            const std::int64_t part = std::min(s.end, hours[h].end) - std::max(s.start, hours[h].start);
            if (part > 0)
                out[size_t(hours[h].hour)].add(s, part);
        }
    }
    return out;
}

std::vector<Day> split_by_day(const std::vector<Store::Span>& spans, const QDateTime& from, const QDateTime& now)
{
    std::vector<Day> days;
    std::vector<std::int64_t> day_starts;
    for (QDate d = from.toLocalTime().date(); d <= now.toLocalTime().date(); d = d.addDays(1)) {
        days.push_back(Day { d, {} });
        day_starts.push_back(d.startOfDay().toMSecsSinceEpoch());
    }
    // A last bound without an end, so that `day_starts[d + 1]` exists for the last day too, and
    // time after its start counts for it.
    day_starts.push_back(std::numeric_limits<std::int64_t>::max());
    size_t day = 0;
    for (const Store::Span& s : spans) {
        // Stops at the last real day, so that the bound added above is not taken for a day of its
        // own.
        while (day + 1 < day_starts.size() - 1 && day_starts[day + 1] <= s.start)
            ++day;
        for (size_t d = day; d + 1 < day_starts.size() && day_starts[d] < s.end; ++d) {
            const std::int64_t part = std::min(s.end, day_starts[d + 1]) - std::max(s.start, day_starts[d]);
            if (part > 0)
                days[d].split.add(s, part);
        }
    }
    return days;
}

Streak streaks(const std::vector<Day>& days, std::int64_t target_ms)
{
    Streak s;
    if (target_ms <= 0)
        return s;
    int run = 0;
    for (const Day& d : days) {
        run = d.split.focused_ms >= target_ms ? run + 1 : 0;
        s.best = std::max(s.best, run);
    }
    // Today, not reached yet, does not break the run that ended yesterday.
    const bool today_reached = !days.empty() && days.back().split.focused_ms >= target_ms;
    s.current = 0;
    // `i` starts one past the last day that counts, and an unreached today is left out. Of five
    // days with only the third and fourth reached, `i` starts at 4, days 3 and 2 are counted (from
    // 0) and day 1 ends it: 2. An empty list starts at 0, without wrapping below it.
    for (size_t i = days.size() - (today_reached || days.empty() ? 0 : 1); i-- > 0 && days[i].split.focused_ms >= target_ms;)
        ++s.current;
    return s;
}

Report make_report(const Store& store, Range range, const QDateTime& now, int top, std::int64_t target_ms)
{
    Report r;
    r.range = range;
    r.made_at = now;
    r.version = store.version();
    const QDateTime today_start = range_start(Range::Today, now);
    const QDateTime from = range_start(range, now);
    // Today is among the STREAK_DAYS days, hence the 1: with 60 it goes back 59 days.
    const QDateTime streak_from = now.toLocalTime().date().addDays(1 - STREAK_DAYS).startOfDay();
    // The stretches are read once, as far back as the streaks look when there is a target; the
    // range's, today's and the usage are taken from them.
    const QDateTime read_from = target_ms > 0 ? std::min(streak_from, from) : from;
    auto [read, usage] = store.spans_and_usage(read_from, from, now, top);
    r.usage = std::move(usage);
    // Drops what ended by `start` and shortens a stretch that runs across it, so that sums over
    // the result hold no earlier time.
    const auto cut_to = [&read](const QDateTime& start) {
        const std::int64_t at = start.toMSecsSinceEpoch();
        std::vector<Store::Span> out;
        for (const Store::Span& s : read)
            if (s.end > at)
                out.push_back(Store::Span { std::max(s.start, at), s.end, s.distracted, s.away, s.on_break });
        return out;
    };
    const std::vector<Store::Span> spans = read_from == from ? read : cut_to(from);
    const std::vector<Store::Span> today = cut_to(today_start);
    r.today = by_hour(today, today_start, now);
    for (const Store::Span& s : today)
        r.today_total.add(s, s.end - s.start);
    // The range's local days (a stretch across midnight counts on both sides), its totals and
    // the longest run of focused stretches that follow one another.
    r.days = split_by_day(spans, from, now);
    for (const Store::Span& s : spans)
        r.range_total.add(s, s.end - s.start);
    // Without a focused stretch the start stays an invalid time rather than the epoch.
    if (const auto [length, start] = longest_focus(spans); length > 0) {
        r.longest_focus_ms = length;
        r.longest_focus_start = QDateTime::fromMSecsSinceEpoch(start);
    }
    if (target_ms > 0) {
        r.target_ms = target_ms;
        r.streak = streaks(split_by_day(read_from == streak_from ? read : cut_to(streak_from), streak_from, now), target_ms);
    }
    r.sessions = store.sessions(from, now);
    for (Plan& p : store.plans(from, now)) {
        const QDateTime until = p.end_by(now);
        Split split;
        // Read before `p` is moved into the report below, as its start is still needed here.
        for (const Store::Span& s : store.spans(p.start, until))
            split.add(s, s.end - s.start);
        r.plans.push_back(PlannedSession { std::move(p), split });
    }
    return r;
}

std::pair<std::int64_t, std::int64_t> longest_focus(const std::vector<Store::Span>& spans)
{
    std::int64_t longest = 0, longest_start = 0, run_start = 0, run_end = 0;
    bool in_run = false;
    for (const Store::Span& s : spans) {
        if (s.distracted || s.away || s.on_break) {
            in_run = false;
            continue;
        }
        // The gap counts in the length: stretches of 0–10000 and 11500–20000 ms make one run of
        // 20000. A stretch that isn't focused ends the run however short it is, as it clears
        // `in_run`.
        if (in_run && s.start - run_end <= JOIN_GAP_MS) {
            // A stretch that ends inside the run must not shorten it.
            run_end = std::max(run_end, s.end);
        } else {
            in_run = true;
            run_start = s.start;
            run_end = s.end;
        }
        // Only a longer run replaces the one found, so the earliest of equal ones is kept.
        if (run_end - run_start > longest) {
            longest = run_end - run_start;
            longest_start = run_start;
        }
    }
    return { longest, longest_start };
}

PlanFigures plan_figures(const Store& store, const QDateTime& from, const QDateTime& until)
{
    PlanFigures f;
    const auto spans = store.spans(from, until);
    for (const Store::Span& s : spans)
        f.split.add(s, s.end - s.start);
    f.longest_focus_ms = longest_focus(spans).first;
    // Starting from 0, an entry without distracted time is never named, and of equal ones the
    // first stays.
    for (const Store::Usage& u : store.usage(from, until, -1))
        if (u.distracted_ms > f.top_distraction_ms) {
            f.top_distraction_ms = u.distracted_ms;
            f.top_distraction = u.host.isEmpty() ? u.app : u.host;
        }
    return f;
}

} // namespace history
