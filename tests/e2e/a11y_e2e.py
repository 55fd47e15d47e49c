#!/usr/bin/env python3
"""The real panel as a screen reader reads it on the AT-SPI bus, and the first start of a new user:
python3 a11y_e2e.py TOVO_EXE CASE."""
import json
import os
import select
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import Failure, check, run, run_case, wait_for  # noqa: E402
from page_e2e import focus, keys, type_text  # noqa: E402
from run_e2e_summon import XClient  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE = os.path.join(HERE, "atspi_probe.py")
APPS = os.path.join(HERE, "..", "fixtures", "apps")
SCREENSHOTS = os.path.join(HERE, "..", "ui", "screenshots")


def accessibility_bus(d):
    """A session bus of its own with the accessibility bus on it; the program then exposes its
    pages there."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    d.procs.append(bus)
    d.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    d.env.pop("NO_AT_BRIDGE", None)
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                env=d.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    d.procs.append(launcher)
    wait_for("the accessibility bus", lambda: "org.a11y.Bus" in run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
         "org.freedesktop.DBus.ListNames"], d.env).stdout, 20)


def tree(d):
    r = subprocess.run(["/usr/bin/python3", PROBE, "tree", "tovo"], env=d.env, capture_output=True,
                       text=True, timeout=60)
    return json.loads(r.stdout) if r.stdout.strip() else None


def find(node, role=None, name=None):
    """Every object under `node` (itself included) with that role and name."""
    out = []
    if node is None:
        return out
    if (role is None or node[0] == role) and (name is None or node[1] == name):
        out.append(node)
    for child in node[4]:
        out += find(child, role, name)
    return out


def names(nodes):
    return [n[1] for n in nodes]


def start(d, exe, jdb=None, cfg=None):
    files = {"JDB.json": json.dumps(jdb)} if jdb else {}
    data = d.data_dir("a11y", cfg=cfg, files=files)
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    return proc, data, wid


def item(o, name, remark=""):
    return {"o": o, "oc": 0, "ar": False, "n": name, "u": "/bin/true", "p": "", "d": "", "pc": 0,
            "t": remark, "ico": ""}


class BusEvents:
    """The program's events on the accessibility bus, as a screen reader receives them, read by
    atspi_probe.py in the background."""

    def __init__(self, d):
        self.proc = subprocess.Popen(["/usr/bin/python3", PROBE, "events", "tovo"], env=d.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        d.procs.append(self.proc)
        self.seen = []
        self.pending = b""
        ready = b""
        while not ready.endswith(b"\n"):
            ready += os.read(self.proc.stdout.fileno(), 1)
        check(ready == b"ready\n", "the event reader started")

    def read(self):
        """Every event so far."""
        # Raw reads: lines already in a file object's buffer would not wake select().
        while select.select([self.proc.stdout.fileno()], [], [], 0.1)[0]:
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                break
            *lines, self.pending = (self.pending + chunk).split(b"\n")
            self.seen.extend(json.loads(line) for line in lines if line.strip())
        return self.seen

    def announced(self, what, mark, test):
        """Waits for an event after the first `mark` that passes `test`."""
        try:
            wait_for(what, lambda: any(test(e) for e in self.read()[mark:]), 20)
        except Failure as e:
            raise Failure("%s; the events: %r" % (e, self.seen[mark:]))


def selected(name):
    return lambda e: e[0].startswith("object:state-changed:selected") and e[2] == name and e[3] == 1


def descendant(role, name):
    return lambda e: e[0] == "object:active-descendant-changed" and e[1] == role and e[3] == name


def focused(role, name):
    return lambda e: e[0] == "object:state-changed:focused" and e[1] == role and e[2] == name and e[3] == 1


def live_line(text):
    """A line added to the polite status region, which a screen reader reads out."""
    return lambda e: (e[0] == "object:children-changed:add" and e[1] == "status bar"
                      and isinstance(e[3], list) and e[3][2] == text)


def screen_reader_tree(d, exe):
    """Tabs named by their group, tiles named by their item with the remark as description, the
    title-bar buttons named; arrow keys move the selection the bus reports as events."""
    accessibility_bus(d)
    jdb = {"CI": 1002, "DI": 1003, "data": {
        "1000": {"order": 0, "name": "Tools", "item": {"1000": item(0, "Zebra", "stripes"), "1001": item(1, "Apple")}},
        "1001": {"order": 1, "name": "Games", "item": {"1002": item(0, "Chess")}}}}
    proc, data, wid = start(d, exe, jdb)
    t = wait_for("the page on the bus", lambda: (lambda t: t if find(t, "list box") else None)(tree(d)), 60)
    check(names(find(t, "page tab")) == ["Tools", "Games"], "tabs: %r" % names(find(t, "page tab")))
    check("selected" in find(t, "page tab", "Tools")[0][3], "the shown group's tab is selected")
    check(names(find(t, "page tab list")) == ["Groups"], "tab list: %r" % names(find(t, "page tab list")))
    box = find(t, "list box")
    check(names(box) == ["Tools"], "the tile list is named by its group: %r" % names(box))
    tiles = find(box[0], "list item")
    check(names(tiles) == ["Zebra", "Apple"], "tiles: %r" % tiles)
    check([n[2] for n in tiles] == ["stripes", ""], "the remark is the tile's description: %r" % tiles)
    buttons = find(find(t, "tool bar")[0], "push button")
    check(names(buttons) == ["Search", "Menu", "Minimise", "Close"], "buttons: %r" % names(buttons))

    # The events a screen reader announces from, while the arrow keys move the selection.
    bus = BusEvents(d)
    focus(d, wid)
    for name in ("Zebra", "Apple"):
        mark = len(bus.read())
        keys(d, "Right")
        bus.announced(name + " announced as the list's selected entry", mark, descendant("list box", name))
        bus.announced(name + " selected", mark, selected(name))
    # Alt+Left moves the selected tile one place back, as dragging it does, and saves the order.
    keys(d, "alt+Left")
    order = lambda: [i["n"] for i in sorted(read_db(data)["data"]["1000"]["item"].values(), key=lambda i: i["o"])]
    wait_for("the moved tile saved", lambda: order() == ["Apple", "Zebra"], 20)
    # The menu key opens the selected tile's menu, focused on its first entry; Esc closes it.
    mark = len(bus.read())
    keys(d, "Menu")
    menu = wait_for("the tile menu on the bus", lambda: find(tree(d), "menu"), 20)
    entries = find(menu[0], "menu item")
    check(len(entries) > 3 and any("focused" in e[3] for e in entries[:1]), "the menu: %r" % menu)
    keys(d, "Escape")
    wait_for("the menu gone", lambda: not find(tree(d), "menu"), 20)
    # Tab goes to the next group: its tab is the selected one, the list is named by it.
    mark = len(bus.read())
    keys(d, "Tab")
    bus.announced("Games announced as selected", mark, selected("Games"))
    t = tree(d)
    check("selected" in find(t, "page tab", "Games")[0][3] and "selected" not in find(t, "page tab", "Tools")[0][3],
          "tabs after Tab: %r" % find(t, "page tab"))
    check(names(find(t, "list box")) == ["Games"], "the list is named by the shown group: %r" % names(find(t, "list box")))

    # Typing opens the search box; its results are a list whose entry the arrows move.
    keys(d, "Shift+Tab")
    mark = len(bus.read())
    keys(d, "a")
    bus.announced("the search box focused", mark, lambda e: e[0] == "object:state-changed:focused" and e[1] == "combo box" and e[3] == 1)
    # A polite live region says how many results there are.
    bus.announced("the result count", mark, live_line("2 results"))
    t = tree(d)
    status = find(t, "status bar")
    check(len(status) == 1 and status[0][5].get("live") == "polite", "the live region: %r" % status)
    check(names(find(t, "combo box")) == ["Search items"], "search box: %r" % names(find(t, "combo box")))
    results = find(t, "list box", "Search results")
    # Each result is named by its item, then its group.
    check(results and names(find(results[0], "list item")) == ["Zebra [Tools]", "Apple [Tools]"],
          "results: %r" % results)
    mark = len(bus.read())
    keys(d, "Down")
    # The search box keeps the focus and reports the entry the arrows moved to.
    bus.announced("the second result announced", mark, descendant("combo box", "Apple [Tools]"))
    mark = len(bus.read())
    type_text(d, "qq")
    bus.announced("no result announced", mark, live_line("No results"))


def editor_on_the_bus(d, exe):
    """The item editor opened by keys is a modal dialog named by its title, each field named by its
    label; Tab and Shift+Tab go round inside it; Esc closes it. A confirmation is a modal alert
    named by its question."""
    accessibility_bus(d)
    zebra = dict(item(0, "Zebra", "stripes"), key="Ctrl+Alt+Z")
    jdb = {"CI": 1001, "DI": 1002, "data": {
        "1000": {"order": 0, "name": "Tools", "item": {"1000": zebra, "1001": item(1, "Apple")}}}}
    proc, data, wid = start(d, exe, jdb)
    wait_for("the page on the bus", lambda: find(tree(d), "list box"), 60)
    bus = BusEvents(d)
    focus(d, wid)
    mark = len(bus.read())
    keys(d, "Right")
    bus.announced("Zebra selected", mark, selected("Zebra"))
    keys(d, "Menu")
    wait_for("the tile menu on the bus", lambda: find(tree(d), "menu item", "Edit"), 20)
    mark = len(bus.read())
    keys(d, "End", "Up", "Return")  # the last entry is Delete; Edit is above it
    bus.announced("the name field focused", mark, focused("entry", "Name"))
    dialog = find(tree(d), "dialog")
    check(names(dialog) == ["Edit - 1000"] and "modal" in dialog[0][3], "the editor: %r" % dialog[:1])
    fields = {role: names(find(dialog[0], role)) for role in ("entry", "check box", "combo box", "push button")}
    check(fields == {"entry": ["Name", "Target", "Start in", "Arguments", "Hotkey", "Note", "Icon"],
                     "check box": ["Always run as administrator"], "combo box": ["Priority"],
                     "push button": ["Close", "Choose", "Browse", "Clear", "OK", "Cancel"]},
          "the editor's fields: %r" % fields)
    # Round the ends: Shift+Tab from the first field to the last button, Tab back to the first.
    mark = len(bus.read())
    keys(d, "shift+Tab")
    bus.announced("Shift+Tab to the last control", mark, focused("push button", "Cancel"))
    mark = len(bus.read())
    keys(d, "Tab")
    bus.announced("Tab from the last control to the first", mark, focused("entry", "Name"))
    # Tab through every control, the hotkey field too, and round to the first again.
    walk = [("entry", "Target"), ("entry", "Start in"), ("entry", "Arguments"),
            ("check box", "Always run as administrator"), ("entry", "Hotkey"), ("entry", "Note"),
            ("combo box", "Priority"), ("entry", "Icon"), ("push button", "Choose"), ("push button", "Browse"),
            ("push button", "Clear"), ("push button", "OK"), ("push button", "Cancel"), ("entry", "Name")]
    mark = len(bus.read())
    for _ in walk:
        keys(d, "Tab")
    walked = lambda: [(e[1], e[2]) for e in bus.read()[mark:] if e[0] == "object:state-changed:focused" and e[3] == 1]
    try:
        wait_for("Tab round the editor", lambda: walked() == walk, 20)
    except Failure:
        raise Failure("Tab went to %r" % walked())
    # Back out of the hotkey field with Shift+Tab: its hotkey stays as it was.
    mark = len(bus.read())
    for _ in range(9):
        keys(d, "shift+Tab")
    bus.announced("Shift+Tab back to the hotkey field", mark, focused("entry", "Hotkey"))
    mark = len(bus.read())
    keys(d, "shift+Tab")
    bus.announced("Shift+Tab out of the hotkey field", mark, focused("check box", "Always run as administrator"))
    changed = [e for e in bus.read()[mark:] if e[0].startswith("object:text-changed")]
    check(not changed, "leaving the hotkey field changed it: %r" % changed)
    keys(d, "Escape")
    wait_for("the editor closed", lambda: not find(tree(d), "dialog"), 20)
    check(d.windows(pid=proc.pid), "Esc closed only the editor")

    keys(d, "Menu")
    wait_for("the tile menu on the bus", lambda: find(tree(d), "menu item", "Delete"), 20)
    keys(d, "End", "Return")
    alert = wait_for("the confirmation on the bus", lambda: find(tree(d), "alert"), 20)
    check(names(alert) == ["Delete the item \u201cZebra\u201d?"] and "modal" in alert[0][3], "the confirmation: %r" % alert)
    check(names(find(alert[0], "push button")) == ["Close", "OK", "Cancel"], "its buttons: %r" % alert)
    keys(d, "Escape")
    wait_for("the confirmation closed", lambda: not find(tree(d), "alert"), 20)
    check(names(find(tree(d), "list item")) == ["Zebra", "Apple"], "Esc deleted nothing")


def keyboard_journey(d, exe):
    """Keys alone, from a hidden panel: the hotkey summons it with the keyboard focus, the arrows
    select a tile, the menu key opens its menu, its Edit entry opens the editor on the name, Enter
    saves the new name, Alt+Right moves the tile; the saved database holds both changes."""
    jdb = {"CI": 1002, "DI": 1003, "data": {
        "1000": {"order": 0, "name": "Tools", "item": {
            "1000": item(0, "Zebra"), "1001": item(1, "Apple"), "1002": item(2, "Chess")}}}}
    data = d.data_dir("journey", cfg={"HotKey": "Ctrl+Alt+T", "hidePanelStart": "1"},
                      files={"JDB.json": json.dumps(jdb)})
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    check(not d.windows(pid=proc.pid), "the panel starts hidden")
    # x:… y:… screen:…, without the window under it, which the shown panel becomes
    pointer = lambda: run(["xdotool", "getmouselocation"], d.env).stdout.split()[:3]
    before = pointer()

    def order():
        doc = read_db(data)
        items = doc["data"]["1000"]["item"].values() if doc else []
        return [i["n"] for i in sorted(items, key=lambda i: i["o"])]

    keys(d, "ctrl+alt+t")
    wid = wait_for("the hotkey to show the panel", lambda: d.windows(pid=proc.pid), 20)[0]
    wait_for("the summoned panel to have the keyboard focus",
             lambda: run(["xdotool", "getwindowfocus"], d.env).stdout.strip() == str(wid), 20)
    time.sleep(0.5)  # the panel slides in
    keys(d, "Right", "Right")  # the first tile, then the second: Apple
    keys(d, "Menu")
    time.sleep(0.6)  # the menu fades in
    keys(d, "End", "Up")  # the last entry is Delete; Edit is above it
    keys(d, "Return")
    time.sleep(0.8)  # the editor slides in with its name field focused
    keys(d, "ctrl+a")
    type_text(d, "Banana")
    keys(d, "Return")
    wait_for("the new name saved", lambda: order() == ["Zebra", "Banana", "Chess"], 20)
    # The edited tile keeps the selection: Alt+Right moves it one place on, as dragging does.
    time.sleep(0.5)
    keys(d, "alt+Right")
    wait_for("the moved tile saved", lambda: order() == ["Zebra", "Chess", "Banana"], 20)
    check(pointer() == before, "the pointer moved: %r, was %r" % (pointer(), before))
    check(proc.poll() is None, "tovo ended")

GTK_DPI = ("import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk; Gtk.init();"
           "print(Gtk.Settings.get_default().props.gtk_xft_dpi)")


def extents(d, role):
    r = subprocess.run(["/usr/bin/python3", PROBE, "extents", "tovo", role], env=d.env, capture_output=True,
                       text=True, timeout=60)
    return json.loads(r.stdout) if r.stdout.strip() else {}


def settled_extents(d, role, names):
    """{name: [x, y, width, height]} of the objects with that role once all of `names` are there
    and two reads in a row agree (the window and its page have stopped sliding and growing)."""
    last = [None]

    def steady():
        now = extents(d, role)
        if not all(n in now and now[n][2] > 0 for n in names):
            return None
        same, last[0] = now == last[0], now
        return now if same else None
    return wait_for("%s %r on the bus" % (role, names), steady, 60, 0.5)


def text_scale(d, exe):
    """The desktop's text scale (GNOME's text-scaling-factor, which the settings daemon hands to
    programs as Xft/DPI) enlarges the panel's and the settings page's text and tiles once: by the
    scale, not by its square, in windows grown to match; the tiles do not overlap."""
    accessibility_bus(d)
    jdb = {"CI": 1002, "DI": 1003, "data": {"1000": {"order": 0, "name": "Tools", "item": {
        "1000": item(0, "Zebra"), "1001": item(1, "Apple"), "1002": item(2, "Calculator")}}}}
    seen = {}
    for dpi in (96, 168):  # 168: a text scale of 1.75
        conf = os.path.join(d.tmp, "xsettings-%d.conf" % dpi)
        with open(conf, "w", encoding="utf-8") as f:
            f.write("Xft/DPI %d\n" % (dpi * 1024))
        xsettings = subprocess.Popen(["xsettingsd", "-c", conf], env=d.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        d.procs.append(xsettings)
        gtk_dpi = lambda: run(["/usr/bin/python3", "-c", GTK_DPI], d.env).stdout.strip()
        wait_for("GTK to read the desktop's DPI", lambda: gtk_dpi() == str(dpi * 1024), 20)
        proc = d.start(exe, d.data_dir("scale%d" % dpi, files={"JDB.json": json.dumps(jdb)}))
        data = os.path.join(d.tmp, "scale%d" % dpi)
        d.wait_loaded(proc)
        wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
        tiles = settled_extents(d, "list item", ["Zebra", "Apple", "Calculator"])
        window = d.geometry(wid)
        check(run([exe, "--data-dir", data, "--settings"], d.env).returncode == 0, "--settings")
        tabs = settled_extents(d, "page tab", ["About", "General"])
        seen[dpi] = (window, tiles, tabs)
        run([exe, "--data-dir", data, "--quit"], d.env)
        proc.wait(30)
        xsettings.terminate()
        xsettings.wait(10)

    def ratio(what, before, after):
        r = after / before
        check(1.6 <= r <= 1.9, "%s grew %.2f times (%r to %r) at a text scale of 1.75"
              % (what, r, before, after))
    (w1, tiles1, tabs1), (w2, tiles2, tabs2) = seen[96], seen[168]
    ratio("the panel window", w1["width"], w2["width"])
    for name in ("Zebra", "Apple", "Calculator"):
        ratio("the tile " + name, tiles1[name][2], tiles2[name][2])
        ratio("the tile " + name + " (height)", tiles1[name][3], tiles2[name][3])
    ratio("the settings tab", tabs1["General"][3], tabs2["General"][3])
    boxes = [tiles2[n] for n in ("Zebra", "Apple", "Calculator")]
    for i, a in enumerate(boxes):
        for b in boxes[i + 1:]:
            # A pixel of tolerance: the zoomed tiles sit at fractions of a pixel, the bus rounds.
            apart = (a[0] + a[2] <= b[0] + 1 or b[0] + b[2] <= a[0] + 1
                     or a[1] + a[3] <= b[1] + 1 or b[1] + b[3] <= a[1] + 1)
            check(apart, "tiles overlap: %r" % tiles2)


def read_db(data):
    try:
        with open(os.path.join(data, "JDB.json"), encoding="utf-8-sig") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def imported(data):
    """{group name: sorted item names} of the saved database."""
    doc = read_db(data) or {"data": {}}
    return {g["name"]: sorted(i["n"] for i in g.get("item", {}).values()) for g in doc["data"].values()}


def first_start_apps(d, exe):
    """A new user's empty panel shows the hint; "tovo --import-apps" fills groups from the desktop's
    menu entries (not the hidden, other-desktop, shadowed or uninstalled ones) and the hint goes; a
    second run adds nothing."""
    accessibility_bus(d)
    share = d.env["XDG_DATA_HOME"]
    os.makedirs(share, exist_ok=True)
    shutil.copytree(os.path.join(APPS, "user", "applications"), os.path.join(share, "applications"))
    d.env["XDG_DATA_DIRS"] = os.path.abspath(os.path.join(APPS, "system")) + ":/usr/local/share:/usr/share"
    d.env["XDG_CURRENT_DESKTOP"] = "TovoTest"
    proc, data, wid = start(d, exe)
    t = wait_for("the hint on the bus", lambda: (lambda t: t if find(t, "push button", "Add my applications") else None)(tree(d)), 60)
    check(find(t, "heading", "Add items"), "the hint's heading")

    r = run([exe, "--data-dir", data, "--import-apps"], d.env, timeout=60)
    check(r.returncode == 0, "--import-apps: %r" % (r.stdout + r.stderr))
    groups = wait_for("the saved groups", lambda: (lambda g: g if "Development" in g else None)(imported(data)), 30)
    expected = {"Sound & Video": ["Player"], "Development": ["Code Studio"], "Education": ["Stars"],
                "Games": ["Installed Game"], "Internet": ["My Browser"], "Settings": ["Test Desktop Settings"],
                "Accessories": ["Editor"], "Other": ["Plain Tool"]}
    for name, items in expected.items():
        check(set(items) <= set(groups.get(name, [])), "%s: %r" % (name, groups.get(name)))
    every = [n for items in groups.values() for n in items]
    for hidden in ("Hidden Helper", "Mime Handler", "Other Desktop Settings", "Not On Test Desktop",
                   "Not Installed", "A Web Page", "Shadowed Browser", "System Browser"):
        check(hidden not in every, hidden + " was imported")
    check("Group-1" not in groups, "the empty starting group stays: %r" % list(groups))
    wait_for("the hint gone", lambda: not find(tree(d), "push button", "Add my applications"), 30)
    code = [i for g in read_db(data)["data"].values() for i in g["item"].values() if i["n"] == "Code Studio"][0]
    check((code["u"], code["p"]) == ("/bin/true", "--code"), "the item runs the entry's command: %r" % code)

    before = read_db(data)
    r = run([exe, "--data-dir", data, "--import-apps"], d.env, timeout=60)
    check(r.returncode == 0, "second --import-apps: %r" % (r.stdout + r.stderr))
    time.sleep(2)
    check(read_db(data)["data"] == before["data"], "a second run changed the database")


def first_start_hotkey(d, exe):
    """A fresh data folder while another program holds Alt+Space (as window managers do): a dialog
    says so and takes the next combination pressed, which is stored in cfg.ini and then toggles
    the panel."""
    accessibility_bus(d)
    holder = XClient(d)
    holder.grab_key("space", 0x8)  # Mod1, as openbox's window menu key
    proc, data, wid = start(d, exe)
    r = run([exe, "--data-dir", data, "--hotkeys"], d.env)
    check("panel\tAlt+Space\ttaken" in r.stdout, "Alt+Space is held: %r" % r.stdout)
    wait_for("the dialog on the bus", lambda: find(tree(d), "dialog", "The panel hotkey is taken"), 60)
    time.sleep(0.5)  # the dialog slides in
    run(["import", "-window", str(wid), os.path.join(SCREENSHOTS, "en-hotkey-taken-dialog.png")], d.env)
    focus(d, wid)
    keys(d, "ctrl+alt+k")
    check(subprocess.run(["/usr/bin/python3", PROBE, "press", "tovo", "push button", "OK"], env=d.env,
                         timeout=60).returncode == 0, "no OK button on the bus")

    def stored():
        with open(os.path.join(data, "cfg.ini"), encoding="utf-8", errors="replace") as f:
            text = f.read()
        return "HotKey=Ctrl+Alt+K" in text.splitlines() and "HotKeyEnable=1" in text.splitlines()
    wait_for("the new hotkey in cfg.ini", stored, 20)
    wait_for("the dialog closed", lambda: not find(tree(d), "dialog"), 20)
    r = run([exe, "--data-dir", data, "--hotkeys"], d.env)
    check("panel\tCtrl+Alt+K\tregistered" in r.stdout, "report %r" % r.stdout)
    check(d.windows(pid=proc.pid), "the panel is shown")
    keys(d, "ctrl+alt+k")
    wait_for("the hotkey hides the panel", lambda: not d.windows(pid=proc.pid), 20)
    keys(d, "ctrl+alt+k")
    wait_for("the hotkey shows the panel", lambda: d.windows(pid=proc.pid), 20)


CASES = {f.__name__: f for f in (screen_reader_tree, editor_on_the_bus, first_start_apps,
                                  first_start_hotkey, keyboard_journey, text_scale)}

if __name__ == "__main__":
    sys.exit(run_case(CASES))
