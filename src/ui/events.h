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
    bool unhandled = false;         // a key nothing in the tree took (the application's shortcuts may)
};

// `measurer` places the caret where a text input is clicked (without one, at the end).
Routed route(const Event& event, const Element& tree, const Node& layout, States states, const TextMeasurer* measurer = nullptr);

// Whether the widget takes the keyboard: a button that can be pressed, a switch, an editable text
// input.
bool takes_keyboard(const Element& e);

// What takes the keyboard, in reading order, each with the choice group it belongs to (a tab list, a set of
// choices) and whether it is the group's checked one.
struct Focusable {
    Id id = 0;
    std::optional<Id> group;
    bool checked = false;
    bool autofocus = false;
};
std::vector<Focusable> focusables(const Element& tree, const Node& layout);

// The stops Tab visits, in order: every focusable, except that a choice group is one stop (the
// member that has the keyboard, else its checked one, else its first).
std::vector<Id> focus_order(const Element& tree, const Node& layout, std::optional<Id> focused = std::nullopt);
// The same, of focusables already found.
std::vector<Id> focus_order(const std::vector<Focusable>& all, std::optional<Id> focused = std::nullopt);

// The stop `step` places after `from` in `order` (wrapping); from nothing, the first or the last.
std::optional<Id> step_focus(const std::vector<Id>& order, std::optional<Id> from, int step);

// Gives the keyboard to a widget that takes it, with its ring, scrolled into view.
Routed focus_on(const Element& tree, const Node& layout, States states, Id id);

// What pressing the widget does (a button's or a switch's message), as a click would.
std::optional<std::any> activation(const Element& element);

// Where the keyboard goes when the widget that had it left the tree: the nearest stop after it
// among `before` (the order before the change) that is still there, else the nearest before it
// (a choice of a group still there stands for the group's stop now), else the stop at its place;
// nothing only when nothing takes the keyboard.
std::optional<Id> neighbour_focus(const std::vector<Id>& before, Id gone, const std::vector<Focusable>& now);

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

// The focus ring's rectangle around a widget's.
inline QRectF ring_rect(const QRectF& r) { return r.adjusted(-3, -3, 3, 3); }
// The part of the window the ring of the focused widget covers, when the ring is shown.
QRectF ring_area(const Element& tree, const Node& layout, const States& states);

// The text input that has the keyboard, if it is still in the tree; empty otherwise.
Located focused_field(const Element& tree, const Node& layout, const States& states);

} // namespace ui
