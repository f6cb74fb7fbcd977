// Input routing and repaint decisions as pure functions: no window.

#include "ui/damage.h"
#include "ui/accessible.h"
#include "ui/events.h"

#include <QTest>

#include <map>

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

// A button, a group of two choices (the second chosen), a disabled button, a button: what the
// keyboard tests walk through.
Element keyboard_row()
{
    auto pressable = [](int n) { return button(space(Length::Fixed(40), Length::Fixed(20))).padding(0).on_press(Hit { n }); };
    return column(pressable(1),
                  container(row(std::move(pressable(2)).role(Role::Radio).checked(false), std::move(pressable(3)).role(Role::Radio).checked(true)))
                      .role(Role::RadioGroup),
                  button(space(Length::Fixed(40), Length::Fixed(20))), pressable(5));
}

Event key(EditKey k, QString text = {})
{
    Event e { Event::Type::Key };
    e.key = KeyInput { k, false, std::move(text) };
    return e;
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

    // Tab and Shift+Tab visit each stop once and wrap; a choice group is one stop, entered at its
    // chosen member; the arrows move within it and pick; Space and Enter press; other keys are
    // left to the window.
    void the_keyboard_reaches_every_control_data()
    {
        QTest::addColumn<QList<int>>("keys"); // 0 Tab, 1 Shift+Tab, 2 Left, 3 Right, 4 Space, 5 Enter, 6 Escape
        QTest::addColumn<int>("focused");     // the Hit of the focused button
        QTest::addColumn<QList<int>>("pressed");
        QTest::addColumn<bool>("unhandled");
        QTest::newRow("Tab from nothing") << QList<int> { 0 } << 1 << QList<int> {} << false;
        QTest::newRow("Tab enters the group at its chosen") << QList<int> { 0, 0 } << 3 << QList<int> {} << false;
        QTest::newRow("Tab leaves the group, skips the disabled") << QList<int> { 0, 0, 0 } << 5 << QList<int> {} << false;
        QTest::newRow("Tab wraps") << QList<int> { 0, 0, 0, 0 } << 1 << QList<int> {} << false;
        QTest::newRow("Shift+Tab from nothing: the last") << QList<int> { 1 } << 5 << QList<int> {} << false;
        QTest::newRow("Shift+Tab into the group") << QList<int> { 1, 1 } << 3 << QList<int> {} << false;
        QTest::newRow("Shift+Tab wraps") << QList<int> { 0, 1 } << 5 << QList<int> {} << false;
        QTest::newRow("an arrow moves and picks") << QList<int> { 0, 0, 2 } << 2 << QList<int> { 2 } << false;
        QTest::newRow("the arrows wrap") << QList<int> { 0, 0, 3 } << 2 << QList<int> { 2 } << false;
        QTest::newRow("the group is one stop from its new choice") << QList<int> { 0, 0, 2, 0 } << 5 << QList<int> { 2 } << false;
        QTest::newRow("arrows outside a group do nothing") << QList<int> { 0, 3 } << 1 << QList<int> {} << true;
        QTest::newRow("Space presses") << QList<int> { 0, 4 } << 1 << QList<int> { 1 } << false;
        QTest::newRow("Enter presses") << QList<int> { 0, 0, 0, 5 } << 5 << QList<int> { 5 } << false;
        QTest::newRow("Escape is the window's") << QList<int> { 0, 6 } << 1 << QList<int> {} << true;
    }
    void the_keyboard_reaches_every_control()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, focused);
        QFETCH(QList<int>, pressed);
        QFETCH(bool, unhandled);
        const Laid l(keyboard_row());
        const auto all = focusables(l.tree, l.layout);
        QCOMPARE(all.size(), size_t(4)); // the disabled button takes no keyboard
        const std::map<Id, int> hit_of { { all[0].id, 1 }, { all[1].id, 2 }, { all[2].id, 3 }, { all[3].id, 5 } };
        States s;
        std::vector<int> got;
        bool last_unhandled = false;
        for (int k : keys) {
            static const Event events[] = { key(EditKey::FocusNext), key(EditKey::FocusPrevious), key(EditKey::Left), key(EditKey::Right),
                                            key(EditKey::Insert, QStringLiteral(" ")), key(EditKey::Submit), key(EditKey::Escape) };
            Routed r = route(events[k], l.tree, l.layout, s);
            s = std::move(r.states);
            for (int h : hits(r))
                got.push_back(h);
            last_unhandled = r.unhandled;
        }
        QVERIFY(s.focused);
        QCOMPARE(hit_of.at(*s.focused), focused);
        QCOMPARE(QList<int>(got.begin(), got.end()), pressed);
        QCOMPARE(last_unhandled, unhandled);
        QVERIFY(s.focus_visible);
    }

    // The ring is drawn only after the keyboard moved the focus: a click gives the focus to what
    // it pressed without one. Both repaint the ring's room.
    void the_ring_follows_the_keyboard_only()
    {
        const Laid l(keyboard_row());
        Routed r = route(key(EditKey::FocusNext), l.tree, l.layout, States {});
        QVERIFY(r.states.focus_visible);
        const QRectF ring = ring_area(l.tree, l.layout, r.states);
        QCOMPARE(ring, QRectF(-3, -3, 46, 26));
        QVERIFY(std::any_of(r.damage.begin(), r.damage.end(), [&](const QRectF& d) { return d.contains(ring); }));
        const QPointF last = absolute_rect(l.layout, { 3 }).center();
        r = route(mouse(Event::Type::Press, last), l.tree, l.layout, std::move(r.states));
        QVERIFY(!r.states.focus_visible);
        QCOMPARE(r.states.focused, focusables(l.tree, l.layout).back().id);
        QVERIFY(ring_area(l.tree, l.layout, r.states).isEmpty());
        QVERIFY(std::any_of(r.damage.begin(), r.damage.end(), [&](const QRectF& d) { return d.contains(ring); }));
    }

    // Tab to a control below the viewport scrolls it into view, ring and all.
    void tab_scrolls_the_focused_control_into_view()
    {
        std::vector<Element> rows;
        for (int i = 0; i < 10; ++i)
            rows.push_back(button(space(Length::Fill(), Length::Fixed(30))).padding(0).on_press(Hit { i }));
        const Laid l(scrollable(column(std::move(rows))));
        States s;
        for (int i = 0; i < 6; ++i)
            s = route(key(EditKey::FocusNext), l.tree, l.layout, std::move(s)).states;
        const Located at = locate(l.tree, l.layout, s, *s.focused);
        QCOMPARE(at.rect.bottom() + 3, 100.);
        QCOMPARE(at.visible, at.rect);
        // Back to the first: scrolled up again.
        for (int i = 0; i < 5; ++i)
            s = route(key(EditKey::FocusPrevious), l.tree, l.layout, std::move(s)).states;
        QCOMPARE(s.offset(l.layout.id), 0.f);
    }

    // When the focused control goes, the focus goes to the next stop still there, else the one
    // before it; to nothing only when nothing takes it.
    void the_focus_goes_to_a_neighbour_data()
    {
        QTest::addColumn<QList<quint64>>("now");
        QTest::addColumn<quint64>("gone");
        QTest::addColumn<quint64>("expected"); // 0: nothing
        QTest::newRow("the next") << QList<quint64> { 1, 3, 4 } << quint64(2) << quint64(3);
        QTest::newRow("the next still there") << QList<quint64> { 1, 4 } << quint64(2) << quint64(4);
        QTest::newRow("the last gone: the one before") << QList<quint64> { 1, 2, 3 } << quint64(4) << quint64(3);
        QTest::newRow("all new: at its place") << QList<quint64> { 7, 8, 9 } << quint64(2) << quint64(8);
        QTest::newRow("nothing left") << QList<quint64> {} << quint64(2) << quint64(0);
        // 10 and 11 are choices of group 9, 11 now the chosen one: the stop before the gone one
        // was 10, which now stands for its group's stop.
        QTest::newRow("a group still there: its stop now") << QList<quint64> { 1, 10, 11 } << quint64(4) << quint64(11);
    }
    void the_focus_goes_to_a_neighbour()
    {
        QFETCH(QList<quint64>, now);
        QFETCH(quint64, gone);
        QFETCH(quint64, expected);
        const std::vector<Id> before { 1, 2, 3, 4 };
        std::vector<Focusable> taking;
        for (quint64 id : now)
            taking.push_back(id >= 10 ? Focusable { id, Id(9), id == 11 } : Focusable { id });
        const std::vector<Id> with_group { 1, 10, 4 };
        const auto got = neighbour_focus(now.contains(10) ? with_group : before, gone, taking);
        QCOMPARE(got.value_or(0), expected);
    }

    // What a screen reader is given: a control named by the words inside it unless named, a
    // secret's field without its text, a list item holding what is in it, empty texts and
    // decorations left out.
    void the_reader_sees_roles_names_and_nesting()
    {
        const Laid l(column(text(QStringLiteral("  Focus   status ")), text(QString()),
                            button(row(text(QStringLiteral("Save")), text(QStringLiteral("now")))).on_press(Hit { 1 }),
                            button(space(Length::Fixed(10), Length::Fixed(10))).name(QStringLiteral("Settings")),
                            container(column(text(QStringLiteral("Card")), button(text(QStringLiteral("Dismiss"))).on_press(Hit { 2 })))
                                .role(Role::ListItem)
                                .name(QStringLiteral("Card, unread")),
                            text_input<Hit>(QStringLiteral("key"), QStringLiteral("sk-secret"), [](QString) { return Hit { 3 }; })
                                .secure(true)
                                .name(QStringLiteral("Key"))),
                     QSizeF(400, 400));
        const auto nodes = access_tree(l.tree, l.layout, States {});
        QStringList seen;
        for (const AccessNode& n : nodes)
            seen << QStringLiteral("%1 %2 %3%4%5").arg(int(n.role)).arg(n.name).arg(n.parent).arg(n.focusable ? " focusable" : "").arg(n.disabled ? " disabled" : "");
        QCOMPARE(seen, (QStringList { QStringLiteral("%1 Focus status -1").arg(int(Role::Text)),
                                      QStringLiteral("%1 Save now -1 focusable").arg(int(Role::Button)),
                                      QStringLiteral("%1 Settings -1 disabled").arg(int(Role::Button)),
                                      QStringLiteral("%1 Card, unread -1").arg(int(Role::ListItem)),
                                      QStringLiteral("%1 Card 3").arg(int(Role::Text)),
                                      QStringLiteral("%1 Dismiss 3 focusable").arg(int(Role::Button)),
                                      QStringLiteral("%1 Key -1 focusable").arg(int(Role::Field)) }));
        QCOMPARE(nodes[3].children, (std::vector<int> { 4, 5 }));
        QVERIFY(nodes[6].secure);
        QVERIFY(nodes[6].value.isEmpty());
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
