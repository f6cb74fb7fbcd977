#!/usr/bin/python3
"""Reads the program's window over AT-SPI, as a screen reader does.

    atspi.py apps              the applications on the bus: name, bus name, path, children
    atspi.py tree              every node: depth, role, name, states (one line each)
    atspi.py focused           the node that has the keyboard: role and name
    atspi.py focused-text      the text of the field that has the keyboard
    atspi.py state ROLE NAME   the states of the first node of that role and name
    atspi.py do ROLE NAME ACTION
                               does the node's action ("press", "toggle", "setFocus")
    atspi.py listen FILE       appends each event the program sends (focus, state, name) to FILE
                               as "KIND<TAB>ROLE<TAB>NAME<TAB>DETAIL", until killed

It finds the accessibility bus through the session bus, and the program among the registry's
applications by its name, "attentivore". Exits 1 with a line on standard error when it cannot.
"""
import sys

import dbus
import dbus.mainloop.glib

ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPS = "org.freedesktop.DBus.Properties"
STATES = {4: "checked", 7: "editable", 8: "enabled", 11: "focusable", 12: "focused", 22: "selectable",
          23: "selected", 24: "sensitive", 25: "showing", 30: "visible"}


def connect(mainloop=False):
    if mainloop:
        dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(dbus_interface="org.a11y.Bus")
    return dbus.bus.BusConnection(str(address))


class Node:
    def __init__(self, bus, name, path):
        self.bus, self.dest, self.path = bus, str(name), str(path)
        self.obj = bus.get_object(self.dest, self.path, introspect=False)

    def call(self, member, *args, iface=ACCESSIBLE):
        return self.obj.get_dbus_method(member, iface)(*args, timeout=10)

    def prop(self, name):
        return self.obj.Get(ACCESSIBLE, name, dbus_interface=PROPS, timeout=10)

    def name(self):
        return str(self.prop("Name"))

    def role(self):
        return str(self.call("GetRoleName"))

    def states(self):
        bits = self.call("GetState")
        word = int(bits[0]) | (int(bits[1]) << 32)
        return [label for bit, label in sorted(STATES.items()) if word & (1 << bit)]

    def children(self):
        return [Node(self.bus, d, p) for d, p in self.call("GetChildren")]


def program(bus):
    root = Node(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    for app in root.children():
        try:
            if app.name() == "attentivore":
                return app
        except dbus.DBusException:
            continue
    sys.exit("atspi.py: no application named attentivore on the accessibility bus")


def walk(node, depth=0):
    yield depth, node
    for child in node.children():
        yield from walk(child, depth + 1)


def find(app, role, name):
    for _, n in walk(app):
        if n.role() == role and n.name() == name:
            return n
    sys.exit(f"atspi.py: no {role} named {name!r}")


def line(n):
    return f"{n.role()}\t{n.name()}"


def main():
    command = sys.argv[1]
    if command == "listen":
        listen(sys.argv[2])
        return
    if command == "apps":
        root = Node(connect(), "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
        for app in root.children():
            print(app.name(), app.dest, app.path, len(app.children()))
        return
    app = program(connect())
    if command == "tree":
        for depth, n in walk(app):
            print(f"{depth}\t{line(n)}\t{','.join(n.states())}")
    elif command == "focused":
        for _, n in walk(app):
            if "focused" in n.states():
                print(line(n))
    elif command == "focused-text":
        for _, n in walk(app):
            if "focused" in n.states():
                print(str(n.call("GetText", dbus.Int32(0), dbus.Int32(-1), iface="org.a11y.atspi.Text")))
    elif command == "state":
        print(",".join(find(app, sys.argv[2], sys.argv[3]).states()))
    elif command == "do":
        n = find(app, sys.argv[2], sys.argv[3])
        wanted = sys.argv[4]
        for i, (action, _, _) in enumerate(n.call("GetActions", iface="org.a11y.atspi.Action")):
            if str(action) == wanted:
                n.call("DoAction", dbus.Int32(i), iface="org.a11y.atspi.Action")
                return
        actions = [str(a[0]) for a in n.call("GetActions", iface="org.a11y.atspi.Action")]
        sys.exit(f"atspi.py: {line(n)} has no action {wanted}, only {actions}")


def listen(path):
    from gi.repository import GLib

    bus = connect(mainloop=True)
    registry = bus.get_object("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", introspect=False)
    for event in ("focus:", "object:state-changed:", "object:property-change:accessible-name"):
        registry.RegisterEvent(event, dbus_interface="org.a11y.atspi.Registry")
    out = open(path, "a", buffering=1)

    def heard(kind, detail, *args, sender=None, path=None, **_):
        try:
            n = Node(bus, sender, path)
            out.write(f"{kind}\t{n.role()}\t{n.name()}\t{detail}\n")
        except dbus.DBusException:
            pass

    for iface, member in (("org.a11y.atspi.Event.Focus", "Focus"), ("org.a11y.atspi.Event.Object", "StateChanged"),
                          ("org.a11y.atspi.Event.Object", "PropertyChange")):
        bus.add_signal_receiver(lambda detail, *a, member=member, **k: heard(member, detail, *a, **k), signal_name=member,
                                dbus_interface=iface, sender_keyword="sender", path_keyword="path")
    out.write("listening\n")
    GLib.MainLoop().run()


if __name__ == "__main__":
    try:
        main()
    except BrokenPipeError:
        pass  # the reader of the output had enough
    except dbus.DBusException as e:
        sys.exit(f"atspi.py: {e.get_dbus_name()}: {e.get_dbus_message()}")
