/*
 * Checks a theme's colours and fonts, and the appearance that each style functor returns for its
 * state, against expectations written out here. Slots ending in _data fill rows that Qt Test
 * passes one by one to the slot of the same name without the suffix. Many expected appearances are
 * built from the theme's own colours, so they test how a style uses the palette, while the
 * palette's values are pinned separately. Two tests go further than equality: one paints layers
 * and compares pixels, the other works out contrast ratios and prints them.
 */
#include "gui/styles.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

using namespace gui::styles;
using ui::Color;
using ui::Status;

// These let the types pass through addColumn and QFETCH. The macro specialises a Qt template, so
// it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(ui::ButtonAppearance)
Q_DECLARE_METATYPE(ui::ContainerAppearance)
Q_DECLARE_METATYPE(ui::Color)

namespace {
const CyberpunkTheme& t() { return THEME(); }
// An empty optional means that the style sets no such colour, which is a different expectation
// from a transparent one. Leaving out the border expects a transparent border colour, whatever the
// width.
ui::ContainerAppearance box(std::optional<Color> text, std::optional<Color> bg, float r, float w, Color border = Color::transparent())
{
    return { text, bg, r, w, border };
}
ui::ButtonAppearance btn(std::optional<Color> bg, Color text, float r, float w, Color border)
{
    // Starts from a default appearance and sets five fields, so anything else, such as
    // shadow_offset, keeps its default in the expected value.
    ui::ButtonAppearance a;
    a.background = bg;
    a.text_color = text;
    a.border_radius = r;
    a.border_width = w;
    a.border_color = border;
    return a;
}
} // namespace

class TestStyles : public QObject {
    Q_OBJECT
private slots:
    // Every value of the theme, as the design gives it.
    void palette_data()
    {
        // Columns must be added before the first row, and each row streams its values in column
        // order with exactly these types.
        QTest::addColumn<Color>("actual");
        QTest::addColumn<Color>("expected");
        // Literals are used on the expected side because the theme itself is under test; values
        // taken from t() would be compared with themselves.
        QTest::newRow("background") << t().background << Color::rgba(0.06f, 0.08f, 0.12f, 1);
        QTest::newRow("surface") << t().surface << Color::rgba(0.10f, 0.14f, 0.22f, 1);
        QTest::newRow("primary") << t().primary << Color::rgba(0.0f, 0.8f, 0.95f, 1);
        QTest::newRow("secondary") << t().secondary << Color::rgba(0.6f, 0.2f, 0.8f, 1);
        QTest::newRow("danger") << t().danger << Color::rgba(0.95f, 0.2f, 0.4f, 1);
        QTest::newRow("success") << t().success << Color::rgba(0.2f, 0.95f, 0.7f, 1);
        QTest::newRow("focus") << t().focus << Color::rgba(0.1f, 0.95f, 0.5f, 1);
        QTest::newRow("text") << t().text << Color::rgba(0.92f, 0.95f, 1.0f, 1);
        QTest::newRow("text_secondary") << t().text_secondary << Color::rgba(0.65f, 0.75f, 0.9f, 1);
    }
    void palette()
    {
        QFETCH(Color, actual);
        QFETCH(Color, expected);
        QCOMPARE(actual, expected);
    }

    void theme()
    {
        QCOMPARE(t().font.family, QStringLiteral("Sarasa Mono SC"));
        QCOMPARE(t().heading_font, t().font);
        QCOMPARE(t().border_radius, 4.0f);
        QCOMPARE(t().border_width, 1.0f);
    }

