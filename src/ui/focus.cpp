// Where the keyboard is and where it goes: what takes it, Tab's stops and the choice groups, the
// ring, scrolling the focused widget into view, and the neighbour it goes to when its widget goes.

#include "ui/focus_steps.h"

#include "ui/tree_walk.h"

#include <algorithm>

namespace ui {

using tree::add;

namespace {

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

} // namespace

namespace detail {

void focus(Routed& r, const Element& tree, const Node& layout, std::optional<Id> id, bool by_keyboard)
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

namespace {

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

} // namespace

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

} // namespace detail

using detail::focus;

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


std::optional<std::any> activation(const Element& element)
{
    if (const auto* b = element.as<widgets::Button>())
        return widgets::on_click(*b);
    if (const auto* t = element.as<widgets::Toggler>())
        return widgets::on_click(*t);
    return std::nullopt;
}

bool takes_keyboard(const Element& e)
{
    if (const auto* t = e.as<widgets::TextInput>())
        return bool(t->on_input);
    if (const auto* b = e.as<widgets::Button>())
        return b->message.has_value();
    if (const auto* t = e.as<widgets::Toggler>())
        return bool(t->on_toggle);
    return false;
}

std::vector<Focusable> focusables(const Element& tree, const Node& layout)
{
    std::vector<Focusable> out;
    std::vector<std::pair<Id, int>> groups; // the choice groups around, with their depth
    auto visit = [&](auto& self, const Element& e, const Node& n, int depth) -> void {
        const bool group = is_choice_group(e.semantics().role);
        if (group)
            groups.emplace_back(n.id, depth);
        if (takes_keyboard(e)) {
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
    return focus_order(focusables(tree, layout), focused);
}

std::vector<Id> focus_order(const std::vector<Focusable>& all, std::optional<Id> focused)
{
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

std::optional<Id> neighbour_focus(const std::vector<Id>& before, Id gone, const std::vector<Focusable>& now)
{
    const std::vector<Id> stops = focus_order(now);
    if (stops.empty())
        return std::nullopt;
    const auto found = [&](Id id) { return std::find_if(now.begin(), now.end(), [id](const Focusable& f) { return f.id == id; }); };
    // Where a stop of before is now: itself, or for a choice of a group still there, the group's
    // stop (the tabs' stop is the tab now shown).
    const auto stop_for = [&](Id id) -> std::optional<Id> {
        const auto f = found(id);
        if (f == now.end())
            return std::nullopt;
        if (!f->group)
            return id;
        for (Id s : stops)
            if (found(s)->group == f->group)
                return s;
        return std::nullopt;
    };
    const auto it = std::find(before.begin(), before.end(), gone);
    if (it == before.end())
        return stops.front();
    // The nearest stop after it that is still there, else the nearest before it, else the one at
    // its place.
    for (auto after = it + 1; after != before.end(); ++after)
        if (const auto s = stop_for(*after))
            return s;
    for (auto back = std::make_reverse_iterator(it); back != before.rend(); ++back)
        if (const auto s = stop_for(*back))
            return s;
    return stops[std::min(size_t(it - before.begin()), stops.size() - 1)];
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

} // namespace ui
