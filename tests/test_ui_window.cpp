/*
 * Tests the ui toolkit with Qt Test, from box painting, layout and images to mouse input,
 * repainting and subscriptions. The painting tests lay out an Element tree, draw it into a QImage
 * and compare single pixels. The window tests send synthetic mouse events or dispatch messages to
 * a small application; its update changes the state, its view builds the next tree, and the test
 * then looks at the logged messages, the pixels or the counts of layouts and paints. Results that
 * need the event loop are waited for with the QTRY macros, while checks made straight after a
 * dispatch see the state before any further event runs.
 */
#include "ui/image_cache.h"
#include "ui/renderer.h"
#include "ui/runtime.h"

#include <QBuffer>
#include <QPainter>
#include <QElapsedTimer>
#include <QTest>

using namespace ui;
using namespace std::chrono_literals;
// Lets Color be a column type in the data tables and be read back with QFETCH. The macro has to
// stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(ui::Color)

namespace {

struct Pressed { int id; };
struct Toggled { bool on; };
struct Rebuild { };
using Msg = std::variant<Pressed, Toggled, Rebuild>;
} // namespace

// A specialization must be declared in ui or a namespace around it, so the unnamed namespace is
// closed here and opened again below. It must also come before the first use that would
// instantiate the trait for Msg.
template<>
struct ui::is_message<Msg> : std::true_type { };

namespace {

// No text colour, square corners and no border, so red fills the laid-out rectangle up to its
// edges and a test can check the pixels on either side of them.
ContainerAppearance red_box() { return { std::nullopt, Color::rgba(1, 0, 0, 1), 0, 0, Color::transparent() }; }

// Gives each status a colour of its own, so one pixel inside a button tells its state: blue for
// disabled, green for hovered, yellow for pressed and magenta for the rest. The tests compare
// against these exact values.
ButtonAppearance solid(Status s)
{
    ButtonAppearance a;
    a.background = s == Status::Disabled ? Color::rgba(0, 0, 1, 1) : s == Status::Hovered ? Color::rgba(0, 1, 0, 1)
                                                                   : s == Status::Pressed ? Color::rgba(1, 1, 0, 1)
                                                                                          : Color::rgba(1, 0, 1, 1);
    return a;
}

// A small application: two buttons (one without a message) and a toggler.
struct TestApp {
    using Message = Msg;
    struct Flags { };
    std::vector<Msg>* seen = nullptr;
    // Counts each message that update handles, not Rebuild alone. The title shows it, so two
    // toggler clicks give "Test 2", while the view does not depend on it.
    int rebuilds = 0;
    bool on = false;