    void containers_data()
    {
        QTest::addColumn<ui::ContainerAppearance>("actual");
        QTest::addColumn<ui::ContainerAppearance>("expected");
        const Color clear = Color::transparent();
        QTest::newRow("PanelStyle") << PanelStyle {}() << box(t().text, t().surface, 4, 1);
        // Width 1 with no border colour given: the panel is expected to have a border width but a
        // transparent border.
        QTest::newRow("Notification read") << NotificationStyle { true }()
                                           << box(t().text, t().surface, 4, 1, t().secondary.with_alpha(0.3f).over(t().surface));
        // The tint is laid on the panel first, and the border is then laid on the tinted fill and
        // not on the bare panel. In red: 0.6 * 0.1 + 0.10 * 0.9 = 0.15 for the fill, then 0.6 *
        // 0.3 + 0.15 * 0.7 = 0.285 for the border, against 0.25 on a read card.
        const Color unread = t().secondary.with_alpha(0.1f).over(t().surface);
        QTest::newRow("Notification unread") << NotificationStyle { false }()
                                             << box(t().text, unread, 4, 1, t().secondary.with_alpha(0.3f).over(unread));
        QTest::newRow("NotificationBadge") << NotificationBadge {}() << box(t().text, t().danger, 10, 0);
        // Half background and half surface, so red is (0.06 + 0.10) / 2 = 0.08. The chart's bars
        // are composed over this colour because they are drawn on the chart's ground, not directly
        // on the panel.
        const Color ground = t().background.with_alpha(0.5f).over(t().surface);
        QTest::newRow("ChartBackground") << ChartBackground {}() << box(t().text_secondary, ground, 4, 1);
        QTest::newRow("ChartFocusBar") << ChartFocusBar {}() << box(std::nullopt, t().focus.with_alpha(0.8f).over(ground), 2, 0);
        QTest::newRow("ChartDistractionBar") << ChartDistractionBar {}() << box(std::nullopt, t().danger.with_alpha(0.8f).over(ground), 2, 0);
        QTest::newRow("FocusIndicator") << FocusIndicator {}() << box(std::nullopt, t().focus, 8, 0);
        QTest::newRow("DistractionIndicator") << DistractionIndicator {}() << box(std::nullopt, t().danger, 8, 0);
        // Unlike the chart's bars, these two keep their alpha of 0.8 and are not composed over
        // anything beforehand.
        QTest::newRow("FocusBar") << FocusBar {}() << box(std::nullopt, t().focus.with_alpha(0.8f), 2, 0);
        QTest::newRow("DistractionBar") << DistractionBar {}() << box(std::nullopt, t().danger.with_alpha(0.8f), 2, 0);
        QTest::newRow("TopBarStyle") << TopBarStyle {}() << box(t().text, t().primary, 0, 0);
        // The four styles share one expectation. The list needs elements of a single type: pair
        // turns the names, of different lengths, into const char*, and the functors must all
        // return the same appearance type.
        for (auto [name, a] : { std::pair("TabAreaStyle", TabAreaStyle {}()), std::pair("TabBarStyle", TabBarStyle {}()),
                                std::pair("BackgroundStyle", BackgroundStyle {}()),
                                std::pair("LoadingScreenBackground", LoadingScreenBackground {}()) })
            QTest::newRow(name) << a << box(t().text, t().background, 0, 0);
        QTest::newRow("ProgressBarBackground") << ProgressBarBackground {}() << box(std::nullopt, t().surface, 4, 0);
        QTest::newRow("ProgressBarFill") << ProgressBarFill {}() << box(std::nullopt, t().primary, 4, 0);
        QTest::newRow("TabIndicator on") << TabIndicator { true }() << box(std::nullopt, t().primary, 0, 0);
        // An indicator that is off still has a background, a transparent one, and so differs from
        // a style that leaves the background empty.
        QTest::newRow("TabIndicator off") << TabIndicator { false }() << box(std::nullopt, clear, 0, 0);
        QTest::newRow("TabSeparator") << TabSeparator {}() << box(std::nullopt, Color::rgba(1, 1, 1, 0.1f), 0, 0);
    }
    void containers()
    {
        QFETCH(ui::ContainerAppearance, actual);
        QFETCH(ui::ContainerAppearance, expected);
        // QVERIFY reports the expression and the row's name but not the two values, so the row
        // names have to tell which style and state failed.
        QVERIFY(actual == expected);
    }

