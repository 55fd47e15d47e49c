#!/usr/bin/env python3
"""End-to-end tests of the launcher under Xvfb + openbox: python3 run_e2e.py TOVO_EXE CASE."""
import ctypes
import ctypes.util
import json
import os
import shutil
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import Desktop, Failure, check, run, run_case, wait_for  # noqa: E402

PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")


def read_json(path):
    try:
        # Written as UTF-8 with a BOM when a text does not fit the legacy code page.
        with open(path, encoding="utf-8-sig") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def first_start(d, exe):
    data = d.data_dir("first")
    proc = d.start(exe, data)
    line = d.wait_loaded(proc)
    check("file:///tova:Index.html" in line and "title=Tova Main" in line,
          "the embedded launcher page was not loaded: " + line)
    wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    check(d.title(wid) == "Tovo", "title is %r" % d.title(wid))
    wm_class = d.prop(wid, "WM_CLASS")
    check('"TovoLauncher"' in wm_class, "WM_CLASS is " + wm_class)
    check("_NET_WM_STATE_SKIP_TASKBAR" in d.prop(wid, "_NET_WM_STATE"), "the panel shows in the taskbar")
    hints = d.prop(wid, "_MOTIF_WM_HINTS")
    check("0x2" in hints and ", 0x0" in hints, "the panel is decorated: " + hints)
    # 590 x 540, centred on the 1280 x 800 screen.
    g = wait_for("the panel's place", lambda: (lambda g: g if g.get("x") == 345 else None)(d.geometry(wid)), 10)
    check(g == {"x": 345, "y": 130, "width": 590, "height": 540}, "geometry %r" % g)
    check(proc.poll() is None, "tovo ended")
    # The engine's cookies and storage, and the channel other starts reach it by, are private.
    mode = lambda p: stat.S_IMODE(os.lstat(p).st_mode)
    webkit = os.path.join(d.cache_dir(data), "webkit")
    check(mode(webkit) == 0o700, "webkit/ is %o" % mode(webkit))
    runtime = d.env.get("XDG_RUNTIME_DIR", "")
    channel = (os.path.join(runtime, "tovo") if runtime.startswith("/") and os.path.isdir(runtime)
               else "/tmp/tovo-%d" % os.getuid())
    check(mode(channel) == 0o700, "the channel's folder %s is %o" % (channel, mode(channel)))
    check(any(stat.S_ISSOCK(os.lstat(os.path.join(channel, n)).st_mode) for n in os.listdir(channel)),
          "no socket in " + channel)


def second_start(d, exe):
    data = d.data_dir("same", cfg={"hidePanelStart": "1"})
    first = d.start(exe, data, "first")
    d.wait_loaded(first)
    check(not d.windows(pid=first.pid), "the panel should start hidden")
    began = time.monotonic()
    second = d.start(exe, data, "second")
    code = second.wait(timeout=10)
    took = time.monotonic() - began
    check(code == 0, "second start ended with %s:\n%s" % (code, d.log(second)))
    # A second start only hands its request over: it must end long before a page could load, even
    # on a busy machine with the sanitizer build.
    check(took < 5.0, "second start took %.2f s" % took)
    check("tovo: page" not in d.log(second), "second start loaded a page")
    wait_for("the first panel to show", lambda: d.windows(pid=first.pid), 10)
    check(first.poll() is None, "the first instance ended")
    check(not d.windows(pid=second.pid, visible=False), "the second start made a window")


def side_by_side(d, exe):
    a = d.start(exe, d.data_dir("a"))
    b = d.start(exe, d.data_dir("b"))
    d.wait_loaded(a)
    d.wait_loaded(b)
    wait_for("two panels", lambda: len(d.windows()) == 2)
    check(a.poll() is None and b.poll() is None, "an instance ended")


