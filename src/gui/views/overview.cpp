/*
 * Builds the Overview tab as a tree of elements from the values handed to view_overview; it keeps
 * no state of its own, and its controls do nothing but send a Message. view_overview stacks small
 * panels in a left column, sets the representation choice and the chart in a right one, and puts a
 * status bar under both. The helpers in the unnamed namespaces each build one piece, and text that
 * varies with the state is worked out from the arguments at each call. status_text and relay_line
 * are also open to callers: the first gives the status word drawn here, the second words that can
 * be passed back in as `relay`.
 */
#include "gui/views/overview.h"

#include "gui/styles.h"
#include "gui/views/helpers.h"
#include "gui/widgets.h"

namespace gui::views::overview {

using namespace messages::msg;
using ui::Length;

namespace {

// The width under which the two columns are stacked: the left one, a third of the row, is then
// too narrow for its labels and the page it names.
constexpr float STACK_BELOW = 820;

// Returns the builder rather than a finished element, so a caller can still add a setting: the
// chart's panel adds its height this way.
ui::ContainerBuilder panel(ui::Element content)
{
    return ui::container(std::move(content)).width(Length::Fill()).padding(15).style(styles::PanelStyle {});
}

// A label above its value.
ui::Element labelled(const QString& label, ui::Element value) { return ui::column(body(label), std::move(value)).spacing(8); }

// `r` is what the button stands for and `current` what is in force. The same comparison feeds the
// drawn style and the checked state, so what is seen and what a screen reader says cannot drift
// apart.
ui::Element representation_button(const QString& label, DataRepresentation r, DataRepresentation current)
{
    return ui::button(body(label).center_x())
        .padding(5)
        .style(styles::TabButton { r == current })
        .role(ui::Role::Radio)
        .checked(r == current)
        .on_press(Message(ChangeDataRepresentation { r }));
}

// The word and its colour are chosen separately, so the tests for the colour must keep the order
// of status_text: monitoring, then break or away, then distracted. With monitoring on and both
// away and distracted true, the word is AWAY and the colour text_secondary; testing distracted
// first would paint AWAY in the distraction colour.
ui::Element status_word(bool monitoring, bool distracted, bool away, bool on_break)
{
    const auto& t = styles::THEME();
    const QString word = status_text(monitoring, distracted, away, on_break);
    const ui::Color colour = !monitoring ? t.text
        : on_break || away               ? t.text_secondary
        : distracted                     ? ui::Color::rgba(0.63f, 0.31f, 0.17f, 1.0f)
                                         : t.secondary;
    // Announced by screen readers when it changes.
    return heading(word, 26).color(colour).role(ui::Role::Status).name(QStringLiteral("Focus status: ") + word);
}

using Phase = ::app::plan::Planner::Phase;

// Each edit sends the text as typed, with no check that it is a number, so whoever handles the
// message has to parse it. `field` is captured by value because the callback runs after this
// function has returned. Enter sends the same StartSession as the form's Start button.
ui::Element minutes_field(const QString& text, SessionField field)
{
    return ui::text_input<Message>(QStringLiteral("min"), text, [field](QString v) { return EditSessionForm { field, std::move(v) }; })
        .font(styles::THEME().font)
        .size(14)
        .style(styles::TextField {})
        .on_submit(Message(StartSession {}))
        .width(Length::Fixed(64))
        .name(field == SessionField::Minutes ? QStringLiteral("Session minutes") : QStringLiteral("Break minutes"));
}

// The choices of a length: the offered ones, then the field a custom one is typed in.
template<std::size_t N>
ui::Element minutes_row(const QString& label, const int (&offered)[N], const QString& typed, SessionField field)
{
    // The row is gathered in a vector because the number of chips depends on N, the length of the
    // array passed in.
    std::vector<ui::Element> items;
    items.push_back(body(label, 14).width(Length::Fixed(70)));
    // A chip sends the same edit as typing its number, so chips and field share one value. The
    // chosen chip is found by comparing text: if 25 is offered, " 25 " lights it after trimming,
    // but "025" lights none.
    for (int n : offered)
        items.push_back(choice_chip(QStringLiteral("%1 min").arg(n), Message(EditSessionForm { field, QString::number(n) }), typed.trimmed() == QString::number(n)));
    // The field gets the text untrimmed, so that a space being typed is not taken away under the
    // cursor.
    items.push_back(minutes_field(typed, field));
    return choices(label, ui::row(std::move(items)).spacing(6).align_items(ui::Align::Center));
}

// The form a session starts from: the goal, the length, the break.
ui::Element session_form(const app::SessionForm& form)
{
    // The values come from `form` and go out as edit messages; nothing typed is kept here. The
    // label widths of 70 match those in minutes_row, which lines up the three rows.
    const auto& t = styles::THEME();
    std::vector<ui::Element> rows;
    rows.push_back(heading(QStringLiteral("Plan a session"), 18).role(ui::Role::Heading));
    // The goal is the one field here that asks for the focus, so typing can begin as soon as the
    // form appears. Enter starts the session from here too, with whatever lengths the form then
    // holds.
    rows.push_back(ui::row(body(QStringLiteral("Goal"), 14).width(Length::Fixed(70)),
                           ui::text_input<Message>(QStringLiteral("What will you work on?"), form.goal,
                                                   [](QString v) { return EditSessionForm { SessionField::Goal, std::move(v) }; })
                               .font(t.font)
                               .size(14)
                               .style(styles::TextField {})
                               .on_submit(Message(StartSession {}))
                               .width(Length::Fill())
                               .name(QStringLiteral("Goal"))
                               .autofocus())
                       .spacing(6)
                       .align_items(ui::Align::Center));
    rows.push_back(minutes_row(QStringLiteral("Length"), ::app::plan::LENGTHS, form.minutes, SessionField::Minutes));
    rows.push_back(minutes_row(QStringLiteral("Break"), ::app::plan::BREAKS, form.break_minutes, SessionField::BreakMinutes));
    // The problem sits between the fields and the buttons, and the row is left out when there is
    // none, so no gap shows.
    if (!form.problem.isEmpty())
        rows.push_back(body(form.problem, 14).color(t.danger));
    // Start sends no values: they are already in the form through the edit messages. Cancel asks
    // for the form to be hidden and sends nothing about the text typed.
    rows.push_back(ui::row(action(QStringLiteral("Start"), Message(StartSession {})), action(QStringLiteral("Cancel"), Message(ShowSessionForm { false })))
                       .spacing(10));
    return ui::column(std::move(rows)).spacing(10);
}

// How much of a page's key the Overview's narrow panel shows on one line.
constexpr qsizetype PAGE_SHOWN = 28;

// "Count as distraction" for what is judged focused: a page alone or its whole site, or the
// application.
ui::Element distraction_correction(const Verdict& v)
{
    // The buttons differ in label and scope alone. Subject and page go along whatever the scope
    // is, so the receiver must go by the scope and expect an empty page when none was read.
    // Capturing by reference is enough, as the lambda is called only within this function.
    const auto correct = [&](const QString& label, Scope scope) {
        return ui::button(body(label, 13)).padding(ui::Padding(4, 8)).style(styles::CyberpunkButton {}).on_press(Message(Correct { false, scope, v.subject, v.page }));
    };
    // An application has a single scope, so one button with the full wording does, with no caption
    // above it.
    if (!v.site)
        return correct(QStringLiteral("Count as distraction"), Scope::App);
    // A site gives two buttons when the page is known, "This page" and then the whole site, and
    // just the second when it is not.
    std::vector<ui::Element> buttons;
    if (!v.page.isEmpty())
        buttons.push_back(correct(QStringLiteral("This page"), Scope::Page));
    buttons.push_back(correct(QStringLiteral("Whole ") + widgets::site_word(v.subject), Scope::Site));
    // One above the other: side by side they would not fit the narrow panel of a small window.
    std::vector<ui::Element> parts;
    // The caption carries the words that the short button labels leave out.
    parts.push_back(body(QStringLiteral("Count as distraction:"), 13).color(styles::THEME().text_secondary));
    // The page is named before it is counted (host and path, cut to fit the panel).
    if (!v.page.isEmpty())
        parts.push_back(body(widgets::shown_place(v.page, PAGE_SHOWN), 13).color(styles::THEME().text_secondary));
    // The loop variable is a non-const reference so that the elements can be moved out; `buttons`
    // is spent afterwards.
    for (ui::Element& b : buttons)
        parts.push_back(std::move(b));
    // The order is caption, page if known, then the buttons, with a smaller spacing than the
    // panels use so that they read as one group.
    return ui::column(std::move(parts)).spacing(4);
}

// The planned session under the monitoring switch: the control that starts one, or the one under
// way with its time left and share, or its break.
ui::Element plan_panel(const PlanState& p, const app::SessionFigures& f)
{
    using widgets::format_duration;
    const auto& t = styles::THEME();
    // The same control serves while idle, during a break and as the fallback after the switch.
    const auto start = [] { return action(QStringLiteral("Start session"), Message(ShowSessionForm { true })); };
    switch (p.phase) {
    case Phase::Idle: return start();
    // `.arg` binds to its own literal before the pieces are joined, so %1 is filled with the
    // minutes alone. For a 25 minute session the middle piece reads " left of 25 min · ", with the
    // time left before it and the focus share after it.
    case Phase::Running:
        return ui::column(labelled(QStringLiteral("Session:"), heading(widgets::shown(app::task_text(p.goal)), 18)),
                          body(format_duration(p.secs_left) + QStringLiteral(" left of %1 min · ").arg(p.minutes)
                                   + widgets::format_percent(f.focus_pct) + QStringLiteral("% focused"),
                               14)
                              .color(t.text_secondary),
                          action(QStringLiteral("End session"), Message(EndSession {})))
            .spacing(8);
    // The time left is shown without the planned length or the focus share, and the session can
    // still be ended while it waits.
    case Phase::Waiting:
        return ui::column(labelled(QStringLiteral("Session waiting:"), heading(widgets::shown(app::task_text(p.goal)), 18)),
                          body(format_duration(p.secs_left) + QStringLiteral(" left; it goes on when monitoring is on"), 14)
                              .color(t.text_secondary),
                          action(QStringLiteral("End session"), Message(EndSession {})))
            .spacing(8);
    // "End break" sends the same EndSession as "End session" does, so the receiver has to tell a
    // break from a session by the phase. A new session can be started without ending the break
    // first.
    case Phase::Break:
        return ui::column(labelled(QStringLiteral("Break:"), heading(format_duration(p.secs_left) + QStringLiteral(" left"), 18)),
                          ui::row(start(), action(QStringLiteral("End break"), Message(EndSession {}))).spacing(10))
            .spacing(8);
    }
    // Reached only for a phase that no case above names; the panel then still offers a way to
    // start.
    return start();
}

} // namespace

QString relay_line(bool wanted, ::app::ble::RelayState state, bool monitoring)
{
    using ::app::ble::RelayState;
    // The order matters: the state is looked at only when a light is wanted and monitoring is on.
    // With a wanted light, monitoring off and the state Connected, the line still says that the
    // light is looked for while monitoring is on. The result is never empty, so hiding the line is
    // up to the caller.
    if (!wanted)
        return QStringLiteral("Relay light: none");
    if (!monitoring)
        return QStringLiteral("Relay light: looked for while monitoring is on");
    // There is no default case, which lets a compiler warn when a new state is added without words
    // for it.
    switch (state) {
    case RelayState::Connected: return QStringLiteral("Relay light: connected");
    case RelayState::NotFound: return QStringLiteral("Relay light: not found, looking again every minute");
    case RelayState::Refused: return QStringLiteral("Relay light: Bluetooth is not allowed");
    // Leaves the switch for the line after it, which serves as the answer while nothing is known
    // yet.
    case RelayState::Unknown: break;
    }
    return QStringLiteral("Relay light: looking for it");
}

// The first test that holds wins, so the flags may overlap: on a break with distracted also true
// the word is BREAK, and with monitoring off it is INACTIVE whatever the rest say. status_word
// picks its colour in the same order, so change both together.
QString status_text(bool monitoring, bool distracted, bool away, bool on_break)
{
    if (!monitoring)
        return QStringLiteral("INACTIVE");
    if (on_break)
        return QStringLiteral("BREAK");
    if (away)
        return QStringLiteral("AWAY");
    return distracted ? QStringLiteral("DISTRACTED") : QStringLiteral("FOCUSED");
}

namespace {

// Today's focused time against the target, with a bar that fills in the focus colour.
ui::Element target_panel(const TargetProgress& t)
{
    using widgets::format_duration;
    // The share done in thousandths. 45 of 120 minutes is 2,700,000 * 1000 / 7,200,000 = 375.
    // Multiplying first keeps the integer division from dropping the fraction to 0, a target of 0
    // gives 0 instead of a division by zero, and the clamp holds a day beyond the target at a full
    // bar.
    const std::int64_t done = std::clamp<std::int64_t>(t.target_ms > 0 ? t.focused_ms * 1000 / t.target_ms : 0, 0, 1000);
    // The two parts add up to 1000, so 375 done leaves 625 for the background. The clamp above
    // keeps both within 0 to 1000, which fits the 16 bits.
    const Length filled_part = Length::FillPortion(std::uint16_t(done)), rest = Length::FillPortion(std::uint16_t(1000 - done));
    ui::Element bar = ui::row(filled(filled_part, Length::Fixed(8), styles::FocusBar {}).width(filled_part),
                              filled(rest, Length::Fixed(8), styles::ProgressBarBackground {}).width(rest))
                          .width(Length::Fill());
    // The figures are in milliseconds while format_duration is given seconds, hence the division.
    // The text is not clamped, so it goes on counting past the target when the bar is full.
    return ui::column(body(QStringLiteral("Today's focus:")),
                      heading(format_duration(t.focused_ms / 1000) + QStringLiteral(" of ") + format_duration(t.target_ms / 1000), 20),
                      std::move(bar))
        .spacing(8);
}

} // namespace

// `session` supplies the distracted and away flags, `f` the figures. An absent `target` and an
// empty `relay` each leave their part out. `plan.form` may be null, so each use tests the pointer
// before it reads `open`.
ui::Element view_overview(const app::SessionFigures& f, bool monitoring, const app::SessionStats& session,
                          DataRepresentation data_representation, const QString& goal, const std::optional<TargetProgress>& target,
                          const PlanState& plan, const Verdict& verdict, const QString& relay)
{
    using widgets::format_duration;
    const QString focus_time = format_duration(f.focused_secs) + QStringLiteral(" (") + widgets::format_percent(f.focus_pct)
        + QStringLiteral("% of the total)");
    // Draws the value passed in and sends the wanted new one. It has the same portion as its label
    // in the row below, so each takes half.
    auto monitoring_switch = ui::toggler<Message>(monitoring, [](bool on) { return ToggleMonitoring { on }; })
                                 .width(Length::FillPortion(1))
                                 .size(20)
                                 .style(styles::CyberpunkToggler {})
                                 .name(QStringLiteral("Monitoring"));

    std::vector<ui::Element> panels;
    // A break is known from the plan alone; the session's own flags do not tell it.
    const bool on_break = plan.phase == Phase::Break;
    std::vector<ui::Element> status;
    status.push_back(body(QStringLiteral("Focus status:")));
    status.push_back(status_word(monitoring, session.is_distracted, session.is_away, on_break));
    // The verdict is shown just when the word is FOCUSED or DISTRACTED. In the other states an
    // earlier verdict would explain a word that is not on the screen. An empty subject means there
    // is nothing to explain.
    const bool judged = monitoring && !session.is_away && !on_break && !verdict.subject.isEmpty();
    if (judged) {
        // Why: what it was about and how it was judged, wrapped within the panel.
        status.push_back(body(widgets::shown_place(verdict.subject) + (verdict.reason.isEmpty() ? QString() : QStringLiteral(" · ") + verdict.reason), 14)
                             .color(styles::THEME().text_secondary));
        // A focused verdict may be wrong too: a focused-to-focused change tells nothing, so the
        // correction sits here.
        if (!verdict.corrected.isEmpty())
            status.push_back(body(verdict.corrected, 13).color(styles::THEME().text_secondary).role(ui::Role::Status));
        else if (!session.is_distracted)
            status.push_back(distraction_correction(verdict));
    }
    // Stands outside the test for `judged`, so the notice appears whatever the status word is.
    if (!verdict.waiting_for.isEmpty())
        status.push_back(body(QStringLiteral("Waiting for your answer to the system: may Attentivore read %1's pages? Until you answer, "
                                             "nothing changes here.")
                                  .arg(widgets::shown(verdict.waiting_for)),
                              14)
                             .color(styles::THEME().text_secondary)
                             .role(ui::Role::Status));
    // The rows are moved into the panel here, so a new status row has to be added before this
    // line.
    panels.push_back(panel(ui::column(std::move(status)).spacing(8)));
    ui::Element switch_row = ui::row(body(QStringLiteral("Monitoring:")).width(Length::FillPortion(1)), std::move(monitoring_switch)).spacing(10);
    // switch_row is moved in one branch or the other, not in both, and must not be used after
    // them.
    if (relay.isEmpty()) {
        panels.push_back(panel(std::move(switch_row)));
    } else {
        // The relay light's state in small text, its setting a click away.
        const auto& t = styles::THEME();
        panels.push_back(panel(ui::column(std::move(switch_row),
                                          body(relay, 12).color(t.text_secondary),
                                          ui::button(body(QStringLiteral("Relay setting"), 12))
                                              .padding(ui::Padding(3, 8))
                                              .style(styles::CyberpunkButton {})
                                              .on_press(Message(ShowSettings { true })))
                                   .spacing(6)));
    }
    // (While the form is open above, the control that opened it is not repeated.)
    if (!(plan.phase == Phase::Idle && plan.form && plan.form->open))
        panels.push_back(panel(plan_panel(plan, f)));
    // The duration is the sum of focused and distracted time, so time counted as neither is not in
    // it: 1500 and 300 seconds show as 1800 seconds.
    panels.push_back(panel(labelled(QStringLiteral("Session Duration:"), heading(format_duration(f.focused_secs + f.distracted_secs), 20))));
    panels.push_back(panel(labelled(QStringLiteral("Active Task:"), heading(widgets::shown(app::task_text(goal)), 20))));
    panels.push_back(panel(labelled(QStringLiteral("Focus time:"), heading(focus_time, 20))));
    if (target)
        panels.push_back(panel(target_panel(*target)));
    // One portion here against two for the right column gives the left a third of the width: at
    // 820 that is about 273, before spacing and padding.
    ui::Element left = ui::container(ui::column(std::move(panels)).spacing(10))
                           .width(Length::FillPortion(1))
                           .padding(5);

    // `choices` puts the two buttons under one group name, which tells a screen reader that they
    // belong together.
    ui::Element representation = choices(QStringLiteral("Data representation"), ui::row(representation_button(QStringLiteral("time"), DataRepresentation::Time, data_representation),
                                         representation_button(QStringLiteral("percentage"), DataRepresentation::Percentage,
                                                               data_representation))
                                     .spacing(10));
    // The choice keeps its natural height and the chart's panel fills the height that is left.
    ui::Element right = ui::container(ui::column(panel(labelled(QStringLiteral("Data representation:"), std::move(representation))),
                                                 panel(widgets::create_chart_placeholder(f.focus_pct, f.distraction_pct))
                                                     .height(Length::Fill()))
                                          .spacing(10))
                            .width(Length::FillPortion(2))
                            .padding(5);

    // Said only while it is true.
    ui::Element status_bar = ui::container(ui::row(body(monitoring ? QStringLiteral("Attentivore is helping you stay on track")
                                                                   : QStringLiteral("Monitoring is off"),
                                                        14)
                                                       .color(styles::THEME().text_secondary),
                                                   ui::horizontal_space(),
                                                   ui::button(body(QStringLiteral("Reset Stats")).center_x())
                                                       .style(styles::CyberpunkButton {})
                                                       .padding(8)
                                                       .on_press(Message(Reset {})))
                                             .spacing(15))
                                 .padding(12)
                                 .style(styles::PanelStyle {});

    // The column grows downwards; when it outgrows the tab, it scrolls. The session form, when
    // open, spans the width above it.
    std::vector<ui::Element> rows;
    // The form is shown whenever it is open, in whichever phase. When it is opened during a break,
    // the break's panel stays in the left column, since that is left out only while idle.
    if (plan.form && plan.form->open)
        rows.push_back(ui::container(panel(session_form(*plan.form))).padding(5).width(Length::Fill()));
    // Below STACK_BELOW the two columns go one under the other, so that their words keep whole.
    rows.push_back(ui::row(std::move(left), std::move(right)).spacing(10).stack_below(STACK_BELOW));
    // The status bar is inside the scrolled column, so it moves with the content and is not fixed
    // to the bottom of the tab.
    rows.push_back(std::move(status_bar));
    // The padding and the background belong to the container around the scroller, so they stay in
    // place while the content moves.
    return ui::container(scroller(ui::column(std::move(rows)).spacing(10)))
        .width(Length::Fill())
        .height(Length::Fill())
        .padding(15)
        .style(styles::TabAreaStyle {});
}

} // namespace gui::views::overview
