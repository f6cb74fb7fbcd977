#pragma once

// What an element is to somebody who cannot see it: its role, its name in words, a description
// where the name is not enough, and whether it is checked. A screen reader reads these, and the
// keyboard moves through the roles that take it.

#include <QString>

#include <cstdint>
#include <optional>

namespace ui {

enum class Role : std::uint8_t {
    Auto,       // what the element's kind is: a button, a switch, a field, a text, a chart
    Hidden,     // nothing a reader needs (a decoration); its children are still read
    Button,
    Link,
    Tab,        // one of a TabList's choices
    TabList,    // a group the keyboard enters and leaves as one stop; arrows move within it
    Radio,      // one of a RadioGroup's choices
    RadioGroup, // the same, for choices
    Switch,
    Field,
    Text,
    Heading,
    Status,     // a line whose changes are announced
    List,
    ListItem,
    Graphic,
    Group,
};

struct Semantics {
    Role role = Role::Auto;
    QString name;
    QString description;
    std::optional<bool> checked; // a switch, a chosen choice, the shown tab
    bool autofocus = false;      // takes the keyboard when it appears (a form's first field)
    bool operator==(const Semantics&) const = default;
};

// Whether the keyboard moves between the choices of this group with its arrows.
inline bool is_choice_group(Role r) { return r == Role::TabList || r == Role::RadioGroup; }

} // namespace ui