def hidden_start(d, exe):
    proc = d.start(exe, d.data_dir("hidden", cfg={"hidePanelStart": "1"}))
    d.wait_loaded(proc)
    check("visible=0" in d.log(proc), "trace: " + d.log(proc))
    # The program has settled the panel's state and says it is hidden; nothing showed it.
    d.wait_trace(proc, "panel hidden")
    check("panel shown" not in d.traces(proc), "the panel was shown: %r" % d.traces(proc))
    check(d.windows(pid=proc.pid, visible=False), "no panel window")
    check(not d.windows(pid=proc.pid), "the panel is visible")


def bridge(d, exe):
    with open(os.path.join(PAGES, "bridge.html"), encoding="utf-8") as f:
        page = f.read()
    data = d.data_dir("bridge", cfg={"debug": "1"}, files={"ui/index.html": page})
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    db = os.path.join(data, "JDB.json")
    r = wait_for("the page's report", lambda: read_json(db), 30)
    check("error" not in r, "the page failed: %r" % r.get("error"))
    expected = {
        "kind": "function", "debugKind": "function", "text": "1.2.2", "textType": "string",
        "boolTrue": True, "boolFalse": False, "none": "undefined", "timerDuringCalls": False,
        "missing": "undefined", "megabyte": 1024 * 1024, "surrogate": "a\ufffdb", "objectArg": "obj",
        "nullArg": "null", "unicode": "\u4f60\u597d \U0001F600 &%=+", "overwrite": "function",
        "frameKind": "undefined", "windowOpen": "null",
    }
    for key, value in expected.items():
        check(r.get(key) == value, "%s: expected %r, got %r" % (key, value, r.get(key)))
    check(r["getStatus"] in ("error", "0:") or not r["getStatus"].endswith("1.2.2"),
          "a GET reached the bridge: %r" % r["getStatus"])
    check(r["fileRead"] == "error" or r["fileRead"].endswith(" 0"), "a page read a real file: " + r["fileRead"])
    r = wait_for("the navigation report", lambda: (lambda j: j if j and "stillHere" in j else None)(read_json(db)), 30)
    check(r["stillHere"] == "file:///tova:Index.html", "navigated away to " + r["stillHere"])
    check(proc.poll() is None, "tovo ended")


def recorder_script(d):
    """A shell script in a folder of its own that appends its working folder and its arguments,
    each in brackets, to a file; returns (script, output file)."""
    folder = os.path.join(d.tmp, "target dir")
    os.makedirs(folder)
    recorder = os.path.join(folder, "record.sh")
    out = os.path.join(d.tmp, "record.out")
    with open(recorder, "w") as f:
        f.write('#!/bin/sh\n{ pwd; for a in "$@"; do printf "[%%s]" "$a"; done; echo; } >> "%s"\n' % out)
    os.chmod(recorder, 0o755)
    return recorder, out


def recorded_lines(out, count, timeout=30):
    def ready():
        if not os.path.exists(out):
            return None
        with open(out) as f:
            text = f.read()
        return text if text.count("\n") >= count else None
    return wait_for("the recorder's output", ready, timeout).splitlines()


def run_item(d, exe):
    # An item run from the page reaches a real process: arguments split like a shell would but never
    # evaluated, the working folder defaulting to the target's own.
    recorder, out = recorder_script(d)
    folder = os.path.dirname(recorder)
    with open(os.path.join(PAGES, "run.html"), encoding="utf-8") as f:
        page = f.read().replace("@RECORDER@", recorder)
    data = d.data_dir("run", cfg={"debug": "1", "ThreadRun": "1"}, files={"ui/index.html": page})
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    r = wait_for("the page's report", lambda: read_json(os.path.join(data, "JDB.json")), 30)
    check(r.get("worker") is True, "the run request answered %r" % r.get("worker"))
    lines = recorded_lines(out, 2)
    check(lines[0] == folder, "working folder %r" % lines[0])
    check(lines[1] == "[worker][two words][$HOME;x]", "arguments %r" % lines[1])
    check(proc.poll() is None, "tovo ended")


