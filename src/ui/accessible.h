#pragma once

// The window's elements as a screen reader sees them. Qt's accessibility layer speaks to the
// readers (AT-SPI on Linux, NSAccessibility on a Mac); this tells it what is there: a node for
// each element a person reads or uses, in reading order, kept by the element's id across
// rebuilds. Nothing here runs until a reader asks.

#include "ui/element.h"
#include "ui/layout.h"
#include "ui/state.h"

#include <QRectF>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QAccessibleInterface;

namespace ui {

class HostWindow;

struct AccessNode {
    Id id = 0;
    Role role = Role::Text;
    QString name;
    QString description;
    QString value;          // a field's text (never a secret's)
    bool focusable = false; // takes the keyboard
    bool disabled = false;  // a control that cannot be used now
    bool secure = false;    // a secret's field
    std::optional<bool> checked;
    QRectF rect;            // window coordinates; the part that can be seen
    int parent = -1;        // index in the list; -1: the window's own
    std::vector<int> children;
};

// The nodes of a laid-out tree, parents before their children. A control's name, when it was
// not given one, is the text inside it; an element with role Hidden is left out but its
// children are not.
std::vector<AccessNode> access_tree(const Element& tree, const Node& layout, const States& states);

// Keeps the interfaces Qt asks for beside a window, and tells Qt what changed: the focus, a
// checked state, a status line's text. Made when a reader first asks about the window.
class AccessBridge {
public:
    explicit AccessBridge(HostWindow& window);
    ~AccessBridge();
    AccessBridge(const AccessBridge&) = delete;
    AccessBridge& operator=(const AccessBridge&) = delete;

    HostWindow& window() const { return m_window; }
    // The tree, the focus or the states changed: the nodes are made again when next asked, and
    // while a reader listens the changes are sent at once.
    void changed();
    // Only where things are moved (a scroll): the nodes are made again when next asked.
    void moved() { m_dirty = true; }

    const std::vector<AccessNode>& nodes();
    const AccessNode* node(Id id);
    QAccessibleInterface* interface_for(Id id);
    QAccessibleInterface* interface_at(int index);
    QAccessibleInterface* window_interface() const;

private:
    void rebuild();

    HostWindow& m_window;
    std::vector<AccessNode> m_nodes;
    std::unordered_map<Id, int> m_index;
    std::unordered_map<Id, unsigned> m_interfaces; // element id → Qt's id of its interface
    bool m_dirty = true;
    std::optional<Id> m_focus_told; // the focus as last told
};

// Lets Qt find the windows' interfaces (once per process).
void install_accessibility();

namespace detail {
// A new interface for the element `id` of the bridge's window (ui/accessible_interfaces.cpp).
QAccessibleInterface* element_interface(AccessBridge& bridge, Id id);
} // namespace detail

} // namespace ui
