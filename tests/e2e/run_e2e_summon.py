#!/usr/bin/env python3
"""End-to-end tests of calling the panel up: the global hotkey, item hotkeys, key capture, the
command-line verbs and the tray icon, under Xvfb + openbox: run_e2e_summon.py TOVO_EXE CASE."""
import ctypes
import ctypes.util
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import Desktop, Failure, check, run, run_case, wait_for  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "pages")
SYSTEM_PYTHON = "/usr/bin/python3"  # Debian's, with python3-gi for the fake bus services


def read_json(path):
    try:
        with open(path, encoding="utf-8-sig") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def page_log(data):
    return (read_json(os.path.join(data, "JDB.json")) or {}).get("log", [])


def wait_logged(data, what, predicate, timeout=20):
    return wait_for(what, lambda: next((e for e in page_log(data) if predicate(e)), None), timeout)


def tovo(d, exe, data, *args, timeout=20):
    return run([exe, "--data-dir", data] + list(args), d.env, timeout)


def shown(d, proc):
    return bool(d.windows(pid=proc.pid))


def start_loaded(d, exe, data):
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    return proc


def summon_page(d, name, cfg):
    with open(os.path.join(PAGES, "summon.html"), encoding="utf-8") as f:
        page = f.read()
    return d.data_dir(name, cfg=dict({"debug": "1"}, **cfg), files={"ui/index.html": page})


