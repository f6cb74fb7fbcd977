#pragma once

// What the window remembers between rebuilds, by widget id: which widget the pointer is over,
// which one holds the mouse button, and each widget's own state (a scrollable's offset and
// thumb drag, a text input's caret). Ids not seen after a relayout are dropped.

#include "ui/types.h"

#include <QPointF>
#include <QString>

#include <optional>
#include <unordered_map>

namespace ui {

struct WidgetState {
    float offset = 0;          // scrollable: pixels scrolled down
    std::optional<float> grab; // scrollable: where in the thumb the drag holds it
    // Text input: the caret and the other end of the selection (indices into the value), and
    // the text an input method is composing at the caret, with its own caret.
    int cursor = 0;
    int anchor = 0;
    QString preedit;
    int preedit_cursor = 0;
    bool operator==(const WidgetState&) const = default;
};

struct States {
    std::optional<Id> hovered;
    std::optional<Id> pressed;
    std::optional<Id> focused; // the widget that has the keyboard
    bool focus_visible = false; // the keyboard moved it there: its ring is drawn (a click hides it)
    std::unordered_map<Id, WidgetState> widgets;
    QPointF pointer { -1, -1 }; // (-1, -1): outside the window

    float offset(Id id) const
    {
        auto it = widgets.find(id);
        return it == widgets.end() ? 0 : it->second.offset;
    }
    bool operator==(const States&) const = default;
};

} // namespace ui
