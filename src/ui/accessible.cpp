#include "ui/accessible.h"

#include "ui/events.h"
#include "ui/tree_walk.h"
#include "ui/window.h"

#include <QAccessible>

namespace ui {

namespace {

// The role an element is read as (Hidden: not read).
Role role_of(const Element& e)
{
    if (Role r = e.semantics().role; r != Role::Auto)
        return r;
    switch (e.kind()) {
    case Kind::Button: return Role::Button;
    case Kind::Toggler: return Role::Switch;
    case Kind::TextInput: return Role::Field;
    case Kind::Text: return Role::Text;
    case Kind::Chart: return Role::Graphic;
    default: return Role::Hidden;
    }
}

bool is_control(Role r)
{
    return r == Role::Button || r == Role::Link || r == Role::Tab || r == Role::Radio || r == Role::Switch || r == Role::Field;
}

// The words inside a control, read as its name when it was not given one.
void gather_text(const Element& e, QString& out)
{
    if (const auto* t = e.as<widgets::Text>()) {
        const QString words = t->content.simplified();
        if (!words.isEmpty()) {
            if (!out.isEmpty())
                out += QLatin1Char(' ');
            out += words;
        }
        return;
    }
    for (const Element& c : e.children())
        gather_text(c, out);
}

} // namespace

std::vector<AccessNode> access_tree(const Element& tree, const Node& layout, const States& states)
{
    std::vector<AccessNode> out;
    const auto visit = [&](auto& self, const Element& e, const Node& n, QPointF origin, const QRectF& clip, int parent) -> void {
        const QRectF rect(origin + n.rect.topLeft(), n.rect.size());
        const Role role = role_of(e);
        int here = parent;
        if (role != Role::Hidden) {
            AccessNode a;
            a.id = n.id;
            a.role = role;
            const Semantics& sem = e.semantics();
            a.name = sem.name;
            a.description = sem.description;
            a.checked = sem.checked;
            a.rect = rect & clip;
            a.parent = parent;
            if (const auto* t = e.as<widgets::Text>(); t && a.name.isEmpty())
                a.name = t->content.simplified();
            const bool widget = e.kind() == Kind::Button || e.kind() == Kind::Toggler || e.kind() == Kind::TextInput;
            a.focusable = takes_keyboard(e);
            a.disabled = widget && !a.focusable;
            if (const auto* t = e.as<widgets::Toggler>()) {
                a.checked = t->is_on;
            } else if (const auto* f = e.as<widgets::TextInput>()) {
                a.secure = f->secure;
                if (!f->secure)
                    a.value = f->value;
                if (a.name.isEmpty())
                    a.name = f->placeholder;
            }
            if (a.name.isEmpty() && is_control(role))
                gather_text(e, a.name);
            // A text with nothing to read is not a node.
            if (role == Role::Text && a.name.isEmpty())
                return;
            here = int(out.size());
            if (parent >= 0)
                out[size_t(parent)].children.push_back(here);
            out.push_back(std::move(a));
            if (is_control(role))
                return; // what is inside a control is its name
        }
        const auto [child_origin, child_clip] = tree::inside(e, n, rect, clip, states);
        const auto children = e.children();
        for (size_t i = 0; i < children.size() && i < n.children.size(); ++i)
            self(self, children[i], n.children[i], child_origin, child_clip, here);
    };
    visit(visit, tree, layout, QPointF(0, 0), tree::everywhere, -1);
    return out;
}

AccessBridge::AccessBridge(HostWindow& window) : m_window(window) { }

AccessBridge::~AccessBridge()
{
    for (const auto& [id, qt_id] : m_interfaces)
        QAccessible::deleteAccessibleInterface(qt_id);
}

QAccessibleInterface* AccessBridge::window_interface() const { return QAccessible::queryAccessibleInterface(&m_window); }

void AccessBridge::rebuild()
{
    m_dirty = false;
    m_nodes = access_tree(m_window.tree(), m_window.layout_root(), m_window.states());
    m_index.clear();
    for (size_t i = 0; i < m_nodes.size(); ++i)
        m_index.emplace(m_nodes[i].id, int(i));
    // An element gone takes its interface with it.
    for (auto it = m_interfaces.begin(); it != m_interfaces.end();) {
        if (!m_index.contains(it->first)) {
            QAccessible::deleteAccessibleInterface(it->second);
            it = m_interfaces.erase(it);
        } else {
            ++it;
        }
    }
}

const std::vector<AccessNode>& AccessBridge::nodes()
{
    if (m_dirty)
        rebuild();
    return m_nodes;
}

const AccessNode* AccessBridge::node(Id id)
{
    nodes();
    const auto it = m_index.find(id);
    return it == m_index.end() ? nullptr : &m_nodes[size_t(it->second)];
}

QAccessibleInterface* AccessBridge::interface_for(Id id)
{
    if (!node(id))
        return nullptr;
    if (auto it = m_interfaces.find(id); it != m_interfaces.end())
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(it->second))
            return known;
    QAccessibleInterface* made = detail::element_interface(*this, id);
    m_interfaces[id] = QAccessible::registerAccessibleInterface(made);
    return made;
}

QAccessibleInterface* AccessBridge::interface_at(int index)
{
    const auto& n = nodes();
    return index >= 0 && index < int(n.size()) ? interface_for(n[size_t(index)].id) : nullptr;
}

void AccessBridge::changed()
{
    m_dirty = true;
    if (!QAccessible::isActive())
        return;
    // What a reader announces: the focus moving, a choice or switch flipped, a status line's new
    // text. Compared with the nodes as they were, so each change is told once.
    std::unordered_map<Id, std::pair<std::optional<bool>, QString>> before;
    for (const AccessNode& n : m_nodes)
        before.emplace(n.id, std::pair { n.checked, n.role == Role::Status ? n.name : QString() });
    rebuild();
    for (const AccessNode& n : m_nodes) {
        const auto it = before.find(n.id);
        if (it == before.end())
            continue;
        if (n.checked != it->second.first) {
            QAccessible::State s;
            s.checked = true;
            s.selected = n.role == Role::Tab;
            QAccessibleStateChangeEvent ev(interface_for(n.id), s);
            QAccessible::updateAccessibility(&ev);
        }
        if (n.role == Role::Status && n.name != it->second.second) {
            QAccessibleEvent ev(interface_for(n.id), QAccessible::NameChanged);
            QAccessible::updateAccessibility(&ev);
        }
    }
    std::optional<Id> focus = m_window.states().focused;
    if (focus && !node(*focus))
        focus.reset();
    if (focus != m_focus_told) {
        m_focus_told = focus;
        if (focus && m_window.isActive()) {
            QAccessibleEvent ev(interface_for(*focus), QAccessible::Focus);
            QAccessible::updateAccessibility(&ev);
        }
    }
}


} // namespace ui
