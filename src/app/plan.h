#pragma once

// Planned study sessions: a goal, a length and a break. The dashboard keeps the plan and tells
// the monitor two things: the goal (through the study goal) and whether a break is under way,
// during which nothing is checked and the light stays OFF.

#include "history/store.h"

#include <QDateTime>

#include <optional>

namespace app::plan {

// The lengths offered, in minutes; a custom one lies within the bounds.
inline constexpr int LENGTHS[] = { 25, 50, 90 };
inline constexpr int BREAKS[] = { 5, 10, 15 };
inline constexpr int MAX_MINUTES = 480;
inline constexpr int MAX_BREAK_MINUTES = 120;

// Whether a planned break is under way. Safe from any thread; the monitor asks each cycle.
void set_on_break(bool on_break);
bool on_break();

// What the planner did, for its owner to record, tell and pass on.
struct Change {
    std::optional<history::Plan> started;
    std::optional<history::Plan> ended; // with its outcome and end
    bool break_started = false;
    bool break_ended = false;
    bool any() const { return started || ended || break_started || break_ended; }
};

// The plan under way, by the clock it is given. A plan runs while monitoring is on; with
// monitoring off (switched off, or the program ended and started again) it waits, and when
// monitoring is on again it goes on if time is left, else it ended at its planned end.
class Planner {
public:
    enum class Phase { Idle, Running, Waiting, Break };
    Phase phase() const;

    // Starts `plan` at `now` (its start is set); one running or waiting ends first (early, or at
    // its planned end when that has passed), and a break under way ends.
    Change start(history::Plan plan, const QDateTime& now);
    // The student ends the plan (recorded as ended early), or the break.
    Change end_early(const QDateTime& now);
    Change end_break();
    // The clock moved on: a plan reaching its end ends (completed) and its break begins, if any
    // is left of it; a break over ends.
    Change tick(const QDateTime& now);
    // Monitoring went off: the plan waits, a break ends.
    Change pause();
    // Monitoring went on: a waiting plan goes on, or ended at its planned end.
    Change resume(const QDateTime& now);
    // A plan found running in the history when the program starts: it waits.
    void restore(history::Plan plan);

    const std::optional<history::Plan>& plan() const { return m_plan; }
    // The plan's time left at `now` (never below zero).
    qint64 secs_left(const QDateTime& now) const;

private:
    Change finish(history::Plan::Outcome outcome, const QDateTime& at);

    std::optional<history::Plan> m_plan;
    bool m_waiting = false;
    std::optional<QDateTime> m_break_until;
};

} // namespace app::plan