    // The opaque colours draw what their translucent layers drew on the panel they sit on, to
    // within one step of a channel.
    void opaque_colours_look_as_their_layers_did_data()
    {
        QTest::addColumn<QList<Color>>("layers"); // over the panel, in order
        QTest::addColumn<Color>("opaque");
        // The raw translucent layers, with the same alphas that the expected values in
        // containers_data() use, before any composing.
        const Color ground = t().background.with_alpha(0.5f), tint = t().secondary.with_alpha(0.1f), edge = t().secondary.with_alpha(0.3f);
        // The star reads the optional without a check, so a style listed here must set its
        // background.
        QTest::newRow("the chart's ground") << QList<Color> { ground } << *ChartBackground {}().background;
        QTest::newRow("the focused bar") << QList<Color> { ground, t().focus.with_alpha(0.8f) } << *ChartFocusBar {}().background;
        QTest::newRow("the distracted bar") << QList<Color> { ground, t().danger.with_alpha(0.8f) } << *ChartDistractionBar {}().background;
        QTest::newRow("an unread card") << QList<Color> { tint } << *NotificationStyle { false }().background;
        // The order matters: the tint goes down first and the edge over it, matching a border
        // composed over the card's own fill.
        QTest::newRow("an unread card's border") << QList<Color> { tint, edge } << NotificationStyle { false }().border_color;
        QTest::newRow("a read card's border") << QList<Color> { edge } << NotificationStyle { true }().border_color;
    }
    void opaque_colours_look_as_their_layers_did()
    {
        QFETCH(QList<Color>, layers);
        QFETCH(Color, opaque);
        // Checked on its own because the pixel comparison below looks at red, green and blue only
        // and would not report a wrong alpha.
        QCOMPARE(opaque.a, 1.0f);
        // Every pixel of an image gets the same fills, so a tiny image and one sampled pixel are
        // enough.
        QImage before(4, 4, QImage::Format_ARGB32_Premultiplied), after(4, 4, QImage::Format_ARGB32_Premultiplied);
        {
            // The painter lives in its own block so that painting has ended before the pixels are
            // read.
            QPainter p(&before);
            // A new QImage holds uninitialised pixels. The surface has alpha 1, so this first fill
            // replaces them and gives the layers a known base.
            p.fillRect(before.rect(), t().surface.to_qcolor());
            for (const Color& layer : layers)
                p.fillRect(before.rect(), layer.to_qcolor());
        }
        after.fill(opaque.to_qcolor());
        const QRgb a = before.pixel(1, 1), b = after.pixel(1, 1);
        // Painting rounds to 8 bits after each layer, while the opaque colour is composed in
        // floats and rounded once, so the two can differ by a step without a visible change.
        QVERIFY2(std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 && std::abs(qBlue(a) - qBlue(b)) <= 1,
                 qPrintable(QStringLiteral("%1 against %2").arg(a, 0, 16).arg(b, 0, 16)));
    }