def real_page_run(d, exe):
    # The program's own page fed a small item database: a mouse click on the first tile, then, after
    # the panel hid and was called back, the keyboard (Right twice marks the second tile, as tiles
    # sort by "o"; Enter starts it). Only tiles the page really built from the file can be run, and
    # only their own records reach the launch engine, so the recorder's lines prove the whole road:
    # page -> sendMessage -> bridge -> launch engine -> process.
    recorder, out = recorder_script(d)
    work = os.path.join(d.tmp, "work 'dir'")
    os.makedirs(work)

    def item(o, name, target, params, folder):
        return {"o": o, "oc": 0, "ar": False, "n": name, "u": target, "p": params, "d": folder,
                "pc": 0, "t": "", "ico": ""}
    jdb = {"CI": 1001, "DI": 1003, "data": {"1000": {"order": 0, "fixed": False, "name": "Tools", "item": {
        "1000": item(1, "First", recorder, "first", ""),
        "1001": item(2, "Second", recorder, 'two "quoted words" \'single q\' $HOME;x', work),
        "1002": item(3, "Third", recorder, "third", ""),
    }}}}
    data = d.data_dir("page", cfg={"hidePanelRun": "1"}, files={"JDB.json": json.dumps(jdb)})
    with open(os.path.join(data, "JDB.json")) as f:
        db_before = f.read()
    proc = d.start(exe, data)
    line = d.wait_loaded(proc)
    check("title=Tova Main" in line, "the embedded launcher page was not loaded: " + line)
    wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    g = wait_for("the panel's place", lambda: (lambda g: g if g.get("x") == 345 else None)(d.geometry(wid)), 10)

    # The first tile: the page frame's 5 px shadow margin, the 35 px title bar and the 100 px tab
    # column, then the tile list's 5 px padding; tiles are 75 x 73 px.
    run(["xdotool", "mousemove", "--sync", str(g["x"] + 110 + 37), str(g["y"] + 45 + 36)], d.env)
    run(["xdotool", "click", "1"], d.env)
    lines = recorded_lines(out, 2)
    check(lines[0] == os.path.dirname(recorder), "click: working folder %r" % lines[0])
    check(lines[1] == "[first]", "click: arguments %r" % lines[1])
    wait_for("the panel to hide after the click", lambda: not d.windows(pid=proc.pid), 15)

    # Called back by a second start, the panel takes the keys.
    second = d.start(exe, data, "second")
    check(second.wait(timeout=20) == 0, "the second start failed:\n" + d.log(second))
    wait_for("the panel to show again", lambda: d.windows(pid=proc.pid), 15)
    run(["xdotool", "windowactivate", "--sync", str(wid)], d.env)
    wait_for("the panel to take the focus",
             lambda: run(["xdotool", "getwindowfocus"], d.env).stdout.strip() == str(wid), 20)
    run(["xdotool", "key", "--delay", "150", "Right", "Right", "Return"], d.env)
    lines = recorded_lines(out, 4)
    check(lines[2] == work, "keyboard: working folder %r" % lines[2])
    check(lines[3] == "[two][quoted words][single q][$HOME;x]", "keyboard: arguments %r" % lines[3])
    wait_for("the panel to hide after the keyboard run", lambda: not d.windows(pid=proc.pid), 15)

    time.sleep(0.5)  # a stray extra run would show by now
    lines = recorded_lines(out, 4)
    check(len(lines) == 4, "more runs than asked for: %r" % lines)
    with open(os.path.join(data, "JDB.json")) as f:
        check(f.read() == db_before, "the page rewrote the item database")
    check(proc.poll() is None, "tovo ended")


