#!/usr/bin/env python3
"""End-to-end tests of the settings window under Xvfb + openbox: python3 settings_e2e.py TOVO_EXE CASE.

The program runs with TOVO_TRACE, which prints what both pages show ("tovo: probe panel {...}",
"tovo: probe settings {...}") after the settings page has loaded and after each save."""
import json
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import (Desktop, Failure, check, run, run_case, screen_part, wait_changed_and_still,  # noqa: E402
                      wait_for)

# Places on the 1280 x 800 screen, relative to the windows: the panel (590 x 540 at 345, 130) and
# the settings window (640 x 470, centred at 320, 165).
PANEL_MENU_BUTTON = (5 + 578 - 36 * 3 + 18, 18)
# Settings is the ninth entry of the top menu (Run, Add my applications, Item hotkeys, Restore a
# backup | two path entries | Settings).
PANEL_MENU_SETTINGS = (412, 234)
PANEL_CLOSE_BUTTON = (5 + 578 - 18, 18)
SETTINGS_TABS = {"about": (50, 49), "routine": (50, 81), "action": (50, 113), "interface": (50, 145)}
SETTINGS_CLOSE = (620, 14)
# Lists: the first control row of the routine tab (language) and rows of the interface tab.
LANGUAGE_LIST = (530, 99)
THEME_LIST = (530, 99)
LAYOUT_LIST = (530, 219)
WIN_NAME_FIELD = (530, 340)
# The interface tab: the check box "lock the panel's position".
LOCK_POSITION_BOX = (129, 413)
# The action tab scrolled to its end: the check box "hide on the close button".
NOT_EXIT_CLOSE_BOX = (129, 307)
# The action tab scrolled to its end: the check boxes "snap to screen corners" and "... edges".
CORNER_BOX = (129, 143)
EDGE_BOX = (129, 174)
# The About tab: the licences button, and a part of the box that shows the notices below it.
LICENCES_BUTTON = (373, 355)
LICENCES_BOX = (130, 400, 480, 60)
SCREENSHOTS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "ui", "screenshots")


def click(d, x, y):
    run(["xdotool", "mousemove", "--sync", str(x), str(y)], d.env)
    run(["xdotool", "click", "1"], d.env)


def start_panel(d, exe, data, x=345):
    """Starts the program and waits for its panel at its place (x 345: centred)."""
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    g = wait_for("the panel's place", lambda: (lambda g: g if g.get("x") == x else None)(d.geometry(wid)), 10)
    return proc, wid, g


def open_settings(d, proc, g):
    """The panel's top menu, then its Settings entry; returns the settings window id."""
    before = len(probes(d, proc, "settings"))
    time.sleep(0.3)
    click(d, g["x"] + PANEL_MENU_BUTTON[0], g["y"] + PANEL_MENU_BUTTON[1])
    time.sleep(0.6)
    click(d, g["x"] + PANEL_MENU_SETTINGS[0], g["y"] + PANEL_MENU_SETTINGS[1])
    try:
        sw = wait_for("the settings window", lambda: d.windows(cls="TovoSetting", pid=proc.pid), 30)
    except Failure:
        raise Failure("no settings window shown; all windows of the program: %r" % [
            (w, d.title(w), d.geometry(w)) for w in d.windows(cls=None, visible=False, pid=proc.pid)])
    check(len(sw) == 1, "settings windows: %r" % sw)
    return sw[0], before


def probes(d, proc, page):
    out = []
    for line in d.log(proc).splitlines():
        m = re.match(r"tovo: probe (\w+) (.*)$", line)
        if m and m.group(1) == page:
            try:
                out.append(json.loads(m.group(2)))
            except ValueError:
                pass
    return out


def next_probe(d, proc, page, count, what, timeout=20):
    """The first probe of `page` after `count` earlier ones that satisfies `what`."""
    def found():
        for p in probes(d, proc, page)[count:]:
            if what(p):
                return p
        return None
    return wait_for("the %s page to show the change" % page, found, timeout)


def popup_shown(d, before):
    """Waits for a window of the program that was not there before (a menu, a box); returns it
    or None after a while."""
    pid = before[0]
    try:
        return wait_for("a popup", lambda: [w for w in d.windows(cls=None, pid=pid) if w not in before[1]], 10)[0]
    except Failure:
        return None


def windows_now(d, proc):
    return (proc.pid, set(d.windows(cls=None, pid=proc.pid)))


