#include "ui/element.h"

namespace ui {

void Element::infer_from_children()
{
    switch (kind) {
    case Kind::Row:
    case Kind::Column: {
        Length w = Length::Shrink(), h = Length::Shrink();
        for (const Element& c : children) {
            w = w.enclose(c.width());
            h = h.enclose(c.height());
        }
        m_inferred_width = w;
        m_inferred_height = h;
        break;
    }
    case Kind::Container:
    case Kind::Button:
        if (!children.empty()) {
            m_inferred_width = children.front().width().fluid();
            m_inferred_height = children.front().height().fluid();
        }
        break;
    default:
        break;
    }
}

namespace {
Element with_children(Kind kind, std::vector<Element> children)
{
    Element e;
    e.kind = kind;
    e.children = std::move(children);
    e.infer_from_children();
    return e;
}
} // namespace

Element column(std::vector<Element> children) { return with_children(Kind::Column, std::move(children)); }

Element row(std::vector<Element> children) { return with_children(Kind::Row, std::move(children)); }

Element container(Element child)
{
    std::vector<Element> children;
    children.push_back(std::move(child));
    return with_children(Kind::Container, std::move(children));
}

Element space(Length width, Length height)
{
    Element e;
    e.kind = Kind::Space;
    return std::move(e).width(width).height(height);
}

Element horizontal_space() { return space(Length::Fill(), Length::Shrink()); }

Element text(QString content)
{
    Element e;
    e.kind = Kind::Text;
    e.content = std::move(content);
    return e;
}

Element button(Element content)
{
    std::vector<Element> children;
    children.push_back(std::move(content));
    Element e = with_children(Kind::Button, std::move(children));
    e.padding = Padding(5, 10);
    return e;
}

Element image(ImageHandle handle)
{
    Element e;
    e.kind = Kind::Image;
    e.image_handle = std::move(handle);
    return e;
}

namespace {
void visit_rec(const Element& e, std::vector<int>& path,
               const std::function<void(const Element&, const std::vector<int>&)>& visit)
{
    visit(e, path);
    for (int i = 0; i < int(e.children.size()); ++i) {
        path.push_back(i);
        visit_rec(e.children[size_t(i)], path, visit);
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
