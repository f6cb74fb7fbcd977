#include "ui/events.h"

#include <algorithm>
#include <unordered_set>

namespace ui {

namespace {

bool clips(Kind k) { return k == Kind::Container || k == Kind::Button || k == Kind::Scrollable; }

// Where the children of an element at `rect` start, and what of them can be seen.
std::pair<QPointF, QRectF> inside(const Element& e, const Node& n, const QRectF& rect, const QRectF& clip, const States& s)
{
    QPointF origin = rect.topLeft();
    if (e.kind() == Kind::Scrollable)
        origin.ry() -= widgets::offset(n, s);
    return { origin, clips(e.kind()) ? clip & rect : clip };
}

// Calls `f(element, node, rect, clip)` for each element in paint order, scrolling applied;
// `f` returns whether to go into the element's children.
template<class F>
void walk(const Element& e, const Node& n, QPointF origin, const QRectF& clip, const States& s, F& f)
{
    const QRectF rect(origin + n.rect.topLeft(), n.rect.size());
    if (!f(e, n, rect, clip))
        return;
    const auto [child_origin, child_clip] = inside(e, n, rect, clip, s);
    const auto children = e.children();
    for (size_t i = 0; i < children.size() && i < n.children.size(); ++i)
        walk(children[i], n.children[i], child_origin, child_clip, s, f);
}

const QRectF everywhere(-1e9, -1e9, 2e9, 2e9);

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

void add(std::vector<QRectF>& damage, const QRectF& r)
{
    if (!r.isEmpty())
        damage.push_back(r);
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

// Gives the keyboard to `id` (or to nobody), repainting the field that loses it and the one
// that gets it. A composition left unfinished in the field that loses it is dropped.
void focus(Routed& r, const Element& tree, const Node& layout, std::optional<Id> id)
{
    States& s = r.states;
    if (s.focused == id)
        return;
    if (s.focused) {
        if (auto it = s.widgets.find(*s.focused); it != s.widgets.end())
            it->second.preedit.clear();
        add_widget(r.damage, tree, layout, s, s.focused);
    }
    s.focused = id;
    add_widget(r.damage, tree, layout, s, id);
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
        focus(r, tree, layout, std::nullopt);
    if (edit.focus_step != 0) {
        const auto order = focus_order(tree, layout);
        const auto it = std::find(order.begin(), order.end(), at.node->id);
        if (it != order.end() && !order.empty()) {
            const auto here = it - order.begin();
            const auto n = std::ptrdiff_t(order.size());
            const Id next = order[size_t(((here + edit.focus_step) % n + n) % n)];
            focus(r, tree, layout, next);
            // Arriving by Tab selects the whole value, as fields do.
            WidgetState& ns = r.states.widgets[next];
            const auto* e = locate(tree, layout, r.states, next).element;
            ns.anchor = 0;
            ns.cursor = e ? int(e->as<widgets::TextInput>()->value.size()) : 0;
        }
    }
}

// The focused text input, if it is still in the tree.
Located focused_field(const Element& tree, const Node& layout, const States& s)
{
    if (!s.focused)
        return {};
    Located at = locate(tree, layout, s, *s.focused);
    if (!at.element || at.element->kind() != Kind::TextInput)
        return {};
    return at;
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

std::vector<Id> focus_order(const Element& tree, const Node& layout)
{
    std::vector<Id> out;
    auto f = [&](const Element& e, const Node& n, const QRectF&, const QRectF&) {
        if (const auto* t = e.as<widgets::TextInput>(); t && t->on_input)
            out.push_back(n.id);
        return true;
    };
    walk(tree, layout, QPointF(0, 0), everywhere, States {}, f);
    return out;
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
        // A press anywhere but on an editable field takes the keyboard from the field that has it.
        const auto* field = at.element ? at.element->as<widgets::TextInput>() : nullptr;
        focus(r, tree, layout, field && field->on_input ? s.hovered : std::nullopt);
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
                std::optional<std::any> m;
                if (const auto* b = at.element->as<widgets::Button>())
                    m = widgets::on_click(*b);
                else if (const auto* t = at.element->as<widgets::Toggler>())
                    m = widgets::on_click(*t);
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
        if (!at.element)
            break;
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

bool same_layout(const Element& a, const Element& b)
{
    if (a.kind() != b.kind() || a.width() != b.width() || a.height() != b.height() || a.key() != b.key())
        return false;
    const bool same = std::visit(
        [&](const auto& wa) {
            using W = std::decay_t<decltype(wa)>;
            const W& wb = *b.as<W>();
            if constexpr (requires { widgets::same_layout(wa, wb); })
                return widgets::same_layout(wa, wb);
            else
                return true;
        },
        a.data());
    if (!same)
        return false;
    const auto ca = a.children(), cb = b.children();
    if (ca.size() != cb.size())
        return false;
    for (size_t i = 0; i < ca.size(); ++i)
        if (!same_layout(ca[i], cb[i]))
            return false;
    return true;
}

namespace {

// Whether an element, children aside, draws the same in both trees at the same place.
bool draws_same(const Element& a, const Element& b, const Node& n, const States& s)
{
    return std::visit(
        [&](const auto& wa) -> bool {
            using W = std::decay_t<decltype(wa)>;
            const W& wb = *b.as<W>();
            if constexpr (std::is_same_v<W, widgets::Text>)
                return widgets::same_layout(wa, wb) && widgets::same_look(wa, wb);
            else if constexpr (std::is_same_v<W, widgets::Image>)
                return widgets::same_layout(wa, wb);
            else if constexpr (requires { widgets::same_look(wa, wb, n.id, s); })
                return widgets::same_look(wa, wb, n.id, s); // looks that follow the pointer
            else if constexpr (requires { widgets::same_look(wa, wb); })
                return widgets::same_look(wa, wb);
            else
                return true;
        },
        a.data());
}

void damage_rec(const Element& a, const Node& na, QPointF oa, const QRectF& ca, const Element& b, const Node& nb, QPointF ob,
                const QRectF& cb, const States& s, std::vector<QRectF>& out)
{
    const QRectF ra(oa + na.rect.topLeft(), na.rect.size());
    const QRectF rb(ob + nb.rect.topLeft(), nb.rect.size());
    const auto kids_a = a.children(), kids_b = b.children();
    if (a.kind() != b.kind() || na.id != nb.id || ra != rb || kids_a.size() != kids_b.size()
        || na.children.size() != nb.children.size()) {
        // Moved, resized or replaced: all of it, where it was and where it is.
        add(out, ra & ca);
        add(out, rb & cb);
        return;
    }
    if (!draws_same(a, b, nb, s)) {
        add(out, rb & cb);
        return; // the whole element is repainted, children with it
    }
    const auto [child_oa, child_ca] = inside(a, na, ra, ca, s);
    const auto [child_ob, child_cb] = inside(b, nb, rb, cb, s);
    for (size_t i = 0; i < kids_a.size() && i < na.children.size(); ++i)
        damage_rec(kids_a[i], na.children[i], child_oa, child_ca, kids_b[i], nb.children[i], child_ob, child_cb, s, out);
}

} // namespace

std::vector<QRectF> damage(const Element& old_tree, const Node& old_layout, const Element& new_tree, const Node& new_layout,
                           const States& states)
{
    std::vector<QRectF> out;
    damage_rec(old_tree, old_layout, QPointF(0, 0), everywhere, new_tree, new_layout, QPointF(0, 0), everywhere, states, out);
    return out;
}

States prune(const Element& tree, const Node& layout, States states, std::vector<QRectF>* clamped)
{
    std::unordered_set<Id> seen;
    auto f = [&](const Element& e, const Node& n, const QRectF& rect, const QRectF& clip) {
        seen.insert(n.id);
        if (const auto* t = e.as<widgets::TextInput>()) {
            // The application may have given the field another value than the edit made.
            if (auto it = states.widgets.find(n.id); it != states.widgets.end()) {
                const int size = int(t->value.size());
                it->second.cursor = std::clamp(it->second.cursor, 0, size);
                it->second.anchor = std::clamp(it->second.anchor, 0, size);
            }
        }
        if (e.kind() == Kind::Scrollable) {
            auto it = states.widgets.find(n.id);
            if (it != states.widgets.end()) {
                const float c = std::clamp(it->second.offset, 0.f, widgets::max_offset(n));
                if (c != it->second.offset) {
                    it->second.offset = c;
                    if (clamped)
                        add(*clamped, rect & clip);
                }
            }
        }
        return true;
    };
    walk(tree, layout, QPointF(0, 0), everywhere, states, f);
    std::erase_if(states.widgets, [&](const auto& kv) { return !seen.contains(kv.first); });
    if (states.hovered && !seen.contains(*states.hovered))
        states.hovered.reset();
    if (states.pressed && !seen.contains(*states.pressed))
        states.pressed.reset();
    if (states.focused && !seen.contains(*states.focused))
        states.focused.reset();
    return states;
}

} // namespace ui