def pick_option(d, proc, s, at, steps):
    """Opens the list at `at` in the settings window and moves `steps` entries (negative: up)."""
    before = windows_now(d, proc)
    click(d, s["x"] + at[0], s["y"] + at[1])
    check(popup_shown(d, before) is not None, "the list at %r did not open its menu" % (at,))
    keys = ["Down"] * steps if steps > 0 else ["Up"] * -steps
    run(["xdotool", "key", "--delay", "120"] + keys + ["Return"], d.env)


def choose(d, proc, s, at, key, options, target):
    """Picks `target` in the settings list `at` (values `options`, in order), once. Returns the
    settings page's probe that shows it chosen."""
    current = probes(d, proc, "settings")[-1].get(key)
    count = len(probes(d, proc, "settings"))
    at_index = options.index(current) if current in options else 0
    pick_option(d, proc, s, at, options.index(target) - at_index)
    # Probes of an earlier save may still come (each save is looked at twice); a lost or wrong
    # pick never shows the target.
    try:
        return next_probe(d, proc, "settings", count, lambda p: p.get(key) == target)
    except Failure:
        raise Failure("chose %s=%s, the settings page shows %r" % (key, target, probes(d, proc, "settings")[count:]))


def content_part(s):
    """The settings window's content right of the tab column (x, y, width, height)."""
    return (s["x"] + 100, s["y"] + 36, 500, 430)


def open_tab(d, s, tab):
    """Clicks a tab of the settings window and waits until its content has changed and stands
    still, so the next click lands on the new tab's controls."""
    before = screen_part(d, *content_part(s))
    click(d, s["x"] + SETTINGS_TABS[tab][0], s["y"] + SETTINGS_TABS[tab][1])
    wait_changed_and_still(d, "the %s tab to show" % tab, content_part(s), before)


def cfg_text(data):
    with open(os.path.join(data, "cfg.ini"), "rb") as f:
        raw = f.read()
    try:
        return raw.decode("utf-8-sig")
    except UnicodeDecodeError:
        return raw.decode("gbk")


def pixel(d, x, y):
    """The colour of one screen pixel as (r, g, b)."""
    path = os.path.join(d.tmp, "shot.png")
    run(["import", "-window", "root", path], d.env)
    out = run(["convert", path, "-format", "%%[fx:int(255*p{%d,%d}.r)],%%[fx:int(255*p{%d,%d}.g)],%%[fx:int(255*p{%d,%d}.b)]"
               % (x, y, x, y, x, y), "info:"], d.env).stdout
    return tuple(int(v) for v in out.strip().split(","))


def settings_open(d, exe):
    data = d.data_dir("open")
    proc, wid, g = start_panel(d, exe, data)
    sw, _ = open_settings(d, proc, g)
    check(d.title(sw) == "TovoSetting", "title is %r" % d.title(sw))
    check('"TovoSetting"' in d.prop(sw, "WM_CLASS"), "WM_CLASS is " + d.prop(sw, "WM_CLASS"))
    state = d.prop(sw, "_NET_WM_STATE")
    check("_NET_WM_STATE_SKIP_TASKBAR" in state and "_NET_WM_STATE_ABOVE" in state, "state " + state)
    hints = d.prop(sw, "_MOTIF_WM_HINTS")
    check("0x2" in hints and ", 0x0" in hints, "the settings window is decorated: " + hints)
    s = wait_for("the settings window's place",
                 lambda: (lambda s: s if s.get("x") == 320 else None)(d.geometry(sw)), 10)
    check(s == {"x": 320, "y": 165, "width": 640, "height": 470}, "geometry %r" % s)
    page = next_probe(d, proc, "settings", 0, lambda p: "themes" in p)
    check(page["title"] == "Settings" and page["themes"] == ["default.less"], "settings page %r" % page)
    check(os.path.isfile(os.path.join(data, "skin", "default.less")), "no skin/default.less")

    # A second request raises the same window, centred again.
    run(["xdotool", "windowmove", "--sync", str(sw), "40", "40"], d.env)
    run(["xdotool", "windowactivate", "--sync", str(wid)], d.env)
    again, _ = open_settings(d, proc, g)
    check(again == sw, "a second window %r besides %r" % (again, sw))
    wait_for("the window centred again", lambda: d.geometry(sw).get("x") == 320, 10)
    check(len(d.windows(cls="TovoSetting", visible=False, pid=proc.pid)) >= 1, "the window is gone")

    # The page's close button destroys it; the next opening makes a new one.
    click(d, 320 + SETTINGS_CLOSE[0], 165 + SETTINGS_CLOSE[1])
    wait_for("the settings window to close", lambda: not d.windows(cls="TovoSetting", pid=proc.pid), 10)
    third, _ = open_settings(d, proc, g)
    check(third != sw, "the closed window came back")
    check("CRITICAL" not in d.log(proc), "toolkit errors on closing:\n" + d.log(proc))
    check(proc.poll() is None, "tovo ended")


