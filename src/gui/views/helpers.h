#pragma once

// Small pieces the dashboard's views are written in, so each view reads like its layout.

#include "gui/styles.h"
#include "ui/element.h"

namespace gui::views {

// A text in the theme's body face (`font`).
inline ui::TextBuilder body(QString text, float size = 16) { return ui::text(std::move(text)).size(size).font(styles::THEME().font); }

// A text in the theme's heading face (`heading_font`).
inline ui::TextBuilder heading(QString text, float size = 16)
{
    return ui::text(std::move(text)).size(size).font(styles::THEME().heading_font);
}

// A filled rectangle: a styled container around a spacer of the given size.
inline ui::ContainerBuilder filled(ui::Length width, ui::Length height, ui::ContainerStyle style)
{
    return ui::container(ui::space(width, height)).style(std::move(style));
}

// A panel of the tab contents: the full width, padded, on the panel surface.
inline ui::ContainerBuilder panel(ui::Element content)
{
    return ui::container(std::move(content)).width(ui::Length::Fill()).padding(15).style(styles::PanelStyle {});
}

// A small button in the theme's look that sends `message`.
template<ui::MessageType Msg>
ui::Element action(const QString& label, Msg message)
{
    return ui::button(body(label, 14)).padding(ui::Padding(5, 10)).style(styles::CyberpunkButton {}).on_press(std::move(message));
}

// The same button, drawn disabled: it sends nothing.
inline ui::Element disabled_action(const QString& label)
{
    return ui::button(body(label, 14)).padding(ui::Padding(5, 10)).style(styles::CyberpunkButton {});
}

// One option of a set to pick from, drawn chosen or not; it sends `message` when picked.
template<ui::MessageType Msg>
ui::Element choice_chip(const QString& label, Msg message, bool chosen)
{
    return ui::button(body(label, 14).center_x())
        .padding(ui::Padding(5, 10))
        .style(styles::ChoiceChip { chosen })
        .role(ui::Role::Radio)
        .checked(chosen)
        .on_press(std::move(message));
}

// Choices that go together: one stop for Tab, the arrows move between them. `name` says what
// they choose.
inline ui::Element choices(const QString& name, ui::Element row) { return ui::container(std::move(row)).role(ui::Role::RadioGroup).name(name); }

// The element with the name a screen reader reads for it (a button whose words need their context).
inline ui::Element named(ui::Element e, QString name)
{
    e.edit_semantics().name = std::move(name);
    return e;
}

// The tab contents' vertical scroller, with the theme's bar.
inline ui::ScrollableBuilder scroller(ui::Element content) { return ui::scrollable(std::move(content)).style(styles::Scrollbar {}); }

} // namespace gui::views