class XClient:
    """A second X client of our own (through Xlib by ctypes) that can hold grabs."""

    def __init__(self, d):
        x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong,
                                 ctypes.c_int, ctypes.c_int, ctypes.c_int]
        x11.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_int, ctypes.c_ulong]
        x11.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.dpy = x11.XOpenDisplay(d.display.encode())
        if not self.dpy:
            raise Failure("cannot open " + d.display)
        self.root = x11.XDefaultRootWindow(self.dpy)

    def grab_key(self, keysym, mask):
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(keysym.encode()))
        self.x11.XGrabKey(self.dpy, code, mask, self.root, 0, 1, 1)
        self.x11.XSync(self.dpy, 0)

    def keyboard_free(self):
        """True when nobody holds the keyboard (our own grab then succeeds and is let go)."""
        ok = self.x11.XGrabKeyboard(self.dpy, self.root, 0, 1, 1, 0) == 0
        if ok:
            self.x11.XUngrabKeyboard(self.dpy, 0)
        self.x11.XSync(self.dpy, 0)
        return ok

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def private_bus(d, services=()):
    """A session bus of the test's own, with fake services on it; returns the log file of each."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           env=d.env, stdout=subprocess.PIPE, text=True)
    d.procs.append(bus)
    d.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    logs = {}
    for kind in services:
        logs[kind] = start_service(d, kind)
    return logs


def start_service(d, kind):
    log = os.path.join(d.tmp, kind + ".jsonl")
    proc = subprocess.Popen([SYSTEM_PYTHON, os.path.join(HERE, "fake_bus.py"), kind, log], env=d.env,
                            stdout=subprocess.PIPE, text=True)
    d.procs.append(proc)
    check(proc.stdout.readline().strip() == "ready", "the fake %s service did not start" % kind)
    proc.log_path = log
    return proc


def jsonl(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def panel_hotkey(d, exe):
    # Ctrl+Alt+T shows the hidden panel and hides it again, also with Num Lock on.
    data = d.data_dir("hotkey", cfg={"HotKey": "Ctrl+Alt+T", "hidePanelStart": "1"})
    proc = start_loaded(d, exe, data)
    check(not shown(d, proc), "the panel should start hidden")
    run(["xdotool", "key", "ctrl+alt+t"], d.env)
    wait_for("the hotkey to show the panel", lambda: shown(d, proc), 10)
    run(["xdotool", "key", "ctrl+alt+t"], d.env)
    wait_for("the hotkey to hide the panel", lambda: not shown(d, proc), 10)
    run(["xdotool", "key", "Num_Lock"], d.env)
    run(["xdotool", "key", "ctrl+alt+t"], d.env)
    wait_for("the hotkey to show the panel with Num Lock on", lambda: shown(d, proc), 10)
    run(["xdotool", "key", "Num_Lock"], d.env)
    r = tovo(d, exe, data, "--hotkeys")
    check(r.returncode == 0 and "panel\tCtrl+Alt+T\tregistered" in r.stdout, "report %r" % (r.stdout + r.stderr))
    check(proc.poll() is None, "tovo ended")


def hotkey_taken(d, exe):
    # Another program holds Ctrl+Alt+T: the user is told once, by a notification, and the report
    # says so; the item hotkey that can be had still works.
    logs = private_bus(d, ["notifications"])
    holder = XClient(d)
    holder.grab_key("t", 0x4 | 0x8)  # Control + Mod1
    data = summon_page(d, "taken", {"HotKey": "Ctrl+Alt+T", "hidePanelStart": "1"})
    proc = start_loaded(d, exe, data)
    ready = wait_logged(data, "the page", lambda e: e.get("ready"))
    check(ready["panelHotkey"] == "taken", "the page was told %r" % ready)
    note = wait_for("the notification", lambda: jsonl(logs["notifications"].log_path), 20)
    check(len(note) == 1 and "Ctrl+Alt+T" in note[0]["body"], "notifications %r" % note)
    r = tovo(d, exe, data, "--hotkeys")
    check("panel\tCtrl+Alt+T\ttaken" in r.stdout, "report %r" % r.stdout)
    check("item 1000/1001\tF9\treplaced by a later item" in r.stdout, "report %r" % r.stdout)
    check("item 1000/1002\tCtrl+5\tinvalid text" in r.stdout, "report %r" % r.stdout)
    check("item 1000/1003\tF9\tregistered" in r.stdout, "report %r" % r.stdout)
    holder.close()
    check(len(jsonl(logs["notifications"].log_path)) == 1, "told more than once")


def item_hotkey(d, exe):
    # F9 runs the later of two items that carry it, without showing the panel.
    data = summon_page(d, "items", {"hidePanelStart": "1"})
    proc = start_loaded(d, exe, data)
    wait_logged(data, "the page", lambda e: e.get("ready"))
    run(["xdotool", "key", "F9"], d.env)
    e = wait_logged(data, "the item run", lambda e: "run" in e)
    check(e["run"] == {"cid": 1000, "id": 1003, "noHide": True}, "ran %r" % e)
    d.wait_trace(proc, "hotkey item 1000/1003")
    check("panel shown" not in d.traces(proc), "an item hotkey showed the panel: %r" % d.traces(proc))
    check(not shown(d, proc), "an item hotkey showed the panel")


def real_item_hotkey(d, exe):
    # The program's own page registers the hotkey of an item from its database; the key starts it.
    out = os.path.join(d.tmp, "ran.out")
    script = os.path.join(d.tmp, "mark.sh")
    with open(script, "w") as f:
        f.write('#!/bin/sh\necho "$1" >> "%s"\n' % out)
    os.chmod(script, 0o755)
    item = {"o": 1, "oc": 0, "ar": False, "n": "Mark", "u": script, "p": "hotkey", "d": "", "pc": 0,
            "t": "", "ico": "", "key": "Ctrl+Shift+F7"}
    jdb = {"CI": 1001, "DI": 1001, "data": {"1000": {"order": 0, "fixed": False, "name": "Tools",
                                                     "item": {"1000": item}}}}
    data = d.data_dir("real", cfg={"hidePanelStart": "1"}, files={"JDB.json": json.dumps(jdb)})
    proc = start_loaded(d, exe, data)
    # The page registers its items' hotkeys once it has read the database: press once that is
    # done, as a user would, and only once.
    wait_for("the page to register the item hotkey", lambda: "item 1000/1000\tCtrl+Shift+F7\tregistered" in
             tovo(d, exe, data, "--hotkeys").stdout, 30, 0.3)
    run(["xdotool", "key", "ctrl+shift+F7"], d.env)
    d.wait_trace(proc, "hotkey item 1000/1000")
    wait_for("the item hotkey to run the item", lambda: os.path.exists(out), 20)
    with open(out) as f:
        check(f.read().splitlines()[0] == "hotkey", "arguments")
    check("panel shown" not in d.traces(proc), "an item hotkey showed the panel: %r" % d.traces(proc))
    check(not shown(d, proc), "an item hotkey showed the panel")
    # --run finds an item by its name or its id and runs it as a click would.
    for n, key in enumerate(("Mark", "1000")):
        r = tovo(d, exe, data, "--run", key)
        check(r.returncode == 0, "--run %s: %r" % (key, r.stderr))
        wait_for("--run to run the item", lambda: len(open(out).read().splitlines()) >= n + 2, 10)


def key_capture(d, exe):
    # While the hotkey field has the focus, Ctrl+Shift+F5 is written into it (and the page does
    # not see the keys); leaving the field releases the keyboard.
    data = summon_page(d, "capture", {})
    proc = start_loaded(d, exe, data)
    wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    run(["xdotool", "windowactivate", "--sync", str(wid)], d.env)
    g = d.geometry(wid)
    run(["xdotool", "mousemove", "--sync", str(g["x"] + 20), str(g["y"] + 10)], d.env)
    run(["xdotool", "click", "1"], d.env)
    wait_logged(data, "capture on", lambda e: e.get("capture") == 1)
    other = XClient(d)
    check(not other.keyboard_free(), "the keyboard is not held during capture")
    run(["xdotool", "key", "ctrl+shift+F5"], d.env)
    e = wait_logged(data, "the captured text", lambda e: e.get("sel") == "#hk" and e.get("val"))
    check(e["val"] == "Ctrl+Shift+F5", "captured %r" % e)
    run(["xdotool", "key", "Escape"], d.env)
    wait_logged(data, "Escape to clear the field", lambda e: e.get("sel") == "#hk" and e.get("val") == "")
    # Leaving the field ends the capture and lets the keyboard go.
    run(["xdotool", "mousemove", "--sync", str(g["x"] + 300), str(g["y"] + 10)], d.env)
    run(["xdotool", "click", "1"], d.env)
    wait_logged(data, "capture off", lambda e: e.get("capture") == 0)
    wait_for("the keyboard to be let go", other.keyboard_free, 10)
    # Capture again, then hide the panel: the keyboard is let go too.
    run(["xdotool", "mousemove", "--sync", str(g["x"] + 20), str(g["y"] + 10)], d.env)
    run(["xdotool", "click", "1"], d.env)
    wait_for("the keyboard held again", lambda: not other.keyboard_free(), 10)
    check(tovo(d, exe, data, "--hide").returncode == 0, "--hide failed")
    wait_for("the keyboard to be let go on hide", other.keyboard_free, 10)
    other.close()


FULL_SCREEN_WINDOW = """
from gi.repository import Gtk
w = Gtk.Window(title="full screen")
w.connect("destroy", Gtk.main_quit)
w.fullscreen()
w.show_all()
Gtk.main()
"""


EDITOR_WINDOW = """
from gi.repository import Gtk
w = Gtk.Window(title="editor")
w.connect("destroy", Gtk.main_quit)
w.set_default_size(500, 400)
w.move(300, 200)
w.show_all()
Gtk.main()
"""


def top_of_stack(d):
    out = run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], d.env).stdout
    return int(out.split()[-1].rstrip(","), 16) if "0x" in out else None


def covered_panel(d, exe):
    # winTop off and another window over the visible panel: the hotkey brings the panel to the
    # front instead of hiding it; pressed again, it hides.
    data = d.data_dir("covered", cfg={"winTop": "0", "HotKey": "Ctrl+Alt+T"})
    proc = start_loaded(d, exe, data)
    panel = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    editor = subprocess.Popen([SYSTEM_PYTHON, "-c", "import gi; gi.require_version('Gtk', '3.0')\n" + EDITOR_WINDOW],
                              env=d.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    d.procs.append(editor)
    wid = wait_for("the editor window", lambda: d.windows(cls="", pid=editor.pid), 20)[0]
    run(["xdotool", "windowactivate", "--sync", str(wid)], d.env)
    wait_for("the editor above the panel", lambda: top_of_stack(d) == wid, 10)
    run(["xdotool", "key", "ctrl+alt+t"], d.env)
    wait_for("the panel above the editor", lambda: top_of_stack(d) == panel, 10)
    check(shown(d, proc), "the covered panel was hidden")
    run(["xdotool", "key", "ctrl+alt+t"], d.env)
    wait_for("the uncovered panel to hide", lambda: not shown(d, proc), 10)


def full_screen(d, exe):
    # With a full-screen window in front, the hotkey does nothing while fullScreenMode is on (the
    # default) and still toggles where it is off.
    quiet = d.data_dir("quiet", cfg={"hidePanelStart": "1", "HotKey": "Ctrl+Alt+T"})
    loud = d.data_dir("loud", cfg={"hidePanelStart": "1", "HotKey": "Ctrl+Alt+Y", "fullScreenMode": "0"})
    a = start_loaded(d, exe, quiet)
    b = start_loaded(d, exe, loud)
    env = dict(d.env, GI_TYPELIB_PATH="/usr/lib/x86_64-linux-gnu/girepository-1.0")
    film = subprocess.Popen([SYSTEM_PYTHON, "-c", "import gi; gi.require_version('Gtk', '3.0')\n" + FULL_SCREEN_WINDOW],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    d.procs.append(film)
    wid = wait_for("the full-screen window", lambda: d.windows(cls="", pid=film.pid), 20)[0]
    run(["xdotool", "windowactivate", "--sync", str(wid)], d.env)
    wait_for("it to fill the screen", lambda: d.geometry(wid).get("width") == 1280, 10)
    run(["xdotool", "key", "ctrl+alt+t"], d.env)
    d.wait_trace(a, "hotkey quiet")
    check("panel shown" not in d.traces(a), "the hotkey acted in front of a full-screen window")
    check(not shown(d, a), "the hotkey acted in front of a full-screen window")
    run(["xdotool", "key", "ctrl+alt+y"], d.env)
    wait_for("the hotkey with fullScreenMode off to act", lambda: shown(d, b), 10)


def text_menu(d, exe):
    # A right click into a text field of the page opens the native text-field menu; its last entry
    # selects and deletes everything in the field.
    data = summon_page(d, "textmenu", {})
    proc = start_loaded(d, exe, data)
    wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    run(["xdotool", "windowactivate", "--sync", str(wid)], d.env)
    g = d.geometry(wid)
    # The second field starts right of the first (about 150 px wide by default).
    run(["xdotool", "mousemove", "--sync", str(g["x"] + 200), str(g["y"] + 10)], d.env)
    run(["xdotool", "click", "1"], d.env)
    run(["xdotool", "click", "3"], d.env)
    wait_logged(data, "the menu request", lambda e: e.get("menu") is True)
    wait_for("the text-field menu", lambda: menu_shown(d, proc), 10)
    run(["xdotool", "key", "--delay", "100"] + ["Down"] * 7 + ["Return"], d.env)
    wait_logged(data, "the field to be emptied", lambda e: e.get("other") == "")


def verbs(d, exe):
    data = summon_page(d, "verbs", {"hidePanelStart": "1"})
    # Without a running copy: --hide fails, --show starts one.
    r = tovo(d, exe, data, "--hide")
    check(r.returncode == 1 and "no copy" in r.stderr, "--hide without a copy: %r" % ((r.returncode, r.stderr),))
    log_path = os.path.join(d.tmp, "verbs.log")
    with open(log_path, "w") as log:
        proc = subprocess.Popen([exe, "--data-dir", data, "--show"], env=d.env, stdout=log, stderr=log)
    proc.log_path = log_path
    d.procs.append(proc)
    wait_for("--show to start a shown panel", lambda: shown(d, proc), 60)
    wait_logged(data, "the page", lambda e: e.get("ready"), 60)
    for args, expect in ((["--hide"], False), (["--show"], True), (["--toggle"], False), (["--toggle"], True)):
        r = tovo(d, exe, data, *args)
        check(r.returncode == 0, "%s: %r" % (args, r.stderr))
        wait_for("%s to leave the panel %s" % (args, "shown" if expect else "hidden"),
                 lambda: shown(d, proc) == expect, 10)
    r = tovo(d, exe, data, "--run", "no such item")
    check(r.returncode == 1 and "no item" in r.stderr, "--run of nothing: %r" % ((r.returncode, r.stderr),))
    r = tovo(d, exe, data, "--search", "it's \\ here")
    check(r.returncode == 0, "--search: %r" % r.stderr)
    wait_logged(data, "the search text", lambda e: e.get("sel") == "#searchInput" and e.get("val") == "it's \\ here")
    check(any(e.get("searchShow") for e in page_log(data)), "the search box was not opened")
    r = tovo(d, exe, data, "--settings")
    check(r.returncode == 0, "--settings: %r" % r.stderr)
    settings_window(d, proc)
    r = tovo(d, exe, data, "--hotkeys")
    check(r.returncode == 0 and r.stdout.startswith("panel\tAlt+Space\t"), "--hotkeys: %r" % r.stdout)
    r = tovo(d, exe, data, "--hide", "--show")
    check(r.returncode == 2, "two verbs: %r" % r.returncode)
    r = tovo(d, exe, data, "--quit")
    check(r.returncode == 0, "--quit: %r" % r.stderr)
    check(proc.wait(timeout=20) == 0, "the running copy did not end")
    r = tovo(d, exe, data, "--quit")
    check(r.returncode == 1, "--quit without a copy: %r" % r.returncode)


def settings_window(d, proc):
    """Waits for the program's settings window on screen, the one the program says it opened;
    returns its id. (These cases replace the launcher page only, so the settings page itself is
    the settings tests' business.)"""
    sw = wait_for("the settings window", lambda: d.windows(cls="TovoSetting", pid=proc.pid), 30)
    check(len(sw) == 1, "settings windows: %r" % sw)
    check("settings window open 0x%x" % sw[0] in d.traces(proc), "traced %r for window 0x%x" % (d.traces(proc), sw[0]))
    check(proc.poll() is None, "tovo ended on the settings command")
    return sw[0]


def item_call(d, name, method, *args):
    return run(["gdbus", "call", "--session", "--dest", name, "--object-path", "/StatusNotifierItem",
                "--method", "org.kde.StatusNotifierItem." + method] + list(args), d.env)


def menu_shown(d, proc):
    """True while a popup menu of the process is on screen."""
    return any("_NET_WM_WINDOW_TYPE_POPUP_MENU" in d.prop(w, "_NET_WM_WINDOW_TYPE")
               for w in d.windows(cls="", pid=proc.pid))


def tray_menu(d, proc, name, downs):
    """Opens the tray menu through the item and picks the entry `downs` steps down."""
    check(item_call(d, name, "ContextMenu", "10", "10").returncode == 0, "ContextMenu failed")
    wait_for("the tray menu", lambda: menu_shown(d, proc), 10)
    run(["xdotool", "key", "--delay", "100"] + ["Down"] * downs + ["Return"], d.env)
    wait_for("the tray menu to close", lambda: not menu_shown(d, proc), 10)


def tray_sni(d, exe):
    # With a StatusNotifierWatcher on the bus the icon registers as an item; Activate toggles the
    # panel, ContextMenu opens the menu, whose commands do their jobs; a watcher that restarts
    # gets the item again.
    watcher = private_bus(d)
    watcher = start_service(d, "watcher")
    data = summon_page(d, "tray", {"hidePanelStart": "1", "HotKey": "Ctrl+Alt+T"})
    proc = start_loaded(d, exe, data)
    reg = wait_for("the item to register", lambda: jsonl(watcher.log_path), 20)
    name = reg[0]["item"]
    check(name.startswith("org.kde.StatusNotifierItem-"), "registered %r" % reg)
    r = run(["gdbus", "call", "--session", "--dest", name, "--object-path", "/StatusNotifierItem", "--method",
             "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "IconPixmap"], d.env)
    check(r.stdout.startswith("(<[(48, 48, [byte 0x00"), "icon %r" % r.stdout[:80])
    check(item_call(d, name, "Activate", "0", "0").returncode == 0, "Activate failed")
    wait_for("Activate to show the panel", lambda: shown(d, proc), 10)
    item_call(d, name, "Activate", "0", "0")
    wait_for("Activate to hide the panel", lambda: not shown(d, proc), 10)

    # With debug on, reload and developer tools come first: run is the third entry.
    tray_menu(d, proc, name, 3)  # run: the panel shows with its Run dialog
    wait_for("the run command to show the panel", lambda: shown(d, proc), 10)
    wait_logged(data, "the Run dialog", lambda e: e.get("modalExecute"))
    tovo(d, exe, data, "--hide")
    wait_for("the panel to hide", lambda: not shown(d, proc), 10)
    tray_menu(d, proc, name, 4)  # do-not-disturb on: the hotkey does nothing
    count = len(d.traces(proc))
    run(["xdotool", "key", "ctrl+alt+t"], d.env)
    d.wait_trace(proc, "hotkey quiet", count)
    check("panel shown" not in d.traces(proc)[count:], "the hotkey acted in do-not-disturb mode")
    check(not shown(d, proc), "the hotkey acted in do-not-disturb mode")
    tray_menu(d, proc, name, 4)  # and off again
    run(["xdotool", "key", "ctrl+alt+t"], d.env)
    wait_for("the hotkey after do-not-disturb", lambda: shown(d, proc), 10)
    tray_menu(d, proc, name, 6)  # restore a backup, then settings
    settings_window(d, proc)

    # The watcher restarts: the item registers with the new one.
    watcher.terminate()
    watcher.wait(timeout=10)
    os.remove(watcher.log_path)
    watcher = start_service(d, "watcher")
    again = wait_for("the item to register again", lambda: jsonl(watcher.log_path), 20)
    check(again[0]["item"] == name, "registered again as %r" % again)

    check(item_call(d, name, "ContextMenu", "10", "10").returncode == 0, "ContextMenu failed")
    wait_for("the tray menu", lambda: menu_shown(d, proc), 10)
    run(["xdotool", "key", "--delay", "100"] + ["Down"] * 7 + ["Return"], d.env)  # quit
    check(proc.wait(timeout=20) == 0, "quit from the tray menu")


def tray_hidden(d, exe):
    # hideNotifyIcon: no icon registers with the watcher; the hotkey still works.
    private_bus(d)
    watcher = start_service(d, "watcher")
    data = d.data_dir("hidden", cfg={"hideNotifyIcon": "1", "hidePanelStart": "1", "HotKey": "Ctrl+Alt+T"})
    proc = start_loaded(d, exe, data)
    # The program applied the setting: it put no icon up, then handled a key after that.
    d.wait_trace(proc, "tray icon off")
    run(["xdotool", "key", "ctrl+alt+t"], d.env)
    wait_for("the hotkey to show the panel", lambda: shown(d, proc), 10)
    check("tray icon on" not in d.traces(proc), "the icon was put up: %r" % d.traces(proc))
    check(not jsonl(watcher.log_path), "the icon registered: %r" % jsonl(watcher.log_path))


def tray_xembed(d, exe):
    # Without a watcher, the icon goes into an X11 system tray; a click on it toggles the panel.
    private_bus(d)
    tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "left", "--widthtype", "request",
                             "--height", "48", "--SetDockType", "true"], env=d.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    d.procs.append(tray)
    data = d.data_dir("xembed", cfg={"hidePanelStart": "1", "mouseNotifyIconShow": "1",
                                     "mouseNotifyIconShowDelay": "50"})
    proc = start_loaded(d, exe, data)
    host = wait_for("the tray", lambda: d.windows(cls="trayer", visible=True), 20)[0]

    def icon_size():
        g = d.geometry(host)
        return g if g.get("width", 0) >= 16 else None
    g = wait_for("the icon in the tray", icon_size, 20)
    time.sleep(0.5)
    run(["xdotool", "mousemove", "--sync", str(g["x"] + g["width"] // 2), str(g["y"] + g["height"] // 2)], d.env)
    run(["xdotool", "click", "1"], d.env)
    wait_for("a click on the icon to show the panel", lambda: shown(d, proc), 10)
    run(["xdotool", "mousemove", "--sync", str(g["x"] + g["width"] // 2), str(g["y"] + g["height"] // 2)], d.env)
    run(["xdotool", "click", "1"], d.env)
    wait_for("a second click to hide it", lambda: not shown(d, proc), 10)
    # Resting on the icon shows the panel (mouseNotifyIconShow); moving on does not hide it.
    run(["xdotool", "mousemove", "--sync", "600", "600"], d.env)
    run(["xdotool", "mousemove", "--sync", str(g["x"] + g["width"] // 2 + 1), str(g["y"] + g["height"] // 2)], d.env)
    wait_for("resting on the icon to show the panel", lambda: shown(d, proc), 15)


def portal_hotkey(d, exe):
    # On a Wayland session the panel hotkey is bound through the desktop portal as the preferred
    # trigger; its activation toggles the panel. Item hotkeys say they are not available.
    private_bus(d)
    portal = start_service(d, "portal")
    d.env["XDG_SESSION_TYPE"] = "wayland"
    data = summon_page(d, "portal", {"HotKey": "Ctrl+Alt+T", "hidePanelStart": "1"})
    proc = start_loaded(d, exe, data)
    bound = wait_for("the shortcut to be bound", lambda: jsonl(portal.log_path), 20)
    check(bound[0]["shortcuts"][0][0] == "panel" and
          bound[0]["shortcuts"][0][1]["preferred_trigger"] == "CTRL+ALT+t", "bound %r" % bound)

    def trigger():
        return run(["gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
                    "/org/freedesktop/portal/desktop", "--method",
                    "org.freedesktop.portal.GlobalShortcuts.Trigger", "panel"], d.env)
    trigger()
    wait_for("the shortcut to show the panel", lambda: shown(d, proc), 10)
    trigger()
    wait_for("the shortcut to hide the panel", lambda: not shown(d, proc), 10)
    wait_logged(data, "the page", lambda e: e.get("ready"))
    r = tovo(d, exe, data, "--hotkeys")
    check("panel\tCtrl+Alt+T\tregistered" in r.stdout and
          "item 1000/1003\tF9\tnot available on this desktop" in r.stdout, "report %r" % r.stdout)


def portal_refused(d, exe):
    # The user cancels the desktop's dialog that asks for the panel hotkey: the program goes on,
    # tells the user once, and its report no longer calls the hotkey registered.
    logs = private_bus(d, ["notifications"])
    d.env["FAKE_PORTAL_BIND_RESPONSE"] = "1"
    portal = start_service(d, "portal")
    del d.env["FAKE_PORTAL_BIND_RESPONSE"]
    d.env["XDG_SESSION_TYPE"] = "wayland"
    data = summon_page(d, "refused", {"HotKey": "Ctrl+Alt+T", "hidePanelStart": "1"})
    proc = start_loaded(d, exe, data)
    bound = wait_for("the shortcut to be asked for", lambda: jsonl(portal.log_path), 20)
    check(bound[0]["response"] == 1 and bound[0]["shortcuts"][0][0] == "panel", "bound %r" % bound)
    note = wait_for("the notification", lambda: jsonl(logs["notifications"].log_path), 20)
    check(len(note) == 1 and "Ctrl+Alt+T" in note[0]["body"] and "did not allow" in note[0]["body"],
          "notifications %r" % note)
    r = tovo(d, exe, data, "--hotkeys")
    check(r.returncode == 0 and "panel\tCtrl+Alt+T\trefused by the desktop" in r.stdout,
          "report %r" % r.stdout)
    # Still running and usable: a second start shows the panel.
    check(proc.poll() is None, "tovo ended after the refusal")
    tovo(d, exe, data)
    wait_for("a second start to show the panel", lambda: shown(d, proc), 10)
    check(len(jsonl(logs["notifications"].log_path)) == 1, "told more than once")
    check(len(jsonl(portal.log_path)) == 1, "asked the portal again: %r" % jsonl(portal.log_path))


SAVE_HOTKEY_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>settings</title></head>
<body><script>sendMessage_set('cfg', 'save', 'HotKey', 'Ctrl+Alt+K');</script></body></html>"""


def portal_refused_setting(d, exe):
    # A new panel hotkey stored by the settings window, which the user then declines in the
    # desktop's dialog: cfg.ini goes back to the key it replaced, and that key works again.
    logs = private_bus(d, ["notifications"])
    d.env["FAKE_PORTAL_BIND_RESPONSE"] = "0,1,0"
    portal = start_service(d, "portal")
    del d.env["FAKE_PORTAL_BIND_RESPONSE"]
    d.env["XDG_SESSION_TYPE"] = "wayland"
    data = summon_page(d, "refused_setting", {"HotKey": "Ctrl+Alt+T", "hidePanelStart": "1"})
    with open(os.path.join(data, "ui", "set.html"), "w", encoding="utf-8") as f:
        f.write(SAVE_HOTKEY_PAGE)
    proc = start_loaded(d, exe, data)
    wait_for("the first key to be bound", lambda: jsonl(portal.log_path), 20)
    check(tovo(d, exe, data, "--settings").returncode == 0, "--settings")
    binds = wait_for("the new key refused and the old one asked for again",
                     lambda: len(jsonl(portal.log_path)) >= 3 and jsonl(portal.log_path), 20)
    triggers = [(b["shortcuts"][0][1]["preferred_trigger"], b["response"]) for b in binds]
    check(triggers == [("CTRL+ALT+t", 0), ("CTRL+ALT+k", 1), ("CTRL+ALT+t", 0)], "binds %r" % triggers)
    note = wait_for("the notification", lambda: jsonl(logs["notifications"].log_path), 20)
    check(len(note) == 1 and "Ctrl+Alt+K" in note[0]["body"], "notifications %r" % note)
    with open(os.path.join(data, "cfg.ini"), encoding="utf-8") as f:
        cfg = f.read()
    check("HotKey=Ctrl+Alt+T" in cfg and "Ctrl+Alt+K" not in cfg, "cfg.ini %r" % cfg)
    r = tovo(d, exe, data, "--hotkeys")
    check("panel\tCtrl+Alt+T\tregistered" in r.stdout, "report %r" % r.stdout)
    run(["gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
         "/org/freedesktop/portal/desktop", "--method", "org.freedesktop.portal.GlobalShortcuts.Trigger",
         "panel"], d.env)
    wait_for("the old key to show the panel", lambda: shown(d, proc), 10)


CASES = {f.__name__: f for f in (panel_hotkey, hotkey_taken, item_hotkey, real_item_hotkey, key_capture, verbs,
                                 tray_sni, tray_xembed, tray_hidden, portal_hotkey, portal_refused,
                                 portal_refused_setting, full_screen, text_menu, covered_panel)}


def main():
    return run_case(CASES)


if __name__ == "__main__":
    sys.exit(main())
