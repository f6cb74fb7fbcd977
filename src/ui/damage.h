#pragma once

// Change, as pure functions of two trees and their layouts: whether a rebuilt tree can keep the
// old layout, which window rectangles it changes, and which of the window's states outlive it.

#include "ui/element.h"
#include "ui/layout.h"
#include "ui/state.h"

#include <QRectF>

#include <vector>

namespace ui {

// Whether two trees lay out alike: same kinds, sizes, keys, texts, images and spacing. When
// they do, the old layout serves the new tree.
bool same_layout(const Element& a, const Element& b);

// The window rectangles that differ between the old tree and the new one, each laid out.
std::vector<QRectF> damage(const Element& old_tree, const Node& old_layout, const Element& new_tree, const Node& new_layout,
                           const States& states);

// The states kept for ids still in the layout, with every offset clamped to its content.
// `clamped` receives the viewports whose offset moved.
States prune(const Element& tree, const Node& layout, States states, std::vector<QRectF>* clamped = nullptr);

} // namespace ui
