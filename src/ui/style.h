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

struct TextInputAppearance {
    Color background = Color::white();
    Color border_color = Color::rgba(0, 0, 0, 0.3f);
    float border_width = 1;
    float border_radius = 4;
    Color text_color = Color::black();
    Color placeholder_color = Color::rgba(0, 0, 0, 0.4f);
    Color selection = Color::rgba(0.36f, 0.49f, 0.86f, 0.35f);
    Color caret = Color::black();
    bool operator==(const TextInputAppearance&) const = default;
};

// Styles are small values that compute an appearance on request (no allocation for the
// flag-carrying styles the application uses: they fit the function's inline storage).
using ContainerStyle = std::function<ContainerAppearance()>;
using ButtonStyle = std::function<ButtonAppearance(Status)>;
using TogglerStyle = std::function<TogglerAppearance(Status, bool is_on)>;
// Hovered: the pointer is over the bar; Pressed: the thumb is being dragged.
using ScrollableStyle = std::function<ScrollableAppearance(Status)>;
// `focused`: the field has the keyboard.
using TextInputStyle = std::function<TextInputAppearance(Status, bool focused)>;

// What a button without a style looks like.
ButtonAppearance default_button_appearance(Status status);
TogglerAppearance default_toggler_appearance(Status status, bool is_on);
ScrollableAppearance default_scrollable_appearance(Status status);
TextInputAppearance default_text_input_appearance(Status status, bool focused);

} // namespace ui
