#include "ui/events.h"

#include "ui/tree_walk.h"

#include <algorithm>

namespace ui {

using tree::add;
using tree::everywhere;
using tree::inside;
using tree::walk;

namespace {

void hit_rec(const Element& e, const Node& n, QPointF origin, const QRectF& clip, const States& s, QPointF point,
             std::optional<Id>& found)
{
    const QRectF rect(origin + n.rect.topLeft(), n.rect.size());
    if (!(rect & clip).contains(point))
        return;
    if (e.kind() == Kind::Button || e.kind() == Kind::Toggler || e.kind() == Kind::TextInput)
        found = n.id;
    const auto [child_origin, child_clip] = inside(e, n, rect, clip, s);
    const auto children = e.children();
    for (size_t i = 0; i < children.size() && i < n.children.size(); ++i)
        hit_rec(children[i], n.children[i], child_origin, child_clip, s, point, found);
    // The bar lies over the content.
    if (const auto* sc = e.as<widgets::Scrollable>())
        if (widgets::track_rect(*sc, n).translated(rect.topLeft()).contains(point))
            found = n.id;
}

// The scrollables whose viewport holds the point, outermost first.
std::vector<Located> scrollables_at(const Element& tree, const Node& layout, const States& s, QPointF point)
{
    std::vector<Located> out;
    auto f = [&](const Element& e, const Node& n, const QRectF& rect, const QRectF& clip) {
        const QRectF visible = rect & clip;
        if (!visible.contains(point))
            return false;
        if (e.kind() == Kind::Scrollable)
            out.push_back({ &e, &n, rect, visible });
        return true;
    };
    walk(tree, layout, QPointF(0, 0), everywhere, s, f);
    return out;
}

void add_widget(std::vector<QRectF>& damage, const Element& tree, const Node& layout, const States& s, std::optional<Id> id)
{
    if (id)
        add(damage, locate(tree, layout, s, *id).visible);
}

// After the content moved or the pointer did: the widget under the pointer, repainting the
// one left and the one entered.
void rehover(Routed& r, const Element& tree, const Node& layout)
{
    std::optional<Id> now;
    if (r.states.pointer.x() >= 0)
        now = hit_test(tree, layout, r.states, r.states.pointer);
    if (now == r.states.hovered)
        return;
    add_widget(r.damage, tree, layout, r.states, r.states.hovered);
    r.states.hovered = now;
    add_widget(r.damage, tree, layout, r.states, now);
}

// Moves a scrollable so that its thumb's top is where the pointer holds it.
void drag_thumb(Routed& r, const Located& at, float pointer_y)
{
    const auto& sc = *at.element->as<widgets::Scrollable>();
    WidgetState& st = r.states.widgets[at.node->id];
    const float offset = widgets::offset_for_thumb(sc, *at.node, pointer_y - float(at.rect.top()) - st.grab.value_or(0));
    if (offset != st.offset) {
        st.offset = offset;
        add(r.damage, at.visible);
    }
}

// Gives the keyboard to `id` (or to nobody), repainting the widget that loses it and the one
// that gets it, with their rings. A composition left unfinished in a field that loses it is
// dropped. `by_keyboard`: the ring is shown; otherwise it is not.
void focus(Routed& r, const Element& tree, const Node& layout, std::optional<Id> id, bool by_keyboard = false)
{
    States& s = r.states;
    const bool ring_changes = s.focus_visible != by_keyboard;
    if (s.focused == id && !ring_changes)
        return;
    const auto repaint = [&](std::optional<Id> which) {
        if (which)
            add(r.damage, ring_rect(locate(tree, layout, s, *which).visible));
    };
    if (s.focused) {
        if (s.focused != id)
            if (auto it = s.widgets.find(*s.focused); it != s.widgets.end())
                it->second.preedit.clear();
        repaint(s.focused);
    }
    s.focused = id;
    s.focus_visible = by_keyboard && id;
    repaint(id);
}

// The scrollables around the widget `id`, outermost first.
bool scrollables_around(const Element& e, const Node& n, Id id, std::vector<Id>& out)
{
    if (n.id == id)
        return true;
    const auto children = e.children();
    for (size_t i = 0; i < children.size() && i < n.children.size(); ++i) {
        if (e.kind() == Kind::Scrollable)
            out.push_back(n.id);
        if (scrollables_around(children[i], n.children[i], id, out))
            return true;
        if (e.kind() == Kind::Scrollable)
            out.pop_back();
    }
    return false;
}

// Scrolls what is needed for the widget that got the keyboard to be seen, with its ring.
void reveal(Routed& r, const Element& tree, const Node& layout, Id id)
{
    std::vector<Id> chain;
    if (!scrollables_around(tree, layout, id, chain))
        return;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Located port = locate(tree, layout, r.states, *it);
        const Located at = locate(tree, layout, r.states, id);
        if (!port.element || !at.element)
            return;
        const QRectF want = ring_rect(at.rect);
        const QRectF view = port.rect;
        const float now = widgets::offset(*port.node, r.states);
        float next = now;
        // Going up, a little of what is above comes along (the heading of a form).
        constexpr float CONTEXT_ABOVE = 40;
        if (want.height() >= view.height() || want.top() < view.top())
            next = now - float(view.top() - want.top()) - (want.height() + CONTEXT_ABOVE < view.height() ? CONTEXT_ABOVE : 0);
        else if (want.bottom() > view.bottom())
            next = now + float(want.bottom() - view.bottom());
        next = std::clamp(next, 0.f, widgets::max_offset(*port.node));
        if (next != now) {
            r.states.widgets[*it].offset = next;
            add(r.damage, port.visible);
        }
    }
}

// Moves the keyboard `step` stops along Tab's order, showing the ring; arriving at a field by Tab
// selects its whole value, as fields do.
void move_focus(Routed& r, const Element& tree, const Node& layout, int step)
{
    const std::optional<Id> next = step_focus(focus_order(tree, layout, r.states.focused), r.states.focused, step);
    if (!next)
        return;
    reveal(r, tree, layout, *next);
    focus(r, tree, layout, next, true);
    const auto* e = locate(tree, layout, r.states, *next).element;
    if (const auto* field = e ? e->as<widgets::TextInput>() : nullptr) {
        WidgetState& ns = r.states.widgets[*next];
        ns.anchor = 0;
        ns.cursor = int(field->value.size());
    }
}

// Arrows within a choice group: the keyboard moves to the next or previous choice (wrapping), or
// the first or last, and picks it, as a click would.
bool move_in_group(Routed& r, const Element& tree, const Node& layout, Id from, EditKey key)
{
    const auto all = focusables(tree, layout);
    const auto here = std::find_if(all.begin(), all.end(), [&](const Focusable& f) { return f.id == from; });
    if (here == all.end() || !here->group)
        return false;
    std::vector<Id> members;
    for (const Focusable& f : all)
        if (f.group == here->group)
            members.push_back(f.id);
    const auto at = std::ptrdiff_t(std::find(members.begin(), members.end(), from) - members.begin());
    const auto n = std::ptrdiff_t(members.size());
    std::ptrdiff_t to = at;
    switch (key) {
    case EditKey::Left:
    case EditKey::Up: to = (at - 1 + n) % n; break;
    case EditKey::Right:
    case EditKey::Down: to = (at + 1) % n; break;
    case EditKey::Home: to = 0; break;
    case EditKey::End: to = n - 1; break;
    default: return false;
    }
    reveal(r, tree, layout, members[size_t(to)]);
    focus(r, tree, layout, members[size_t(to)], true);
    if (to != at)
        if (const auto* e = locate(tree, layout, r.states, members[size_t(to)]).element)
            if (auto m = activation(*e))
                r.messages.push_back(std::move(*m));
    return true;
}

// A key for a button or a switch that has the keyboard (or for nothing): Tab and Shift+Tab move,
// Space and Enter press, arrows move within a choice group. Anything else is left unhandled.
void key_for_control(Routed& r, const Element& tree, const Node& layout, const KeyInput& key)
{
    if (key.key == EditKey::FocusNext || key.key == EditKey::FocusPrevious) {
        move_focus(r, tree, layout, key.key == EditKey::FocusNext ? 1 : -1);
        return;
    }
    const Located at = r.states.focused ? locate(tree, layout, r.states, *r.states.focused) : Located {};
    if (!at.element) {
        r.unhandled = true;
        return;
    }
    const bool press = key.key == EditKey::Submit || (key.key == EditKey::Insert && key.text == QLatin1String(" "));
    if (press) {
        if (auto m = activation(*at.element))
            r.messages.push_back(std::move(*m));
        // Pressed by the keyboard, the ring shows where it is.
        focus(r, tree, layout, at.node->id, true);
        return;
    }
    if (!move_in_group(r, tree, layout, at.node->id, key.key))
        r.unhandled = true;
}

// Applies an edit of the focused field: its state, its messages, the clipboard and the focus.
void apply(Routed& r, const Element& tree, const Node& layout, const Located& at, widgets::Edit edit)
{
    const auto& field = *at.element->as<widgets::TextInput>();
    WidgetState& st = r.states.widgets[at.node->id];
    if (!(st == edit.state)) {
        st = std::move(edit.state);
        add(r.damage, at.visible);
    }
    if (edit.value && field.on_input) {
        r.messages.push_back(field.on_input(*edit.value));
        add(r.damage, at.visible);
    }
    if (edit.submit && field.on_submit.has_value())
        r.messages.push_back(field.on_submit);
    if (edit.copied)
        r.copied = std::move(edit.copied);
    if (edit.release)
        r.unhandled = true; // Escape: the field keeps the keyboard, the window may act on it
    if (edit.focus_step != 0)
        move_focus(r, tree, layout, edit.focus_step);
}

// Puts the caret of a text input where the pointer is.
void place_caret(Routed& r, const Located& at, QPointF point, const TextMeasurer* measurer, bool select)
{
    const auto& field = *at.element->as<widgets::TextInput>();
    WidgetState& st = r.states.widgets[at.node->id];
    const WidgetState before = st;
    st.cursor = measurer ? widgets::index_at(field, st, float(point.x() - at.rect.left()), float(at.rect.width()), *measurer)
                         : int(field.value.size());
    if (!select)
        st.anchor = st.cursor;
    if (!(st == before))
        add(r.damage, at.visible);
}

} // namespace

