// The interfaces Qt's accessibility layer asks of the window and of each of its elements: what
// they are, their states and rectangles, their actions and a field's text, read from the bridge's
// nodes (ui/accessible.cpp).

#include "ui/accessible.h"

#include "ui/window.h"

#include <QAccessible>
#include <QGuiApplication>

#include <algorithm>

namespace ui {

namespace {

QAccessible::Role qt_role(Role r)
{
    switch (r) {
    case Role::Button: return QAccessible::Button;
    case Role::Link: return QAccessible::Link;
    case Role::Tab: return QAccessible::PageTab;
    case Role::TabList: return QAccessible::PageTabList;
    case Role::Radio: return QAccessible::RadioButton;
    case Role::RadioGroup: return QAccessible::Grouping;
    case Role::Switch: return QAccessible::CheckBox;
    case Role::Field: return QAccessible::EditableText;
    case Role::Heading: return QAccessible::Heading;
    case Role::Status: return QAccessible::StatusBar;
    case Role::List: return QAccessible::List;
    case Role::ListItem: return QAccessible::ListItem;
    case Role::Graphic: return QAccessible::Graphic;
    case Role::Group: return QAccessible::Grouping;
    case Role::Text:
    case Role::Auto:
    case Role::Hidden: break;
    }
    return QAccessible::StaticText;
}

class ElementInterface final : public QAccessibleInterface, public QAccessibleActionInterface, public QAccessibleTextInterface {
public:
    ElementInterface(AccessBridge& bridge, Id id) : m_bridge(bridge), m_id(id) { }

