/*
 * Checks what the views show and send, without drawing anything. A test builds an element tree
 * from plain values, from an app object or from a temporary history store, then searches it for
 * texts, buttons and colours, or lays it out and measures rectangles. Buttons are not clicked: the
 * message they carry is read and compared. The history tests first record observations in time
 * order, then make a report up to a given moment, and the Inspect view renders that report.
 * Expected texts and most numbers are literals, so a change in wording, rounding or layout shows
 * up here.
 */
#include "history/csv_export.h"
#include "platform/permissions.h"
#include "gui/app.h"
#include "gui/styles.h"
#include "gui/views/inspect.h"
#include "gui/views/notifications.h"
#include "gui/views/overview.h"
#include "gui/widgets.h"
#include "support/capture.h"
#include "support/tree.h"
#include "ui/layout.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace gui;
using namespace gui::app;
using namespace gui::messages::msg;
using models::NotificationType;
using ui::Kind;

namespace {

// Builds an app that is past its loading screen: view() draws the main window once initialized is
// set. The start-up command that make returns is dropped unrun, and output during construction is
// captured. The explicit move is needed because a name from a structured binding is not moved
// implicitly on return.
AttentivoreGUI main_app()
{
    OutputCapture quiet;
    auto [app, cmd] = AttentivoreGUI::make(Flags {});
    app.initialized = true;
    return std::move(app);
}

// Renders the Overview for given focused and distracted seconds, working out the shares the view
// expects beside them. With 10 and 20 seconds they are 33.3 and 66.7 per cent; with no time at all
// both are 0, which avoids dividing by zero.
ui::Element overview(std::int64_t f, std::int64_t d, bool monitoring, bool distracted, DataRepresentation r = DataRepresentation::Time,
                     bool away = false)
{
    SessionStats s = SessionStats::fresh();
    s.is_distracted = distracted;
    s.is_away = away;
    const std::int64_t total = f + d;
    const float fp = total > 0 ? float(f) / float(total) * 100.0f : 0;
    const float dp = total > 0 ? float(d) / float(total) * 100.0f : 0;
    return views::overview::view_overview(SessionFigures { f, d, fp, dp }, monitoring, s, r);
}

// Containers drawn as filled rectangles: one spacer of the given fixed height inside.
std::vector<tree::Found> filled_boxes(const ui::Element& root, float height)
{
    // The size test has to come before children()[0] is read, as a container may be empty.
    return tree::all(root, [height](const ui::Element& e) {
        return e.kind() == Kind::Container && e.children().size() == 1 && e.children()[0].kind() == Kind::Space
            && e.children()[0].height() == ui::Length::Fixed(height);
    });
}

// Finds the text widget showing t, or gives nullptr when there is none, so it serves for checking
// presence as well as absence. The result points to a widget found in the tree; a caller that
// keeps it must keep the tree alive too, as status_word does with its named element.
const ui::widgets::Text* text_el(const ui::Element& root, const QString& t)
{
    auto f = tree::text(root, t);
    return f ? f->element->as<ui::widgets::Text>() : nullptr;
}

using Button = ui::widgets::Button;

} // namespace

