#!/usr/bin/python3
"""Reads a program's accessible objects from the AT-SPI bus, as a screen reader does. Needs Debian's
python3-pyatspi (run with /usr/bin/python3).

  atspi_probe.py tree APP      -- prints the tree of the application named APP as one JSON line:
                                  [role, name, description, [states], [children], {attributes}]
  atspi_probe.py events APP    -- prints "ready", then one JSON line per focus, selection,
                                  active-descendant, text or children event of APP: [event,
                                  role, name, detail]; a text event's detail is its text, a
                                  children event's [role, name, text] of the child
  atspi_probe.py press APP ROLE NAME -- does the first action of the first such object (a button's
                                  press), as a screen reader's user does; exits 1 without one
  atspi_probe.py extents APP ROLE -- prints {name: [x, y, width, height]} (on the screen) of every
                                  object with that role as one JSON line
"""
import json
import sys

import pyatspi
from gi.repository import GLib

STATES = ("focused", "selected", "focusable", "active", "checked", "showing", "modal")


def app_named(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def describe(acc, depth=0):
    try:
        states = [pyatspi.stateToString(s) for s in acc.getState().getStates()]
        node = [acc.getRoleName(), acc.name, acc.description, [s for s in states if s in STATES], [],
                acc.get_attributes() or {}]
        if depth < 40:
            for i in range(acc.childCount):
                child = acc.getChildAtIndex(i)
                if child is not None:
                    node[4].append(describe(child, depth + 1))
        return node
    except Exception as e:  # an object that went away while it was read
        return ["gone", str(e), "", [], []]


def text_of(acc):
    try:
        return acc.queryText().getText(0, -1)
    except Exception:  # no text interface, or gone
        return ""


def app_of(acc):
    try:
        return acc.getApplication().name
    except Exception:
        return ""


def main():
    mode, name = sys.argv[1], sys.argv[2]
    if mode == "press":
        def first(acc, depth=0):
            if acc is None or depth > 40:
                return None
            if acc.getRoleName() == sys.argv[3] and acc.name == sys.argv[4]:
                return acc
            for i in range(acc.childCount):
                found = first(acc.getChildAtIndex(i), depth + 1)
                if found is not None:
                    return found
            return None
        target = first(app_named(name))
        if target is None:
            return 1
        target.queryAction().doAction(0)
        return 0
    if mode == "extents":
        found = {}

        def walk(acc, depth=0):
            if acc is None or depth > 40:
                return
            if acc.getRoleName() == sys.argv[3]:
                box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                found[acc.name] = [box.x, box.y, box.width, box.height]
            for i in range(acc.childCount):
                walk(acc.getChildAtIndex(i), depth + 1)
        walk(app_named(name))
        print(json.dumps(found), flush=True)
        return 0
    if mode == "tree":
        app = app_named(name)
        print(json.dumps(describe(app) if app is not None else None), flush=True)
        return 0

    def on_event(event):
        if app_of(event.source) != name:
            return
        try:
            if event.type.startswith("object:text-changed"):
                detail = event.any_data
            elif event.type.startswith("object:children-changed"):
                child = event.any_data
                detail = [child.getRoleName(), child.name, text_of(child)] if child is not None else None
            else:
                detail = event.any_data.name if hasattr(event.any_data, "name") else event.detail1
            print(json.dumps([event.type, event.source.getRoleName(), event.source.name, detail]), flush=True)
        except Exception:
            pass

    for kind in ("object:state-changed:focused", "object:state-changed:selected",
                 "object:active-descendant-changed", "object:text-changed", "object:children-changed"):
        pyatspi.Registry.registerEventListener(on_event, kind)
    GLib.timeout_add(200, lambda: print("ready", flush=True) and False)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