    // Static because the application object is made inside the runtime; a test can read the
    // messages without reaching into it. The log outlives each window, so it has to be cleared
    // before a new test.
    static std::vector<Msg>& log()
    {
        static std::vector<Msg> l;
        return l;
    }
    static std::pair<TestApp, Command<Msg>> make(Flags) { return { TestApp {}, Command<Msg>::none() }; }
    QString title() const { return QStringLiteral("Test %1").arg(rebuilds); }
    Command<Msg> update(Msg m)
    {
        log().push_back(m);
        // get_if gives null for the other kinds of message, which leave the switch as it is.
        if (auto* t = std::get_if<Toggled>(&m))
            on = t->on;
        ++rebuilds;
        return Command<Msg>::none();
    }
    Element view() const
    {
        // The tests rely on these positions: the first button covers y 0 to 40, the second y 50 to
        // 90, and the toggler starts at 40 + 10 + 40 + 10 = 100 and is 20 high. A change of size
        // or spacing here moves the click points and the expected damage below.
        return column(button(space(Length::Fixed(100), Length::Fixed(40))).padding(0).style(solid).on_press(Msg(Pressed { 1 })),
                      button(space(Length::Fixed(100), Length::Fixed(40))).padding(0).style(solid),
                      toggler<Msg>(on, [](bool v) { return Toggled { v }; }).size(20))
            .spacing(10);
    }
    Subscription<Msg> subscription() const { return Subscription<Msg>::none(); }
};

// The test application in a shown window.
struct Shown {
    Runtime<TestApp> rt { WindowSettings { QSize(300, 200) }, {} };
    // Refers to the window owned by rt, so it must stay declared after rt: members are initialized
    // in the order of declaration.
    QWindow& w = rt.window();
    Shown()
    {
        // The log is shared by the whole program; without this, messages of an earlier test would
        // be counted in the next one.
        TestApp::log().clear();
        w.show();
    }
};

// Lays a tree out and paints it into a white image.
QImage render(const Element& tree, int w, int h)
{
    // The same measurer serves layout and painting, so text is drawn with the measures it was laid
    // out by.
    const FixedAdvanceMeasurer m;
    const Node n = layout(tree, Limits { QSizeF(w, h) }, m);
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    paint(p, tree, n, {}, m);
    return img;
}

// Paints the window's present tree, layout and widget states into a fresh image instead of
// grabbing the screen, so the result does not wait for a frame to be shown. The window must be a
// HostWindow, since the cast is not checked. Coordinates are those of the window, without a device
// pixel ratio.
QColor pixel(QWindow& w, int x, int y)
{
    auto* host = static_cast<HostWindow*>(&w);
    QImage img(host->size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    paint(p, host->tree(), host->layout_root(), host->states(), host->measurer());
    return img.pixelColor(x, y);
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row.
class TestUiWindow : public QObject {
    Q_OBJECT
private slots:
    // The window opens no larger than the screen leaves room for with its title bar.
    // A rounded box is copied together from a small one drawn once (a small box is kept whole);
    // it looks as the box drawn whole with anti-aliasing does, edges on whole pixels (a box off
    // the pixel grid has them rounded to it), to within a step or two of a channel.
    void boxes_look_as_drawn_whole_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<float>("radius");
        QTest::addColumn<float>("border");
        QTest::addColumn<Color>("fill");
        QTest::addColumn<Color>("edge");
        const Color tint = Color::rgba(0.6f, 0.2f, 0.8f, 0.1f), line = Color::rgba(0.6f, 0.2f, 0.8f, 0.3f);
        QTest::newRow("a card: translucent, bordered") << QRectF(10, 10, 300, 120) << 4.0f << 1.0f << tint << line;
        QTest::newRow("a chip: opaque, no border") << QRectF(5, 7, 60, 30) << 8.0f << 0.0f << Color::rgba(0, 0.8f, 0.95f, 1) << Color::transparent();
        QTest::newRow("a border alone, thick") << QRectF(20, 30, 90, 50) << 10.0f << 2.0f << Color::transparent() << Color::rgba(1, 1, 1, 1);
        // Edges are rounded one by one, not position and size: left 10.4 becomes 10, right 160.7
        // becomes 161, top 20.6 becomes 21 and bottom 61.1 becomes 61, so the expected box is 151
        // by 40.
        QTest::newRow("off the pixel grid") << QRectF(10.4, 20.6, 150.3, 40.5) << 4.0f << 1.0f << tint << line;
        QTest::newRow("too small to copy together: kept whole") << QRectF(3, 3, 9, 9) << 4.0f << 1.0f << tint << line;
        // The radius 8 is more than half of the side 15, so the corners meet and the box is a
        // disc.
        QTest::newRow("a dot off the grid") << QRectF(40.3, 50.6, 15, 15) << 8.0f << 0.0f << Color::rgba(0.1f, 0.95f, 0.5f, 1) << Color::transparent();
    }
    void boxes_look_as_drawn_whole()
    {
        QFETCH(QRectF, rect);
        QFETCH(float, radius);
        QFETCH(float, border);
        QFETCH(Color, fill);
        QFETCH(Color, edge);
        QImage copied(340, 160, QImage::Format_ARGB32_Premultiplied), whole(340, 160, QImage::Format_ARGB32_Premultiplied);
        // Both images start from the same opaque dark colour, so translucent fills blend with
        // equal backgrounds and comparing red, green and blue is enough.
        copied.fill(QColor(16, 20, 30));
        whole.fill(QColor(16, 20, 30));
        {
            QPainter p(&copied);
            fill_box(p, rect, fill, radius, border, edge);
        }
        {
            // The box drawn whole, on whole pixels.
            const QRectF r(QPointF(qRound(rect.left()), qRound(rect.top())), QPointF(qRound(rect.right()), qRound(rect.bottom())));
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing, true);
            if (fill.a > 0) {
                p.setPen(Qt::NoPen);
                p.setBrush(fill.to_qcolor());
                p.drawRoundedRect(r, radius, radius);
            }
            // The border goes over the fill, as a second pass; with a translucent fill the order
            // and the overlap both show in the result.
            if (border > 0) {
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(edge.to_qcolor(), border));
                // A pen is centred on its path, so the path is moved in by half the border to keep
                // the line inside the box. With a border of 2 the path lies 1 pixel in and the
                // line covers the outer 2 pixels.
                p.drawRoundedRect(r.adjusted(border / 2, border / 2, -border / 2, -border / 2), radius, radius);
            }
        }
        // The largest difference in one channel over the whole image, so a single bad pixel fails
        // the row and the message says by how much.
        int worst = 0;
        for (int y = 0; y < copied.height(); ++y)
            for (int x = 0; x < copied.width(); ++x) {
                const QRgb a = copied.pixel(x, y), b = whole.pixel(x, y);
                worst = std::max({ worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
            }
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("a channel off by %1").arg(worst)));
    }

