#pragma once

// The dashboard's one dark look: the theme record and the named widget styles. Each style is a
// small value that computes its appearance from THEME on request.

#include "ui/style.h"
#include "ui/types.h"

namespace gui::styles {

using ui::Color;

struct CyberpunkTheme {
    ui::Font font;
    ui::Font heading_font;
    Color background;
    Color surface;
    Color primary;
    Color secondary;
    Color danger;
    Color success;
    Color focus;
    Color text;
    Color text_secondary;
    Color focus_ring; // around what has the keyboard, on any of the surfaces
    float border_radius;
    float border_width;
};

// The process-wide theme, built on first use.
const CyberpunkTheme& THEME();

inline const QString THEME_FONT_FAMILY = QStringLiteral("Sarasa Mono SC");

// Container styles.
struct PanelStyle { ui::ContainerAppearance operator()() const; };
struct NotificationStyle { bool is_read; ui::ContainerAppearance operator()() const; };
struct NotificationBadge { ui::ContainerAppearance operator()() const; };
struct ChartBackground { ui::ContainerAppearance operator()() const; };
struct FocusIndicator { ui::ContainerAppearance operator()() const; };
struct DistractionIndicator { ui::ContainerAppearance operator()() const; };
struct FocusBar { ui::ContainerAppearance operator()() const; };
struct DistractionBar { ui::ContainerAppearance operator()() const; };
// The Overview chart's bars, on its ground.
struct ChartFocusBar { ui::ContainerAppearance operator()() const; };
struct ChartDistractionBar { ui::ContainerAppearance operator()() const; };
struct TopBarStyle { ui::ContainerAppearance operator()() const; };
struct TabAreaStyle { ui::ContainerAppearance operator()() const; };
struct TabBarStyle { ui::ContainerAppearance operator()() const; };
struct BackgroundStyle { ui::ContainerAppearance operator()() const; };
struct LoadingScreenBackground { ui::ContainerAppearance operator()() const; };
struct ProgressBarBackground { ui::ContainerAppearance operator()() const; };
struct ProgressBarFill { ui::ContainerAppearance operator()() const; };
struct TabIndicator { bool is_active; ui::ContainerAppearance operator()() const; };
struct TabSeparator { ui::ContainerAppearance operator()() const; };

// Button styles: four states.
struct TabButton {
    bool is_active;
    ui::ButtonAppearance active() const;
    ui::ButtonAppearance hovered() const;
    ui::ButtonAppearance pressed() const;
    ui::ButtonAppearance disabled() const;
    ui::ButtonAppearance operator()(ui::Status s) const;
};
// One option of a set the student picks from (a setting's words, a range, a length): the chosen
// one filled with the accent, the others plain with a faint border, on any panel.
struct ChoiceChip {
    bool chosen;
    ui::ButtonAppearance active() const;
    ui::ButtonAppearance hovered() const;
    ui::ButtonAppearance pressed() const;
    ui::ButtonAppearance disabled() const;
    ui::ButtonAppearance operator()(ui::Status s) const;
};
struct CyberpunkButton {
    ui::ButtonAppearance active() const;
    ui::ButtonAppearance hovered() const;
    ui::ButtonAppearance pressed() const;
    ui::ButtonAppearance disabled() const;
    ui::ButtonAppearance operator()(ui::Status s) const;
};
struct TopBarButton {
    ui::ButtonAppearance active() const;
    ui::ButtonAppearance hovered() const;
    ui::ButtonAppearance pressed() const;
    ui::ButtonAppearance disabled() const;
    ui::ButtonAppearance operator()(ui::Status s) const;
};

// Toggler style: two states, each given whether the toggler is on.
struct CyberpunkToggler {
    ui::TogglerAppearance active(bool is_on) const;
    ui::TogglerAppearance hovered(bool is_on) const;
    ui::TogglerAppearance operator()(ui::Status s, bool is_on) const;
};

// The scrollbar of the tab contents: a surface-coloured track, a primary thumb that brightens
// under the pointer and while dragged.
struct Scrollbar { ui::ScrollableAppearance operator()(ui::Status s) const; };

// The Settings view's fields: dark, with a primary border and caret while they have the keyboard.
struct TextField { ui::TextInputAppearance operator()(ui::Status s, bool focused) const; };

// The pressed rule of TabButton and TopBarButton: the active appearance without shadow.
ui::ButtonAppearance pressed_from(ui::ButtonAppearance active);

// The disabled rule: the active appearance without shadow, background and text at half alpha.
ui::ButtonAppearance disabled_from(ui::ButtonAppearance active);

} // namespace gui::styles