def settings_drag(d, exe):
    data = d.data_dir("drag")
    proc, wid, g = start_panel(d, exe, data)
    sw, _ = open_settings(d, proc, g)
    wait_for("the settings window's place", lambda: d.geometry(sw).get("x") == 320, 10)
    next_probe(d, proc, "settings", 0, lambda p: "themes" in p)
    # Its caption drags it ("resize" "move"); dropped past the screen's right edge, it is pulled
    # back so that the right edges touch.
    run(["xdotool", "mousemove", "--sync", "520", "180"], d.env)
    run(["xdotool", "mousedown", "1"], d.env)
    time.sleep(1.5)  # the page asks for the drag; the window manager takes the pointer
    for step in range(1, 10):
        run(["xdotool", "mousemove", "--sync", str(520 + step * 100), "180"], d.env)
    run(["xdotool", "mouseup", "1"], d.env)
    moved = wait_for("the window back on screen",
                     lambda: (lambda s: s if s.get("x") == 640 else None)(d.geometry(sw)), 15)
    check(moved["y"] == 165, "geometry after the drag %r" % moved)

    check(proc.poll() is None, "tovo ended")


def region_mean(d, x, y, w, h):
    """The mean brightness (0..1) of a part of the screen."""
    path = os.path.join(d.tmp, "shot.png")
    run(["import", "-window", "root", path], d.env)
    out = run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "-colorspace", "Gray",
               "-format", "%[fx:mean]", "info:"], d.env).stdout
    return float(out.strip())


def settings_licences(d, exe):
    """The About tab's licences entry shows the notices the program carries, in every pack; the
    pictures go to tests/ui/screenshots."""
    for code, language in (("zh-CN", "1"), ("zh-TW", "2"), ("en", "3")):
        data = d.data_dir("licences-" + code, cfg={"language": language})
        proc, wid, g = start_panel(d, exe, data)
        sw, _ = open_settings(d, proc, g)
        s = wait_for("the settings window's place",
                     lambda: (lambda s: s if s.get("x") == 320 else None)(d.geometry(sw)), 10)
        next_probe(d, proc, "settings", 0, lambda p: "themes" in p)
        time.sleep(0.5)
        box = (s["x"] + LICENCES_BOX[0], s["y"] + LICENCES_BOX[1], LICENCES_BOX[2], LICENCES_BOX[3])
        check(region_mean(d, *box) > 0.99, "something shows where the notices go before the click")
        click(d, s["x"] + LICENCES_BUTTON[0], s["y"] + LICENCES_BUTTON[1])
        # Lines of dark text in the box.
        wait_for("the notices to show", lambda: region_mean(d, *box) < 0.97, 10)
        time.sleep(0.3)
        run(["import", "-window", str(sw), os.path.join(SCREENSHOTS, code + "-settings-licences.png")], d.env)
        proc.terminate()
        proc.wait(10)


def settings_layout(d, exe):
    data = d.data_dir("layout")
    proc, wid, g = start_panel(d, exe, data)
    # The panel's tab column shows below the settings window (it ends at y 635).
    column = (g["x"] + 50, g["y"] + 520)
    check(pixel(d, *column) == (230, 230, 230), "tab column colour %r" % (pixel(d, *column),))
    sw, _ = open_settings(d, proc, g)
    s = d.geometry(sw)
    next_probe(d, proc, "settings", 0, lambda p: "themes" in p)
    count = len(probes(d, proc, "panel"))
    open_tab(d, s, "interface")
    choose(d, proc, s, LAYOUT_LIST, "layoutType", ["0", "1", "2", "3", "4"], "0")
    panel = next_probe(d, proc, "panel", count, lambda p: "type-none" in p["main"])
    check("layoutType=0" in cfg_text(data), "cfg.ini: " + cfg_text(data))
    wait_for("the tab column to disappear", lambda: pixel(d, *column) == (255, 255, 255), 10)
    check(proc.poll() is None, "tovo ended")
    print("panel after the switch: %r" % panel)