    bool isValid() const override { return m_bridge.node(m_id) != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return &m_bridge.window(); }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint p = m_bridge.window().mapFromGlobal(QPoint(x, y));
        const AccessNode* n = m_bridge.node(m_id);
        if (!n)
            return nullptr;
        for (int i : n->children)
            if (m_bridge.nodes()[size_t(i)].rect.contains(p))
                return m_bridge.interface_at(i);
        return nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        const AccessNode* n = m_bridge.node(m_id);
        if (!n || n->parent < 0)
            return m_bridge.window_interface();
        return m_bridge.interface_at(n->parent);
    }
    QAccessibleInterface* child(int index) const override
    {
        const AccessNode* n = m_bridge.node(m_id);
        if (!n || index < 0 || index >= int(n->children.size()))
            return nullptr;
        return m_bridge.interface_at(n->children[size_t(index)]);
    }
    int childCount() const override
    {
        const AccessNode* n = m_bridge.node(m_id);
        return n ? int(n->children.size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* e = dynamic_cast<const ElementInterface*>(child);
        const AccessNode* n = m_bridge.node(m_id);
        if (!e || !n)
            return -1;
        for (size_t i = 0; i < n->children.size(); ++i)
            if (m_bridge.nodes()[size_t(n->children[i])].id == e->m_id)
                return int(i);
        return -1;
    }

    QString text(QAccessible::Text t) const override
    {
        const AccessNode* n = m_bridge.node(m_id);
        if (!n)
            return {};
        switch (t) {
        case QAccessible::Name: return n->name;
        case QAccessible::Description: return n->description;
        case QAccessible::Value: return n->value;
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override
    {
        const AccessNode* n = m_bridge.node(m_id);
        if (!n)
            return {};
        const QRect r = n->rect.toAlignedRect();
        return QRect(m_bridge.window().mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override
    {
        const AccessNode* n = m_bridge.node(m_id);
        return n ? qt_role(n->role) : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const AccessNode* n = m_bridge.node(m_id);
        if (!n) {
            s.invalid = true;
            return s;
        }
        s.focusable = n->focusable;
        s.focused = n->focusable && m_bridge.window().states().focused == m_id && m_bridge.window().isActive();
        s.disabled = n->disabled;
        s.invisible = n->rect.isEmpty();
        s.offscreen = n->rect.isEmpty();
        s.passwordEdit = n->secure;
        s.editable = n->role == Role::Field && !n->disabled;
        if (n->checked) {
            if (n->role == Role::Tab) {
                s.selectable = true;
                s.selected = *n->checked;
            } else {
                s.checkable = true;
                s.checked = *n->checked;
            }
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        // A field's text, caret and selection, read as a reader reviews them (never a secret's).
        if (t == QAccessible::TextInterface) {
            const AccessNode* n = m_bridge.node(m_id);
            if (n && n->role == Role::Field)
                return static_cast<QAccessibleTextInterface*>(this);
        }
        return nullptr;
    }

    // The field's text, for QAccessibleTextInterface.
    QString value() const
    {
        const AccessNode* n = m_bridge.node(m_id);
        return n ? n->value : QString();
    }
    WidgetState caret() const
    {
        const auto& widgets = m_bridge.window().states().widgets;
        const auto it = widgets.find(m_id);
        WidgetState st = it == widgets.end() ? WidgetState {} : it->second;
        const int size = int(value().size());
        st.cursor = std::clamp(st.cursor, 0, size);
        st.anchor = std::clamp(st.anchor, 0, size);
        return st;
    }
    void selection(int index, int* start, int* end) const override
    {
        const WidgetState st = caret();
        *start = *end = 0;
        if (index == 0 && st.cursor != st.anchor) {
            *start = std::min(st.cursor, st.anchor);
            *end = std::max(st.cursor, st.anchor);
        }
    }
    int selectionCount() const override
    {
        const WidgetState st = caret();
        return st.cursor != st.anchor ? 1 : 0;
    }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return caret().cursor; }
    void setCursorPosition(int) override { }
    QString text(int start, int end) const override
    {
        const QString v = value();
        start = std::clamp(start, 0, int(v.size()));
        end = end < 0 ? int(v.size()) : std::clamp(end, start, int(v.size()));
        return v.mid(start, end - start);
    }
    int characterCount() const override { return int(value().size()); }
    QRect characterRect(int) const override { return rect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

    QStringList actionNames() const override
    {
        const AccessNode* n = m_bridge.node(m_id);
        if (!n || n->disabled || !n->focusable)
            return {};
        if (n->role == Role::Field)
            return { setFocusAction() };
        if (n->role == Role::Switch)
            return { toggleAction(), pressAction(), setFocusAction() };
        return { pressAction(), setFocusAction() };
    }
    void doAction(const QString& name) override
    {
        // Done after the reader's call is answered: what it starts may rebuild the window.
        HostWindow* w = &m_bridge.window();
        const Id id = m_id;
        if (name == pressAction() || name == toggleAction())
            QMetaObject::invokeMethod(w, [w, id] { w->press(id); }, Qt::QueuedConnection);
        else if (name == setFocusAction())
            QMetaObject::invokeMethod(w, [w, id] { w->give_focus(id); }, Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    AccessBridge& m_bridge;
    Id m_id;
};

class WindowInterface final : public QAccessibleInterface {
public:
    explicit WindowInterface(HostWindow* w) : m_window(w) { }

    bool isValid() const override { return m_window != nullptr; }
    QObject* object() const override { return m_window; }
    QWindow* window() const override { return m_window; }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint p = m_window->mapFromGlobal(QPoint(x, y));
        const auto& nodes = bridge().nodes();
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].parent < 0 && nodes[i].rect.contains(p))
                return bridge().interface_at(int(i));
        return nullptr;
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    QAccessibleInterface* child(int index) const override
    {
        const auto roots = root_indices();
        return index >= 0 && index < int(roots.size()) ? bridge().interface_at(roots[size_t(index)]) : nullptr;
    }
    int childCount() const override { return int(root_indices().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0, n = childCount(); i < n; ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* focusChild() const override
    {
        const auto& f = m_window->states().focused;
        return f && bridge().node(*f) ? bridge().interface_for(*f) : nullptr;
    }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? m_window->title() : QString(); }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override { return QRect(m_window->mapToGlobal(QPoint(0, 0)), m_window->size()); }
    QAccessible::Role role() const override { return QAccessible::Window; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.active = m_window->isActive();
        s.invisible = !m_window->isVisible();
        s.movable = true;
        s.sizeable = true;
        return s;
    }

private:
    AccessBridge& bridge() const { return m_window->access(); }
    std::vector<int> root_indices() const
    {
        std::vector<int> out;
        const auto& nodes = bridge().nodes();
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].parent < 0)
                out.push_back(int(i));
        return out;
    }

    HostWindow* m_window;
};

QAccessibleInterface* window_factory(const QString&, QObject* object)
{
    if (auto* w = dynamic_cast<HostWindow*>(object))
        return new WindowInterface(w);
    return nullptr;
}

} // namespace

namespace detail {

QAccessibleInterface* element_interface(AccessBridge& bridge, Id id) { return new ElementInterface(bridge, id); }

} // namespace detail

void install_accessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(window_factory);
        return true;
    }();
    (void)installed;
}

} // namespace ui
