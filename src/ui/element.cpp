#include "ui/element.h"

namespace ui {

namespace {

template<class W>
concept HasChildren = requires(const W& w) { w.children; };

} // namespace

std::span<const Element> Element::children() const
{
    return std::visit(
        [](const auto& w) -> std::span<const Element> {
            if constexpr (HasChildren<std::decay_t<decltype(w)>>)
                return w.children;
            else
                return {};
        },
        m_data);
}

void Element::infer_from_children()
{
    switch (kind()) {
    case Kind::Row:
    case Kind::Column: {
        Length w = Length::Shrink(), h = Length::Shrink();
        for (const Element& c : children()) {
            w = w.enclose(c.width());
            h = h.enclose(c.height());
        }
        m_inferred_width = w;
        m_inferred_height = h;
        break;
    }
    case Kind::Container:
    case Kind::Button:
        if (!children().empty()) {
            m_inferred_width = children().front().width().fluid();
            m_inferred_height = children().front().height().fluid();
        }
        break;
    case Kind::Scrollable:
        m_inferred_width = Length::Fill();
        m_inferred_height = Length::Fill();
        break;
    default:
        break;
    }
}

namespace {
std::vector<Element> one(Element child)
{
    std::vector<Element> v;
    v.push_back(std::move(child));
    return v;
}
} // namespace

ContainerBuilder::ContainerBuilder(Element child) : Builder(widgets::Container { .children = one(std::move(child)) }) { }

ButtonBuilder::ButtonBuilder(Element content) : Builder(widgets::Button { .children = one(std::move(content)) }) { }

ScrollableBuilder::ScrollableBuilder(Element child) : Builder(widgets::Scrollable { .children = one(std::move(child)) }) { }

namespace {
void visit_rec(const Element& e, std::vector<int>& path,
               const std::function<void(const Element&, const std::vector<int>&)>& visit)
{
    visit(e, path);
    const auto children = e.children();
    for (int i = 0; i < int(children.size()); ++i) {
        path.push_back(i);
        visit_rec(children[size_t(i)], path, visit);
        path.pop_back();
    }
}
} // namespace

void for_each_element(const Element& root, const std::function<void(const Element&, const std::vector<int>&)>& visit)
{
    std::vector<int> path;
    visit_rec(root, path, visit);
}

} // namespace ui
