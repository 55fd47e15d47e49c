#!/usr/bin/env python3
"""End-to-end cases of the launcher page's search, editor, dialogs and menus in the real program:
python3 page_e2e.py TOVO_EXE CASE. Each case types and clicks as a person would (xdotool) and checks
what reached the outside: a started process, the clipboard, the item database file."""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import Desktop, Failure, check, run, wait_for  # noqa: E402
from run_e2e import read_json, recorded_lines, recorder_script  # noqa: E402

SCREENSHOTS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "ui", "screenshots")

# Where things are on the panel (the page frame's 5 px margin, the 35 px title bar, the 100 px tab
# column and the tile list's 5 px padding; tiles are 75 x 73 px, tabs 32 px high, menu entries
# 28 px with 4 px padding and a 1 px border, separators 9 px).
TILE = (110 + 37, 45 + 36)
MENU_ENTRY, MENU_TOP, MENU_SEP = 28, 5, 9


def item(o, name, target, params="", folder=""):
    return {"o": o, "oc": 0, "ar": False, "n": name, "u": target, "p": params, "d": folder, "pc": 0, "t": "", "ico": ""}


def start_panel(d, exe, jdb, cfg=None):
    files = {"JDB.json": json.dumps(jdb, ensure_ascii=False)} if jdb is not None else {}
    data = d.data_dir("page", cfg=cfg or {"hidePanelRun": "1"}, files=files)
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    g = wait_for("the panel's place", lambda: (lambda g: g if g.get("width") else None)(d.geometry(wid)), 10)
    focus(d, wid)
    return proc, data, wid, g


def focus(d, wid):
    run(["xdotool", "windowactivate", "--sync", str(wid)], d.env)
    wait_for("the panel to take the focus", lambda: run(["xdotool", "getwindowfocus"], d.env).stdout.strip() == str(wid), 20)


def click(d, g, x, y, button=1):
    run(["xdotool", "mousemove", "--sync", str(g["x"] + x), str(g["y"] + y)], d.env)
    run(["xdotool", "click", str(button)], d.env)


