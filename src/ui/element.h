#pragma once

// The element tree: a value built fresh by the application's view after every update. Each
// element holds the data of its kind; only its width, height and key are common to all kinds.
// Views build elements with typed builders (`text(…)` gives a text builder, `column(…)` a
// column builder), so a property exists only where it means something.

#include "ui/widgets/button.h"
#include "ui/widgets/chart.h"
#include "ui/widgets/container.h"
#include "ui/widgets/flex.h"
#include "ui/widgets/image.h"
#include "ui/widgets/scrollable.h"
#include "ui/widgets/space.h"
#include "ui/widgets/text.h"
#include "ui/widgets/text_input.h"
#include "ui/widgets/toggler.h"
#include "ui/semantics.h"

#include <concepts>
#include <functional>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <variant>

namespace ui {

// The closed set of kinds, in the order of Element::Data's alternatives.
enum class Kind { Column, Row, Container, Space, Text, Button, Image, Toggler, Scrollable, Chart, TextInput };

// A type that widgets may carry as their message: an application declares its message type
// with `template<> struct ui::is_message<Msg> : std::true_type {};`. A widget given anything
// else (a bare alternative of the message variant, say) does not compile.
template<class M>
struct is_message : std::false_type { };
template<class M>
concept MessageType = is_message<std::remove_cvref_t<M>>::value;

class Element {
public:
    using Data = std::variant<widgets::Column, widgets::Row, widgets::Container, widgets::Space, widgets::Text, widgets::Button,
                              widgets::Image, widgets::Toggler, widgets::Scrollable, widgets::Chart, widgets::TextInput>;

    Element() = default;
    explicit Element(Data data) : m_data(std::move(data)) { infer_from_children(); }

    Kind kind() const { return Kind(m_data.index()); }
    const Data& data() const { return m_data; }
    Data& data() { return m_data; }
    template<class W>
    const W* as() const { return std::get_if<W>(&m_data); }
    template<class W>
    W* as() { return std::get_if<W>(&m_data); }

    Length width() const { return m_width.value_or(m_inferred_width); }
    Length height() const { return m_height.value_or(m_inferred_height); }
    void set_width(Length l) { m_width = l; }
    void set_height(Length l) { m_height = l; }

    // A key gives the element an identity that does not depend on its place among its
    // siblings (a list item keyed by its record's id).
    const std::optional<std::uint64_t>& key() const { return m_key; }
    void set_key(std::uint64_t k) { m_key = k; }

    std::span<const Element> children() const;

    // What a screen reader is told of it (its kind's role, unnamed, when nothing was said).
    const Semantics& semantics() const
    {
        static const Semantics plain;
        return m_semantics ? *m_semantics : plain;
    }
    Semantics& edit_semantics()
    {
        if (!m_semantics)
            m_semantics.emplace();
        return *m_semantics;
    }

private:
    // Fills and shrinks inferred from the children (a shrinking parent of a filling child fills).
    void infer_from_children();

    Data m_data;
    std::optional<Length> m_width, m_height;
    Length m_inferred_width = Length::Shrink(), m_inferred_height = Length::Shrink();
    std::optional<std::uint64_t> m_key;
    std::optional<Semantics> m_semantics;
};

// What every builder offers: size, key, and the finished element.
template<class Self, class W>
class Builder {
public:
    Self width(Length l) && { m_e.set_width(l); return self(); }
    Self height(Length l) && { m_e.set_height(l); return self(); }
    Self key(std::uint64_t k) && { m_e.set_key(k); return self(); }
    // For screen readers: the role, the name in words, a description and the checked state.
    Self role(Role r) && { m_e.edit_semantics().role = r; return self(); }
    Self name(QString n) && { m_e.edit_semantics().name = std::move(n); return self(); }
    Self description(QString d) && { m_e.edit_semantics().description = std::move(d); return self(); }
    Self checked(bool c) && { m_e.edit_semantics().checked = c; return self(); }
    // Takes the keyboard, scrolled into view, when it appears in the window.
    Self autofocus() && { m_e.edit_semantics().autofocus = true; return self(); }

    operator Element() && { return std::move(m_e); }
    Element build() && { return std::move(m_e); }

protected:
    explicit Builder(W w) : m_e(Element::Data(std::move(w))) { }
    W& data() { return *m_e.template as<W>(); }
    Self self() { return std::move(static_cast<Self&>(*this)); }

