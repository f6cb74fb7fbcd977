/*
 * Turns one fixed palette into the colours, radii and borders that widgets are drawn with. A style
 * object is called with the widget's current status, or with nothing for containers, and returns a
 * fresh appearance value, so no state is kept between calls beyond the palette itself. Button
 * styles share one path: the call operator picks a state method, and the hovered, pressed and
 * disabled looks mostly start from the active one and change a few fields. Changing an active look
 * therefore usually changes the others with it. Where a tint must look the same without blending
 * at draw time, it is mixed with its ground here into an opaque colour.
 */
#include "gui/styles.h"

namespace gui::styles {

using ui::ButtonAppearance;
using ui::ContainerAppearance;
using ui::TogglerAppearance;

const CyberpunkTheme& THEME()
{
    // Built once, on the first call, and the language makes that initialisation thread-safe; later
    // calls return the same object. The designated initialisers must stay in the order in which
    // CyberpunkTheme declares its fields, or this does not compile.
    static const CyberpunkTheme theme {
        .font = ui::Font { THEME_FONT_FAMILY },
        .heading_font = ui::Font { THEME_FONT_FAMILY },
        .background = Color::rgba(0.06f, 0.08f, 0.12f, 1.0f),
        .surface = Color::rgba(0.10f, 0.14f, 0.22f, 1.0f),
        .primary = Color::rgba(0.0f, 0.8f, 0.95f, 1.0f),
        .secondary = Color::rgba(0.6f, 0.2f, 0.8f, 1.0f),
        .danger = Color::rgba(0.95f, 0.2f, 0.4f, 1.0f),
        .success = Color::rgba(0.2f, 0.95f, 0.7f, 1.0f),
        .focus = Color::rgba(0.1f, 0.95f, 0.5f, 1.0f),
        .text = Color::rgba(0.92f, 0.95f, 1.0f, 1.0f),
        .text_secondary = Color::rgba(0.65f, 0.75f, 0.9f, 1.0f),
        .focus_ring = Color::rgba(1.0f, 0.84f, 0.25f, 1.0f),
        .border_radius = 4.0f,
        .border_width = 1.0f,
    };
    return theme;
}

namespace {

// Shared builder for the container styles. An empty text or background means the style sets none,
// which differs from passing a transparent colour. Leaving out the last two arguments gives no
// border.
ContainerAppearance plain(std::optional<Color> text, std::optional<Color> background, float radius, float width = 0,
                          Color border = Color::transparent())
{
    return ContainerAppearance { text, background, radius, width, border };
}

ContainerAppearance dark_background() { return plain(THEME().text, THEME().background, 0); }

} // namespace

ContainerAppearance PanelStyle::operator()() const
{
    // No border colour is passed, so the border has the theme's width but is transparent.
    return plain(THEME().text, THEME().surface, THEME().border_radius, THEME().border_width);
}

ContainerAppearance NotificationStyle::operator()() const
{
    // On the Notifications panel: drawn opaque, as the translucent tint and border look there.
    const auto& t = THEME();
    // The card is worked out first because the border below is blended over it, not over the
    // panel. With ordinary source-over mixing, an unread card is 0.1 of secondary plus 0.9 of
    // surface: red 0.06 + 0.09 = 0.15, green 0.02 + 0.126 = 0.146, blue 0.08 + 0.198 = 0.278.
    const Color card = is_read ? t.surface : t.secondary.with_alpha(0.1f).over(t.surface);
    return plain(t.text, card, t.border_radius, t.border_width, t.secondary.with_alpha(0.3f).over(card));
}

ContainerAppearance NotificationBadge::operator()() const { return plain(THEME().text, THEME().danger, 10); }

namespace {

// The Overview's chart sits on a panel: its ground and its bars drawn opaque, as they look there.
Color chart_ground() { return THEME().background.with_alpha(0.5f).over(THEME().surface); }

} // namespace

ContainerAppearance ChartBackground::operator()() const
{
    return plain(THEME().text_secondary, chart_ground(), THEME().border_radius, THEME().border_width);
}

// Mixed with the same ground that ChartBackground paints, so a change to that ground carries over
// to the bars. FocusBar and DistractionBar use the same 0.8 tint but stay translucent, taking on
// whatever lies behind them.
ContainerAppearance ChartFocusBar::operator()() const { return plain(std::nullopt, THEME().focus.with_alpha(0.8f).over(chart_ground()), 2); }
ContainerAppearance ChartDistractionBar::operator()() const
{
    return plain(std::nullopt, THEME().danger.with_alpha(0.8f).over(chart_ground()), 2);
}

ContainerAppearance FocusIndicator::operator()() const { return plain(std::nullopt, THEME().focus.with_alpha(1.0f), 8); }
ContainerAppearance DistractionIndicator::operator()() const { return plain(std::nullopt, THEME().danger.with_alpha(1.0f), 8); }
ContainerAppearance FocusBar::operator()() const { return plain(std::nullopt, THEME().focus.with_alpha(0.8f), 2); }
ContainerAppearance DistractionBar::operator()() const { return plain(std::nullopt, THEME().danger.with_alpha(0.8f), 2); }
ContainerAppearance TopBarStyle::operator()() const { return plain(THEME().text, THEME().primary, 0); }
ContainerAppearance TabAreaStyle::operator()() const { return dark_background(); }
ContainerAppearance TabBarStyle::operator()() const { return dark_background(); }
ContainerAppearance BackgroundStyle::operator()() const { return dark_background(); }
ContainerAppearance LoadingScreenBackground::operator()() const { return dark_background(); }
ContainerAppearance ProgressBarBackground::operator()() const { return plain(std::nullopt, THEME().surface, 4); }
ContainerAppearance ProgressBarFill::operator()() const { return plain(std::nullopt, THEME().primary, 4); }

ContainerAppearance TabIndicator::operator()() const
{
    // An inactive tab still gets a background, a fully transparent one, so only the colour differs
    // between the two cases.
    return plain(std::nullopt, is_active ? THEME().primary.with_alpha(1.0f) : Color::transparent(), 0);
}

ContainerAppearance TabSeparator::operator()() const { return plain(std::nullopt, Color::rgba(1, 1, 1, 0.1f), 0); }

ButtonAppearance pressed_from(ButtonAppearance a)
{
    a.shadow_offset = { 0, 0 };
    return a;
}

// Scales the alpha already there instead of setting it to 0.5, so a faint fill stays fainter than
// a solid one: CyberpunkButton's 0.2 background becomes 0.1, while its text goes from 1.0 to 0.5.
// A missing background stays missing, and the border colour is not dimmed.
ButtonAppearance disabled_from(ButtonAppearance a)
{
    a.shadow_offset = { 0, 0 };
    if (a.background)
        a.background = a.background->with_alpha(a.background->a * 0.5f);
    a.text_color = a.text_color.with_alpha(a.text_color.a * 0.5f);
    return a;
}

namespace {

// Works for a style with these four const methods taking no arguments. CyberpunkToggler can't use
// it, since its methods need the on/off value.
template<class Style>
ButtonAppearance by_status(const Style& s, ui::Status status)
{
    switch (status) {
    case ui::Status::Active: return s.active();
    case ui::Status::Hovered: return s.hovered();
    case ui::Status::Pressed: return s.pressed();
    case ui::Status::Disabled: return s.disabled();
    }
    // Reached only if the status holds none of the four values above; the function still has to
    // return something.
    return s.active();
}

} // namespace

// TabButton

ButtonAppearance TabButton::active() const
{
    ButtonAppearance a;
    a.background = is_active ? THEME().surface : THEME().background;
    a.text_color = THEME().text;
    return a;
}

ButtonAppearance TabButton::hovered() const
{
    ButtonAppearance a = active();
    // The tab already selected keeps its surface fill under the pointer; only the others get the
    // tint.
    if (!is_active)
        a.background = THEME().secondary.with_alpha(0.1f);
    return a;
}

// Starts from active(), not hovered(), so the hover tint goes away while the button is held down.
ButtonAppearance TabButton::pressed() const { return pressed_from(active()); }

ButtonAppearance TabButton::disabled() const { return disabled_from(active()); }
ButtonAppearance TabButton::operator()(ui::Status s) const { return by_status(*this, s); }

// ChoiceChip

ButtonAppearance ChoiceChip::active() const
{
    const auto& t = THEME();
    ButtonAppearance a;
    // Solid, so that it is not taken for one of the outlined action buttons beside it.
    a.background = chosen ? t.primary : Color::transparent();
    // The fill is a bright accent when chosen, so the text switches to the dark background colour;
    // the usual near-white text would have little contrast on it.
    a.text_color = chosen ? t.background : t.text;
    a.border_radius = t.border_radius;
    a.border_width = 1;
    // The width is 1 either way and a chosen chip's border matches its fill, so choosing one
    // changes colours but not the outline's size.
    a.border_color = chosen ? t.primary : t.text_secondary.with_alpha(0.5f);
    return a;
}

ButtonAppearance ChoiceChip::hovered() const
{
    ButtonAppearance a = active();
    if (!chosen)
        a.background = THEME().secondary.with_alpha(0.12f);
    return a;
}

ButtonAppearance ChoiceChip::pressed() const { return pressed_from(active()); }
ButtonAppearance ChoiceChip::disabled() const { return disabled_from(active()); }
ButtonAppearance ChoiceChip::operator()(ui::Status s) const { return by_status(*this, s); }

// CyberpunkButton

ButtonAppearance CyberpunkButton::active() const
{
    ButtonAppearance a;
    a.background = THEME().primary.with_alpha(0.2f);
    a.text_color = THEME().primary;
    a.border_radius = THEME().border_radius;
    a.border_width = 1;
    a.border_color = THEME().primary;
    return a;
}

ButtonAppearance CyberpunkButton::hovered() const
{
    ButtonAppearance a = active();
    a.background = THEME().primary.with_alpha(0.3f);
    return a;
}

ButtonAppearance CyberpunkButton::pressed() const
{
    // Goes its own way instead of through pressed_from: the fill grows stronger with each step,
    // from 0.2 when active to 0.3 when hovered and 0.5 when pressed.
    ButtonAppearance a = hovered();
    a.background = THEME().primary.with_alpha(0.5f);
    return a;
}

ButtonAppearance CyberpunkButton::disabled() const { return disabled_from(active()); }
ButtonAppearance CyberpunkButton::operator()(ui::Status s) const { return by_status(*this, s); }

// TopBarButton

ButtonAppearance TopBarButton::active() const
{
    ButtonAppearance a;
    // White at zero alpha: invisible until hovering raises it to 0.1. Halving it for the disabled
    // state leaves it at zero, so there only the text fades.
    a.background = Color::rgba(1, 1, 1, 0);
    a.text_color = THEME().text;
    a.border_radius = 4;
    return a;
}

ButtonAppearance TopBarButton::hovered() const
{
    // Built from scratch, not from active(), so a change to the text colour or radius there has to
    // be repeated here.
    ButtonAppearance a;
    a.background = Color::rgba(1, 1, 1, 0.1f);
    a.text_color = THEME().text;
    a.border_radius = 4;
    return a;
}

ButtonAppearance TopBarButton::pressed() const { return pressed_from(active()); }

ButtonAppearance TopBarButton::disabled() const { return disabled_from(active()); }
ButtonAppearance TopBarButton::operator()(ui::Status s) const { return by_status(*this, s); }

// CyberpunkToggler

TogglerAppearance CyberpunkToggler::active(bool is_on) const
{
    return TogglerAppearance { is_on ? THEME().primary : Color::rgba(0.3f, 0.3f, 0.3f, 0.8f), std::nullopt, Color::white(),
                               std::nullopt };
}

TogglerAppearance CyberpunkToggler::hovered(bool is_on) const
{
    return TogglerAppearance { is_on ? THEME().primary.with_alpha(0.9f) : Color::rgba(0.35f, 0.35f, 0.35f, 0.9f),
                               std::nullopt, Color::white(), std::nullopt };
}

TogglerAppearance CyberpunkToggler::operator()(ui::Status s, bool is_on) const
{
    // Only hovering has a look of its own; pressed and disabled togglers are drawn as active ones,
    // on or off.
    return s == ui::Status::Hovered ? hovered(is_on) : active(is_on);
}

// Scrollbar

ui::TextInputAppearance TextField::operator()(ui::Status s, bool focused) const
{
    const auto& t = THEME();
    ui::TextInputAppearance a;
    a.background = t.background;
    // Focus is tested before hovering, so a field with the keyboard keeps its full-strength border
    // when the pointer passes over it. Disabled and idle fields without focus share the faint one.
    a.border_color = focused ? t.primary : s == ui::Status::Hovered ? t.primary.with_alpha(0.6f) : t.text_secondary.with_alpha(0.4f);
    a.border_width = 1;
    a.border_radius = t.border_radius;
    a.text_color = s == ui::Status::Disabled ? t.text_secondary : t.text;
    a.placeholder_color = t.text_secondary.with_alpha(0.7f);
    a.selection = t.primary.with_alpha(0.35f);
    a.caret = t.primary;
    return a;
}

ui::ScrollableAppearance Scrollbar::operator()(ui::Status s) const
{
    // The thumb's alpha rises from 0.4 at rest to 0.7 under the pointer and 0.9 while pressed; a
    // disabled scrollbar falls through to 0.4.
    const float thumb_alpha = s == ui::Status::Pressed ? 0.9f : s == ui::Status::Hovered ? 0.7f : 0.4f;
    return ui::ScrollableAppearance { THEME().surface, THEME().primary.with_alpha(thumb_alpha), 6, 3 };
}

} // namespace gui::styles
