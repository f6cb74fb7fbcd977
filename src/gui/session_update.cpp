// Planned sessions on the dashboard's side: the form, starting and ending, the break, and the
// summary at the end.

#include "history/session_request.h"
#include "config/settings.h"
#include "gui/app.h"
#include "gui/history_tasks.h"
#include "gui/nudge.h"
#include "gui/widgets.h"
#include "history/report.h"
#include "utils/output.h"

namespace gui::app {

using namespace messages::msg;
using ::utils::output::print_line;
using models::NotificationType;
using Outcome = history::Plan::Outcome;

namespace {

// A whole number of minutes within [lo, hi] from what was typed.
std::optional<int> minutes_of(const QString& text, int lo, int hi)
{
    // toInt clears ok for empty text, for anything that is not a whole number and for one too
    // large for an int, so these are refused just as a number outside the range is. With 1 as lo,
    // " 25 " gives 25 and "0" gives nothing.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= lo && n <= hi ? std::optional<int>(n) : std::nullopt;
}

// The session's time in words: "1m 30s focused, 30s distracted (2 min planned): focused 75.0% of
// the time you were there".
QString time_in_words(const history::Plan& plan, const history::Split& split)
{
    using widgets::format_duration;
    const history::Figures f = history::figures(split);
    // The percentage is stated only when some time was counted; with both parts at zero there is
    // nothing to take a share of.
    const QString share = f.focused_secs + f.distracted_secs > 0
        ? QStringLiteral("focused %1% of the time you were there").arg(widgets::format_percent(f.focus_pct))
        : QStringLiteral("no time counted (you were away, or monitoring was off)");
    return QStringLiteral("%1 focused, %2 distracted (%3 min planned): %4")
        .arg(format_duration(f.focused_secs), format_duration(f.distracted_secs))
        .arg(plan.minutes)
        .arg(share);
}

} // namespace

QString task_text(const QString& goal) { return goal.isEmpty() ? QStringLiteral("Focus Training") : goal; }

QString session_ended_line(const history::Plan& plan, const history::Split& split)
{
    return QStringLiteral("Session ended: ") + time_in_words(plan, split);
}

// Builds the summary one sentence per figure, and a zero figure gets wording of its own rather
// than a zero duration. A break_minutes of 0 means no break is mentioned.
QString session_summary(const history::Plan& plan, const history::PlanFigures& f, int break_minutes)
{
    using widgets::format_duration;
    QString text = time_in_words(plan, f.split) + QStringLiteral(". ");
    text += f.longest_focus_ms > 0 ? QStringLiteral("Longest focused stretch: %1. ").arg(format_duration(f.longest_focus_ms / 1000))
                                   : QStringLiteral("No focused stretch. ");
    // Both values go in through one arg call, so a "%2" inside the distraction's name is left as
    // it stands and not taken for a placeholder.
    text += f.top_distraction_ms > 0
        ? QStringLiteral("Top distraction: %1 (%2).").arg(f.top_distraction, format_duration(f.top_distraction_ms / 1000))
        : QStringLiteral("No distraction.");
    if (break_minutes > 0)
        text += QStringLiteral(" Break: %1 min.").arg(break_minutes);
    return text;
}

Command AttentivoreGUI::on(ShowSessionForm m)
{
    session_form.open = m.open;
    if (m.open) {
        // The goal is read afresh at each opening, while the minutes and the break keep what was
        // typed last.
        session_form.goal = config::settings::study_goal();
        session_form.problem.clear();
        settings_open = false;
        active_tab = Tab::Overview;
    }
    return Command::none();
}

Command AttentivoreGUI::on(EditSessionForm m)
{
    switch (m.field) {
    case SessionField::Goal: session_form.goal = m.text; break;
    case SessionField::Minutes: session_form.minutes = m.text; break;
    case SessionField::BreakMinutes: session_form.break_minutes = m.text; break;
    }
    // Any edit clears the message, which was about the text as it stood at the last attempt to
    // start.
    session_form.problem.clear();
    return Command::none();
}

Command AttentivoreGUI::on(StartSession)
{
    const QDateTime now = clock();
    const auto minutes = minutes_of(session_form.minutes, 1, ::app::plan::MAX_MINUTES);
    const auto break_minutes = minutes_of(session_form.break_minutes, 0, ::app::plan::MAX_BREAK_MINUTES);
    // Both fields are checked before anything changes, so a refused start leaves the form open
    // with its text and the planner untouched. When both are wrong, the length is reported first.
    if (!minutes || !break_minutes) {
        session_form.problem = !minutes ? QStringLiteral("The length is a number of minutes from 1 to %1.").arg(::app::plan::MAX_MINUTES)
                                        : QStringLiteral("The break is a number of minutes from 0 to %1.").arg(::app::plan::MAX_BREAK_MINUTES);
        return Command::none();
    }
    session_form.open = false;
    history::Plan plan;
    // A goal of blanks becomes empty here: task_text then shows it as "Focus Training", and
    // follow_plan_goal sets no session goal for it.
    plan.goal = session_form.goal.trimmed();
    plan.minutes = *minutes;
    plan.break_minutes = *break_minutes;
    return plan_changed(planner.start(std::move(plan), now), now);
}

Command AttentivoreGUI::on(EndSession)
{
    const QDateTime now = clock();
    return plan_changed(planner.end_early(now), now);
}

Command AttentivoreGUI::on(PlanRestored m)
{
    const QDateTime now = clock();
    // Not when the student already started one.
    if (!m.plan || planner.phase() != ::app::plan::Planner::Phase::Idle)
        return Command::none();
    // The goal is followed here as well, because the waiting path below returns without going
    // through plan_changed.
    planner.restore(*m.plan);
    follow_plan_goal();
    // Over already, or monitoring on by now: settled at once.
    if (monitoring || now >= m.plan->planned_end())
        return plan_changed(planner.resume(now), now);
    print_line(QStringLiteral("Session waiting: ") + task_text(m.plan->goal)
               + QStringLiteral(" (monitoring is off; it goes on when monitoring is on)"));
    add_notification(Notification::make(QStringLiteral("Session Waiting"),
                                        QStringLiteral("%1: %2 left. Switch monitoring on to go on.")
                                            .arg(widgets::shown(task_text(m.plan->goal)), widgets::format_duration(planner.secs_left(now))),
                                        NotificationType::Info));
    return Command::none();
}

Command AttentivoreGUI::on(PlanSaved m)
{
    // An empty error means the plan was saved, which passes without a word.
    if (!m.error.isEmpty())
        add_notification(Notification::make(QStringLiteral("Session Not Recorded"), m.error, NotificationType::Warning));
    return Command::none();
}

// Reports an ended session to the log, the Notifications list and, where may_nudge allows, the
// nudge channel. That last message goes straight to send_nudge, so it neither checks nor moves
// last_nudge, and the pause between distraction nudges does not hold it back.
Command AttentivoreGUI::on(SessionSummarised m)
{
    // The task's own figures come first, then the dashboard's count; with neither, the texts below
    // give the planned minutes alone.
    const std::optional<history::PlanFigures>& figures = m.figures ? m.figures : m.fallback;
    if (figures)
        print_line(session_ended_line(m.plan, figures->split));
    else
        print_line(QStringLiteral("Session ended: %1 min planned (no figures: the history could not be read)").arg(m.plan.minutes));
    // The planned break is named only if it did start; otherwise the 0 makes session_summary leave
    // it out.
    const int break_minutes = m.break_started ? m.plan.break_minutes : 0;
    const QString title = m.plan.outcome == Outcome::EndedEarly ? QStringLiteral("Session Ended Early") : QStringLiteral("Session Complete");
    const QString text = figures ? session_summary(m.plan, *figures, break_minutes)
                                 : QStringLiteral("%1 min planned.").arg(m.plan.minutes);
    add_notification(Notification::make(title, widgets::shown(task_text(m.plan.goal)) + QStringLiteral(": ") + text, NotificationType::Achievement));
    // Through the nudge channel too, unless the student has it off or is looking.
    if (may_nudge())
        send_nudge(QStringLiteral("Attentivore"), title + QStringLiteral(": ") + text);
    return Command::none();
}

// Carries out what the planner reports after a start, an end or a resume. One change may hold
// several parts, taken in the order ended, break started, break ended, started, so an old session
// is settled before a new one touches the figures. The dashboard's state changes at once, while
// saving and summarising are gathered as Commands for the caller to return.
Command AttentivoreGUI::plan_changed(const ::app::plan::Change& change, const QDateTime& now)
{
    std::vector<Command> out;
    // The path and the plan are captured by value, so the task holds its own copies when it runs
    // after this method has returned.
    const auto save = [path = history_path](history::Plan plan) {
        return Command::perform([path, plan = std::move(plan)] { return history_tasks::save_plan(path, plan); });
    };
    if (change.ended) {
        const history::Plan& plan = *change.ended;
        out.push_back(save(plan));
        // What the dashboard counted stands in for the history when it counted the whole session.
        std::optional<history::PlanFigures> fallback;
        if (plan_counted) {
            // Taken before the steps below close the period or restart the figures. The dashboard
            // counts in seconds and the history in milliseconds, so 90 seconds become 90000.
            const SessionFigures f = session_figures(session, monitoring, now);
            fallback = history::PlanFigures { history::Split { f.focused_secs * 1000, f.distracted_secs * 1000 } };
        }
        plan_counted = false;
        // What follows the session is a session of its own in the history; this one ends at its end.
        history::request_new_session(plan.end);
        out.push_back(Command::perform([path = history_path, plan, fallback, rest = change.break_started] {
            return history_tasks::summarise(path, plan, fallback, rest);
        }));
    }
    if (change.break_started) {
        ::app::plan::set_on_break(true);
        // The time up to now is noted and the open period closed before on_break is set, so the
        // flag covers only what comes after this moment.
        session.note_time(now);
        session.close_period(now, now);
        session.on_break = true;
    }
    if (change.break_ended) {
        ::app::plan::set_on_break(false);
        // Only a session marked as on break gets a new period. It starts at now, which keeps the
        // break out of it; in any other session the running period keeps its start.
        if (session.on_break) {
            session.note_time(now);
            session.on_break = false;
            session.period_start = now;
        }
    }
    if (change.started) {
        const history::Plan& plan = *change.started;
        print_line(QStringLiteral("Session started: %1 (%2 min)").arg(task_text(plan.goal)).arg(plan.minutes));
        out.push_back(save(plan));
        // The session turns monitoring on; its figures are its own.
        if (!monitoring)
            set_monitoring(true);
        else
            restart_figures();
        // From here the figures belong to this plan from its first moment, which is what lets its
        // end use them as the fallback.
        plan_counted = true;
    }
    if (change.any())
        follow_plan_goal();
    // An empty change reaches this point with nothing done and an empty batch.
    return Command::batch(std::move(out));
}

void AttentivoreGUI::follow_plan_goal()
{
    // The session's goal, while there is one, is the active task and what the check asks about.
    const auto& plan = planner.plan();
    // A plan without a goal clears the session goal just as having no plan does. study_goal is
    // then read back from the settings rather than copied from the plan, so it holds whatever goal
    // they now give, and nudge puts that one into its text.
    config::settings::set_session_goal(plan && !plan->goal.isEmpty() ? std::optional<QString>(plan->goal) : std::nullopt);
    study_goal = config::settings::study_goal();
}

} // namespace gui::app