def menu_entry(d, g, x, y, index, separators):
    """Clicks entry `index` (0-based, counting entries only) of the menu that a right click at
    (x, y) opened; `separators` is the number of separators above it."""
    time.sleep(0.4)  # the menu fades in
    click(d, g, x + 30, y + MENU_TOP + index * MENU_ENTRY + separators * MENU_SEP + MENU_ENTRY // 2)


def keys(d, *names):
    run(["xdotool", "key", "--delay", "80"] + list(names), d.env)


def type_text(d, text):
    run(["xdotool", "type", "--delay", "60", text], d.env)


def db_items(data):
    doc = read_json(os.path.join(data, "JDB.json")) or {}
    return {(cid, iid): rec for cid, g in doc.get("data", {}).items() for iid, rec in g.get("item", {}).items()}


def pinyin_search(d, exe):
    # Typed pinyin initials open the search layer and find the Chinese name; Enter starts it.
    recorder, out = recorder_script(d)
    jdb = {"CI": 1001, "DI": 1002, "data": {"1000": {"order": 0, "fixed": False, "name": "工具", "item": {
        "1000": item(0, "记事本", recorder, "notepad"),
        "1001": item(1, "计算器", recorder, "calculator"),
    }}}}
    proc, data, wid, g = start_panel(d, exe, jdb)
    keys(d, "j", "s", "q")
    time.sleep(0.3)
    # The search layer as the real program draws it (shown in the README).
    run(["import", "-window", str(wid), os.path.join(SCREENSHOTS, "panel-search-pinyin.png")], d.env)
    keys(d, "Return")
    lines = recorded_lines(out, 2)
    check(lines[1] == "[calculator]", "the search ran %r" % lines[1])
    wait_for("the panel to hide after the run", lambda: not d.windows(pid=proc.pid), 15)
    check(proc.poll() is None, "tovo ended")


def regex_search(d, exe):
    # A typed pattern that backtracks for ever over long names: the panel goes on, and once the
    # pattern has run over its time the text is taken literally, which finds the item named after
    # it; Enter starts that one. Then a pattern that ends at once is a pattern again.
    recorder, out = recorder_script(d)
    names = {str(1002 + i): item(2 + i, "a" * (30 + i) + "!", "/nonexistent/a%d" % i) for i in range(20)}
    jdb = {"CI": 1001, "DI": 1100, "data": {"1000": {"order": 0, "fixed": False, "name": "G", "item": dict(names, **{
        "1000": item(0, "notes on (a+)+$", recorder, "literal"),
        "1001": item(1, "calculator", recorder, "pattern"),
    })}}}
    proc, data, wid, g = start_panel(d, exe, jdb, cfg={"hidePanelRun": "0"})
    type_text(d, "(a+)+$")
    time.sleep(0.5)
    keys(d, "Return")
    lines = recorded_lines(out, 2)
    check(lines[1] == "[literal]", "the search ran %r" % lines[1])
    type_text(d, "^c.l+cu")
    time.sleep(0.5)
    keys(d, "Return")
    lines = recorded_lines(out, 4)
    check(lines[3] == "[pattern]", "the search ran %r" % lines[3])
    check(proc.poll() is None, "tovo ended")


def calc_clipboard(d, exe):
    proc, data, wid, g = start_panel(d, exe, None)
    type_text(d, "calc 6*7")
    time.sleep(0.3)
    keys(d, "Return")
    clip = wait_for("42 on the clipboard", lambda: (lambda t: t if t == "42" else None)(
        run(["xclip", "-o", "-selection", "clipboard"], d.env, timeout=5).stdout), 15)
    check(clip == "42", "clipboard %r" % clip)
    check(proc.poll() is None, "tovo ended")


def new_item(d, exe):
    # The item area's menu → "new blank item" → the editor: the target typed (focused first), the
    # name typed over "newItem", Enter. The file then holds the item and a click on its tile runs it.
    recorder, out = recorder_script(d)
    proc, data, wid, g = start_panel(d, exe, None)
    cancel_at = (200, 300)  # room on the right for the menu, which would open to the left else
    click(d, g, *cancel_at, button=3)
    menu_entry(d, g, *cancel_at, 0, 0)
    time.sleep(0.8)
    keys(d, "Escape")  # cancelled: nothing is added
    time.sleep(0.5)
    check(not db_items(data), "a cancelled editor added an item: %r" % db_items(data))
    click(d, g, *cancel_at, button=3)
    menu_entry(d, g, *cancel_at, 0, 0)
    time.sleep(0.8)
    type_text(d, recorder)
    keys(d, "shift+Tab", "ctrl+a")
    type_text(d, "My <tool> \"x\"")
    keys(d, "Return")
    items = wait_for("the new item in JDB.json", lambda: db_items(data) or None, 15)
    recs = list(items.values())
    check(len(recs) == 1 and recs[0]["n"] == "My <tool> \"x\"" and recs[0]["u"] == recorder, "stored %r" % recs)
    time.sleep(0.6)  # the dialog fades out
    click(d, g, *TILE)
    lines = recorded_lines(out, 2)
    check(lines[0] == os.path.dirname(recorder) and lines[1] == "", "the new item ran %r" % lines)
    check(proc.poll() is None, "tovo ended")


def edit_target(d, exe):
    # The tile's menu → edit: a new target typed over the old one changes what the tile runs.
    first, out = recorder_script(d)
    other = os.path.join(d.tmp, "other.sh")
    with open(other, "w") as f:
        f.write('#!/bin/sh\necho "[other $*]" >> "%s"\n' % out)
    os.chmod(other, 0o755)
    jdb = {"CI": 1001, "DI": 1001, "data": {"1000": {"order": 0, "fixed": False, "name": "G", "item": {
        "1000": item(0, "Edit me", first, "before")}}}}
    proc, data, wid, g = start_panel(d, exe, jdb, cfg={"hidePanelRun": "0"})
    click(d, g, *TILE, button=3)
    menu_entry(d, g, *TILE, 8, 2)  # run modes (4) | icon, custom icon, copy path, shortcut | edit
    time.sleep(0.8)
    # The name field has the focus: Tab to the target, replace it, Enter in the one-line name.
    keys(d, "Tab", "ctrl+a")
    type_text(d, other)
    keys(d, "shift+Tab", "Return")
    wait_for("the new target in JDB.json", lambda: db_items(data).get(("1000", "1000"), {}).get("u") == other, 15)
    time.sleep(0.6)  # the dialog fades out
    click(d, g, *TILE)
    lines = recorded_lines(out, 1)
    check(lines[0] == "[other before]", "the edited item ran %r" % lines)
    check(proc.poll() is None, "tovo ended")


def delete_group(d, exe):
    # The tab's menu → delete asks first; only OK removes the group from JDB.json.
    jdb = {"CI": 1002, "DI": 1001, "data": {
        "1000": {"order": 0, "fixed": False, "name": "Keep", "item": {}},
        "1001": {"order": 1, "fixed": False, "name": "Drop", "item": {"1000": item(0, "x", "/bin/true")}}}}
    proc, data, wid, g = start_panel(d, exe, jdb)
    second_tab = (55, 40 + 32 + 16)
    click(d, g, *second_tab, button=3)
    menu_entry(d, g, *second_tab, 3, 2)  # new group, rename | pin | delete
    time.sleep(0.8)
    doc = read_json(os.path.join(data, "JDB.json"))
    check("1001" in doc["data"], "the group went before the question was answered")
    keys(d, "Return")
    wait_for("the group to leave JDB.json",
             lambda: (lambda doc: doc and "1001" not in doc["data"] and "1000" in doc["data"])(read_json(os.path.join(data, "JDB.json"))), 15)
    check(proc.poll() is None, "tovo ended")


def run_dialog(d, exe):
    # The top menu's first entry opens the Run dialog; what is typed runs as typed.
    recorder, out = recorder_script(d)
    proc, data, wid, g = start_panel(d, exe, None, cfg={"hidePanelRun": "0", "topBtnMenu": "1"})
    # The menu button is the third of the 36 px buttons from the right edge (5 px frame margin),
    # 26 px high; the menu opens below it, right edges aligned.
    button = (g["width"] - 5 - 72 - 18, 5 + 13)
    click(d, g, *button)
    time.sleep(0.4)
    click(d, g, g["width"] - 5 - 72 - 30, 5 + 26 + MENU_TOP + MENU_ENTRY // 2)
    time.sleep(0.8)
    type_text(d, recorder)
    keys(d, "Return")
    lines = recorded_lines(out, 2)
    check(lines[0] == os.path.dirname(recorder) and lines[1] == "", "the Run dialog ran %r" % lines)
    check(not db_items(data), "the Run dialog added an item")
    check(proc.poll() is None, "tovo ended")


CASES = {f.__name__: f for f in (pinyin_search, regex_search, calc_clipboard, new_item, edit_target, delete_group, run_dialog)}


def main():
    if len(sys.argv) < 3 or sys.argv[2] not in CASES:
        print("usage: page_e2e.py TOVO_EXE {%s} [--keep]" % ",".join(CASES), file=sys.stderr)
        return 2
    exe, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    d = Desktop()
    try:
        CASES[case](d, exe)
    except Failure as e:
        print("FAIL %s: %s" % (case, e), file=sys.stderr)
        if "--shot" in sys.argv:
            run(["import", "-window", "root", "/tmp/page_e2e_%s.png" % case], d.env)
        for name in os.listdir(d.tmp):
            if name.endswith(".log"):
                with open(os.path.join(d.tmp, name), errors="replace") as f:
                    print("--- %s\n%s" % (name, f.read()[-4000:]), file=sys.stderr)
        return 1
    finally:
        d.close()
    print("ok %s" % case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
