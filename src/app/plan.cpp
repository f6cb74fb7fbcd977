#include "app/plan.h"

#include <atomic>

namespace app::plan {

namespace {
std::atomic<bool> g_on_break { false };
} // namespace

void set_on_break(bool on_break) { g_on_break.store(on_break); }
bool on_break() { return g_on_break.load(); }

Planner::Phase Planner::phase() const
{
    if (m_plan)
        return m_waiting ? Phase::Waiting : Phase::Running;
    return m_break_until ? Phase::Break : Phase::Idle;
}

Change Planner::finish(history::Plan::Outcome outcome, const QDateTime& at)
{
    Change c;
    if (!m_plan)
        return c;
    history::Plan ended = std::move(*m_plan);
    m_plan.reset();
    m_waiting = false;
    ended.outcome = outcome;
    ended.end = at;
    c.ended = std::move(ended);
    return c;
}

Change Planner::start(history::Plan plan, const QDateTime& now)
{
    Change c;
    if (m_plan) {
        const QDateTime planned_end = m_plan->planned_end();
        c = now >= planned_end ? finish(history::Plan::Outcome::Completed, planned_end) : finish(history::Plan::Outcome::EndedEarly, now);
    }
    if (m_break_until) {
        m_break_until.reset();
        c.break_ended = true;
    }
    plan.start = now;
    plan.outcome = history::Plan::Outcome::Running;
    plan.end = {};
    m_plan = plan;
    m_waiting = false;
    c.started = std::move(plan);
    return c;
}

Change Planner::end_early(const QDateTime& now)
{
    if (!m_plan)
        return end_break();
    const QDateTime planned_end = m_plan->planned_end();
    return now >= planned_end ? finish(history::Plan::Outcome::Completed, planned_end) : finish(history::Plan::Outcome::EndedEarly, now);
}

Change Planner::end_break()
{
    Change c;
    if (m_break_until) {
        m_break_until.reset();
        c.break_ended = true;
    }
    return c;
}

Change Planner::tick(const QDateTime& now)
{
    if (m_plan && !m_waiting && now >= m_plan->planned_end()) {
        const QDateTime planned_end = m_plan->planned_end();
        const int break_minutes = m_plan->break_minutes;
        Change c = finish(history::Plan::Outcome::Completed, planned_end);
        const QDateTime until = planned_end.addSecs(qint64(break_minutes) * 60);
        if (now < until) {
            m_break_until = until;
            c.break_started = true;
        }
        return c;
    }
    if (m_break_until && now >= *m_break_until)
        return end_break();
    return {};
}

Change Planner::pause()
{
    if (m_plan)
        m_waiting = true;
    return end_break();
}

Change Planner::resume(const QDateTime& now)
{
    if (!m_plan || !m_waiting)
        return {};
    const QDateTime planned_end = m_plan->planned_end();
    if (now >= planned_end)
        return finish(history::Plan::Outcome::Completed, planned_end);
    m_waiting = false;
    return {};
}

void Planner::restore(history::Plan plan)
{
    m_plan = std::move(plan);
    m_waiting = true;
    m_break_until.reset();
}

qint64 Planner::secs_left(const QDateTime& now) const
{
    if (m_plan)
        return std::max<qint64>(0, now.secsTo(m_plan->planned_end()));
    if (m_break_until)
        return std::max<qint64>(0, now.secsTo(*m_break_until));
    return 0;
}

} // namespace app::plan
