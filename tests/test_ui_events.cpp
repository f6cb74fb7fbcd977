// Input routing and repaint decisions as pure functions: no window.

#include "ui/damage.h"
#include "ui/events.h"

#include <QTest>

using namespace ui;

struct Hit { int n; bool operator==(const Hit&) const = default; };
template<>
struct ui::is_message<Hit> : std::true_type { };

namespace {

const FixedAdvanceMeasurer measurer(0.5f);

struct Laid {
    Element tree;
    Node layout;
    explicit Laid(Element e, QSizeF size = QSizeF(200, 100)) : tree(std::move(e)), layout(ui::layout(tree, Limits { size }, measurer)) { }
};

Element block(float h) { return space(Length::Fill(), Length::Fixed(h)); }

// A 200 × 100 viewport on 350 pixels: a 50-pixel inner scroller on 150 pixels, then ten rows.
Element nested()
{
    std::vector<Element> rows;
    rows.push_back(scrollable(column(block(150))).height(Length::Fixed(50)));
    for (int i = 0; i < 10; ++i)
        rows.push_back(block(30));
    return scrollable(column(std::move(rows)));
}

Event wheel(QPointF at, int notches) { return Event { Event::Type::Wheel, at, {}, QPoint(0, 120 * notches) }; }
Event mouse(Event::Type t, QPointF at) { return Event { t, at, {}, {} }; }

Id outer_id(const Laid& l) { return l.layout.id; }
Id inner_id(const Laid& l) { return l.layout.children[0].children[0].id; }

// A list of keyed items, each a 100 × 20 button emitting its key.
Element list(std::vector<int> keys)
{
    std::vector<Element> items;
    for (int k : keys)
        items.push_back(button(space(Length::Fixed(100), Length::Fixed(20))).padding(0).on_press(Hit { k }).key(std::uint64_t(k)));
    return column(std::move(items));
}

std::vector<int> hits(const Routed& r)
{
    std::vector<int> out;
    for (const std::any& m : r.messages)
        out.push_back(std::any_cast<Hit>(m).n);
    return out;
}

} // namespace

class TestUiEvents : public QObject {
    Q_OBJECT
private slots:
    void wheel_moves_the_innermost_scroller_that_can_move()
    {
        const Laid l(nested());
        States s;
        // Over the inner scroller: it takes the wheel (60 pixels a notch) until its end.
        Routed r = route(wheel({ 50, 20 }, -1), l.tree, l.layout, s);
        QCOMPARE(r.states.offset(inner_id(l)), 60.f);
        QCOMPARE(r.states.offset(outer_id(l)), 0.f);
        QCOMPARE(r.damage, std::vector<QRectF> { QRectF(0, 0, 190, 50) });
        r = route(wheel({ 50, 20 }, -1), l.tree, l.layout, r.states);
        QCOMPARE(r.states.offset(inner_id(l)), 100.f); // clamped at its end
        // At its end it cannot move further down: the outer one takes the wheel.
        r = route(wheel({ 50, 20 }, -1), l.tree, l.layout, r.states);
        QCOMPARE(r.states.offset(inner_id(l)), 100.f);
        QCOMPARE(r.states.offset(outer_id(l)), 60.f);
        // Below the inner scroller only the outer one is under the pointer.
        r = route(wheel({ 50, 90 }, -10), l.tree, l.layout, r.states);
        QCOMPARE(r.states.offset(outer_id(l)), 250.f);
        // Exact pixels win over notches; moving back up.
        r = route(Event { Event::Type::Wheel, { 50, 90 }, QPointF(0, 7), QPoint(0, 120) }, l.tree, l.layout, r.states);
        QCOMPARE(r.states.offset(outer_id(l)), 243.f);
    }

    void scrolled_content_is_hit_where_it_is_drawn()
    {
        const Laid l(scrollable(list({ 1, 2, 3, 4, 5, 6, 7, 8 })), QSizeF(200, 60));
        States s;
        s.widgets[l.layout.id].offset = 45;
        // At y = 10 the content's y = 55: the third item (40–60).
        Routed r = route(mouse(Event::Type::Press, { 50, 10 }), l.tree, l.layout, s);
        r = route(mouse(Event::Type::Release, { 50, 10 }), l.tree, l.layout, r.states);
        QCOMPARE(hits(r), std::vector<int> { 3 });
        // Outside the viewport nothing is hit, though content lies there.
        QCOMPARE(hit_test(l.tree, l.layout, s, { 50, 70 }), std::nullopt);
    }

    void a_press_stays_with_its_keyed_item()
    {
        const Laid before(list({ 1, 2, 3 }));
        States s = route(mouse(Event::Type::Press, { 50, 25 }), before.tree, before.layout, {}).states; // item 2
        // A new item arrives in front between press and release: item 2 moves down a row.
        const Laid after(list({ 9, 1, 2, 3 }));
        s = prune(after.tree, after.layout, s);
        QVERIFY(s.pressed);
        // Released where item 2 was: that is now item 1, which was not pressed: nothing.
        Routed r = route(mouse(Event::Type::Release, { 50, 25 }), after.tree, after.layout, s);
        QVERIFY(r.messages.empty());
        // Released over item 2 where it now is: item 2, not the one that took its place.
        s = route(mouse(Event::Type::Press, { 50, 25 }), before.tree, before.layout, {}).states;
        s = prune(after.tree, after.layout, s);
        r = route(mouse(Event::Type::Release, { 50, 45 }), after.tree, after.layout, s);
        QCOMPARE(hits(r), std::vector<int> { 2 });
    }