def settings_language(d, exe):
    data = d.data_dir("language")
    proc, wid, g = start_panel(d, exe, data)
    sw, _ = open_settings(d, proc, g)
    s = d.geometry(sw)
    next_probe(d, proc, "settings", 0, lambda p: "themes" in p)
    panels, pages = len(probes(d, proc, "panel")), len(probes(d, proc, "settings"))
    open_tab(d, s, "routine")
    languages = ["0", "1", "2", "3"]
    choose(d, proc, s, LANGUAGE_LIST, "language", languages, "2")
    panel = next_probe(d, proc, "panel", panels, lambda p: p["search"].startswith("搜尋"))
    page = next_probe(d, proc, "settings", pages, lambda p: p["title"] == "設定")
    check(page["routine"] == "一般" and page["language"] == "2", "settings page %r" % page)
    check("language=2" in cfg_text(data), "cfg.ini: " + cfg_text(data))
    print("panel after the switch: %r" % panel)
    # English, the last entry of the list, on a Chinese system.
    panels, pages = len(probes(d, proc, "panel")), len(probes(d, proc, "settings"))
    choose(d, proc, s, LANGUAGE_LIST, "language", languages, "3")
    panel = next_probe(d, proc, "panel", panels, lambda p: p["search"].startswith("Search"))
    page = next_probe(d, proc, "settings", pages, lambda p: p["title"] == "Settings")
    check(page["routine"] == "General" and page["language"] == "3", "settings page %r" % page)
    check("language=3" in cfg_text(data), "cfg.ini: " + cfg_text(data))
    check(proc.poll() is None, "tovo ended")


