#!/usr/bin/python3
"""Fake session services on the bus that DBUS_SESSION_BUS_ADDRESS names, for the end-to-end tests:
  fake_session.py gnome LOG    -- org.gnome.SessionManager; each Logout appends a JSON line
  fake_session.py logind LOG   -- org.freedesktop.login1 with the "auto" session; each call appends
                                  a JSON line
  fake_session.py screensaver LOG -- org.freedesktop.ScreenSaver; Inhibit answers cookie 7
Prints "ready" once the name is owned. Needs Debian's python3-gi (run with /usr/bin/python3)."""
import json
import sys

from gi.repository import Gio, GLib

GNOME = """<node><interface name="org.gnome.SessionManager">
<method name="Logout"><arg type="u" direction="in"/></method>
</interface></node>"""

SCREENSAVER = """<node><interface name="org.freedesktop.ScreenSaver">
<method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/>
<arg type="u" direction="out"/></method>
<method name="UnInhibit"><arg type="u" direction="in"/></method>
</interface></node>"""

LOGIND = """<node><interface name="org.freedesktop.login1.Session">
<method name="Terminate"/><method name="Lock"/>
</interface></node>"""


def main():
    kind, log_path = sys.argv[1], sys.argv[2]
    xml, name, path = {
        "gnome": (GNOME, "org.gnome.SessionManager", "/org/gnome/SessionManager"),
        "logind": (LOGIND, "org.freedesktop.login1", "/org/freedesktop/login1/session/auto"),
        "screensaver": (SCREENSAVER, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"),
    }[kind]
    info = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]

    def on_call(conn, sender, obj, iface, method, params, invocation):
        with open(log_path, "a") as f:
            f.write(json.dumps({"method": method, "args": list(params.unpack())}) + "\n")
        invocation.return_value(GLib.Variant("(u)", (7,)) if method == "Inhibit" else None)

    def on_bus(conn, _name):
        conn.register_object(path, info, on_call, None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, on_bus,
                     lambda *a: print("ready", flush=True), lambda *a: sys.exit(1))
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