    void unkeyed_items_go_by_place()
    {
        // Without keys a press belongs to the place: shown here so the keyed case above means
        // something.
        auto unkeyed = [](std::vector<int> ns) {
            std::vector<Element> items;
            for (int k : ns)
                items.push_back(button(space(Length::Fixed(100), Length::Fixed(20))).padding(0).on_press(Hit { k }));
            return column(std::move(items)).build();
        };
        const Laid before(unkeyed({ 1, 2 }));
        const Laid after(unkeyed({ 9, 1, 2 }));
        States s = route(mouse(Event::Type::Press, { 50, 25 }), before.tree, before.layout, {}).states;
        const Routed r = route(mouse(Event::Type::Release, { 50, 25 }), after.tree, after.layout, prune(after.tree, after.layout, s));
        QCOMPARE(hits(r), std::vector<int> { 1 });
    }

    void thumb_drags_and_track_jumps()
    {
        // 100 pixels on 400: the thumb is a quarter of the track (96 × 100 / 400 = 24).
        const Laid l(scrollable(column(block(400))));
        const Id id = l.layout.id;
        QCOMPARE(hit_test(l.tree, l.layout, {}, { 195, 10 }), std::optional<Id>(id));
        // Taken at its top and dragged down by half the free travel (72 / 2): half the range.
        Routed r = route(mouse(Event::Type::Press, { 195, 2 }), l.tree, l.layout, {});
        QCOMPARE(r.states.pressed, std::optional<Id>(id));
        r = route(mouse(Event::Type::Move, { 195, 38 }), l.tree, l.layout, r.states);
        QCOMPARE(r.states.offset(id), 150.f);
        r = route(mouse(Event::Type::Release, { 195, 38 }), l.tree, l.layout, r.states);
        QVERIFY(r.messages.empty());
        QVERIFY(!r.states.widgets[id].grab);
        // A press on the track below the thumb brings the thumb's middle there.
        r = route(mouse(Event::Type::Press, { 195, 98 }), l.tree, l.layout, r.states);
        QCOMPARE(r.states.offset(id), 300.f);
    }

    void hover_repaints_the_widgets_left_and_entered()
    {
        const Laid l(list({ 1, 2 }));
        Routed r = route(mouse(Event::Type::Move, { 50, 5 }), l.tree, l.layout, {});
        QCOMPARE(r.damage, std::vector<QRectF> { QRectF(0, 0, 100, 20) });
        r = route(mouse(Event::Type::Move, { 60, 6 }), l.tree, l.layout, r.states);
        QVERIFY(r.damage.empty());
        r = route(mouse(Event::Type::Move, { 50, 25 }), l.tree, l.layout, r.states);
        QCOMPARE(r.damage, (std::vector<QRectF> { QRectF(0, 0, 100, 20), QRectF(0, 20, 100, 20) }));
        r = route(mouse(Event::Type::Leave, {}), l.tree, l.layout, r.states);
        QCOMPARE(r.states.hovered, std::nullopt);
    }

    void rebuilds_repaint_only_what_changed()
    {
        auto view = [](QString duration, Color c) {
            return container(column(text("Session").size(10), text(std::move(duration)).size(10).color(c), text("Focus").size(10)))
                .padding(5)
                .build();
        };
        const Laid a(view("12s", Color::white()));
        // Same tree: same layout, nothing to repaint.
        const Laid same(view("12s", Color::white()));
        QVERIFY(same_layout(a.tree, same.tree));
        QVERIFY(damage(a.tree, a.layout, same.tree, a.layout, {}).empty());
        // Another colour: same layout, the one text repainted.
        const Laid recolored(view("12s", Color::black()));
        QVERIFY(same_layout(a.tree, recolored.tree));
        QCOMPARE(damage(a.tree, a.layout, recolored.tree, a.layout, {}), std::vector<QRectF> { QRectF(5, 18, 15, 13) });
        // A longer text: laid out again; it and nothing else (its siblings did not move).
        const Laid longer(view("1m 0s", Color::white()));
        QVERIFY(!same_layout(a.tree, longer.tree));
        QCOMPARE(damage(a.tree, a.layout, longer.tree, longer.layout, {}),
                 (std::vector<QRectF> { QRectF(5, 18, 15, 13), QRectF(5, 18, 25, 13) }));
    }

    void relayout_drops_unseen_ids_and_clamps_offsets()
    {
        const Laid tall(scrollable(column(block(400))));
        States s;
        s.widgets[tall.layout.id].offset = 300;
        s.widgets[12345].offset = 5; // an id no longer in the tree
        s.hovered = 777;
        const Laid shorter(scrollable(column(block(150))));
        std::vector<QRectF> clamped;
        const States p = prune(shorter.tree, shorter.layout, s, &clamped);
        QCOMPARE(p.offset(shorter.layout.id), 50.f);
        QVERIFY(!p.widgets.contains(12345));
        QCOMPARE(p.hovered, std::nullopt);
        QCOMPARE(clamped, std::vector<QRectF> { QRectF(0, 0, 200, 100) });
    }
};

QTEST_GUILESS_MAIN(TestUiEvents)
#include "test_ui_events.moc"
