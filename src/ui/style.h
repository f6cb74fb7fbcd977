#pragma once

#include "ui/types.h"

#include <QPointF>

#include <functional>

namespace ui {

enum class Status { Active, Hovered, Pressed, Disabled };

struct ContainerAppearance {
    std::optional<Color> text_color;
    std::optional<Color> background;
    float border_radius = 0;
    float border_width = 0;
    Color border_color = Color::transparent();
    bool operator==(const ContainerAppearance&) const = default;
};

struct ButtonAppearance {
    QPointF shadow_offset { 0, 0 };
    std::optional<Color> background;
    float border_radius = 0;
    float border_width = 0;
    Color border_color = Color::transparent();
    Color text_color = Color::black();
    bool operator==(const ButtonAppearance&) const = default;
};

struct TogglerAppearance {
    Color background; // the track
    std::optional<Color> background_border;
    Color foreground; // the knob
    std::optional<Color> foreground_border;
    bool operator==(const TogglerAppearance&) const = default;
};

struct ScrollableAppearance {
    Color track;
    Color thumb;
    float width = 6;         // of the bar, at the right edge of the viewport
    float border_radius = 3;
    bool operator==(const ScrollableAppearance&) const = default;
};

// Styles are small values that compute an appearance on request (no allocation for the
// flag-carrying styles the application uses: they fit the function's inline storage).
using ContainerStyle = std::function<ContainerAppearance()>;
using ButtonStyle = std::function<ButtonAppearance(Status)>;
using TogglerStyle = std::function<TogglerAppearance(Status, bool is_on)>;
// Hovered: the pointer is over the bar; Pressed: the thumb is being dragged.
using ScrollableStyle = std::function<ScrollableAppearance(Status)>;

// What a button without a style looks like.
ButtonAppearance default_button_appearance(Status status);
TogglerAppearance default_toggler_appearance(Status status, bool is_on);
ScrollableAppearance default_scrollable_appearance(Status status);

} // namespace ui
