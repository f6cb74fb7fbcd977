#include "ui/damage.h"

#include "ui/tree_walk.h"

#include <algorithm>
#include <unordered_set>

namespace ui {

using tree::add;
using tree::everywhere;
using tree::inside;
using tree::walk;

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