Routed focus_on(const Element& tree, const Node& layout, States states, Id id)
{
    Routed r { std::move(states), {}, {}, {} };
    const auto all = focusables(tree, layout);
    if (std::none_of(all.begin(), all.end(), [id](const Focusable& f) { return f.id == id; }))
        return r;
    reveal(r, tree, layout, id);
    focus(r, tree, layout, id, true);
    return r;
}

Located focused_field(const Element& tree, const Node& layout, const States& s)
{
    if (!s.focused)
        return {};
    Located at = locate(tree, layout, s, *s.focused);
    if (!at.element || at.element->kind() != Kind::TextInput)
        return {};
    return at;
}

std::optional<std::any> activation(const Element& element)
{
    if (const auto* b = element.as<widgets::Button>())
        return widgets::on_click(*b);
    if (const auto* t = element.as<widgets::Toggler>())
        return widgets::on_click(*t);
    return std::nullopt;
}

std::vector<Focusable> focusables(const Element& tree, const Node& layout)
{
    std::vector<Focusable> out;
    std::vector<std::pair<Id, int>> groups; // the choice groups around, with their depth
    auto visit = [&](auto& self, const Element& e, const Node& n, int depth) -> void {
        const bool group = is_choice_group(e.semantics().role);
        if (group)
            groups.emplace_back(n.id, depth);
        bool takes = false;
        if (const auto* t = e.as<widgets::TextInput>())
            takes = bool(t->on_input);
        else if (const auto* b = e.as<widgets::Button>())
            takes = b->message.has_value();
        else if (const auto* t = e.as<widgets::Toggler>())
            takes = bool(t->on_toggle);
        if (takes) {
            Focusable f { n.id, {}, e.semantics().checked.value_or(false), e.semantics().autofocus };
            // The choices of a group are one stop; a field beside them is a stop of its own.
            const Role role = e.semantics().role;
            if (!groups.empty() && (role == Role::Radio || role == Role::Tab))
                f.group = groups.back().first;
            out.push_back(f);
            return; // what is inside a control is part of it
        }
        const auto children = e.children();
        for (size_t i = 0; i < children.size() && i < n.children.size(); ++i)
            self(self, children[i], n.children[i], depth + 1);
        if (group)
            groups.pop_back();
    };
    visit(visit, tree, layout, 0);
    return out;
}

