#pragma once

// The element tree: a value built fresh by the application's view after every update.
// Buttons and togglers carry the application's messages type-erased; the runtime, which knows
// the message type, turns them back.

#include "ui/style.h"
#include "ui/types.h"

#include <any>
#include <functional>
#include <initializer_list>
#include <vector>

namespace ui {

enum class Kind { Column, Row, Container, Space, Text, Button, Image, Toggler };

class Element {
public:
    Kind kind = Kind::Space;

    // Layout.
    Length width() const { return m_width.value_or(m_inferred_width); }
    Length height() const { return m_height.value_or(m_inferred_height); }
    Padding padding;
    float spacing = 0;
    Align align_items = Align::Start; // rows and columns: children across the main axis
    Align align_x = Align::Start;     // containers: the child; texts: the text in its box
    Align align_y = Align::Start;

    // Text.
    QString content;
    float text_size = 16;
    std::optional<Color> text_color;
    Font text_font;

    // Styles.
    ContainerStyle container_style;
    ButtonStyle button_style;
    TogglerStyle toggler_style;

    // Image.
    ImageHandle image_handle;

    // Interaction.
    std::any message;                          // button: what a press emits (empty: disabled)
    std::function<std::any(bool)> on_toggle;   // toggler: the message for the new state
    bool is_on = false;
    float toggler_size = 20;

    std::vector<Element> children;

    bool has_message() const { return message.has_value(); }

    // Builders: each returns the element by value, so calls chain and `e = std::move(e).style(…)`
    // is safe.
    Element width(Length l) && { m_width = l; return std::move(*this); }
    Element height(Length l) && { m_height = l; return std::move(*this); }
    Element with_padding(Padding p) && { padding = p; return std::move(*this); }
    Element with_spacing(float s) && { spacing = s; return std::move(*this); }
    Element with_align_items(Align a) && { align_items = a; return std::move(*this); }
    Element center_x() && { align_x = Align::Center; return std::move(*this); }
    Element center_y() && { align_y = Align::Center; return std::move(*this); }
    Element size(float s) && { text_size = s; return std::move(*this); }
    Element color(Color c) && { text_color = c; return std::move(*this); }
    Element font(Font f) && { text_font = std::move(f); return std::move(*this); }
    Element style(ContainerStyle s) && { container_style = std::move(s); return std::move(*this); }
    Element style(ButtonStyle s) && { button_style = std::move(s); return std::move(*this); }
    Element style(TogglerStyle s) && { toggler_style = std::move(s); return std::move(*this); }
    template<class Msg>
    Element on_press(Msg m) && { message = std::move(m); return std::move(*this); }
    template<class Msg>
    Element on_press_maybe(std::optional<Msg> m) &&
    {
        if (m)
            message = std::move(*m);
        return std::move(*this);
    }
    Element with_toggler_size(float s) && { toggler_size = s; return std::move(*this); }

    // Fills and shrinks inferred from the children (a shrinking parent of a filling child fills).
    void infer_from_children();

private:
    std::optional<Length> m_width, m_height;
    Length m_inferred_width = Length::Shrink(), m_inferred_height = Length::Shrink();
};

Element column(std::vector<Element> children = {});
Element row(std::vector<Element> children = {});
Element container(Element child);
Element space(Length width, Length height);
Element horizontal_space(); // fill width
Element text(QString content);
Element button(Element content);
Element image(ImageHandle handle);
template<class Msg, class F>
Element toggler(bool is_on, F&& make_message)
{
    Element e;
    e.kind = Kind::Toggler;
    e.is_on = is_on;
    e.on_toggle = [f = std::forward<F>(make_message)](bool on) -> std::any { return Msg(f(on)); };
    return e;
}

// Visits every element with its path (the child indices from the root).
void for_each_element(const Element& root, const std::function<void(const Element&, const std::vector<int>&)>& visit);

} // namespace ui