    void buttons_data()
    {
        QTest::addColumn<ui::ButtonAppearance>("actual");
        QTest::addColumn<ui::ButtonAppearance>("expected");
        const Color clear = Color::transparent();
        const Color p = t().primary;
        // A selected tab looks the same hovered as it does at rest; only an unselected one answers
        // the pointer.
        QTest::newRow("TabButton on active") << TabButton { true }(Status::Active) << btn(t().surface, t().text, 0, 0, clear);
        QTest::newRow("TabButton on hovered") << TabButton { true }(Status::Hovered) << btn(t().surface, t().text, 0, 0, clear);
        QTest::newRow("TabButton off active") << TabButton { false }(Status::Active) << btn(t().background, t().text, 0, 0, clear);
        // The tint stays translucent here, unlike the fill of an unread card, which is already
        // composed over the panel.
        QTest::newRow("TabButton off hovered") << TabButton { false }(Status::Hovered)
                                               << btn(t().secondary.with_alpha(0.1f), t().text, 0, 0, clear);
        QTest::newRow("TabButton off pressed") << TabButton { false }(Status::Pressed) << btn(t().background, t().text, 0, 0, clear);
        // Disabling halves the alpha of both fill and words, leaving their colours alone.
        QTest::newRow("TabButton on disabled") << TabButton { true }(Status::Disabled)
                                               << btn(t().surface.with_alpha(0.5f), t().text.with_alpha(0.5f), 0, 0, clear);
        // Only the fill's alpha follows the status: 0.2 at rest, 0.3 hovered, 0.5 pressed and 0.1
        // disabled. The border stays at full strength throughout, and the words fade only when
        // disabled.
        QTest::newRow("Cyberpunk active") << CyberpunkButton {}(Status::Active) << btn(p.with_alpha(0.2f), p, 4, 1, p);
        QTest::newRow("Cyberpunk hovered") << CyberpunkButton {}(Status::Hovered) << btn(p.with_alpha(0.3f), p, 4, 1, p);
        QTest::newRow("Cyberpunk pressed") << CyberpunkButton {}(Status::Pressed) << btn(p.with_alpha(0.5f), p, 4, 1, p);
        QTest::newRow("Cyberpunk disabled") << CyberpunkButton {}(Status::Disabled) << btn(p.with_alpha(0.1f), p.with_alpha(0.5f), 4, 1, p);
        // The fill is white with alpha 0, so it shows nothing until hovering raises the alpha to
        // 0.1. Pressing brings back the look at rest.
        QTest::newRow("TopBar active") << TopBarButton {}(Status::Active) << btn(Color::rgba(1, 1, 1, 0), t().text, 4, 0, clear);
        QTest::newRow("TopBar hovered") << TopBarButton {}(Status::Hovered) << btn(Color::rgba(1, 1, 1, 0.1f), t().text, 4, 0, clear);
        QTest::newRow("TopBar pressed") << TopBarButton {}(Status::Pressed) << btn(Color::rgba(1, 1, 1, 0), t().text, 4, 0, clear);
        QTest::newRow("TopBar disabled") << TopBarButton {}(Status::Disabled)
                                         << btn(Color::rgba(1, 1, 1, 0), t().text.with_alpha(0.5f), 4, 0, clear);
        // A chosen chip is filled with the accent and its words are in the background's colour,
        // so that they stand out on it; the others are outlined, in the body's colour.
        QTest::newRow("chip chosen") << ChoiceChip { true }(Status::Active) << btn(p, t().background, t().border_radius, 1, p);
        QTest::newRow("chip not chosen") << ChoiceChip { false }(Status::Active)
                                         << btn(clear, t().text, t().border_radius, 1, t().text_secondary.with_alpha(0.5f));
        // Hovering leaves a chosen chip as it was; the expectation is the same as for the active
        // one.
        QTest::newRow("chip chosen, hovered") << ChoiceChip { true }(Status::Hovered) << btn(p, t().background, t().border_radius, 1, p);
    }
    void buttons()
    {
        QFETCH(ui::ButtonAppearance, actual);
        QFETCH(ui::ButtonAppearance, expected);
        QVERIFY(actual == expected);
        // Compared with a literal because btn() leaves this field at its default: a changed
        // default would reach the expected value too, and the comparison above could not show it.
        QCOMPARE(actual.shadow_offset, QPointF(0, 0));
    }

    void toggler()
    {
        const CyberpunkToggler s;
        // Hovering lowers the alpha of the track that is on from 1 to 0.9, but makes the one that
        // is off lighter and denser, from grey 0.3 at alpha 0.8 to 0.35 at 0.9.
        QCOMPARE(s(Status::Active, true).background, t().primary);
        QCOMPARE(s(Status::Active, false).background, Color::rgba(0.3f, 0.3f, 0.3f, 0.8f));
        QCOMPARE(s(Status::Hovered, true).background, t().primary.with_alpha(0.9f));
        QCOMPARE(s(Status::Hovered, false).background, Color::rgba(0.35f, 0.35f, 0.35f, 0.9f));
        // The foreground stays white and neither border is set in all four combinations, so only
        // the background tells the states apart.
        for (bool on : { true, false })
            for (Status st : { Status::Active, Status::Hovered }) {
                QCOMPARE(s(st, on).foreground, Color::white());
                QVERIFY(!s(st, on).background_border && !s(st, on).foreground_border);
            }
    }

