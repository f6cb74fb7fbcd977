#pragma once

// Walking a laid-out tree as it is on screen (scrolling applied, viewports clipping), shared by
// the event routing and the change detection. Internal to the UI layer.

#include "ui/element.h"
#include "ui/layout.h"
#include "ui/state.h"
#include "ui/widgets/scrollable.h"

#include <QPointF>
#include <QRectF>

#include <utility>
#include <vector>

namespace ui::tree {

inline bool clips(Kind k) { return k == Kind::Container || k == Kind::Button || k == Kind::Scrollable; }

// Where the children of an element at `rect` start, and what of them can be seen.
inline std::pair<QPointF, QRectF> inside(const Element& e, const Node& n, const QRectF& rect, const QRectF& clip, const States& s)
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

inline const QRectF everywhere(-1e9, -1e9, 2e9, 2e9);

// Adds a rectangle to repaint, unless it is empty.
inline void add(std::vector<QRectF>& damage, const QRectF& r)
{
    if (!r.isEmpty())
        damage.push_back(r);
}

} // namespace ui::tree