std::vector<Id> focus_order(const Element& tree, const Node& layout, std::optional<Id> focused)
{
    const auto all = focusables(tree, layout);
    std::vector<Id> out;
    for (size_t i = 0; i < all.size(); ++i) {
        const Focusable& f = all[i];
        if (!f.group) {
            out.push_back(f.id);
            continue;
        }
        if (i > 0 && all[i - 1].group == f.group)
            continue; // the group was placed at its first member
        std::optional<Id> holder, checked;
        for (size_t j = i; j < all.size() && all[j].group == f.group; ++j) {
            if (all[j].id == focused)
                holder = all[j].id;
            if (all[j].checked && !checked)
                checked = all[j].id;
        }
        out.push_back(holder.value_or(checked.value_or(f.id)));
    }
    return out;
}

std::optional<Id> step_focus(const std::vector<Id>& order, std::optional<Id> from, int step)
{
    if (order.empty())
        return std::nullopt;
    const auto n = std::ptrdiff_t(order.size());
    const auto it = from ? std::find(order.begin(), order.end(), *from) : order.end();
    if (it == order.end())
        return step > 0 ? order.front() : order.back();
    const auto here = it - order.begin();
    return order[size_t(((here + step) % n + n) % n)];
}

std::optional<Id> neighbour_focus(const std::vector<Id>& before, Id gone, const std::vector<Id>& now)
{
    if (now.empty())
        return std::nullopt;
    const auto it = std::find(before.begin(), before.end(), gone);
    if (it == before.end())
        return now.front();
    // The nearest stop after it that is still there, else the nearest before it, else the one at
    // its place.
    for (auto after = it + 1; after != before.end(); ++after)
        if (std::find(now.begin(), now.end(), *after) != now.end())
            return *after;
    for (auto back = std::make_reverse_iterator(it); back != before.rend(); ++back)
        if (std::find(now.begin(), now.end(), *back) != now.end())
            return *back;
    return now[std::min(size_t(it - before.begin()), now.size() - 1)];
}

