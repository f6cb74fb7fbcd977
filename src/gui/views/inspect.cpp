/*
 * Builds the element tree of the history page from an InspectState: range, export and erase
 * controls, then, once there is a report, panels for today's hours, usage by site or application,
 * days and sessions. view_inspect() passes the same report and representation to the panel
 * builders, which keep no state between calls; what the user does leaves as messages attached to
 * buttons and the toggler. Times stay in milliseconds until display, where helpers turn them into
 * durations or into shares of a Split's total(), and charts of time are fed seconds.
 */
#include "gui/views/inspect.h"


#include "gui/app.h"
#include "gui/styles.h"
#include "gui/views/helpers.h"
#include "gui/widgets.h"
#include "app/classify.h"
#include "platform/permissions.h"
#include "utils/system.h"

#include <limits>

namespace gui::views::inspect {

using namespace messages::msg;
using history::Range;
using history::Split;
using ui::Length;

namespace {

// The division drops a started second: 59,999 ms is shown as 59 seconds.
QString duration(std::int64_t ms) { return widgets::format_duration(ms / 1000); }

// A share or a time, as the representation choice says.
QString amount(const Split& s, std::int64_t part_ms, DataRepresentation r)
{
    // The part is measured against the split's own total: 45 minutes of 60 give 75. An empty split
    // gives 0 instead of a division by zero.
    if (r == DataRepresentation::Percentage)
        return widgets::format_percent(s.total() > 0 ? float(part_ms) / float(s.total()) * 100.0f : 0) + QStringLiteral("%");
    return duration(part_ms);
}

ui::ChartBuilder themed(ui::widgets::Chart::Kind kind)
{
    const auto& t = styles::THEME();
    return ui::chart(kind).colors(t.text_secondary.with_alpha(0.6f), t.text_secondary).font(t.font);
}

// Each figure once: in per cent, the two shares of the time you were there; in time, the two
// times and the focused share. Away and break time are given as times: they are no part of the
// share.
QString focused_line(const Split& s, DataRepresentation r)
{
    const history::Figures f = history::figures(s);
    // The test uses the same seconds the text would print, so an empty record gets a sentence of
    // its own instead of a pair of zeros. The percentages and times are filled in by a
    // multi-argument arg(), which replaces all places in one pass.
    QString line = f.focused_secs + f.distracted_secs == 0 ? QStringLiteral("No focused or distracted time")
        : r == DataRepresentation::Percentage
        ? QStringLiteral("Of the time you were there: focused %1% · distracted %2%")
              .arg(widgets::format_percent(f.focus_pct), widgets::format_percent(f.distraction_pct))
        : QStringLiteral("Focused %1 · Distracted %2 (focused %3% of the time you were there)")
              .arg(widgets::format_duration(f.focused_secs), widgets::format_duration(f.distracted_secs), widgets::format_percent(f.focus_pct));
    // Less than a second would be cut to zero by duration(), so such a remainder is left out; the
    // break below is treated alike.
    if (s.away_ms >= 1000)
        line += QStringLiteral(" · Away ") + duration(s.away_ms);
    if (s.break_ms >= 1000)
        line += QStringLiteral(" · Break ") + duration(s.break_ms);
    return line;
}

// Away time, drawn in a muted colour above the two verdicts; break time apart from it.
ui::Color away_color() { return styles::THEME().text_secondary.with_alpha(0.45f); }
ui::Color break_color() { return styles::THEME().primary.with_alpha(0.55f); }

// In per cent the away and break lists stay empty and are not added to the chart; in time all four
// are filled for each hour. The hours come from rep.today, indexed 0 to 23.
ui::Element today_panel(const history::Report& rep, DataRepresentation r)
{
    const auto& t = styles::THEME();
    std::vector<QString> labels;
    std::vector<float> focused, distracted, away, rest;
    for (int h = 0; h < 24; ++h) {
        // Every third hour gets a two-digit label (00, 03 up to 21). The others get an empty one,
        // so that labels and values keep the same index.
        labels.push_back(h % 3 == 0 ? QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')) : QString());
        const Split& s = rep.today[size_t(h)];
        const float total = float(s.total());
        if (r == DataRepresentation::Percentage) {
            // An hour with nothing to divide by is drawn as 0, which keeps the column in its place
            // among the 24.
            focused.push_back(total > 0 ? float(s.focused_ms) / total * 100.0f : 0);
            distracted.push_back(total > 0 ? float(s.distracted_ms) / total * 100.0f : 0);
        } else {
            focused.push_back(float(s.focused_ms) / 1000.0f);
            distracted.push_back(float(s.distracted_ms) / 1000.0f);
            away.push_back(float(s.away_ms) / 1000.0f);
            rest.push_back(float(s.break_ms) / 1000.0f);
        }
    }
    auto chart = themed(ui::widgets::Chart::Kind::Stacked)
                     .name(QStringLiteral("Today, by the hour"))
                     .description(focused_line(rep.today_total, r))
                     .labels(std::move(labels)).series(t.focus, std::move(focused)).series(t.danger, std::move(distracted));
    // Tested on the day's total, so the series is added when some hour has away time and the chart
    // has no empty series otherwise. It comes after the two verdicts, which sets its place in the
    // stack.
    if (rep.today_total.away_ms > 0 && r != DataRepresentation::Percentage)
        chart = std::move(chart).series(away_color(), std::move(away));
    if (rep.today_total.break_ms > 0 && r != DataRepresentation::Percentage)
        chart = std::move(chart).series(break_color(), std::move(rest));
    // Shares get a fixed top of 100, so a day of low shares is not stretched to full height; times
    // get an axis marked in durations.
    if (r == DataRepresentation::Percentage)
        chart = std::move(chart).max(100).value_label([](float v) { return QStringLiteral("%1%").arg(qRound(v)); });
    else
        chart = std::move(chart).ticks(&widgets::duration_ticks);
    return panel(ui::column(heading(QStringLiteral("Today, by the hour"), 18), body(focused_line(rep.today_total, r), 14).color(t.text_secondary),
                            std::move(chart))
                     .spacing(8));
}

// A row's corrections: its site (or, for no site, its application) counted as study or as a
// distraction, from now on and, when chosen, in the range's history.
// Whether a row's application is a web browser (its pages are judged, not it).
bool is_browser(const QString& app) { return !::app::monitor::browser_name(::utils::system::listed_app(app)).isEmpty(); }

// Returns one of two things: for a browser row without a host, an explanation and perhaps a button
// for the permission; for other rows, two buttons that send Correct with the row's host or
// application. `remark` travels inside that message and has no other effect here.
ui::Element usage_corrections(const history::Store::Usage& u, bool remark)
{
    const bool site = !u.host.isEmpty();
    // A browser without a page: the lists of applications are never asked about a browser, so
    // counting it would change nothing. What can work is reading its pages.
    if (!site && is_browser(u.app)) {
        std::vector<ui::Element> parts;
        parts.push_back(body(QStringLiteral("Time with no page read: its pages are judged one by one, not the browser."), 12)
                            .color(styles::THEME().text_secondary)
                            .width(Length::Fill()));
        // The button needs both: info() has something for this permission, and it is not allowed
        // yet. Otherwise the sentence stands alone.
        if (platform::info(platform::Permission::WebPages) && platform::state(platform::Permission::WebPages) != platform::State::Allowed)
            parts.push_back(action(QStringLiteral("Read its pages"), Message(SwitchOn { platform::Permission::WebPages })));
        return ui::row(std::move(parts)).spacing(6).align_items(ui::Align::Center);
    }
    // A host takes precedence over the application, so correcting a page's row does not touch the
    // rest of the browser's time.
    const Scope scope = site ? Scope::Site : Scope::App;
    const QString subject = site ? u.host : u.app;
    // Both buttons differ in the label and the `study` flag alone. The lambda captures by
    // reference and is used up before the function returns.
    const auto correct = [&](const QString& label, bool study) {
        return ui::button(body(label, 12)).padding(ui::Padding(3, 8)).style(styles::CyberpunkButton {}).on_press(Message(Correct { study, scope, subject, {}, remark }));
    };
    return ui::row(correct(QStringLiteral("Count as study"), true), correct(QStringLiteral("Count as distraction"), false)).spacing(6);
}

ui::Element usage_panel(const history::Report& rep, DataRepresentation r, bool remark)
{
    const auto& t = styles::THEME();
    std::vector<ui::Element> rows;
    rows.push_back(heading(QStringLiteral("Where the time went (%1)").arg(history::to_string(rep.range)), 18));
    // The switch is about the rows' correction buttons, so it is left out when there are no rows.
    // Its value comes in as `remark`, and a flip sends RemarkHistory instead of changing anything
    // here.
    if (!rep.usage.empty())
        rows.push_back(ui::row(ui::toggler<Message>(remark, [](bool on) { return RemarkHistory { on }; })
                                   .size(16)
                                   .style(styles::CyberpunkToggler {})
                                   .name(QStringLiteral("Corrections change this range's history too")),
                               body(QStringLiteral("Corrections change this range's history too"), 12).color(t.text_secondary).width(Length::Fill()))
                           .spacing(8)
                           .align_items(ui::Align::Center));
    if (rep.usage.empty())
        rows.push_back(body(QStringLiteral("Nothing recorded in this range."), 14).color(t.text_secondary));
    // The rows' shares as shown, so that "Other" makes them add up.
    const auto share_shown = [&](std::int64_t ms) {
        // The share is of the whole range, not of the listed rows, and is returned as the text
        // that is printed.
        return widgets::format_percent(rep.range_total.total() > 0 ? float(ms) / float(rep.range_total.total()) * 100.0f : 0);
    };
    // Two sums run side by side: the printed percentages, rounding included, and the exact
    // milliseconds. The first feeds "Other" in per cent; the second feeds it in time and decides
    // whether the line appears.
    double shown_sum = 0;
    std::int64_t listed_ms = 0;
    for (const auto& u : rep.usage) {
        const Split s { u.focused_ms, u.distracted_ms };
        shown_sum += share_shown(s.total()).toDouble();
        listed_ms += s.total();
        // This text is also hashed for the row's key, so a row keeps its identity when the list is
        // reordered; a change to the wording changes the keys.
        const QString name = u.host.isEmpty() ? widgets::shown(u.app) : widgets::shown(u.app) + QStringLiteral(" — ") + widgets::shown_place(u.host);
        // The split drawn as two filled lengths in proportion.
        const auto part = [&](std::int64_t ms) { return std::uint16_t(std::clamp<std::int64_t>(s.total() > 0 ? ms * 1000 / s.total() : 0, 0, 1000)); };
        const Length focused_part = Length::FillPortion(part(u.focused_ms)), distracted_part = Length::FillPortion(part(u.distracted_ms));
        ui::Element bar = ui::row(filled(focused_part, Length::Fixed(6), styles::FocusBar {}).width(focused_part),
                                  filled(distracted_part, Length::Fixed(6), styles::DistractionBar {}).width(distracted_part))
                              .width(Length::Fill());
        rows.push_back(ui::column(ui::row(body(name).width(Length::Fill()),
                                          body(r == DataRepresentation::Percentage ? share_shown(s.total()) + QStringLiteral("%") : duration(s.total()),
                                               14))
                                      .spacing(10),
                                  std::move(bar),
                                  body(QStringLiteral("focused %1 · distracted %2 · judged by %3")
                                           .arg(amount(s, s.focused_ms, r), amount(s, s.distracted_ms, r), history::to_string(u.reason)),
                                       12)
                                      .color(t.text_secondary),
                                  usage_corrections(u, remark))
                           .spacing(4)
                           .key(qHash(name)));
    }
    // What the list leaves out, so that its rows add up to the whole.
    if (const std::int64_t other_ms = rep.range_total.total() - listed_ms; other_ms > 0) {
        char buf[32];
        // Rows printed as 41.7 and 33.3 leave 25.0. Rounded rows can add up to slightly more than
        // 100, say 100.1, and the lower bound then prints 0.0 instead of a negative share.
        std::snprintf(buf, sizeof buf, "%.1f", std::max(0.0, 100.0 - shown_sum));
        rows.push_back(body(QStringLiteral("Other: ") + (r == DataRepresentation::Percentage ? QString::fromLatin1(buf) + QStringLiteral("%") : duration(other_ms))));
    }
    return panel(ui::column(std::move(rows)).spacing(10));
}

// The days drawn empty, in words: "No data: 12.12, 14.12 – 16.12" (a few runs), else how many.
QString days_without_data(const std::vector<history::Day>& days, DataRepresentation r)
{
    // In per cent a day needs time there; in time anything recorded is drawn.
    const auto empty = [&](const history::Day& d) { return r == DataRepresentation::Percentage ? d.split.total() == 0 : d.split == Split {}; };
    // Neighbouring empty days are joined into runs while `count` adds up single days. With 12.12
    // empty, 13.12 recorded and 14.12 to 16.12 empty, there are two runs and a count of 4.
    QStringList runs;
    int count = 0;
    for (size_t i = 0; i < days.size();) {
        if (!empty(days[i])) {
            ++i;
            continue;
        }
        // j moves to the last empty day of the run that starts at i. The bound is tested first, so
        // a run that reaches the end of the list stops there.
        size_t j = i;
        while (j + 1 < days.size() && empty(days[j + 1]))
            ++j;
        count += int(j - i + 1);
        const QString first = days[i].date.toString(QStringLiteral("dd.MM"));
        runs << (j == i ? first : first + QStringLiteral(" – ") + days[j].date.toString(QStringLiteral("dd.MM")));
        // Continues behind the run, so its days are not counted a second time.
        i = j + 1;
    }
    // A range of one day gets no note: there is no other day to tell it apart from.
    if (count == 0 || days.size() < 2)
        return {};
    // Up to three runs are spelled out; from the fourth on the dates would make a long line, so
    // the count takes their place, as in "No data on 9 of these 30 days".
    if (runs.size() <= 3)
        return QStringLiteral("No data: ") + runs.join(QStringLiteral(", "));
    return QStringLiteral("No data on %1 of these %2 days").arg(count).arg(days.size());
}

// Draws one of two charts: in per cent a line of the focused share alone, in time stacked bars
// with the verdicts and, where there is any, away and break time. The summary, the empty days, the
// longest stretch and the target follow below.
ui::Element days_panel(const history::Report& rep, DataRepresentation r)
{
    const auto& t = styles::THEME();
    std::vector<QString> labels;
    std::vector<float> focused, distracted, away, rest;
    const bool many = rep.days.size() > 10;
    for (size_t i = 0; i < rep.days.size(); ++i) {
        const auto& d = rep.days[i];
        // Up to 10 days all get their date. Beyond that one in five does: with 30 days, 30 % 5 is
        // 0, so entries 0, 5 and so on up to 25 are labelled and the rest get an empty text to
        // keep the indices in line.
        labels.push_back(!many || i % 5 == rep.days.size() % 5 ? d.date.toString(QStringLiteral("dd.MM")) : QString());
        if (r == DataRepresentation::Percentage) {
            // A day with no time there has no share: no point (the line breaks there).
            focused.push_back(d.split.total() > 0 ? history::figures(d.split).focus_pct : std::numeric_limits<float>::quiet_NaN());
        } else {
            focused.push_back(float(d.split.focused_ms) / 1000.0f);
            distracted.push_back(float(d.split.distracted_ms) / 1000.0f);
            away.push_back(float(d.split.away_ms) / 1000.0f);
            rest.push_back(float(d.split.break_ms) / 1000.0f);
        }
    }
    ui::Element chart;
    if (r == DataRepresentation::Percentage) {
        chart = themed(ui::widgets::Chart::Kind::Line).name(QStringLiteral("Focused share, by day")).labels(std::move(labels)).series(t.focus, std::move(focused)).max(100).value_label([](float v) {
            return QStringLiteral("%1%").arg(qRound(v));
        });
    } else {
        auto bars = themed(ui::widgets::Chart::Kind::Stacked).name(QStringLiteral("Focused and distracted time, by day")).labels(std::move(labels)).series(t.focus, std::move(focused)).series(t.danger, std::move(distracted));
        // The range's total decides for the chart as a whole; a single day with away time is
        // enough, and the other days then carry zeros in that series.
        if (rep.range_total.away_ms > 0)
            bars = std::move(bars).series(away_color(), std::move(away));
        if (rep.range_total.break_ms > 0)
            bars = std::move(bars).series(break_color(), std::move(rest));
        // The target is a length of time, so it is drawn in this branch alone, in seconds like the
        // bars. Zero means that no target is set.
        if (rep.target_ms > 0)
            bars = std::move(bars).target(float(rep.target_ms) / 1000.0f, t.text);
        chart = std::move(bars).ticks(&widgets::duration_ticks);
    }
    // The start is turned into local time before it is printed, as the session rows do with
    // theirs.
    const QString longest = rep.longest_focus_ms > 0 ? QStringLiteral("Longest focused stretch: %1, from %2")
                                                           .arg(duration(rep.longest_focus_ms),
                                                                rep.longest_focus_start.toLocalTime().toString(QStringLiteral("ddd dd.MM HH:mm")))
                                                     : QStringLiteral("No focused stretch yet.");
    const QString title = rep.range == Range::Today ? QStringLiteral("Today") : QStringLiteral("The last %1").arg(history::to_string(rep.range));
    std::vector<ui::Element> parts;
    parts.push_back(heading(title, 18));
    parts.push_back(body(focused_line(rep.range_total, r), 14).color(t.text_secondary));
    parts.push_back(std::move(chart));
    if (const QString none = days_without_data(rep.days, r); !none.isEmpty())
        parts.push_back(body(none, 12).color(t.text_secondary));
    parts.push_back(body(longest, 14));
    if (rep.target_ms > 0) {
        const auto days = [](int n) { return n == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(n); };
        // The first arg() call fills %1 to %3 with texts in one pass; the number goes into the
        // remaining %4 with a call of its own.
        parts.push_back(body(QStringLiteral("Daily target %1: %2 in a row, best %3 (the last %4 days)")
                                 .arg(duration(rep.target_ms), days(rep.streak.current), days(rep.streak.best))
                                 .arg(history::STREAK_DAYS),
                             14));
    }
    return panel(ui::column(std::move(parts)).spacing(8));
}

// One line of the sessions list: when, how long, what it was, how focused.
ui::Element session_row(const QDateTime& start, std::int64_t length_ms, const QString& what, const Split& split, DataRepresentation r,
                        std::uint64_t key)
{
    const auto& t = styles::THEME();
    // The three cells share the width 2 : 2 : 3 in each row, so separate rows line up as columns
    // without a table. The last cell follows the chosen representation, while the length in the
    // middle is a time in both.
    return ui::column(ui::row(body(start.toLocalTime().toString(QStringLiteral("ddd dd.MM HH:mm")), 14).width(Length::FillPortion(2)),
                              body(duration(length_ms), 14).width(Length::FillPortion(2)),
                              body(r == DataRepresentation::Percentage ? widgets::format_percent(history::figures(split).focus_pct) + QStringLiteral("% focused")
                                                                       : duration(split.focused_ms) + QStringLiteral(" focused"),
                                   14)
                                  .width(Length::FillPortion(3)))
                          .spacing(10),
                      body(what, 12).color(t.text_secondary))
        .spacing(2)
        .key(key);
}

// Planned sessions with their goal, length, outcome and share; the monitoring that was not part
// of one as free sessions. Newest first.
ui::Element sessions_panel(const history::Report& rep, DataRepresentation r)
{
    const auto& t = styles::THEME();
    std::vector<ui::Element> rows;
    rows.push_back(heading(QStringLiteral("Sessions"), 18));
    // A session belongs to a plan by its start alone: from PLAN_SLACK_SECS before the plan's start
    // up to, but not including, its end. One that starts exactly at the end is listed as free; one
    // that starts inside and runs on past the end is not listed separately.
    const auto within_a_plan = [&](const history::Session& s) {
        return std::ranges::any_of(rep.plans, [&](const history::PlannedSession& p) {
            const QDateTime end = p.plan.end_by(rep.made_at);
            return s.start >= p.plan.start.addSecs(-history::Store::PLAN_SLACK_SECS) && s.start < end;
        });
    };
    // The start is kept beside each finished row, because the two kinds are gathered one after the
    // other and an element has no date to sort by.
    std::vector<std::pair<QDateTime, ui::Element>> listed;
    for (const auto& p : rep.plans) {
        // The end is worked out against the time the report was made, just as in the test above,
        // so the length shown and the sessions absorbed agree on where the plan stops.
        const QDateTime end = p.plan.end_by(rep.made_at);
        const QString what = QStringLiteral("Planned · %1 · %2 min · %3")
                                 .arg(widgets::shown(app::task_text(p.plan.goal)))
                                 .arg(p.plan.minutes)
                                 .arg(history::to_string(p.plan.outcome));
        // The key is the start in milliseconds with a pattern put into the top 16 bits, which
        // present-day times do not reach. That keeps it apart from the free sessions' keys, which
        // are their bare ids.
        listed.emplace_back(p.plan.start, session_row(p.plan.start, p.plan.start.msecsTo(end), what, p.split, r,
                                                      std::uint64_t(p.plan.start.toMSecsSinceEpoch()) ^ 0x5e55'0000'0000'0000ULL));
    }
    for (const auto& s : rep.sessions)
        if (!within_a_plan(s))
            listed.emplace_back(s.start, session_row(s.start, s.start.msecsTo(s.end), QStringLiteral("Free"), Split { s.focused_ms, s.distracted_ms },
                                                     r, std::uint64_t(s.id)));
    // Compares the starts alone. Being stable, the sort leaves a plan ahead of a free session with
    // the same start, since the plans were added first.
    std::ranges::stable_sort(listed, [](const auto& a, const auto& b) { return a.first > b.first; });
    if (listed.empty())
        rows.push_back(body(QStringLiteral("No sessions in this range."), 14).color(t.text_secondary));
    // The elements are moved out, so `listed` is of no further use after this loop.
    for (auto& [start, row] : listed)
        rows.push_back(std::move(row));
    return panel(ui::column(std::move(rows)).spacing(6));
}

} // namespace

// Describes the page anew from the state at each call. The parts are added in the order they
// appear, and the optional ones (outcome, question, panels) are left out when the state has
// nothing for them.
ui::Element view_inspect(const InspectState& st)
{
    const auto& t = styles::THEME();
    // The chip whose range equals the state's is drawn as chosen; a press sends the range and
    // changes nothing here, so the mark moves when the state does.
    auto range_button = [&](Range r, const char* label) {
        return choice_chip(QString::fromUtf8(label), Message(ChangeInspectRange { r }), st.range == r);
    };
    // The title, then the controls on a line of their own, so both fit down to 640 pixels.
    ui::Element bar = ui::column(heading(QStringLiteral("Inspect traffic"), 20).color(t.text),
                                 ui::row(choices(QStringLiteral("Range"), ui::row(range_button(Range::Today, "Today"), range_button(Range::Week, "7 days"),
                                                                                  range_button(Range::Month, "30 days"))
                                                                              .spacing(8)
                                                                              .align_items(ui::Align::Center)),
                                         ui::horizontal_space(),
                                         st.exporting ? disabled_action(QStringLiteral("Export CSV"))
                                                      : action(QStringLiteral("Export CSV"), Message(ExportHistory {})),
                                         action(QStringLiteral("Erase history…"), Message(EraseHistory {})))
                                     .spacing(8)
                                     .align_items(ui::Align::Center))
                          .spacing(10);
    std::vector<ui::Element> parts;
    parts.push_back(std::move(bar));
    // What the last export or erase came to, under their buttons.
    if (!st.outcome.isEmpty())
        parts.push_back(body(widgets::shown(st.outcome), 14).color(st.outcome_failed ? t.danger : t.text_secondary));
    // The question is part of the page, not a dialog. Both answers send the same message, with
    // true for Erase and false for Cancel, so the handler learns of a refusal too.
    if (st.confirm_erase)
        parts.push_back(panel(ui::row(body(QStringLiteral("Erase the whole history? This cannot be undone.")).color(t.text).width(Length::Fill()),
                                      action(QStringLiteral("Erase"), Message(ConfirmEraseHistory { true })),
                                      action(QStringLiteral("Cancel"), Message(ConfirmEraseHistory { false })))
                                  .spacing(10)
                                  .align_items(ui::Align::Center)));
    // Without a report the page shows one sentence instead of the panels: an empty error means the
    // history is still being read, and any error text selects the hint about switching monitoring
    // on.
    if (!st.report) {
        const QString why = st.error.isEmpty() ? QStringLiteral("Reading the history…")
                                               : QStringLiteral("No history to show yet: switch monitoring on, and where your time goes is kept here.");
        parts.push_back(panel(body(why).color(t.text_secondary).center_x()));
    } else {
        // The report is dereferenced in this branch alone, where it is known to be there. Usage
        // and days share a row; the other two panels take the full width.
        parts.push_back(today_panel(*st.report, st.representation));
        parts.push_back(ui::row(usage_panel(*st.report, st.representation, st.remark), days_panel(*st.report, st.representation)).spacing(10));
        parts.push_back(sessions_panel(*st.report, st.representation));
    }
    // Title and controls are in the scrolled column as well, so they move away with the panels on
    // a long page.
    return ui::container(scroller(ui::column(std::move(parts)).spacing(10).padding(ui::Padding(0, 4, 0, 0))))
        .width(Length::Fill())
        .height(Length::Fill())
        .padding(15)
        .style(styles::PanelStyle {});
}

} // namespace gui::views::inspect
