#include "ui/events.h"

#include "ui/focus_steps.h"
#include "ui/tree_walk.h"

#include <algorithm>

namespace ui {

using tree::add;
using tree::everywhere;
using tree::inside;
using tree::walk;
using detail::focus;
using detail::key_for_control;
using detail::move_focus;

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

Located focused_field(const Element& tree, const Node& layout, const States& s)
{
    if (!s.focused)
        return {};
    Located at = locate(tree, layout, s, *s.focused);
    if (!at.element || at.element->kind() != Kind::TextInput)
        return {};
    return at;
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
        focus(r, tree, layout, at.element && takes_keyboard(*at.element) ? s.hovered : std::nullopt);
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