// The class has no fields: each slot builds its own app, store or tree, so the tests do not depend
// on their order. A failed QVERIFY or QCOMPARE returns from the function it stands in, which is
// why an optional or pointer is checked on a line of its own before it is used.
class TestViews : public QObject {
    Q_OBJECT
private slots:
    // The rows sit on both sides of the minute and hour limits. Hours are the largest unit and do
    // not turn into days: 90061 = 25 × 3600 + 60 + 1 gives "25h 1m 1s". Once a larger unit appears
    // the smaller ones are kept even at zero, and a negative value is printed as plain seconds.
    void format_duration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0s";
        QTest::newRow("59") << qint64(59) << "59s";
        QTest::newRow("60") << qint64(60) << "1m 0s";
        QTest::newRow("125") << qint64(125) << "2m 5s";
        QTest::newRow("3599") << qint64(3599) << "59m 59s";
        QTest::newRow("3600") << qint64(3600) << "1h 0m 0s";
        QTest::newRow("3725") << qint64(3725) << "1h 2m 5s";
        QTest::newRow("86400") << qint64(86400) << "24h 0m 0s";
        QTest::newRow("90061") << qint64(90061) << "25h 1m 1s";
        QTest::newRow("negative") << qint64(-5) << "-5s";
    }
    void format_duration()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(widgets::format_duration(seconds), text);
    }

    void percent_rounds_half_to_even_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0f << "0.0";
        QTest::newRow("1/6") << 100.0f / 6.0f << "16.7";
        QTest::newRow("5/6") << 500.0f / 6.0f << "83.3";
        // 0.25 and 0.75 are exact in binary, so these are true ties and not values slightly off
        // the middle. Each goes to the even last digit: 0.25 down to 0.2, 0.75 up to 0.8. Rounding
        // half up would give 0.3 for the first.
        QTest::newRow("tie down") << 0.25f << "0.2";
        QTest::newRow("tie up") << 0.75f << "0.8";
        QTest::newRow("100") << 100.0f << "100.0";
    }
    void percent_rounds_half_to_even()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(widgets::format_percent(value), text);
    }

    void session_figures_include_the_running_period()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // Holds 30 s focused and 60 s distracted, with a distracted period that began 90 s ago.
        // While monitoring is on, that period counts as well: 60 + 90 = 150 s distracted, and 30
        // of 180 s is 16.7 per cent focused. With monitoring off it is left out and the distracted
        // time stays at 60 s.
        SessionStats s { now.addSecs(-90), std::chrono::seconds(30), std::chrono::seconds(60), true };
        const SessionFigures on = session_figures(s, true, now);
        QCOMPARE(on.focused_secs, 30);
        QCOMPARE(on.distracted_secs, 150);
        QCOMPARE(widgets::format_percent(on.focus_pct), QStringLiteral("16.7"));
        QCOMPARE(widgets::format_percent(on.distraction_pct), QStringLiteral("83.3"));
        const SessionFigures off = session_figures(s, false, now);
        QCOMPARE(off.distracted_secs, 60);
        // Nothing counted yet: both shares must be exactly 0, not the NaN that 0/0 would give.
        const SessionFigures zero = session_figures(SessionStats { now, {}, {}, false }, false, now);
        QCOMPARE(zero.focus_pct, 0.0f);
        QCOMPARE(zero.distraction_pct, 0.0f);
        // Fractions of a second are dropped toward zero.
        SessionStats frac { now, std::chrono::milliseconds(1999), std::chrono::milliseconds(0), false };
        QCOMPARE(session_figures(frac, false, now).focused_secs, 1);
    }

    // A time axis's marks: round steps in one unit, never two labels alike, the last at or above
    // the largest value.
    void duration_ticks_data()
    {
        QTest::addColumn<float>("largest"); // seconds
        QTest::addColumn<QString>("labels");
        // Without any data the axis still spans a minute, so there are marks to draw.
        QTest::newRow("nothing yet") << 0.0f << "0 s|15 s|30 s|45 s|60 s";
        QTest::newRow("a few seconds") << 8.0f << "0 s|15 s|30 s|45 s|60 s";
        QTest::newRow("a minute and a half") << 90.0f << "0 s|30 s|60 s|90 s";
        QTest::newRow("ten minutes") << 600.0f << "0 min|5 min|10 min";
        QTest::newRow("an hour") << 3600.0f << "0 min|15 min|30 min|45 min|60 min";
        // 3700 s is 61.7 minutes, just past the 60 that ended the row above. The step grows from
        // 15 to 30 minutes, and the last mark, 90, again covers the value while the number of
        // marks stays small.
        QTest::newRow("just over an hour") << 3700.0f << "0 min|30 min|60 min|90 min";
        QTest::newRow("five hours") << 18000.0f << "0 h|2 h|4 h|6 h";
        QTest::newRow("a long day") << 50000.0f << "0 h|6 h|12 h|18 h";
    }
    void duration_ticks()
    {
        QFETCH(float, largest);
        QFETCH(QString, labels);
        const auto ticks = widgets::duration_ticks(largest);
        QStringList seen;
        for (const auto& t : ticks)
            seen << t.label;
        // The labels are joined before removeDuplicates is called, since that call changes the
        // list. It returns how many entries it removed, so 0 means that all labels differ.
        QCOMPARE(seen.join('|'), labels);
        QCOMPARE(seen.removeDuplicates(), 0);
        QVERIFY(ticks.back().value >= largest);
    }

    // The rows fix which state wins when several hold. Monitoring being off beats the rest, so
    // "off" says INACTIVE although distracted is set, and "off, away" does so although away is
    // set. With monitoring on, away beats distracted, as the last row has both.
    void status_word_data()
    {
        QTest::addColumn<bool>("monitoring");
        QTest::addColumn<bool>("distracted");
        QTest::addColumn<QString>("word");
        QTest::addColumn<ui::Color>("colour");
        QTest::addColumn<bool>("away");
        QTest::newRow("off") << false << true << "INACTIVE" << ui::Color::rgba(0.92f, 0.95f, 1.0f, 1) << false;
        QTest::newRow("off, away") << false << false << "INACTIVE" << ui::Color::rgba(0.92f, 0.95f, 1.0f, 1) << true;
        QTest::newRow("distracted") << true << true << "DISTRACTED" << ui::Color::rgba(0.63f, 0.31f, 0.17f, 1) << false;
        QTest::newRow("focused") << true << false << "FOCUSED" << ui::Color::rgba(0.6f, 0.2f, 0.8f, 1) << false;
        QTest::newRow("away") << true << true << "AWAY" << ui::Color::rgba(0.65f, 0.75f, 0.9f, 1) << true;
    }
    void status_word()
    {
        QFETCH(bool, monitoring);
        QFETCH(bool, distracted);
        QFETCH(QString, word);
        QFETCH(ui::Color, colour);
        QFETCH(bool, away);
        const ui::Element v = overview(10, 20, monitoring, distracted, DataRepresentation::Time, away);
        const ui::widgets::Text* w = text_el(v, word);
        QVERIFY(w);
        // The word and its colour could be right in the wrong place; size and font tie the match
        // to the large status text.
        QCOMPARE(w->size, 26.0f);
        QCOMPARE(*w->color, colour);
        QCOMPARE(w->font.family, QStringLiteral("Sarasa Mono SC"));
    }

    void overview_texts()
    {
        // Today's progress towards a daily target, only when one is set.
        const ui::Element plain = overview(0, 0, true, false);
        QVERIFY(tree::texts(plain).filter("Today's focus").isEmpty());
        // Target progress is given in milliseconds: 19'000 of 60'000 must read "19s of 1m 0s".
        const ui::Element with_target = views::overview::view_overview({}, true, SessionStats::fresh(), DataRepresentation::Time, {},
                                                                       views::overview::TargetProgress { 19'000, 60'000 });
        QVERIFY(text_el(with_target, "Today's focus:"));
        QVERIFY(text_el(with_target, "19s of 1m 0s"));

        // 3725 s is 1 h 2 min 5 s, all of it focused, so the shares are 100.0 and 0.0 per cent.
        const ui::Element v = overview(3725, 0, true, false);
        QVERIFY(text_el(v, "1h 2m 5s (100.0% of the total)"));
        QVERIFY(text_el(v, "Focus Training"));
        // A study goal, when set, is the active task.
        QVERIFY(text_el(views::overview::view_overview({}, false, SessionStats::fresh(), DataRepresentation::Time, "Organic chemistry"),
                        "Organic chemistry"));
        QVERIFY(text_el(v, "100.0%"));
        QVERIFY(text_el(v, "0.0%"));
        const ui::Element start = overview(0, 0, false, false);
        QVERIFY(text_el(start, "0s (0.0% of the total)"));
        // The count takes whole texts equal to "0.0%", so "0s (0.0% of the total)" is not among
        // them. Two are expected, one for each share.
        QCOMPARE(tree::texts(start).count("0.0%"), 2);
        // Said only while monitoring is on.
        QVERIFY(text_el(v, "Attentivore is helping you stay on track"));
        QVERIFY(!text_el(start, "Attentivore is helping you stay on track"));
        QVERIFY(text_el(start, "Monitoring is off"));
        // The relay light's line, with its setting a click away.
        QVERIFY(tree::texts(start).filter("Relay light").isEmpty());
        const ui::Element with_relay = views::overview::view_overview({}, true, SessionStats::fresh(), DataRepresentation::Time, {}, std::nullopt,
                                                                      {}, {}, views::overview::relay_line(true, ::app::ble::RelayState::NotFound, true));
        QVERIFY(text_el(with_relay, "Relay light: not found, looking again every minute"));
        // at(0) throws if the button is missing, where [0] on an empty vector would be undefined
        // behaviour.
        QCOMPARE(std::get<ShowSettings>(tree::message<Message>(tree::buttons_with_text(with_relay, "Relay setting").at(0))).open, true);
        // The switch emits ToggleMonitoring with the new state.
        auto togglers = tree::all(start, [](const ui::Element& e) { return e.kind() == Kind::Toggler; });
        QCOMPARE(togglers.size(), 1u);
        // The handler is called directly with the state the switch would take. It returns a
        // std::any, and the any_cast must name exactly the type stored, Message, before the
        // variant inside can be read.
        QCOMPARE(std::get<ToggleMonitoring>(std::any_cast<Message>(tree::as<ui::widgets::Toggler>(*togglers[0].element).on_toggle(true))).on, true);
        // Reset Stats emits Reset.
        auto reset = tree::buttons_with_text(start, "Reset Stats");
        QCOMPARE(reset.size(), 1u);
        QVERIFY(std::holds_alternative<Reset>(tree::message<Message>(reset[0])));
    }

    // Text from outside (a megabyte's application name, a long goal) is shown cut short with an
    // ellipsis, never whole.
    void outside_text_is_shown_short()
    {
        // A name of 1,048,576 characters, far above any limit on shown text, so a place that
        // forgets to shorten it fails the length check below.
        const QString name(1024 * 1024, QLatin1Char('w'));
        const QString goal(5000, QLatin1Char('g'));
        const views::overview::PlanState plan { ::app::plan::Planner::Phase::Running, goal, 50, 1400, nullptr };
        const ui::Element v = views::overview::view_overview({ 30, 10, 75, 25 }, true, SessionStats::fresh(), DataRepresentation::Time, goal,
                                                             std::nullopt, plan, views::overview::Verdict { name, "not a focus application", {}, false });
        const QStringList all = tree::texts(v);
        for (const QString& t : all)
            QVERIFY2(t.size() <= 200, qPrintable(t.left(40)));
        // 119 characters are kept and the ellipsis is the 120th.
        QVERIFY(all.contains(QString(119, QLatin1Char('w')) + QChar(0x2026) + QStringLiteral(" · not a focus application")));
        QCOMPARE(all.count(QString(119, QLatin1Char('g')) + QChar(0x2026)), 2); // the session's and the active task's
        QCOMPARE(gui::widgets::shown(QStringLiteral("short")), QStringLiteral("short"));
        // A pair is not split by the cut.
        const QString faces = QStringLiteral("ab") + QString(QStringLiteral("\U0001F600")).repeated(200);
        // Each face takes two UTF-16 units. After "ab", 58 faces reach 2 + 116 = 118 units; one
        // more unit would fit before the ellipsis, but it would be half of the next face, so that
        // face is dropped whole and the result is 119 units long.
        QCOMPARE(gui::widgets::shown(faces), QStringLiteral("ab") + QString(QStringLiteral("\U0001F600")).repeated(58) + QChar(0x2026));
    }

    // The planned session under the monitoring switch, by phase: what it says and what its
    // buttons send; the status word on a break.
    void planned_session_panel_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("buttons");
        using P = ::app::plan::Planner::Phase;
        QTest::newRow("none") << int(P::Idle) << QStringList { "FOCUSED" } << QStringList { "Start session" };
        QTest::newRow("running") << int(P::Running) << QStringList { "FOCUSED", "Session:", "Organic chemistry", "23m 20s left of 50 min · 75.0% focused" }
                                 << QStringList { "End session" };
        QTest::newRow("waiting") << int(P::Waiting)
                                 << QStringList { "INACTIVE", "Session waiting:", "Organic chemistry", "23m 20s left; it goes on when monitoring is on" }
                                 << QStringList { "End session" };
        // A break offers two ways on, starting the next session or ending the break, and its
        // status word replaces FOCUSED although monitoring is on.
        QTest::newRow("break") << int(P::Break) << QStringList { "BREAK", "Break:", "23m 20s left" } << QStringList { "Start session", "End break" };
    }
    void planned_session_panel()
    {
        QFETCH(int, phase);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, buttons);
        const auto p = ::app::plan::Planner::Phase(phase);
        // Waiting is the phase in which a session is held up by monitoring being off, so
        // monitoring is derived from the phase and needs no column of its own.
        const bool monitoring = p != ::app::plan::Planner::Phase::Waiting;
        const views::overview::PlanState plan { p, QStringLiteral("Organic chemistry"), 50, 1400, nullptr };
        const ui::Element v = views::overview::view_overview({ 30, 10, 75, 25 }, monitoring, SessionStats::fresh(), DataRepresentation::Time, {},
                                                             std::nullopt, plan);
        for (const QString& t : texts)
            QVERIFY2(text_el(v, t), qPrintable(t));
        // Goes through all three buttons, not just the row's, so that a button shown in the wrong
        // phase fails too: the count must be 1 if the row lists it and 0 otherwise.
        for (const char* other : { "Start session", "End session", "End break" })
            QCOMPARE(tree::buttons_with_text(v, other).size(), buttons.contains(QLatin1String(other)) ? 1u : 0u);
        if (buttons.contains("End session"))
            QVERIFY(std::holds_alternative<EndSession>(tree::message<Message>(tree::buttons_with_text(v, "End session")[0])));
        if (buttons.contains("Start session"))
            QCOMPARE(std::get<ShowSessionForm>(tree::message<Message>(tree::buttons_with_text(v, "Start session")[0])).open, true);
    }

    // The form: the goal, the offered lengths and breaks (the typed one marked), Start and Cancel.
    void session_form()
    {
        gui::app::SessionForm form;
        form.open = true;
        form.goal = QStringLiteral("Essay");
        form.minutes = QStringLiteral("50");
        form.problem = QStringLiteral("The break is a number of minutes from 0 to 120.");
        // The plan holds a pointer to the form, so the form must live at least until the view has
        // been built.
        const views::overview::PlanState plan { ::app::plan::Planner::Phase::Idle, {}, 0, 0, &form };
        const ui::Element v = views::overview::view_overview({}, false, SessionStats::fresh(), DataRepresentation::Time, {}, std::nullopt, plan);
        QVERIFY(text_el(v, "Plan a session"));
        QVERIFY(text_el(v, form.problem));
        // "5 min" is also the end of "15 min" and "25 min"; finding it exactly once relies on the
        // search comparing whole labels.
        for (const char* n : { "25 min", "50 min", "90 min", "5 min", "10 min", "15 min" })
            QCOMPARE(tree::buttons_with_text(v, n).size(), 1u);
        // An offered length sends the same kind of edit as a form field, with the number as text:
        // "90" for the minutes here, "15" for the break below.
        QCOMPARE(std::get<EditSessionForm>(tree::message<Message>(tree::buttons_with_text(v, "90 min")[0])),
                 (EditSessionForm { SessionField::Minutes, QStringLiteral("90") }));
        QCOMPARE(std::get<EditSessionForm>(tree::message<Message>(tree::buttons_with_text(v, "15 min")[0])),
                 (EditSessionForm { SessionField::BreakMinutes, QStringLiteral("15") }));
        QVERIFY(std::holds_alternative<StartSession>(tree::message<Message>(tree::buttons_with_text(v, "Start")[0])));
        // The same message opens and closes the form; the button on the Overview sends it with
        // true, Cancel with false.
        QCOMPARE(std::get<ShowSessionForm>(tree::message<Message>(tree::buttons_with_text(v, "Cancel")[0])).open, false);
    }

    void representation_buttons()
    {
        const ui::Element v = overview(1, 1, true, false, DataRepresentation::Percentage);
        auto pct = tree::buttons_with_text(v, "percentage");
        auto time = tree::buttons_with_text(v, "time");
        QCOMPARE(pct.size(), 1u);
        QCOMPARE(time.size(), 1u);
        // The chosen representation is marked by its background: its button takes the surface
        // colour and the other one the window's background colour.
        QCOMPARE(tree::as<Button>(*pct[0].element).style(ui::Status::Active).background, styles::THEME().surface);
        QCOMPARE(tree::as<Button>(*time[0].element).style(ui::Status::Active).background, styles::THEME().background);
        QCOMPARE(std::get<ChangeDataRepresentation>(tree::message<Message>(time[0])).representation,
                 DataRepresentation::Time);
    }

    void chart_bars_are_share_of_the_inner_height()
    {
        const ui::FixedAdvanceMeasurer m;
        // The bars share an inner height of 260 pixels. Equal times give 50 per cent each, so 130
        // and 130; 1 to 0 gives 260 and 0; no time at all gives no bar on either side.
        for (auto [f, d, fbar, dbar] : { std::tuple(1, 1, 130.0, 130.0), std::tuple(1, 0, 260.0, 0.0), std::tuple(0, 0, 0.0, 0.0) }) {
            const std::int64_t total = f + d;
            const float fp = total ? float(f) / float(total) * 100.0f : 0, dp = total ? float(d) / float(total) * 100.0f : 0;
            const ui::Element chart = widgets::create_chart_placeholder(fp, dp);
            const ui::Node n = ui::layout(chart, ui::Limits { QSizeF(600, 800) }, m);
            // plot → row → bar column → [free part, bar]
            const ui::Node& row = n.children[1].children[0];
            // The plot itself is 300 high, 40 more than a bar can reach. This fixed height keeps
            // the bar sizes independent of the 800 pixels offered to the layout.
            QCOMPARE(n.children[1].rect.height(), 300.0);
            QCOMPARE(row.children[0].children[1].rect.height(), fbar);
            QCOMPARE(row.children[1].children[1].rect.height(), dbar);
            // The free part above takes up what the bar leaves, which makes the bar stand on the
            // bottom of its column.
            QCOMPARE(row.children[0].children[0].rect.height(), 260.0 - fbar);
        }
    }

    // The loading screen's bar: 200 pixels, filled from its left two pixels per per cent.
    void loading_screen_data()
    {
        QTest::addColumn<float>("progress");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<qreal>("fill");
        QTest::newRow("0") << 0.0f << "0%" << 0.0;
        QTest::newRow("33") << 33.0f << "33%" << 66.0;
        // Label and bar round differently: 37.5 is shown as "38%", while the fill stays at exactly
        // 2 × 37.5 = 75 pixels.
        QTest::newRow("37.5") << 37.5f << "38%" << 75.0;
        QTest::newRow("100") << 100.0f << "100%" << 200.0;
    }
    void loading_screen()
    {
        QFETCH(float, progress);
        QFETCH(QString, percent);
        QFETCH(qreal, fill);
        OutputCapture quiet;
        // Built here and not with main_app, because that helper sets initialized and the loading
        // screen would then not be drawn.
        auto [app, cmd] = AttentivoreGUI::make(Flags {});
        app.loading_progress = progress;
        const ui::Element v = app.view();
        QVERIFY(text_el(v, "Loading Attentivore..."));
        QVERIFY(text_el(v, percent));
        const ui::FixedAdvanceMeasurer m;
        const ui::Node n = ui::layout(v, ui::Limits { QSizeF(1024, 768) }, m);
        // container → column → [title, percent, bar → fill]
        const std::vector<int> bar_path { 0, 2 };
        // A path lists child indices from the root: the container's child 0 is the column, whose
        // child 2 is the bar. One further 0 leads to the fill. Adding a row above the bar means
        // changing these paths.
        const QRectF bar = ui::absolute_rect(n, bar_path);
        const QRectF filled = ui::absolute_rect(n, { 0, 2, 0 });
        QCOMPARE(bar.size(), QSizeF(200, 20));
        // Equal top-left corners show that the fill grows from the left edge and is not centred.
        QCOMPARE(filled.topLeft(), bar.topLeft());
        QCOMPARE(filled.size(), QSizeF(fill, 20));
    }

    void tab_bar_badge()
    {
        auto app = main_app();
        // The Notifications tab prints its own count, "0" when empty, so the test stays on the
        // Overview, where a bare "0" could come from the badge.
        app.active_tab = Tab::Overview;
        QVERIFY(!text_el(app.view(), "0"));
        for (int i = 0; i < 3; ++i)
            app.update(AddNotification { models::Notification::make("T", "M", NotificationType::Info) });
        QVERIFY(text_el(app.view(), "3"));
        // Size 10 tells the badge's small number from any other "3" in the window.
        QCOMPARE(text_el(app.view(), "3")->size, 10.0f);
        app.update(DismissAllNotifications {});
        QVERIFY(!text_el(app.view(), "3"));
    }

    void fallbacks_without_icons()
    {
        auto app = main_app();
        // The second link is left empty on purpose: the octopus button, still shown, must then
        // carry no message, while the globe opens the first link. The name at the end appears in "
        // by Ada".
        app.links = { "https://site.example", "", "https://give.example", "Ada" };
        const ui::Element v = app.view();
        const QStringList texts = tree::texts(v);
        QVERIFY(texts.contains(QStringLiteral("\u2190")));
        QVERIFY(texts.contains(QStringLiteral("\u2699")));
        // Counted and not just looked up, since one of several equal symbols could go missing
        // unnoticed.
        QCOMPARE(texts.count(QStringLiteral("\uF015")), 3);
        QVERIFY(texts.contains(QStringLiteral("\U0001F310")));
        QVERIFY(texts.contains(QStringLiteral("\U0001F419")));
        QCOMPARE(texts.count(QStringLiteral("\u2764\uFE0F")), 2);
        QVERIFY(texts.contains(QStringLiteral("Attentivore 0.1.0 \u2713")));
        QVERIFY(texts.contains(QStringLiteral("Made with ")));
        QVERIFY(texts.contains(QStringLiteral(" by Ada")));
        // Top-bar buttons have no message; a link without a target has none either.
        QVERIFY(!tree::as<Button>(*tree::buttons_with_text(v, QStringLiteral("\u2190"))[0].element).message.has_value());
        QVERIFY(!tree::as<Button>(*tree::buttons_with_text(v, QStringLiteral("\U0001F419"))[0].element).message.has_value());
        auto globe = tree::buttons_with_text(v, QStringLiteral("\U0001F310"))[0];
        QCOMPARE(std::get<OpenUrl>(tree::message<Message>(globe)).url, QStringLiteral("https://site.example"));
        auto tabs = tree::buttons_with_text(v, QStringLiteral("Inspect"));
        QCOMPARE(std::get<ChangeTab>(tree::message<Message>(tabs[0])).tab, Tab::Inspect);
    }

    void notifications_view()
    {
        // An empty list still shows its count, "0", but not the buttons that act on the whole
        // list, as there is nothing to act on.
        const ui::Element empty = views::notifications::view_notifications({});
        QVERIFY(text_el(empty, "0"));
        QVERIFY(text_el(empty, "No notifications"));
        QVERIFY(tree::buttons_with_text(empty, "Mark All as Read").empty());
        QVERIFY(tree::buttons_with_text(empty, "Dismiss All").empty());

        auto a = models::Notification::make("Same", "Text", NotificationType::Achievement);
        auto b = models::Notification::make("Same", "Text", NotificationType::Warning);
        // The two times have different UTC offsets, +1 h and −5 h, and each must be shown in its
        // own. Converted to UTC, the first would read 23:00:07 of the day before. Their small
        // numbers also check that hours, minutes and seconds are padded to two digits.
        a.timestamp = QDateTime(QDate(2026, 1, 2), QTime(0, 0, 7), Qt::OffsetFromUTC, 3600);
        b.timestamp = QDateTime(QDate(2026, 1, 2), QTime(13, 5, 9), Qt::OffsetFromUTC, -18000);
        b.read = true;
        const std::vector<models::Notification> list { a, b };
        const ui::Element v = views::notifications::view_notifications(list);
        QVERIFY(text_el(v, "2"));
        QVERIFY(text_el(v, "00:00:07"));
        QVERIFY(text_el(v, "13:05:09"));
        // Both titles are "Same", so the two can be told apart by position alone. This works
        // because cards follow the order of the list: titles[0] is a, the achievement, and
        // titles[1] is b, the warning.
        auto titles = tree::all(v, [](const ui::Element& e) { return e.as<ui::widgets::Text>() && e.as<ui::widgets::Text>()->content == "Same"; });
        QCOMPARE(titles.size(), 2u);
        QCOMPARE(*tree::as<ui::widgets::Text>(*titles[0].element).color, styles::THEME().focus);
        QCOMPARE(*tree::as<ui::widgets::Text>(*titles[1].element).color, styles::THEME().secondary);
        auto dismiss = tree::buttons_with_text(v, "Dismiss");
        QCOMPARE(dismiss.size(), 2u);
        // The second button must carry the second notification's id. Title and text are equal, so
        // the id is what identifies the one to remove.
        QCOMPARE(std::get<DismissNotification>(tree::message<Message>(dismiss[1])).id, b.id);
        // Card backgrounds: unread tinted, read like a panel.
        auto cards = tree::all(v, [](const ui::Element& e) { return e.key().has_value(); });
        QCOMPARE(cards.size(), 2u);
        // The tint is the secondary colour at 10 per cent laid over the surface colour. The view
        // is expected to give the colour already blended, not a translucent one.
        QCOMPARE(*tree::as<ui::widgets::Container>(*cards[0].element).style().background, styles::THEME().secondary.with_alpha(0.1f).over(styles::THEME().surface));
        QCOMPARE(*tree::as<ui::widgets::Container>(*cards[1].element).style().background, styles::THEME().surface);
        QCOMPARE(tree::buttons_with_text(v, "Mark All as Read").size(), 1u);
        QCOMPARE(tree::buttons_with_text(v, "Dismiss All").size(), 1u);
    }

    // Each kind of notification has its own title colour.
    void notification_title_colours_data()
    {
        QTest::addColumn<NotificationType>("type");
        QTest::addColumn<ui::Color>("colour");
        QTest::newRow("Achievement") << NotificationType::Achievement << ui::Color::rgba(0.1f, 0.95f, 0.5f, 1);
        QTest::newRow("Warning") << NotificationType::Warning << ui::Color::rgba(0.6f, 0.2f, 0.8f, 1);
        QTest::newRow("Info") << NotificationType::Info << ui::Color::rgba(0.0f, 0.8f, 0.95f, 1);
        QTest::newRow("Tip") << NotificationType::Tip << ui::Color::rgba(0.2f, 0.95f, 0.7f, 1);
    }
    void notification_title_colours()
    {
        QFETCH(NotificationType, type);
        QFETCH(ui::Color, colour);
        const std::vector<models::Notification> list { models::Notification::make("Title", "Text", type) };
        const ui::Element v = views::notifications::view_notifications(list);
        const ui::widgets::Text* title = text_el(v, "Title");
        QVERIFY(title);
        QCOMPARE(*title->color, colour);
    }

    // The underline of the tab bar lies under the active third, as the real view lays it out.
    void tab_indicator_under_the_active_tab_data()
    {
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<int>("third");
        QTest::addColumn<qreal>("width");
        // 990 divides evenly into thirds of 330 pixels; 1024 gives 341.33, which shows an
        // underline placed by whole pixels.
        for (qreal width : { 990.0, 1024.0 }) {
            // addRow formats the name, so the rows at different widths stay distinct in the test
            // report.
            QTest::addRow("Overview at %d", int(width)) << Tab::Overview << 0 << width;
            QTest::addRow("Inspect at %d", int(width)) << Tab::Inspect << 1 << width;
            QTest::addRow("Notifications at %d", int(width)) << Tab::Notifications << 2 << width;
        }
    }
    void tab_indicator_under_the_active_tab()
    {
        QFETCH(Tab, tab);
        QFETCH(int, third);
        QFETCH(qreal, width);
        auto app = main_app();
        app.active_tab = tab;
        const ui::Element v = app.view_at(QDateTime::currentDateTime());
        const ui::FixedAdvanceMeasurer m;
        const ui::Node n = ui::layout(v, ui::Limits { QSizeF(width, 768) }, m);
        // Looks for a filled box 3 pixels high in the whole window. Exactly one may exist, or the
        // path below could belong to another element.
        auto bars = filled_boxes(v, 3);
        QCOMPARE(bars.size(), 1u);
        const QRectF r = ui::absolute_rect(n, bars[0].path);
        // The thirds are fractions, so positions are compared within 0.01 pixel: at 1024 the
        // middle tab starts at 341.33 and the last at 682.67.
        QVERIFY(qAbs(r.left() - width / 3 * third) < 0.01);
        QVERIFY(qAbs(r.width() - width / 3) < 0.01);
        QCOMPARE(r.height(), 3.0);
    }

    // One session's stretches give the same seconds and share everywhere they are shown: the
    // Overview, the summary at its end, the Inspect tab's line and session row, and the CSV.
    void one_session_one_set_of_figures_data()
    {
        QTest::addColumn<QString>("stretches"); // milliseconds and f(ocused), d(istracted) or a(way)
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("distracted");
        QTest::addColumn<QString>("share");
        // 44 of 44 + 15 seconds is 74.6 per cent; the 800 ms away count for neither side.
        QTest::newRow("the minute seen on screen") << "44200 f, 15000 d, 800 a" << "44s" << "15s" << "74.6";
        // Milliseconds are added up before fractions are dropped: 3 × 400 ms is 1200 ms, so 1 s.
        // Cutting each stretch to whole seconds first would give 0. The 800 ms of distraction are
        // still 0 s, which makes the share 1 of 1.
        QTest::newRow("fractions that add up to a second") << "400 f, 400 d, 400 f, 400 d, 400 f" << "1s" << "0s" << "100.0";
        // The share comes from the seconds shown, 0 and 1, so it is 0.0; from milliseconds it
        // would be 999 of 2998, or 33.3 per cent, and contradict the figures beside it.
        QTest::newRow("a share from whole seconds") << "999 f, 1999 d" << "0s" << "1s" << "0.0";
        // 20000 + 9700 ms is 29 s and 10500 ms is 10 s, so 29 of 39 gives 74.4. The focused time
        // on both sides of the absence belongs together.
        QTest::newRow("away in the middle") << "20000 f, 30000 a, 10500 d, 9700 f" << "29s" << "10s" << "74.4";
    }
    void one_session_one_set_of_figures()
    {
        QFETCH(QString, stretches);
        QFETCH(QString, focused);
        QFETCH(QString, distracted);
        QFETCH(QString, share);
        QTemporaryDir dir;
        auto store = history::Store::open(dir.filePath("history.sqlite"));
        QVERIFY(store);
        const QDateTime start(QDate::currentDate(), QTime(10, 0));
        QDateTime at = start;
        SessionStats overview_stats = SessionStats::fresh();
        int n = 0;
        for (const QString& part : stretches.split(QStringLiteral(", "))) {
            const qint64 ms = part.section(' ', 0, 0).toLongLong();
            const QChar kind = part.section(' ', 1, 1).front();
            // An observation carries a start but no length: it lasts until the next one. Each
            // stretch gets an app name of its own, app0, app1 and so on, so the totals must agree
            // across several apps too.
            history::Observation o { at, QStringLiteral("app%1").arg(n++), {}, kind == 'd', history::Reason::Yours };
            o.away = kind == 'a';
            QVERIFY((*store)->record(o));
            at = at.addMSecs(ms);
            // The same stretch is added to the live statistics, where time away goes to neither
            // total.
            if (kind != 'a')
                (kind == 'd' ? overview_stats.distracted_time : overview_stats.focused_time) += std::chrono::milliseconds(ms);
        }
        // Nothing follows the last stretch, so closing the session is what gives it its end.
        QVERIFY((*store)->close_session(at));
        history::Plan plan { start, 1, 0, QStringLiteral("Statistics"), history::Plan::Outcome::Completed, at };
        QVERIFY((*store)->save_plan(plan));
        const QString time = focused + QStringLiteral(" focused, ") + distracted + QStringLiteral(" distracted");

        // The Overview, counting the same time.
        const SessionFigures f = session_figures(overview_stats, false, at);
        QCOMPARE(widgets::format_duration(f.focused_secs), focused);
        QCOMPARE(widgets::format_percent(f.focus_pct), share);
        QVERIFY(tree::texts(views::overview::view_overview(f, false, overview_stats, DataRepresentation::Time))
                    .contains(focused + QStringLiteral(" (") + share + QStringLiteral("% of the total)")));
        // The summary and the line at its end.
        const auto figures = history::plan_figures(**store, plan.start, plan.end);
        QVERIFY2(session_summary(plan, figures, 0).startsWith(time + QStringLiteral(" (1 min planned): focused ") + share
                                                              + QStringLiteral("% of the time you were there.")),
                 qPrintable(session_summary(plan, figures, 0)));
        QVERIFY(session_ended_line(plan, figures.split).startsWith(QStringLiteral("Session ended: ") + time));
        // The Inspect tab, in time and in per cent.
        const auto report = history::make_report(**store, history::Range::Today, at);
        views::inspect::InspectState st { &report, {}, history::Range::Today, DataRepresentation::Time, false };
        const QStringList in_time = tree::texts(views::inspect::view_inspect(st));
        // Anchored at both ends so the whole line is checked. The part about time away is
        // optional, since some rows have none.
        QVERIFY2(!in_time.filter(QRegularExpression(QStringLiteral("^Focused %1 · Distracted %2 \\(focused %3% of the time you were there\\)( · Away \\d+s)?$")
                                                      .arg(focused, distracted, share)))
                      .isEmpty(),
                 qPrintable(in_time.join('|')));
        QVERIFY(in_time.contains(focused + QStringLiteral(" focused")));
        // st is used again with the same report: the representation changes how figures are
        // written, not the figures.
        st.representation = DataRepresentation::Percentage;
        QVERIFY(tree::texts(views::inspect::view_inspect(st)).contains(share + QStringLiteral("% focused")));
        // The CSV's stretches add up to the same whole seconds.
        double csv_secs[2] = { 0, 0 };
        // mid(1) skips the header line, and the check on the number of cells skips the empty piece
        // after the last line break. Cell 2 holds the seconds and cell 3 the kind; the comparison
        // with "distracted" gives 0 or 1 and so picks the total to add to.
        for (const QByteArray& line : history::to_csv((*store)->intervals(plan.start, plan.end)).split('\n').mid(1))
            if (const auto cells = line.split(','); cells.size() > 3 && cells[3] != "away")
                csv_secs[cells[3] == "distracted"] += cells[2].toDouble();
        // Adding decimals such as 0.4 in binary can end just below a whole number, and the cast to
        // qint64 would then lose a full second. The small addition prevents this and is far too
        // small to lift a real fraction over the limit.
        QCOMPARE(widgets::format_duration(qint64(csv_secs[0] + 1e-6)), focused);
        QCOMPARE(widgets::format_duration(qint64(csv_secs[1] + 1e-6)), distracted);
    }

    // A browser's row (time without a page it could read) offers what can work: reading its
    // pages, where that is to be turned on; counting the browser itself would change nothing.
    void a_browsers_row_offers_reading_its_pages()
    {
        QTemporaryDir dir;
        auto store = history::Store::open(dir.filePath("history.sqlite"));
        QVERIFY(store);
        const QDateTime start(QDate::currentDate(), QTime(10, 0));
        QVERIFY((*store)->record({ start, "chromium", {}, true, history::Reason::Failure }));
        // The second observation, 60 s later, gives the first its length; the report ends at that
        // same moment, so the browser has one minute to its name.
        QVERIFY((*store)->record({ start.addSecs(60), "chromium", {}, true, history::Reason::Failure }));
        const auto report = history::make_report(**store, history::Range::Today, start.addSecs(60));
        platform::reset_states_for_tests();
        const ui::Element v = views::inspect::view_inspect({ &report, {}, history::Range::Today, DataRepresentation::Time, false });
        QVERIFY(tree::texts(v).contains("Time with no page read: its pages are judged one by one, not the browser."));
        QVERIFY(tree::buttons_with_text(v, "Count as study").empty());
        QVERIFY(tree::buttons_with_text(v, "Count as distraction").empty());
        const auto read = tree::buttons_with_text(v, "Read its pages");
        // The button depends on the platform: where there is no information for the web page
        // permission, there is nothing to turn on and the row must offer no button.
        QCOMPARE(read.size(), platform::info(platform::Permission::WebPages) ? 1u : 0u);
        if (!read.empty())
            QCOMPARE(tree::message<Message>(read[0]), Message(SwitchOn { platform::Permission::WebPages }));
    }

    // The Inspect tab shows what the history holds, in the chosen range and representation.
    void inspect_view_shows_the_history()
    {
        QTemporaryDir dir;
        auto store = history::Store::open(dir.filePath("history.sqlite"));
        QVERIFY(store);
        // Mid-morning of today, whatever the clock says: the range "today" holds all of it.
        const QDateTime start(QDate::currentDate(), QTime(10, 0));
        QVERIFY((*store)->record({ start, "xcode", {}, false, history::Reason::AllowedApp }));
        QVERIFY((*store)->record({ start.addSecs(300), "safari", "youtube.com", true, history::Reason::Ai }));
        // This last observation falls on the moment the report ends, so it adds no time. The day
        // is 300 s of xcode, focused, and 100 s of safari, distracted: 75 and 25 per cent.
        QVERIFY((*store)->record({ start.addSecs(400), "safari", "youtube.com", true, history::Reason::Kept }));
        const auto report = history::make_report(**store, history::Range::Today, start.addSecs(400));
        views::inspect::InspectState st { &report, {}, history::Range::Today, DataRepresentation::Time, false };
        const QStringList texts = tree::texts(views::inspect::view_inspect(st));
        QVERIFY(texts.contains("xcode"));
        QVERIFY(texts.contains("safari — youtube.com"));
        QVERIFY(texts.contains("focused 5m 0s · distracted 0s · judged by focus application"));
        QVERIFY(texts.contains("Focused 5m 0s · Distracted 1m 40s (focused 75.0% of the time you were there)"));
        QVERIFY(texts.contains("Where the time went (today)"));
        // As shares.
        st.representation = DataRepresentation::Percentage;
        QVERIFY(tree::texts(views::inspect::view_inspect(st)).contains("Of the time you were there: focused 75.0% · distracted 25.0%"));
        // The rows add up: what is not listed is "Other".
        const auto top_one = history::make_report(**store, history::Range::Today, start.addSecs(400), 1);
        st.report = &top_one;
        QVERIFY(tree::texts(views::inspect::view_inspect(st)).contains("Other: 25.0%"));
        st.representation = DataRepresentation::Time;
        QVERIFY(tree::texts(views::inspect::view_inspect(st)).contains("Other: 1m 40s"));
        st.representation = DataRepresentation::Percentage;
        // Days without data are drawn empty and said to have none.
        const auto week = history::make_report(**store, history::Range::Week, start.addSecs(400));
        st.report = &week;
        st.range = history::Range::Week;
        {
            const ui::Element v = views::inspect::view_inspect(st);
            // The week is today and the six days before it. Records exist for today alone, so the
            // gap runs from six days ago to yesterday.
            const QString first = start.date().addDays(-6).toString("dd.MM"), last = start.date().addDays(-1).toString("dd.MM");
            QVERIFY(tree::texts(v).contains(QStringLiteral("No data: %1 – %2").arg(first, last)));
            const auto lines = tree::all(v, [](const ui::Element& e) {
                const auto* c = e.as<ui::widgets::Chart>();
                return c && c->kind == ui::widgets::Chart::Kind::Line;
            });
            QCOMPARE(lines.size(), 1u);
            const auto& values = lines[0].element->as<ui::widgets::Chart>()->series.at(0).values;
            QCOMPARE(values.size(), 7u);
            // A day without data is NaN in the series, not 0, because 0 would be drawn as a day
            // with no focus at all. The last value is today's and is left out here.
            QVERIFY(std::all_of(values.begin(), values.end() - 1, [](float v) { return std::isnan(v); }));
            QCOMPARE(values.back(), 75.0f);
        }
        // The state goes back to today's report before the checks that follow. It holds just a
        // pointer, so range and report have to be changed together, and the reports must outlive
        // it.
        st.range = history::Range::Today;
        st.report = &report;
        // A daily target: its streak below the days; none without one.
        QVERIFY(tree::texts(views::inspect::view_inspect(st)).filter("Daily target").isEmpty());
        // Up to 8 rows and a daily target of 4 × 60'000 ms, which is 4 minutes. Today's 5 focused
        // minutes reach it, so the current and the best streak are both one day.
        const auto with_target = history::make_report(**store, history::Range::Today, start.addSecs(400), 8, 4 * 60'000);
        st.report = &with_target;
        QVERIFY(tree::texts(views::inspect::view_inspect(st)).contains("Daily target 4m 0s: 1 day in a row, best 1 day (the last 60 days)"));
        st.report = &report;
        // The range buttons, export and erase; erasing asks first.
        const ui::Element v = views::inspect::view_inspect(st);
        QCOMPARE(std::get<ChangeInspectRange>(tree::message<Message>(tree::buttons_with_text(v, "7 days")[0])).range, history::Range::Week);
        QVERIFY(std::holds_alternative<ExportHistory>(tree::message<Message>(tree::buttons_with_text(v, "Export CSV")[0])));
        // Until confirmation is asked for there must be no button labelled just "Erase"; setting
        // confirm_erase brings it up together with Cancel. Both send the same message, with true
        // to erase and false to keep the history.
        QVERIFY(tree::buttons_with_text(v, "Erase").empty());
        st.confirm_erase = true;
        const ui::Element asking = views::inspect::view_inspect(st);
        QCOMPARE(std::get<ConfirmEraseHistory>(tree::message<Message>(tree::buttons_with_text(asking, "Erase")[0])).erase, true);
        QCOMPARE(std::get<ConfirmEraseHistory>(tree::message<Message>(tree::buttons_with_text(asking, "Cancel")[0])).erase, false);
        // Without history: says how to get some.
        const ui::Element none = views::inspect::view_inspect({ nullptr, "No history yet", history::Range::Today, DataRepresentation::Time, false });
        QVERIFY(tree::texts(none).contains("No history to show yet: switch monitoring on, and where your time goes is kept here."));
    }
};

QTEST_GUILESS_MAIN(TestViews)
#include "test_views.moc"