def settings_theme(d, exe):
    data = d.data_dir("theme")
    proc, wid, g = start_panel(d, exe, data)
    # Dropped in while the program runs: the settings page lists it when it opens.
    os.makedirs(os.path.join(data, "skin"), exist_ok=True)
    with open(os.path.join(data, "skin", "night.less"), "w") as f:
        f.write("@colorPrimary: #222;\n")
    title_bar = (g["x"] + 300, g["y"] + 20)
    check(pixel(d, *title_bar) == (230, 230, 230), "title bar colour %r" % (pixel(d, *title_bar),))
    sw, _ = open_settings(d, proc, g)
    s = d.geometry(sw)
    page = next_probe(d, proc, "settings", 0, lambda p: "themes" in p)
    check(sorted(page["themes"]) == ["default.less", "night.less"], "theme list %r" % page["themes"])
    open_tab(d, s, "interface")
    # The list is in the folder's order.
    page = choose(d, proc, s, THEME_LIST, "theme", page["themes"], "night.less")
    check(page["theme"] == "night.less", "theme chosen %r" % page)
    check("theme=night.less" in cfg_text(data), "cfg.ini: " + cfg_text(data))
    panel = next_probe(d, proc, "panel", 0, lambda p: p["bar"] == "rgb(34, 34, 34)")
    wait_for("the title bar to darken", lambda: pixel(d, *title_bar) == (34, 34, 34), 10)
    print("panel with the theme: %r" % panel)

    # A theme that stops compiling: the next apply says so and the panel keeps its look.
    with open(os.path.join(data, "skin", "night.less"), "w") as f:
        f.write("@colorPrimary: #222;\n.broken { color: ; {{\n")
    count = len(probes(d, proc, "panel"))
    click(d, s["x"] + LOCK_POSITION_BOX[0], s["y"] + LOCK_POSITION_BOX[1])  # any save applies
    box = wait_for("the theme error box", lambda: [w for w in d.windows(cls=None, pid=proc.pid)
                                                   if w not in (wid, sw)], 30)
    b = d.geometry(box[0])
    click(d, b["x"] + b["width"] // 2, b["y"] + b["height"] - 18)  # OK
    panel = next_probe(d, proc, "panel", count, lambda p: True)
    check(panel["bar"] == "rgb(34, 34, 34)", "the panel lost its look: %r" % panel)
    check("lockPanelPosition=1" in cfg_text(data), "cfg.ini: " + cfg_text(data))
    check(proc.poll() is None, "tovo ended")


def settings_text_menu(d, exe):
    # A right click in a text field opens the native menu; its last entry empties the field, and
    # leaving the field stores the empty name, which the panel's title shows at once.
    data = d.data_dir("menu", cfg={"winName": "HelloTovo"})
    proc, wid, g = start_panel(d, exe, data)
    sw, _ = open_settings(d, proc, g)
    s = d.geometry(sw)
    next_probe(d, proc, "settings", 0, lambda p: "themes" in p)
    open_tab(d, s, "interface")
    click(d, s["x"] + WIN_NAME_FIELD[0], s["y"] + WIN_NAME_FIELD[1])
    before = windows_now(d, proc)
    run(["xdotool", "click", "3"], d.env)
    check(popup_shown(d, before) is not None, "no menu at the right click")
    time.sleep(0.3)
    count = len(probes(d, proc, "panel"))
    run(["xdotool", "key", "Up", "Return"], d.env)  # the last entry: delete everything
    time.sleep(0.5)
    click(d, s["x"] + 300, s["y"] + 440)  # elsewhere: the field loses the focus
    panel = next_probe(d, proc, "panel", count, lambda p: p["title"].startswith(" - ") or p["title"].startswith("\x0b"))
    check(re.search(r"^winName=\r?$", cfg_text(data), re.M), "cfg.ini: " + cfg_text(data))
    check("no trigger event" not in d.log(proc), "the menu had no trigger event")
    print("panel title after the change: %r" % panel["title"])


def panel_close_button(d, exe):
    # With notExitClose the page's close button hides the panel without asking; switched off in
    # the settings (live), it asks, and "No" hides the panel and keeps the program running.
    data = d.data_dir("close", cfg={"notExitClose": "1"})
    proc, wid, g = start_panel(d, exe, data)
    time.sleep(0.5)
    click(d, g["x"] + PANEL_CLOSE_BUTTON[0], g["y"] + PANEL_CLOSE_BUTTON[1])
    wait_for("the panel to hide", lambda: not d.windows(pid=proc.pid), 10)
    check(not d.windows(cls=None, pid=proc.pid), "a box was shown")
    check(proc.poll() is None, "tovo ended")

    second = d.start(exe, data, "second")
    check(second.wait(timeout=20) == 0, "the second start failed")
    wait_for("the panel to show again", lambda: d.windows(pid=proc.pid), 10)
    sw, _ = open_settings(d, proc, g)
    s = d.geometry(sw)
    next_probe(d, proc, "settings", 0, lambda p: "themes" in p)
    open_tab(d, s, "action")
    run(["xdotool", "mousemove", "--sync", str(s["x"] + 400), str(s["y"] + 200)], d.env)
    box = NOT_EXIT_CLOSE_BOX

    run(["xdotool", "mousemove", "--sync", str(s["x"] + 400), str(s["y"] + 200)], d.env)
    for _ in range(12):  # down to the last block of the tab
        run(["xdotool", "click", "5"], d.env)
    # The scrolling is smooth: wait until the content stands still, the ticked box in its place.
    last = [None]

    def settled():
        shot = os.path.join(d.tmp, "content.png")
        run(["import", "-window", "root", "-crop", "500x430+%d+%d" % (s["x"] + 100, s["y"] + 36), shot], d.env)
        with open(shot, "rb") as f:
            now = f.read()
        same, last[0] = now == last[0], now
        c = pixel(d, s["x"] + box[0], s["y"] + box[1])
        return same and c[2] > 200 and c[0] < 100
    wait_for("the tab scrolled to its end", settled, 30, 0.7)
    count = len(probes(d, proc, "panel"))
    click(d, s["x"] + box[0], s["y"] + box[1])
    next_probe(d, proc, "panel", count, lambda p: True)
    check("notExitClose=0" in cfg_text(data), "cfg.ini: " + cfg_text(data))
    click(d, 320 + SETTINGS_CLOSE[0], 165 + SETTINGS_CLOSE[1])
    wait_for("the settings window to close", lambda: not d.windows(cls="TovoSetting", pid=proc.pid), 10)

    run(["xdotool", "windowactivate", "--sync", str(wid)], d.env)
    click(d, g["x"] + PANEL_CLOSE_BUTTON[0], g["y"] + PANEL_CLOSE_BUTTON[1])
    ask = wait_for("the question", lambda: [w for w in d.windows(cls=None, pid=proc.pid) if w != wid], 10)
    # "No": the left button along the box's bottom edge.
    a = d.geometry(ask[0])
    click(d, a["x"] + a["width"] // 4, a["y"] + a["height"] - 18)
    wait_for("the question and the panel to go", lambda: not d.windows(cls=None, pid=proc.pid), 10)
    time.sleep(0.5)
    check(proc.poll() is None, "tovo ended after \"No\"")


def scroll_content(d, s, clicks):
    """Turns the mouse wheel over the settings window's content (60 pixels a click; past the end
    it stays at the end) and waits until the content stands still."""
    before = screen_part(d, *content_part(s))
    run(["xdotool", "mousemove", "--sync", str(s["x"] + 400), str(s["y"] + 200)], d.env)
    run(["xdotool", "click", "--repeat", str(clicks), "--delay", "50", "5"], d.env)
    wait_changed_and_still(d, "the content to scroll", content_part(s), before)


def corner_and_edge_settings(d, exe):
    # Edge docking switched on in the settings window docks the panel in the top-right corner at
    # once, and resting on its strip brings it back; screen corners switched on instead, the hidden
    # panel shows when the pointer reaches its corner of the screen, and only that one.
    data = d.data_dir("corner", cfg={"left": "690", "top": "0", "edgeShowDelay": "100"})
    run(["xdotool", "mousemove", "--sync", "100", "700"], d.env)
    proc, wid, _ = start_panel(d, exe, data, 690)
    sw, _ = open_settings(d, proc, d.geometry(wid))
    s = wait_for("the settings window's place", lambda: (lambda s: s if s.get("x") == 320 else None)(d.geometry(sw)), 10)
    next_probe(d, proc, "settings", 0, lambda p: "themes" in p)
    open_tab(d, s, "action")
    scroll_content(d, s, 12)
    count = len(d.traces(proc))
    click(d, s["x"] + EDGE_BOX[0], s["y"] + EDGE_BOX[1])
    wait_for("edgeHide=1 in cfg.ini", lambda: "edgeHide=1" in cfg_text(data), 10)
    d.wait_trace(proc, "panel hidden", count)
    wait_for("the panel to slide out", lambda: not d.windows(pid=proc.pid), 10)
    run(["xdotool", "mousemove", "--sync", "1000", "1"], d.env)
    wait_for("resting on the strip to bring the panel back", lambda: d.windows(pid=proc.pid), 10)
    wait_for("the panel back in its place", lambda: place(d, wid) == (690, 0), 10)
    run(["xdotool", "mousemove", "--sync", "100", "700"], d.env)
    wait_for("the panel to slide out when left", lambda: not d.windows(pid=proc.pid), 10)

    # Corners on (edge docking then stays off).
    click(d, s["x"] + CORNER_BOX[0], s["y"] + CORNER_BOX[1])
    wait_for("deskCornerShow=1 in cfg.ini", lambda: "deskCornerShow=1" in cfg_text(data), 10)
    check(tovo_verb(d, exe, data, "--show") == 0, "--show failed")
    wait_for("the panel shown in its corner", lambda: d.windows(pid=proc.pid) and place(d, wid) == (690, 0), 10)
    check(tovo_verb(d, exe, data, "--hide") == 0, "--hide failed")
    wait_for("the panel to hide", lambda: not d.windows(pid=proc.pid), 10)
    count = len(d.traces(proc))
    run(["xdotool", "mousemove", "--sync", "0", "0"], d.env)  # another corner does nothing
    d.wait_trace(proc, "corner 0,0 miss", count)
    run(["xdotool", "mousemove", "--sync", "1279", "0"], d.env)
    d.wait_trace(proc, "corner 1279,0 hit", count)
    wait_for("the corner to show the panel", lambda: d.windows(pid=proc.pid), 10)
    check(d.traces(proc)[count:].count("panel shown") == 1, "traced %r" % d.traces(proc)[count:])


def place(d, wid):
    g = d.geometry(wid)
    return (g.get("x"), g.get("y"))


def tovo_verb(d, exe, data, verb):
    return run([exe, "--data-dir", data, verb], d.env).returncode


CASES = {f.__name__: f for f in (settings_open, settings_drag, settings_layout, settings_language, settings_theme,
                                 settings_text_menu, panel_close_button, corner_and_edge_settings,
                                 settings_licences)}


def main():
    return run_case(CASES)


if __name__ == "__main__":
    sys.exit(main())
