#pragma once

// What every widget kind's unit declares, and the few names they share. Each kind keeps its
// data, layout, painting and input handling in its own pair of files; the layout and the
// renderer only dispatch to them.

#include "ui/style.h"
#include "ui/types.h"

#include <QPointF>
#include <QSizeF>

#include <any>
#include <optional>
#include <vector>

namespace ui {

class Element;
struct Node;
struct LayoutContext;
struct PaintContext;
struct WidgetState;
struct States;
class TextMeasurer;

} // namespace ui