    // The contrast of each text colour against what it is drawn on (WCAG 2: 4.5:1 for text, 3:1
    // for large text and for the parts of controls), printed as a table. The theme's own colours
    // are as they were designed; the ring around what has the keyboard must stand out on every
    // surface it is drawn on, at 3:1 at least.
    void contrast_of_the_theme()
    {
        const auto& th = t();
        // A translucent colour as it shows over the surface below it.
        const auto over = [](Color top, Color below) {
            // The alpha of below is ignored and the result is opaque, so below must itself be
            // opaque. To stack several layers, pass each result on as the next below.
            return Color::rgba(top.r * top.a + below.r * (1 - top.a), top.g * top.a + below.g * (1 - top.a),
                               top.b * top.a + below.b * (1 - top.a), 1);
        };
        // Alpha plays no part here, so a translucent colour has to go through over() first.
        // Channels are made linear before weighting, since equal steps in stored values are not
        // equal steps of light.
        const auto luminance = [](Color c) {
            const auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
            return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
        };
        const auto contrast = [&](Color a, Color b) {
            // Taking the larger over the smaller makes the order of the arguments irrelevant. The
            // result runs from 1 for equal luminances to 1.05 / 0.05 = 21 for white against black.
            const float la = luminance(a), lb = luminance(b);
            return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
        };
        struct Row {
            const char* what;
            Color fg, bg;
            // Goes into the printed table only; the pass or fail comes from the checks after it.
            // Zero marks an exempt row and is printed as a dash.
            float needed;
        };
        // An unread card's fill and a resting button's fill as they look on a panel, with the
        // alphas 0.1 and 0.2 that the style rows above expect. The button's red, for instance, is
        // 0.0 * 0.2 + 0.10 * 0.8 = 0.08.
        const Color notice = over(th.secondary.with_alpha(0.1f), th.surface);
        const Color cyber = over(th.primary.with_alpha(0.2f), th.surface);
        // Both colours of a row must be opaque by now, which is why the disabled button's words
        // are composed over the button's fill. The DISTRACTED row carries a literal colour, so a
        // change to the palette does not reach it.
        const Row rows[] = {
            { "body text on the background", th.text, th.background, 4.5f },
            { "body text on a panel", th.text, th.surface, 4.5f },
            { "secondary text on the background", th.text_secondary, th.background, 4.5f },
            { "secondary text on a panel", th.text_secondary, th.surface, 4.5f },
            { "FOCUSED (26 px) on a panel", th.secondary, th.surface, 3.f },
            { "DISTRACTED (26 px) on a panel", Color::rgba(0.63f, 0.31f, 0.17f, 1.0f), th.surface, 3.f },
            { "a problem (13-15 px) on a panel", th.danger, th.surface, 4.5f },
            { "counted as study (14 px) on a panel", th.focus, th.surface, 4.5f },
            { "a button's words on its fill, over a panel", th.primary, cyber, 4.5f },
            { "a chosen chip's words on its fill", th.background, th.primary, 4.5f },
            { "a notice's info title on an unread card", th.primary, notice, 4.5f },
            { "a notice's warning title on an unread card", th.secondary, notice, 4.5f },
            { "a disabled button's words (exempt)", over(th.primary.with_alpha(0.5f), cyber), cyber, 0.f },
            { "the focus ring on the background", th.focus_ring, th.background, 3.f },
            { "the focus ring on a panel", th.focus_ring, th.surface, 3.f },
        };
        // The leading newline puts the table's header on a line of its own, after the prefix that
        // the log message gets.
        QString table = QStringLiteral("\n| drawn | contrast | needed |\n| --- | --- | --- |\n");
        for (const Row& r : rows)
            table += QStringLiteral("| %1 | %2:1 | %3 |\n")
                         .arg(QLatin1String(r.what))
                         .arg(double(contrast(r.fg, r.bg)), 0, 'f', 1)
                         .arg(r.needed > 0 ? QStringLiteral("%1:1").arg(double(r.needed)) : QStringLiteral("-"));
        // Without noquote() the string would be printed in quotes with its line breaks escaped,
        // and the table would be unreadable.
        qInfo().noquote() << table;
        // The ring is drawn outside the control, on what is around it.
        QVERIFY(contrast(th.focus_ring, th.background) >= 3.f);
        // The checks use the unrounded ratio while the table shows one decimal, so 2.96 is printed
        // as 3.0:1 and still fails.
        QVERIFY(contrast(th.focus_ring, th.surface) >= 3.f);
        // The unread card is a third surface the ring can lie on, and it has no ring row in the
        // table.
        QVERIFY(contrast(th.focus_ring, notice) >= 3.f);
    }
};

// Runs with a QCoreApplication only, so no display is needed. Filling a QImage works that way, but
// a test that draws text or uses QPixmap would need a GUI application.
QTEST_GUILESS_MAIN(TestStyles)
#include "test_styles.moc"
