#pragma once

// Input, as pure functions of the tree, its layout and the window's states: which widget an
// event reaches, what it emits, which states it changes and what must be repainted. The window
// only feeds them Qt's events. What a rebuilt tree changes on screen is ui/damage.h.

#include "ui/element.h"
#include "ui/layout.h"
#include "ui/state.h"

#include <QPoint>
#include <QRectF>

#include <any>
#include <vector>

namespace ui {

// The left mouse button, the pointer, the wheel, and the keyboard and input method for the
// text input that has the keyboard.
struct Event {
    enum class Type { Move, Press, Release, Wheel, Leave, Key, Compose, DoubleClick };
    Type type = Type::Move;
    QPointF position;
    QPointF pixel_delta; // wheel: exact pixels where the device gives them (touchpads)
    QPoint angle_delta;  // wheel: eighths of a degree; 120 is one notch
    bool extend = false; // press: Shift held, a text input's selection grows to the pointer
    KeyInput key;
    Composition composition;
};

struct Routed {
    States states;
    std::vector<std::any> messages; // in the order they were emitted
    std::vector<QRectF> damage;     // window rectangles to repaint
    std::optional<QString> copied;  // text for the clipboard
};

// `measurer` places the caret where a text input is clicked (without one, at the end).
Routed route(const Event& event, const Element& tree, const Node& layout, States states, const TextMeasurer* measurer = nullptr);

// The text inputs that take the keyboard, in the order Tab visits them.
std::vector<Id> focus_order(const Element& tree, const Node& layout);

// The topmost widget at `point` that takes the mouse: a button, a toggler, or a scrollable's
// bar. Scrolling is applied and what a viewport hides is not hit.
std::optional<Id> hit_test(const Element& tree, const Node& layout, const States& states, QPointF point);

// Where a widget is on screen: its rectangle with scrolling applied, cut to the viewports
// around it. Empty when the id is not in the tree or the widget is scrolled out of view.
struct Located {
    const Element* element = nullptr;
    const Node* node = nullptr;
    QRectF rect;    // window coordinates, scrolling applied
    QRectF visible; // the part not hidden by a viewport
};
Located locate(const Element& tree, const Node& layout, const States& states, Id id);

// The text input that has the keyboard, if it is still in the tree; empty otherwise.
Located focused_field(const Element& tree, const Node& layout, const States& states);

} // namespace ui