    Element m_e;
};

class TextBuilder : public Builder<TextBuilder, widgets::Text> {
public:
    explicit TextBuilder(QString content) : Builder(widgets::Text { .content = std::move(content) }) { }
    TextBuilder size(float s) && { data().size = s; return self(); }
    TextBuilder color(Color c) && { data().color = c; return self(); }
    TextBuilder font(Font f) && { data().font = std::move(f); return self(); }
    TextBuilder center_x() && { data().align_x = Align::Center; return self(); }
    TextBuilder center_y() && { data().align_y = Align::Center; return self(); }
};

template<class W>
class FlexBuilder : public Builder<FlexBuilder<W>, W> {
    using Base = Builder<FlexBuilder<W>, W>;

public:
    explicit FlexBuilder(std::vector<Element> children) : Base(W { { std::move(children) } }) { }
    FlexBuilder padding(Padding p) && { this->data().padding = p; return this->self(); }
    FlexBuilder spacing(float s) && { this->data().spacing = s; return this->self(); }
    FlexBuilder align_items(Align a) && { this->data().align_items = a; return this->self(); }
    FlexBuilder stack_below(float width) && requires std::is_same_v<W, widgets::Row> { this->data().stack_below = width; return this->self(); }
};
using ColumnBuilder = FlexBuilder<widgets::Column>;
using RowBuilder = FlexBuilder<widgets::Row>;

class ContainerBuilder : public Builder<ContainerBuilder, widgets::Container> {
public:
    explicit ContainerBuilder(Element child);
    ContainerBuilder padding(Padding p) && { data().padding = p; return self(); }
    ContainerBuilder center_x() && { data().align_x = Align::Center; return self(); }
    ContainerBuilder center_y() && { data().align_y = Align::Center; return self(); }
    ContainerBuilder style(ContainerStyle s) && { data().style = std::move(s); return self(); }
};

class ButtonBuilder : public Builder<ButtonBuilder, widgets::Button> {
public:
    explicit ButtonBuilder(Element content);
    ButtonBuilder padding(Padding p) && { data().padding = p; return self(); }
    ButtonBuilder style(ButtonStyle s) && { data().style = std::move(s); return self(); }
    template<MessageType Msg>
    ButtonBuilder on_press(Msg m) && { data().message = std::move(m); return self(); }
    template<MessageType Msg>
    ButtonBuilder on_press_maybe(std::optional<Msg> m) &&
    {
        if (m)
            data().message = std::move(*m);
        return self();
    }
};

class SpaceBuilder : public Builder<SpaceBuilder, widgets::Space> {
public:
    SpaceBuilder(Length w, Length h) : Builder(widgets::Space {}) { m_e.set_width(w); m_e.set_height(h); }
};

class ImageBuilder : public Builder<ImageBuilder, widgets::Image> {
public:
    explicit ImageBuilder(ImageHandle h) : Builder(widgets::Image { std::move(h) }) { }
};

class TogglerBuilder : public Builder<TogglerBuilder, widgets::Toggler> {
public:
    TogglerBuilder(bool is_on, std::function<std::any(bool)> on_toggle)
        : Builder(widgets::Toggler { .is_on = is_on, .on_toggle = std::move(on_toggle) })
    {
    }
    TogglerBuilder size(float s) && { data().size = s; return self(); }
    TogglerBuilder style(TogglerStyle s) && { data().style = std::move(s); return self(); }
};

class ScrollableBuilder : public Builder<ScrollableBuilder, widgets::Scrollable> {
public:
    explicit ScrollableBuilder(Element child);
    ScrollableBuilder style(ScrollableStyle s) && { data().style = std::move(s); return self(); }
};

class ChartBuilder : public Builder<ChartBuilder, widgets::Chart> {
public:
    explicit ChartBuilder(widgets::Chart::Kind kind) : Builder(widgets::Chart { .kind = kind }) { m_e.set_width(Length::Fill()); }
    ChartBuilder labels(std::vector<QString> l) && { data().labels = std::move(l); return self(); }
    ChartBuilder series(Color color, std::vector<float> values) &&
    {
        data().series.push_back({ color, std::move(values) });
        return self();
    }
    ChartBuilder max(float m) && { data().max = m; return self(); }
    ChartBuilder value_label(std::function<QString(float)> f) && { data().value_label = std::move(f); return self(); }
    ChartBuilder ticks(std::function<std::vector<widgets::Chart::Tick>(float)> f) && { data().ticks = std::move(f); return self(); }
    ChartBuilder target(float level, Color color) &&
    {
        data().target = level;
        data().target_color = color;
        return self();
    }
    ChartBuilder colors(Color axis, Color label) &&
    {
        data().axis_color = axis;
        data().label_color = label;
        return self();
    }
    ChartBuilder font(Font f) && { data().font = std::move(f); return self(); }
};

class TextInputBuilder : public Builder<TextInputBuilder, widgets::TextInput> {
public:
    TextInputBuilder(QString placeholder, QString value, std::function<std::any(QString)> on_input)
        : Builder(widgets::TextInput { .value = std::move(value), .placeholder = std::move(placeholder), .on_input = std::move(on_input) })
    {
        m_e.set_width(Length::Fill());
    }
    TextInputBuilder size(float s) && { data().size = s; return self(); }
    TextInputBuilder font(Font f) && { data().font = std::move(f); return self(); }
    TextInputBuilder padding(Padding p) && { data().padding = p; return self(); }
    TextInputBuilder secure(bool on) && { data().secure = on; return self(); }
    TextInputBuilder style(TextInputStyle s) && { data().style = std::move(s); return self(); }
    template<MessageType Msg>
    TextInputBuilder on_submit(Msg m) && { data().on_submit = std::move(m); return self(); }
};

namespace detail {
template<class... C>
std::vector<Element> children_of(C&&... children)
{
    std::vector<Element> v;
    v.reserve(sizeof...(C));
    (v.push_back(Element(std::forward<C>(children))), ...);
    return v;
}
} // namespace detail

// Children are taken by move, never copied: `column(a, b, c)` or `column(std::move(list))`.
// A braced list would be copied element by element, so it is refused.
template<class... C>
    requires(std::convertible_to<C &&, Element> && ...)
ColumnBuilder column(C&&... children)
{
    return ColumnBuilder(detail::children_of(std::forward<C>(children)...));
}
inline ColumnBuilder column(std::vector<Element>&& children) { return ColumnBuilder(std::move(children)); }
ColumnBuilder column(std::initializer_list<Element>) = delete;

template<class... C>
    requires(std::convertible_to<C &&, Element> && ...)
RowBuilder row(C&&... children)
{
    return RowBuilder(detail::children_of(std::forward<C>(children)...));
}
inline RowBuilder row(std::vector<Element>&& children) { return RowBuilder(std::move(children)); }
RowBuilder row(std::initializer_list<Element>) = delete;

inline ContainerBuilder container(Element child) { return ContainerBuilder(std::move(child)); }
inline SpaceBuilder space(Length width, Length height) { return SpaceBuilder(width, height); }
inline SpaceBuilder horizontal_space() { return SpaceBuilder(Length::Fill(), Length::Shrink()); }
inline TextBuilder text(QString content) { return TextBuilder(std::move(content)); }
inline ButtonBuilder button(Element content) { return ButtonBuilder(std::move(content)); }
inline ImageBuilder image(ImageHandle handle) { return ImageBuilder(std::move(handle)); }
inline ScrollableBuilder scrollable(Element child) { return ScrollableBuilder(std::move(child)); }
inline ChartBuilder chart(widgets::Chart::Kind kind) { return ChartBuilder(kind); }

// A switch whose flips become the application's messages.
template<MessageType Msg, class F>
    requires std::convertible_to<std::invoke_result_t<F, bool>, Msg>
TogglerBuilder toggler(bool is_on, F&& make_message)
{
    return TogglerBuilder(is_on, [f = std::forward<F>(make_message)](bool on) -> std::any { return Msg(f(on)); });
}

// A one-line field showing `value`; each edit becomes the application's message.
template<MessageType Msg, class F>
    requires std::convertible_to<std::invoke_result_t<F, QString>, Msg>
TextInputBuilder text_input(QString placeholder, QString value, F&& make_message)
{
    return TextInputBuilder(std::move(placeholder), std::move(value),
                            [f = std::forward<F>(make_message)](QString v) -> std::any { return Msg(f(std::move(v))); });
}

// Visits every element with its path (the child indices from the root).
void for_each_element(const Element& root, const std::function<void(const Element&, const std::vector<int>&)>& visit);

} // namespace ui
