#!/usr/bin/python3
"""Fake desktop services on a private session bus for the end-to-end tests:
  fake_bus.py notifications LOG   -- org.freedesktop.Notifications; each Notify appends a JSON line
  fake_bus.py watcher LOG         -- org.kde.StatusNotifierWatcher; each registration appends a line
  fake_bus.py portal LOG          -- org.freedesktop.portal.Desktop with GlobalShortcuts; each bind
                                     appends a line; its method Trigger(s) activates a shortcut.
                                     FAKE_PORTAL_BIND_RESPONSE=1 answers every BindShortcuts as a
                                     user who cancelled the dialog (2: another failure): the
                                     request's Response carries that code and empty results; a
                                     list ("0,1,0") answers the binds in turn, the last one the
                                     binds after it
Prints "ready" once the name is owned. Needs Debian's python3-gi (run with /usr/bin/python3)."""
import json
import os
import sys

from gi.repository import Gio, GLib

NOTIFICATIONS = """<node><interface name="org.freedesktop.Notifications">
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
<arg type="as" direction="in"/><arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
<arg type="u" direction="out"/></method>
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
<arg type="s" direction="out"/><arg type="s" direction="out"/></method>
</interface></node>"""

WATCHER = """<node><interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface></node>"""


PORTAL = """<node><interface name="org.freedesktop.portal.GlobalShortcuts">
<method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
<method name="BindShortcuts"><arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
<arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
<method name="Trigger"><arg type="s" direction="in"/></method>
<signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
</interface></node>"""


def main():
    kind, log_path = sys.argv[1], sys.argv[2]
    xml, name, path = {
        "notifications": (NOTIFICATIONS, "org.freedesktop.Notifications", "/org/freedesktop/Notifications"),
        "watcher": (WATCHER, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher"),
        "portal": (PORTAL, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop"),
    }[kind]
    sessions = []
    bind_responses = [int(r) for r in os.environ.get("FAKE_PORTAL_BIND_RESPONSE", "0").split(",")]
    info = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]
    items = []

    def log(entry):
        with open(log_path, "a") as f:
            f.write(json.dumps(entry) + "\n")

    def on_call(conn, sender, obj, iface, method, params, invocation):
        args = params.unpack()
        if method == "Notify":
            log({"summary": args[3], "body": args[4]})
            invocation.return_value(GLib.Variant("(u)", (1,)))
        elif method in ("CreateSession", "BindShortcuts"):
            options = args[0] if method == "CreateSession" else args[3]
            sender_part = sender[1:].replace(".", "_")
            request = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender_part, options["handle_token"])
            invocation.return_value(GLib.Variant("(o)", (request,)))
            response = 0
            if method == "CreateSession":
                session = "/org/freedesktop/portal/desktop/session/%s/%s" % (
                    sender_part, options["session_handle_token"])
                sessions.append(session)
                results = {"session_handle": GLib.Variant("s", session)}
            else:
                response = bind_responses.pop(0) if len(bind_responses) > 1 else bind_responses[0]
                log({"session": args[0], "shortcuts": [[sid, {k: v for k, v in o.items()}] for sid, o in args[1]],
                     "response": response})
                results = {}
            conn.emit_signal(sender, request, "org.freedesktop.portal.Request", "Response",
                             GLib.Variant("(ua{sv})", (response, results)))
        elif method == "Trigger":
            conn.emit_signal(None, path, "org.freedesktop.portal.GlobalShortcuts", "Activated",
                             GLib.Variant("(osta{sv})", (sessions[-1], args[0], 0, {})))
            invocation.return_value(None)
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "tovo", "1", "1.2")))
        elif method == "RegisterStatusNotifierItem":
            service = args[0] if args[0].startswith(":") or not args[0].startswith("/") else sender
            items.append(service)
            log({"item": args[0], "sender": sender})
            conn.emit_signal(None, path, "org.kde.StatusNotifierWatcher", "StatusNotifierItemRegistered",
                             GLib.Variant("(s)", (service,)))
            invocation.return_value(None)
        else:
            invocation.return_value(None)

    def on_get(conn, sender, obj, iface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    def on_bus(conn, _name):
        conn.register_object(path, info, on_call, on_get, None)

    def on_name(_conn, _name):
        print("ready", flush=True)

    Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, on_bus, on_name,
                     lambda *a: sys.exit(1))
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
