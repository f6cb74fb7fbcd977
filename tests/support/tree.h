#pragma once

// Looks things up in an element tree, for view tests.

#include "ui/element.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace tree {

struct Found {
    const ui::Element* element;
    std::vector<int> path;
};

inline std::vector<Found> all(const ui::Element& root, const std::function<bool(const ui::Element&)>& pred)
{
    std::vector<Found> out;
    ui::for_each_element(root, [&](const ui::Element& e, const std::vector<int>& path) {
        if (pred(e))
            out.push_back({ &e, path });
    });
    return out;
}

// The widget data of an element that must be of kind W.
template<class W>
const W& as(const ui::Element& e)
{
    const W* w = e.as<W>();
    Q_ASSERT(w);
    return *w;
}

inline QStringList texts(const ui::Element& root)
{
    QStringList out;
    for (const Found& f : all(root, [](const ui::Element& e) { return e.kind() == ui::Kind::Text; }))
        out << as<ui::widgets::Text>(*f.element).content;
    return out;
}

inline std::optional<Found> text(const ui::Element& root, const QString& content)
{
    auto found = all(root, [&](const ui::Element& e) {
        const auto* t = e.as<ui::widgets::Text>();
        return t && t->content == content;
    });
    if (found.empty())
        return std::nullopt;
    return found.front();
}

// The buttons whose content holds the given text.
inline std::vector<Found> buttons_with_text(const ui::Element& root, const QString& content)
{
    std::vector<Found> out;
    for (const Found& b : all(root, [](const ui::Element& e) { return e.kind() == ui::Kind::Button; }))
        if (text(*b.element, content))
            out.push_back(b);
    return out;
}

// The message a button emits, as the application's type.
template<class Msg>
Msg message(const Found& button)
{
    return std::any_cast<Msg>(as<ui::widgets::Button>(*button.element).message);
}

// Whether a button is drawn as the chosen one of its set: filled, as it is when nothing points at it.
inline bool drawn_chosen(const Found& button)
{
    const auto look = ui::widgets::appearance(as<ui::widgets::Button>(*button.element), ui::Status::Active);
    return look.background && look.background->a > 0.05f;
}

inline const ui::Element& at(const ui::Element& root, const std::vector<int>& path)
{
    const ui::Element* e = &root;
    for (int i : path)
        e = &e->children()[size_t(i)];
    return *e;
}

// The nearest enclosing element of a kind, walking up from `path`.
inline std::optional<Found> ancestor(const ui::Element& root, std::vector<int> path, ui::Kind kind)
{
    while (!path.empty()) {
        path.pop_back();
        const ui::Element& e = at(root, path);
        if (e.kind() == kind)
            return Found { &e, path };
    }
    return std::nullopt;
}

} // namespace tree
