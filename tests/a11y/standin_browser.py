#!/usr/bin/python3
"""A stand-in browser on the accessibility bus, for the page reader's tests.

    standin_browser.py MODE

It answers on the session bus, which it also names as the accessibility bus: the bus's address,
the registry with one application, the application with one frame titled "Lecture - Browser", the
frame's EMBEDS relation to a document titled "Lecture" whose address is
https://example.org/lecture. MODE "good" answers every call as a browser does; "slow" answers each of the application's
calls after 250 ms; "hang" never answers the application's list of frames; "frames" has 400
frames, none of them the window's, each call answered after 250 ms; "leave-CALL" ends the process
in the middle of that call, unanswered; "flood" answers as "good" does and says its frame was
activated 20 000 times, then prints "flooded"; "navigate" gives another address, under the same
title, from the second time the document is asked on; any other mode names the one call that answers
with a wrong type ("relations-aas": the frame's GetRelationSet answers with an array of string
arrays). Prints "ready" once its names are taken.
"""
import os
import sys
import time

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

MODE = sys.argv[1]
ROOT = "/org/a11y/atspi/accessible/root"
FRAME = "/org/a11y/atspi/accessible/frame"
DOC = "/org/a11y/atspi/accessible/doc"
ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPERTIES = "org.freedesktop.DBus.Properties"

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
# The application on a connection of its own, so that the registry and it are told apart.
app_bus = dbus.bus.BusConnection(dbus.bus.BUS_SESSION)
APP = app_bus.get_unique_name()


def refs(*paths):
    return dbus.Array([dbus.Struct((APP, dbus.ObjectPath(p)), signature="so") for p in paths], signature="(so)")


# What each mode answers instead of the good value.
WRONG = {
    "a(ss)": lambda: dbus.Array([dbus.Struct((APP, DOC), signature="ss")], signature="(ss)"),
    "aas": lambda: dbus.Array([dbus.Array([APP, DOC], signature="s")], signature="as"),
    "empty-aas": lambda: dbus.Array([dbus.Array([], signature="s")], signature="as"),
    "s": lambda: dbus.String("nonsense"),
    "u": lambda: dbus.UInt32(7),
    "a{sv}": lambda: dbus.Dictionary({"URI": dbus.Array([dbus.String("x")], signature="s")}, signature="sv"),
    "a(ua(ss))": lambda: dbus.Array(
        [dbus.Struct((dbus.UInt32(13), dbus.Array([dbus.Struct((APP, DOC), signature="ss")], signature="(ss)")), signature="ua(ss)")],
        signature="(ua(ss))"),
    "variant-as": lambda: dbus.Array(["Lecture - Browser"], signature="s", variant_level=1),
}


def answer(call, good):
    """The good value, unless the mode makes this call answer a wrong type or leave."""
    if MODE == "leave-" + call:
        os._exit(0)
    prefix = call + "-"
    if MODE.startswith(prefix):
        return WRONG[MODE[len(prefix):]]()
    return good


class Registry(dbus.service.Object):
    @dbus.service.method("org.a11y.atspi.Registry", in_signature=None, out_signature="")
    def RegisterEvent(self, *args):
        pass


class RegistryRoot(dbus.service.Object):
    @dbus.service.method(ACCESSIBLE, in_signature="", out_signature=None)
    def GetChildren(self):
        return answer("registry-children", dbus.Array([dbus.Struct((APP, dbus.ObjectPath(ROOT)), signature="so")], signature="(so)"))


class A11yBus(dbus.service.Object):
    @dbus.service.method("org.a11y.Bus", in_signature="", out_signature=None)
    def GetAddress(self):
        return answer("address", dbus.String(bus_address))

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature=None)
    def Get(self, interface, name):
        return answer("enabled", dbus.Boolean(True, variant_level=1))


def slowly():
    if MODE in ("slow", "frames"):
        time.sleep(0.25)


OTHER_FRAMES = ["/org/a11y/atspi/accessible/other%d" % i for i in range(400)]


class Accessible(dbus.service.FallbackObject):
    """Every accessible object of the application, told apart by its path."""

    @dbus.service.method(ACCESSIBLE, in_signature="", out_signature=None, path_keyword="path",
                         async_callbacks=("reply", "error"))
    def GetChildren(self, path, reply, error):
        if MODE == "hang":
            return  # never answered
        if MODE == "leave-app-children":
            os._exit(0)
        slowly()
        if path != ROOT:
            reply(refs())
        elif MODE == "frames":
            reply(refs(*OTHER_FRAMES))
        else:
            reply(answer("app-children", refs(FRAME)))

    @dbus.service.method(ACCESSIBLE, in_signature="", out_signature=None, path_keyword="path")
    def GetState(self, path):
        slowly()
        active = 0 if MODE == "frames" else 1 << 1
        return answer("state", dbus.Array([dbus.UInt32(active), dbus.UInt32(0)], signature="u"))

    @dbus.service.method(ACCESSIBLE, in_signature="", out_signature=None, path_keyword="path")
    def GetRelationSet(self, path):
        slowly()
        good = dbus.Array([dbus.Struct((dbus.UInt32(13), refs(DOC)), signature="ua(so)")], signature="(ua(so))")
        return answer("relations", good)

    attributes_asked = 0

    @dbus.service.method("org.a11y.atspi.Document", in_signature="", out_signature=None, path_keyword="path")
    def GetAttributes(self, path):
        slowly()
        Accessible.attributes_asked += 1
        # "navigate": after the first answer the page moves on under the same title.
        address = "https://example.org/lecture"
        if MODE == "navigate" and Accessible.attributes_asked > 1:
            address = "https://example.org/lecture?id=42"
        return answer("attributes", dbus.Dictionary({"URI": address}, signature="ss"))

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature=None, path_keyword="path")
    def Get(self, interface, name, path):
        slowly()
        title = "Lecture - Browser" if path == FRAME else "Other" if path in OTHER_FRAMES else "Lecture"
        return answer("name-" + ("frame" if path == FRAME else "document"), dbus.String(title, variant_level=1))


bus_address = os.environ["DBUS_SESSION_BUS_ADDRESS"]
objects = [
    A11yBus(bus, "/org/a11y/bus"),
    Registry(bus, "/org/a11y/atspi/registry"),
    RegistryRoot(bus, ROOT),
    # The application's objects: one that answers for every path below.
    Accessible(conn=app_bus, object_path="/org/a11y/atspi/accessible"),
]
names = [dbus.service.BusName("org.a11y.Bus", bus, do_not_queue=True),
         dbus.service.BusName("org.a11y.atspi.Registry", bus, do_not_queue=True)]
print("ready", flush=True)


def flood():
    for _ in range(20000):
        signal = dbus.lowlevel.SignalMessage(FRAME, "org.a11y.atspi.Event.Window", "Activate")
        signal.append("", dbus.Int32(0), dbus.Int32(0), dbus.String("", variant_level=1), dbus.Dictionary({}, signature="sv"),
                      signature="siiva{sv}")
        app_bus.send_message(signal)
    app_bus.flush()
    print("flooded", flush=True)
    return False


if MODE == "flood":
    GLib.idle_add(flood)
GLib.MainLoop().run()
