#pragma once

// What the Inspect tab shows, worked out from the history in one go: today by the hour, where
// the time went over a range, the days of that range, the longest focused stretch and the
// sessions. Built off the GUI thread and kept until the history changes.

#include "history/store.h"

#include <QDate>

#include <array>

namespace history {

enum class Range { Today, Week, Month };
QString to_string(Range range);
// The first moment of a range ending at `now` (local days: today, the last 7 or 30 days).
QDateTime range_start(Range range, const QDateTime& now);

struct Split {
    std::int64_t focused_ms = 0;
    std::int64_t distracted_ms = 0;
    std::int64_t away_ms = 0; // nobody there: not in the total, nor in the share
    std::int64_t break_ms = 0; // a planned break: neither
    // Adds `ms` to the part a stretch of this kind belongs to.
    template<class Stretch>
    void add(const Stretch& s, std::int64_t ms)
    {
        (s.on_break ? break_ms : s.away ? away_ms : s.distracted ? distracted_ms : focused_ms) += ms;
    }
    std::int64_t total() const { return focused_ms + distracted_ms; }
    bool operator==(const Split&) const = default;
};

// Focused and distracted time as every view, summary and line shows it: whole seconds (the
// fraction dropped), and the shares of the time you were there (away and break time are neither)
// worked out from those whole seconds in single precision; both 0 without any time.
struct Figures {
    std::int64_t focused_secs = 0;
    std::int64_t distracted_secs = 0;
    float focus_pct = 0;
    float distraction_pct = 0;
    bool operator==(const Figures&) const = default;
};
Figures figures(std::int64_t focused_secs, std::int64_t distracted_secs);
Figures figures(const Split& split);

struct Day {
    QDate date;
    Split split;
};

// Days in a row whose focused time reached the daily target.
struct Streak {
    int current = 0; // up to today (today counts once reached; until then the run to yesterday stands)
    int best = 0;    // the longest run among the days looked at
    bool operator==(const Streak&) const = default;
};
// The streaks of `days` (one per local day, oldest first, the last one `today`).
Streak streaks(const std::vector<Day>& days, std::int64_t target_ms);

// How far back streaks are looked for.
inline constexpr int STREAK_DAYS = 60;

// A planned session with the time of its stretches (from its start to its end, or to now while it
// runs).
struct PlannedSession {
    Plan plan;
    Split split;
};

// The longest run of focused stretches that follow one another (JOIN_GAP_MS apart at most):
// its length and start (ms since the epoch).
std::pair<std::int64_t, std::int64_t> longest_focus(const std::vector<Store::Span>& spans);

// The figures of a planned session that ended (or runs) up to `until`: its split, the longest
// focused stretch and the application or site it was most distracted by.
struct PlanFigures {
    Split split;
    std::int64_t longest_focus_ms = 0;
    QString top_distraction; // the host, else the application; empty: none
    std::int64_t top_distraction_ms = 0;
    bool operator==(const PlanFigures&) const = default;
};
PlanFigures plan_figures(const Store& store, const QDateTime& from, const QDateTime& until);

struct Report {
    Range range = Range::Today;
    QDateTime made_at;
    std::int64_t version = -1;      // of the history it was made from
    std::array<Split, 24> today {}; // by local clock hour
    Split today_total;
    Split range_total;
    std::vector<Store::Usage> usage; // the top applications and sites over the range
    std::vector<Day> days;           // each local day of the range, oldest first
    std::int64_t longest_focus_ms = 0;
    QDateTime longest_focus_start;
    std::vector<Session> sessions; // over the range, newest first
    std::vector<PlannedSession> plans; // over the range, newest first
    std::int64_t target_ms = 0;     // the daily focus target it was made for (0: none)
    Streak streak;                  // against it, over the last STREAK_DAYS days
};

// Stretches this close together count as one when looking for the longest focused stretch.
inline constexpr std::int64_t JOIN_GAP_MS = 2000;

// `target_ms`: the daily focus target, when one is set (its streaks are worked out too).
Report make_report(const Store& store, Range range, const QDateTime& now, int top = 8, std::int64_t target_ms = 0);

// Each local day from `from` to `now`, oldest first, with the time of `spans` that falls in it (a
// stretch across midnight counts on both sides).
std::vector<Day> split_by_day(const std::vector<Store::Span>& spans, const QDateTime& from, const QDateTime& now);

// The time of `spans` (oldest first, within [day_start, now)) by the local clock hours of the day
// that begins at `day_start`.
std::array<Split, 24> by_hour(const std::vector<Store::Span>& spans, const QDateTime& day_start, const QDateTime& now);

} // namespace history