QRectF ring_area(const Element& tree, const Node& layout, const States& states)
{
    if (!states.focus_visible || !states.focused)
        return {};
    const Located at = locate(tree, layout, states, *states.focused);
    if (!at.element)
        return {};
    // A switch's ring goes round the switch as drawn.
    if (const auto* t = at.element->as<widgets::Toggler>())
        return ring_rect(widgets::track_rect(*t, at.rect) & at.visible);
    return ring_rect(at.visible);
}

std::optional<Id> hit_test(const Element& tree, const Node& layout, const States& states, QPointF point)
{
    std::optional<Id> found;
    hit_rec(tree, layout, QPointF(0, 0), everywhere, states, point, found);
    return found;
}

Located locate(const Element& tree, const Node& layout, const States& states, Id id)
{
    Located out;
    auto f = [&](const Element& e, const Node& n, const QRectF& rect, const QRectF& clip) {
        if (out.node)
            return false;
        if (n.id == id) {
            out = { &e, &n, rect, rect & clip };
            return false;
        }
        return true;
    };
    walk(tree, layout, QPointF(0, 0), everywhere, states, f);
    return out;
}

Routed route(const Event& event, const Element& tree, const Node& layout, States states, const TextMeasurer* measurer)
{
    Routed r { std::move(states), {}, {}, {} };
    States& s = r.states;
    switch (event.type) {
    case Event::Type::Leave:
        s.pointer = { -1, -1 };
        rehover(r, tree, layout);
        break;
    case Event::Type::Move: {
        s.pointer = event.position;
        if (s.pressed) {
            const Located at = locate(tree, layout, s, *s.pressed);
            if (at.element && at.element->kind() == Kind::Scrollable)
                drag_thumb(r, at, float(event.position.y()));
            else if (at.element && at.element->kind() == Kind::TextInput)
                place_caret(r, at, event.position, measurer, true); // selecting by dragging
        }
        rehover(r, tree, layout);
        break;
    }
    case Event::Type::Press: {
        s.pointer = event.position;
        rehover(r, tree, layout);
        add_widget(r.damage, tree, layout, s, s.pressed);
        s.pressed.reset();
        const Located at = s.hovered ? locate(tree, layout, s, *s.hovered) : Located {};
        // A press gives the keyboard to what it pressed, when that takes it (without a ring: the
        // mouse was used); anywhere else it takes the keyboard from what has it.
        const auto* field = at.element ? at.element->as<widgets::TextInput>() : nullptr;
        const auto takes = [&](const Element* e) {
            if (!e)
                return false;
            if (const auto* b = e->as<widgets::Button>())
                return b->message.has_value();
            if (const auto* t = e->as<widgets::Toggler>())
                return bool(t->on_toggle);
            return field && bool(field->on_input);
        };
        focus(r, tree, layout, takes(at.element) ? s.hovered : std::nullopt);
        if (!at.element)
            break;
        if (field) {
            if (field->on_input) {
                s.pressed = s.hovered;
                place_caret(r, at, event.position, measurer, event.extend);
            }
            break;
        }
        if (const auto* b = at.element->as<widgets::Button>(); b && !b->message.has_value())
            break; // a button without a message ignores the mouse
        s.pressed = s.hovered;
        add(r.damage, at.visible);
        if (const auto* sc = at.element->as<widgets::Scrollable>()) {
            // On the thumb: held where it was taken. On the track: the thumb's middle jumps to
            // the pointer and is held there.
            const QRectF thumb = widgets::thumb_rect(*sc, *at.node, widgets::offset(*at.node, s)).translated(at.rect.topLeft());
            WidgetState& st = s.widgets[at.node->id];
            st.grab = float(thumb.contains(event.position) ? event.position.y() - thumb.top() : thumb.height() / 2);
            drag_thumb(r, at, float(event.position.y()));
        }
        break;
    }
    case Event::Type::Release: {
        s.pointer = event.position;
        const std::optional<Id> pressed = std::exchange(s.pressed, std::nullopt);
        if (pressed) {
            const Located at = locate(tree, layout, s, *pressed);
            add(r.damage, at.visible);
            if (at.element && at.element->kind() == Kind::Scrollable) {
                s.widgets[*pressed].grab.reset();
            } else if (at.element && at.element->kind() == Kind::TextInput) {
                // The caret stays where the press (or the drag) left it.
            } else if (at.element && hit_test(tree, layout, s, event.position) == pressed) {
                // A press counts when it is released over the same widget, whatever was rebuilt
                // in between: the same widget by id, not whatever now stands where it stood.
                std::optional<std::any> m = activation(*at.element);
                if (m)
                    r.messages.push_back(std::move(*m));
            }
        }
        rehover(r, tree, layout);
        break;
    }
    case Event::Type::Wheel: {
        s.pointer = event.position;
        float delta = float(event.pixel_delta.y());
        if (delta == 0)
            delta = float(event.angle_delta.y()) / 120.f * widgets::LINES_PER_NOTCH * widgets::WHEEL_LINE;
        if (delta == 0)
            break;
        // The innermost scrollable that can still move that way takes the wheel.
        const auto chain = scrollables_at(tree, layout, s, event.position);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const float now = widgets::offset(*it->node, s);
            const float next = std::clamp(now - delta, 0.f, widgets::max_offset(*it->node));
            if (next == now)
                continue;
            s.widgets[it->node->id].offset = next;
            add(r.damage, it->visible);
            break;
        }
        rehover(r, tree, layout);
        break;
    }
    case Event::Type::DoubleClick: {
        // The word under the pointer, in the field the press before it focused.
        const Located at = focused_field(tree, layout, s);
        if (!at.element || !at.visible.contains(event.position))
            break;
        WidgetState& st = s.widgets[at.node->id];
        const auto [from, to] = widgets::word_at(*at.element->as<widgets::TextInput>(), st.cursor);
        if (st.anchor != from || st.cursor != to) {
            st.anchor = from;
            st.cursor = to;
            add(r.damage, at.visible);
        }
        break;
    }
    case Event::Type::Key:
    case Event::Type::Compose: {
        const Located at = focused_field(tree, layout, s);
        if (!at.element) {
            if (event.type == Event::Type::Key)
                key_for_control(r, tree, layout, event.key);
            break;
        }
        const auto& field = *at.element->as<widgets::TextInput>();
        WidgetState st = s.widgets[at.node->id];
        apply(r, tree, layout, at,
              event.type == Event::Type::Key ? widgets::edit(field, std::move(st), event.key)
                                             : widgets::compose(field, std::move(st), event.composition));
        break;
    }
    }
    return r;
}

} // namespace ui