def compositor_running(d):
    """True while a compositing manager owns the screen's _NET_WM_CM_S0 selection."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(d.display.encode())
    if not display:
        raise Failure("cannot open " + d.display)
    try:
        return x11.XGetSelectionOwner(display, x11.XInternAtom(display, b"_NET_WM_CM_S0", 0)) != 0
    finally:
        x11.XCloseDisplay(display)


def pixel(d, x, y):
    """The colour of one screen pixel as shown (after compositing), e.g. "#FFFFFF"."""
    out = run(["import", "-window", "root", "-depth", "8", "-crop", "1x1+%d+%d" % (x, y), "txt:-"], d.env).stdout
    words = [w for w in out.split() if w.startswith("#")]
    return words[-1][:7].upper() if words else None


def transparency(d, exe):
    # The panel gets a 32-bit visual, so the page's transparent shadow margin shows what lies below,
    # only when a compositing manager runs; without one those pixels would be black, so the window
    # stays opaque and paints them white.
    def panel(name, painted):
        proc = d.start(exe, d.data_dir(name))
        d.wait_loaded(proc)
        wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
        g = wait_for("the panel's place", lambda: (lambda g: g if g.get("x") == 345 else None)(d.geometry(wid)), 10)
        info = run(["xwininfo", "-id", str(wid)], d.env).stdout
        depth = [line.split(":")[1].strip() for line in info.splitlines() if line.strip().startswith("Depth:")]
        # The top-left corner is in the margin, the pixel left of it outside the panel, the middle
        # of the panel in the white tile area.
        pixels = lambda: (pixel(d, g["x"], g["y"]), pixel(d, g["x"] - 1, g["y"]),
                          pixel(d, g["x"] + 300, g["y"] + 300))
        seen = []
        try:
            wait_for("the panel's paint", lambda: seen.append(pixels()) or painted(*seen[-1]), 20, 0.2)
        except Failure:
            raise Failure("%s: corner, outside, middle pixels %r" % (name, seen[-1]))
        proc.terminate()
        proc.wait(timeout=20)
        return depth[0] if depth else info

    white = "#FFFFFF"
    check(not compositor_running(d), "a compositing manager runs before the test starts one")
    depth = panel("opaque", lambda c, outside, middle: middle == white and c == white and outside != white)
    check(depth == "24", "without a compositing manager the panel has depth %s" % depth)
    log = open(os.path.join(d.tmp, "xcompmgr.log"), "w")
    d.procs.append(subprocess.Popen(["xcompmgr"], env=d.env, stdout=log, stderr=log))
    wait_for("the compositing manager", lambda: compositor_running(d), 30)
    depth = panel("composited", lambda c, outside, middle: middle == white and c == outside)
    check(depth == "32", "under a compositing manager the panel has depth %s" % depth)


def engine_missing(d, exe):
    # A copy of the program without its web process extension cannot start the engine.
    folder = os.path.join(d.tmp, "bare")
    os.makedirs(folder)
    copy = os.path.join(folder, "tovo")
    shutil.copy(exe, copy)
    proc = d.start(copy, d.data_dir("bare-data"))
    box = wait_for("the error box", lambda: d.windows(cls="", pid=proc.pid) and
                   [w for w in d.windows(cls="", pid=proc.pid) if d.title(w) == "DLL ERROR"], 30)[0]
    run(["xdotool", "windowactivate", "--sync", str(box)], d.env)
    run(["xdotool", "key", "Return"], d.env)
    code = proc.wait(timeout=20)
    check(code != 0, "exit code %s" % code)
    check("tovo: page" not in d.log(proc), "a page was loaded")


def page_reload(d, exe):
    # location.reload() of the program's own page loads it again, bridge included.
    with open(os.path.join(PAGES, "reload.html"), encoding="utf-8") as f:
        page = f.read()
    data = d.data_dir("reload", cfg={"debug": "1"}, files={"ui/index.html": page})
    proc = d.start(exe, data)
    db = os.path.join(data, "JDB.json")

    wait_for("the second load", lambda: (read_json(db) or {}).get("loads") == 2, 60)
    time.sleep(1.0)  # a reload loop would count on
    check(read_json(db).get("loads") == 2, "loads: %r" % read_json(db))
    check(proc.poll() is None, "tovo ended")


def drag_move(d, exe):
    # "resize" "move" drags the panel with the pointer; dropped past the right edge of the screen,
    # it is pulled back so that its right edge touches the screen's.
    with open(os.path.join(PAGES, "drag.html"), encoding="utf-8") as f:
        page = f.read()
    data = d.data_dir("drag", cfg={"debug": "1", "left": "100", "top": "100"}, files={"ui/index.html": page})
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    wait_for("the panel's place", lambda: d.geometry(wid).get("x") == 100, 10)
    run(["xdotool", "mousemove", "--sync", "300", "300"], d.env)
    run(["xdotool", "mousedown", "1"], d.env)
    db = os.path.join(data, "JDB.json")
    r = wait_for("the move answer", lambda: read_json(db), 20)
    check(r.get("move") is True, "answer %r" % r)
    for step in range(1, 10):
        run(["xdotool", "mousemove", "--sync", str(300 + step * 100), "300"], d.env)
    run(["xdotool", "mouseup", "1"], d.env)
    g = wait_for("the panel back on screen", lambda: (lambda g: g if g.get("x") == 690 else None)(d.geometry(wid)), 15)
    check(g["y"] == 100, "geometry %r" % g)


def keep_on_screen(d, exe):
    # A saved position beyond the right edge of the only monitor: the right edges touch.
    proc = d.start(exe, d.data_dir("offscreen", cfg={"left": "1000", "top": "100", "width": "590", "height": "540"}))
    d.wait_loaded(proc)
    wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    g = wait_for("the panel's place", lambda: (lambda g: g if g.get("x") == 690 else None)(d.geometry(wid)), 10)
    check(g == {"x": 690, "y": 100, "width": 590, "height": 540}, "geometry %r" % g)


def tab_key(d, exe):
    with open(os.path.join(PAGES, "keys.html"), encoding="utf-8") as f:
        page = f.read()
    data = d.data_dir("keys", cfg={"debug": "1"}, files={"ui/index.html": page})
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    run(["xdotool", "windowactivate", "--sync", str(wid)], d.env)
    db = os.path.join(data, "JDB.json")

    def tabbed():
        run(["xdotool", "key", "Tab"], d.env)
        return read_json(db)
    r = wait_for("Tab to reach the page", tabbed, 20, 0.5)
    check(r.get("focused") == "b", "focus went to %r" % r)
    check(d.windows(pid=proc.pid) == [wid], "the panel lost its window")


def border_resize(d, exe):
    def drag_corner(name, lock):
        proc = d.start(exe, d.data_dir(name, cfg={"lockPanelSize": lock, "left": "100", "top": "100"}))
        d.wait_loaded(proc)
        wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
        wait_for("the panel's place", lambda: d.geometry(wid).get("x") == 100, 10)
        # Inside the 10 x 10 bottom-right corner zone, then drag 60 x 40 pixels outwards.
        run(["xdotool", "mousemove", "--sync", "686", "636"], d.env)
        run(["xdotool", "mousedown", "1"], d.env)
        for step in range(1, 7):
            run(["xdotool", "mousemove", "--sync", str(686 + step * 10), str(636 + step * 7)], d.env)
        run(["xdotool", "mouseup", "1"], d.env)
        return proc, wid

    proc, wid = drag_corner("resizable", "0")
    wait_for("the panel to grow", lambda: d.geometry(wid).get("width", 0) > 620, 15)
    proc.terminate()
    proc.wait(timeout=10)
    proc, wid = drag_corner("locked", "1")
    time.sleep(1.0)  # a resize, were it to happen, has had time to show
    g = d.geometry(wid)
    check(g["width"] == 590 and g["height"] == 540, "a locked panel was resized: %r" % g)


CASES = {f.__name__: f for f in (first_start, second_start, side_by_side, hidden_start, bridge, run_item, engine_missing,
                                 keep_on_screen, tab_key, border_resize, page_reload, drag_move,
                                 real_page_run, transparency)}


def main():
    return run_case(CASES)


if __name__ == "__main__":
    sys.exit(main())