    // The expected sizes leave 40 pixels of the height for the title bar: room of 740 gives 700,
    // and 600 gives 560. A wanted size that already fits is kept, and so is one for which the room
    // is an invalid QSize.
    void fits_the_screen_data()
    {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QSize>("size");
        QTest::newRow("a large screen") << QSize(1920, 1080) << QSize(1024, 768);
        QTest::newRow("1024 x 768 less a panel") << QSize(1024, 740) << QSize(1024, 700);
        QTest::newRow("a narrow screen") << QSize(800, 600) << QSize(800, 560);
        QTest::newRow("no screen known") << QSize() << QSize(1024, 768);
    }
    void fits_the_screen()
    {
        QFETCH(QSize, room);
        QFETCH(QSize, size);
        QCOMPARE(ui::fit_to_screen(QSize(1024, 768), room), size);
    }

    void click_emits_and_state_survives_rebuild()
    {
        Shown shown;
        auto& rt = shown.rt;
        QWindow& w = shown.w;
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // The pointer is moved in first, so that the hovered colour is seen before the press
        // replaces it.
        QTest::mouseMove(&w, QPoint(50, 20));
        QCOMPARE(pixel(w, 50, 20), QColor(0, 255, 0)); // hovered
        QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(50, 20));
        QCOMPARE(pixel(w, 50, 20), QColor(255, 255, 0)); // pressed
        // A rebuild between press and release (as a one-second tick does) keeps the press.
        rt.dispatch(Rebuild {});
        QCOMPARE(pixel(w, 50, 20), QColor(255, 255, 0));
        QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(50, 20));
        // Two messages: the Rebuild dispatched above and the Pressed that the release sent. The
        // press alone adds none.
        QCOMPARE(TestApp::log().size(), 2u);
        QVERIFY(std::holds_alternative<Pressed>(TestApp::log().back()));

        // Press on one button, release elsewhere: nothing.
        QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(50, 20));
        // This point is to the right of both buttons and the toggler, so the release meets no
        // widget.
        QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(250, 190));
        QCOMPARE(TestApp::log().size(), 2u);
    }

    void unchanged_rebuild_lays_out_and_paints_nothing()
    {
        Shown shown;
        auto& rt = shown.rt;
        auto& w = rt.window();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The first painting has to be over, or its damage would be taken for damage made by the
        // rebuilds.
        QTRY_VERIFY(w.pending_damage().isEmpty());
        const int layouts = w.layouts();
        // Rebuild changes the counter in the title but nothing in the view, so the new tree equals
        // the old one.
        rt.dispatch(Rebuild {});
        rt.dispatch(Rebuild {});
        QCOMPARE(w.layouts(), layouts);
        QVERIFY(w.pending_damage().isEmpty());
        // A flipped switch repaints the switch alone (a pixel around it for smoothed edges).
        rt.dispatch(Toggled { true });
        QCOMPARE(w.layouts(), layouts);
        // The toggler is 40 by 20 at (0, 100). One pixel more on each side gives (-1, 99, 42, 22),
        // and the part left of the window is cut off. The check must come before the event loop
        // runs again, as painting would empty the region.
        QCOMPARE(w.pending_damage(), QRegion(QRect(-1, 99, 42, 22)) & QRect(0, 0, 300, 200));
    }

    void burst_of_trees_is_laid_out_once_and_input_sees_the_newest()
    {
        HostWindow w(WindowSettings { QSize(300, 200) });
        std::vector<std::any> got;
        w.on_message = [&](std::any m) { got.push_back(std::move(m)); };
        // A button of the given id, the given distance from the top.
        const auto button_at = [](int top, int id) {
            return column(space(Length::Fixed(10), Length::Fixed(top)),
                          button(space(Length::Fixed(100), Length::Fixed(40))).padding(0).style(solid).on_press(Msg(Pressed { id })));
        };
        w.set_tree(button_at(0, 0));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(w.paints() > 0);
        // The counts are taken after the first paint, so that the work of opening the window is
        // not charged to the burst.
        const int layouts = w.layouts();
        const int paints = w.paints();
        // Ten trees are set without returning to the event loop, so no frame can come between
        // them; the one added layout checked below must then serve the last tree.
        for (int top = 10; top <= 100; top += 10)
            w.set_tree(button_at(top, top));
        QTRY_VERIFY(w.paints() > paints);
        QCOMPARE(w.layouts(), layouts + 1);
        // The last button lies at y 100 to 140, so y 120 is inside it. Magenta is its colour with
        // no pointer on it.
        QCOMPARE(pixel(w, 50, 120), QColor(255, 0, 255));

        // Input that comes before the next frame finds the newest tree.
        w.set_tree(button_at(150, 7));
        // The new button covers y 150 to 190 and the one before it y 100 to 140, so a click at 170
        // hits only if the newest tree has been laid out first.
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(50, 170));
        QCOMPARE(got.size(), 1u);
        // The window hands messages over as std::any, and any_cast needs the exact type: it is the
        // variant Msg that was stored, not Pressed. A mismatch gives null, which the next line
        // checks.
        const Msg* m = std::any_cast<Msg>(&got[0]);
        QVERIFY(m && std::holds_alternative<Pressed>(*m));
        QCOMPARE(std::get<Pressed>(*m).id, 7);
    }

    void curves_are_smoothed()
    {
        Element tree = container(space(Length::Fixed(40), Length::Fixed(40))).style([] {
            return ContainerAppearance { std::nullopt, Color::rgba(1, 0, 0, 1), 12, 0, Color::transparent() };
        });
        const QImage img = render(tree, 40, 40);
        // Along the rounded corner some pixels are neither the box's red nor the white around.
        int blended = 0;
        // The diagonal crosses the arc of radius 12 at about 12 - 12 / 1.414 = 3.5, so the pixel
        // at (3, 3) is partly covered. The loop spans the whole corner and does not depend on
        // which pixel that is.
        for (int i = 0; i < 12; ++i) {
            const QColor c = img.pixelColor(i, i);
            blended += c != QColor(Qt::white) && c != QColor(255, 0, 0);
        }
        QVERIFY(blended > 0);
        QCOMPARE(img.pixelColor(20, 20), QColor(255, 0, 0));
    }

    void button_without_message_is_disabled_and_ignores_the_mouse()
    {
        Shown shown;
        QWindow& w = shown.w;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The second button covers y 50 to 90 and has no on_press. It must stay blue under the
        // pointer rather than turn green.
        QTest::mouseMove(&w, QPoint(50, 70));
        QCOMPARE(pixel(w, 50, 70), QColor(0, 0, 255));
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(50, 70));
        QVERIFY(TestApp::log().empty());
    }

    void toggler_emits_the_flipped_state()
    {
        Shown shown;
        QWindow& w = shown.w;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(10, 110));
        QCOMPARE(TestApp::log().size(), 1u);
        QCOMPARE(std::get<Toggled>(TestApp::log().back()).on, true);
        // The toggler sends the opposite of the state it was built with, so this click gives false
        // only if the first message reached update and a new view was built with the switch on.
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(10, 110));
        QCOMPARE(std::get<Toggled>(TestApp::log().back()).on, false);
        QCOMPARE(w.title(), QStringLiteral("Test 2"));
    }

    void painting_follows_the_layout()
    {
        // A container with a background inside padding: its pixels are where the layout says.
        Element tree = container(container(space(Length::Fixed(20), Length::Fixed(10))).style(red_box)).padding(Padding(5, 7));
        const FixedAdvanceMeasurer m;
        const Node n = layout(tree, Limits { QSizeF(40, 30) }, m);
        const QImage img = render(tree, 40, 30);
        // The path { 0 } picks the first child of the root, the inner container; its rectangle is
        // given relative to the root, with the padding of 7 at the left and 5 at the top included.
        const QRectF r = absolute_rect(n, { 0 });
        QCOMPARE(r, QRectF(7, 5, 20, 10));
        QCOMPARE(img.pixelColor(7, 5), QColor(255, 0, 0));
        // The box covers x 7 to 26 and y 5 to 14, the right and bottom edges being exclusive: 7 +
        // 20 = 27 and 5 + 10 = 15 are the first pixels outside.
        QCOMPARE(img.pixelColor(26, 14), QColor(255, 0, 0));
        QCOMPARE(img.pixelColor(6, 5), QColor(Qt::white));
        QCOMPARE(img.pixelColor(27, 14), QColor(Qt::white));
        QCOMPARE(img.pixelColor(7, 15), QColor(Qt::white));
    }

    void text_inherits_the_container_colour()
    {
        Element tree = container(text("M").size(30)).style([] {
            return ContainerAppearance { Color::rgba(0, 0, 1, 1), Color::white(), 0, 0, Color::transparent() };
        });
        const QImage img = render(tree, 60, 60);
        bool blue = false;
        // The shape of the glyph depends on the font, so the test looks for one clearly blue pixel
        // instead of a fixed place. The white background has full red as well as full blue, hence
        // the limit on red.
        for (int y = 0; y < 39 && !blue; ++y)
            for (int x = 0; x < 30 && !blue; ++x)
                blue = img.pixelColor(x, y).blue() > 200 && img.pixelColor(x, y).red() < 100;
        QVERIFY(blue);
    }

    void image_keeps_its_aspect_ratio()
    {
        // The picture is encoded to PNG in memory, so the test needs no file. PNG is lossless, and
        // the green can be compared exactly.
        QImage src(20, 10, QImage::Format_ARGB32);
        src.fill(Qt::green);
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        src.save(&b, "PNG");
        const ImageHandle h = ImageHandle::from_bytes(png);
        QCOMPARE(image_cache::natural_size(h), QSizeF(20, 10));
        const QImage img = render(image(h).width(Length::Fixed(40)).height(Length::Fixed(40)), 40, 40);
        // The 20 by 10 picture grows to 40 by 20 in the square box and is centred, covering y 10
        // to 30. So y 20 is inside it and y 5 is in the empty band above.
        QCOMPARE(img.pixelColor(20, 20), QColor(Qt::green));
        QCOMPARE(img.pixelColor(20, 5), QColor(Qt::white)); // letterboxed above
        // An empty handle draws nothing and takes its box.
        const FixedAdvanceMeasurer m;
        QCOMPARE(layout(image(ImageHandle()).width(Length::Fixed(40)).height(Length::Fixed(40)), Limits { QSizeF(100, 100) }, m).rect,
                 QRectF(0, 0, 40, 40));
    }

    void subscriptions_start_and_stop_by_identity()
    {
        struct SubApp {
            using Message = Msg;
            struct Flags { };
            bool running = true;
            int rebuilds = 0;
            // A function with a static inside, because a local class cannot have static data
            // members. The count is atomic since the worker adds to it while the test reads it.
            static std::atomic<int>& starts()
            {
                static std::atomic<int> s { 0 };
                return s;
            }
            static std::pair<SubApp, Command<Msg>> make(Flags) { return { SubApp {}, Command<Msg>::none() }; }
            QString title() const { return {}; }
            Command<Msg> update(Msg m)
            {
                if (std::holds_alternative<Toggled>(m))
                    running = std::get<Toggled>(m).on;
                if (std::holds_alternative<Rebuild>(m))
                    ++rebuilds;
                return Command<Msg>::none();
            }
            Element view() const { return space(Length::Fill(), Length::Fill()); }
            Subscription<Msg> subscription() const
            {
                if (!running)
                    return Subscription<Msg>::none();
                return Subscription<Msg>::run("worker", 2, [](utils::StopToken stop, Emitter<Msg>& out) {
                    ++starts();
                    // The worker runs until push returns false. Both calls take the stop token, so
                    // a stop request can end the wait as well as the push.
                    while (out.push(Rebuild {}, stop))
                        out.sleep(10ms, stop);
                });
            }
        };
        // The counter is static and keeps its value between runs, so it is reset before the
        // runtime can start a worker.
        SubApp::starts() = 0;
        Runtime<SubApp> rt(WindowSettings {}, {});
        QTRY_VERIFY_WITH_TIMEOUT(rt.app().rebuilds >= 5, 10000);
        QCOMPARE(SubApp::starts().load(), 1); // kept across many updates
        // With running false, subscription returns none and the worker is dropped; the next
        // message brings it back as a new start. The two dispatches must not be merged into one
        // update of the subscriptions, or the count would stay at 1.
        rt.dispatch(Toggled { false });
        rt.dispatch(Toggled { true });
        QTRY_COMPARE_WITH_TIMEOUT(SubApp::starts().load(), 2, 10000);
        rt.stop_all();
    }

    // A heartbeat held off by another source's messages fires only a whole period after the last
    // of them (however late a busy machine lets it fire), and fires once they stop.
    void a_held_off_timer_waits_a_period_after_each_message()
    {
        struct BeatApp {
            using Message = Msg;
            struct Flags { };
            std::vector<std::pair<bool, qint64>>* seen = nullptr; // (a beat, when)
            QElapsedTimer* clock = nullptr;
            static std::pair<BeatApp, Command<Msg>> make(Flags) { return { BeatApp {}, Command<Msg>::none() }; }
            QString title() const { return {}; }
            Command<Msg> update(Msg m)
            {
                // The pointers are set only after the runtime has made the application, so
                // messages before that go unrecorded. Whoever sets seen must set clock too, as it
                // is read without a check.
                if (seen)
                    seen->emplace_back(std::holds_alternative<Pressed>(m), clock->elapsed());
                return Command<Msg>::none();
            }
            Element view() const { return space(Length::Fill(), Length::Fill()); }
            Subscription<Msg> subscription() const
            {
                return Subscription<Msg>::every_unless(200ms, Pressed { 1 }, [](const Msg& m) { return std::holds_alternative<Toggled>(m); });
            }
        };
        // Declared before the runtime, so both outlive it: the application keeps pointers to them.
        std::vector<std::pair<bool, qint64>> seen;
        QElapsedTimer clock;
        clock.start();
        Runtime<BeatApp> rt(WindowSettings {}, {});
        rt.app().seen = &seen;
        rt.app().clock = &clock;
        // Six messages about 50 ms apart take some 300 ms, longer than the 200 ms period, so a
        // timer that the messages did not hold off would fire among them.
        for (int i = 0; i < 6; ++i) {
            rt.dispatch(Toggled { true });
            QTest::qWait(50);
        }
        // Waits until the newest entry is a beat, which shows that the timer comes back once the
        // messages stop.
        QTRY_VERIFY_WITH_TIMEOUT(!seen.empty() && seen.back().first, 10000);
        // -1 means that no message has been seen yet; a beat before the first one has nothing to
        // be measured against.
        qint64 last_held = -1;
        for (const auto& [beat, at] : seen) {
            if (!beat)
                last_held = at;
            else if (last_held >= 0)
                QVERIFY2(at - last_held >= 180, qPrintable(QStringLiteral("a beat %1 ms after a message").arg(at - last_held)));
        }
        rt.stop_all();
    }
};

// Makes the main function with a Qt application object, which windows and fonts need. The moc
// output is included after it because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_MAIN(TestUiWindow)
#include "test_ui_window.moc"
