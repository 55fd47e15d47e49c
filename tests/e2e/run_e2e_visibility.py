#!/usr/bin/env python3
"""End-to-end tests of the panel's visibility under Xvfb + openbox: saved geometry, hiding on focus
loss and mouse-out, edge and corner docking, the mouse-button triggers and the full-screen rule:
run_e2e_visibility.py TOVO_EXE CASE."""
import ctypes
import json
import ctypes.util
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import Desktop, Failure, check, run, wait_for  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "pages")


def read_cfg(data):
    values = {}
    try:
        with open(os.path.join(data, "cfg.ini"), encoding="utf-8-sig", errors="replace") as f:
            for line in f:
                if "=" in line:
                    k, v = line.rstrip("\n").split("=", 1)
                    values[k] = v
    except OSError:
        pass
    return values


def shown(d, proc):
    return bool(d.windows(pid=proc.pid))


def panel_id(d, proc):
    return wait_for("the panel window", lambda: d.windows(pid=proc.pid, visible=False))[0]


def start_loaded(d, exe, data):
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    return proc


def pointer(d, x, y):
    run(["xdotool", "mousemove", "--sync", str(x), str(y)], d.env)


def trace_count(d, proc, line):
    return d.traces(proc).count(line)


def place(d, wid):
    g = d.geometry(wid)
    return (g.get("x"), g.get("y"))


def wait_place(d, wid, xy, timeout=10):
    return wait_for("the panel at %r (last %r)" % (xy, place(d, wid)), lambda: place(d, wid) == xy, timeout)


class Probe:
    """Another program's window (xev) at a given place, which reports the clicks it gets."""

    def __init__(self, d, geometry, name="probe"):
        self.log_path = os.path.join(d.tmp, name + ".xev")
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen(["stdbuf", "-oL", "xev", "-geometry", geometry, "-name", name],
                                     env=d.env, stdout=self.log, stderr=subprocess.STDOUT)
        d.procs.append(self.proc)
        found = wait_for("the probe window", lambda: run(
            ["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name], d.env).stdout.split())
        self.wid = int(found[0])

    def presses(self, button):
        with open(self.log_path, errors="replace") as f:
            text = f.read()
        return sum(1 for block in text.split("\n\n")
                   if block.startswith("ButtonPress event") and "button %d," % button in block)


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEventBuffer(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def make_full_screen(d, wid):
    """Asks the window manager to put `wid` in full-screen state (_NET_WM_STATE_FULLSCREEN)."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEventBuffer)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(d.display.encode())
    if not dpy:
        raise Failure("cannot open " + d.display)
    ev = XEventBuffer()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.window = wid
    ev.xclient.message_type = x11.XInternAtom(dpy, b"_NET_WM_STATE", 0)
    ev.xclient.format = 32
    ev.xclient.data[0] = 1  # add
    ev.xclient.data[1] = x11.XInternAtom(dpy, b"_NET_WM_STATE_FULLSCREEN", 0)
    ev.xclient.data[3] = 1
    mask = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
    x11.XSendEvent(dpy, x11.XDefaultRootWindow(dpy), 0, mask, ctypes.byref(ev))
    x11.XSync(dpy, 0)
    x11.XCloseDisplay(dpy)


def saved_geometry(d, exe):
    # The page's drag handle moves the panel; quitting keeps the place in cfg.ini, and the next
    # start opens there.
    with open(os.path.join(PAGES, "drag.html"), encoding="utf-8") as f:
        page = f.read()
    data = d.data_dir("saved", cfg={"debug": "1", "left": "100", "top": "100"}, files={"ui/index.html": page})
    proc = start_loaded(d, exe, data)
    wid = panel_id(d, proc)
    wait_place(d, wid, (100, 100))
    pointer(d, 300, 300)
    run(["xdotool", "mousedown", "1"], d.env)
    time.sleep(0.3)
    for step in range(1, 6):
        pointer(d, 300 + step * 40, 300 + step * 30)
    run(["xdotool", "mouseup", "1"], d.env)
    wait_place(d, wid, (300, 250))
    wait_for("left/top in cfg.ini", lambda: read_cfg(data).get("left") == "300", 10)
    check(run([exe, "--data-dir", data, "--quit"], d.env).returncode == 0, "quit refused")
    proc.wait(timeout=20)
    cfg = read_cfg(data)
    check((cfg.get("left"), cfg.get("top"), cfg.get("width"), cfg.get("height")) == ("300", "250", "590", "540"),
          "cfg.ini %r" % cfg)
    proc = start_loaded(d, exe, data)
    wid = panel_id(d, proc)
    wait_place(d, wid, (300, 250))

    # A locked position is neither dragged nor saved.
    run([exe, "--data-dir", data, "--quit"], d.env)
    proc.wait(timeout=20)
    with open(os.path.join(data, "cfg.ini"), "a") as f:
        f.write("lockPanelPosition=1\n")
    proc = start_loaded(d, exe, data)
    wid = panel_id(d, proc)
    wait_place(d, wid, (300, 250))
    pointer(d, 500, 400)
    run(["xdotool", "mousedown", "1"], d.env)
    for step in range(1, 6):
        pointer(d, 500 + step * 40, 400)
    run(["xdotool", "mouseup", "1"], d.env)
    time.sleep(0.8)
    check(place(d, wid) == (300, 250), "a locked panel moved to %r" % (place(d, wid),))
    check(read_cfg(data).get("left") == "300", "cfg.ini %r" % read_cfg(data))


ALERT_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>alert check</title></head>
<body><script>
// The page's own message box takes the focus from the panel when asked.
document.addEventListener('keydown', function (e) { if (e.key === 'a') alert('from the page'); });
</script></body></html>"""


def kill_focus(d, exe):
    data = d.data_dir("focus", cfg={"hidePanelKillFocus": "1", "left": "100", "top": "100", "debug": "1"},
                      files={"ui/index.html": ALERT_PAGE})
    proc = start_loaded(d, exe, data)
    wid = panel_id(d, proc)
    wait_for("the panel shown", lambda: shown(d, proc))
    run(["xdotool", "windowactivate", "--sync", str(wid)], d.env)
    time.sleep(0.5)
    check(shown(d, proc), "the panel hid while it had the focus")
    # The program's own message box takes the focus: the panel stays.
    run(["xdotool", "key", "a"], d.env)
    box = wait_for("the page's message box", lambda: [w for w in d.windows(cls=None, pid=proc.pid) if w != wid], 10)
    time.sleep(0.5)
    check(shown(d, proc), "the panel hid behind its own message box")
    run(["xdotool", "windowactivate", "--sync", str(box[0])], d.env)
    run(["xdotool", "key", "Return"], d.env)
    wait_for("the box to close", lambda: d.windows(cls=None, pid=proc.pid) == [wid], 10)
    check(shown(d, proc), "the panel hid when its message box closed")
    probe = Probe(d, "300x200+800+500")
    run(["xdotool", "windowactivate", "--sync", str(probe.wid)], d.env)
    wait_for("the panel to hide on focus loss", lambda: not shown(d, proc), 10)


def mouse_out(d, exe):
    data = d.data_dir("mouseout", cfg={"hidePanelMouseOut": "1", "left": "100", "top": "100"})
    proc = start_loaded(d, exe, data)
    wait_for("the panel shown", lambda: shown(d, proc))
    pointer(d, 300, 300)
    pointer(d, 350, 320)
    time.sleep(0.5)
    check(shown(d, proc), "the panel hid with the pointer on it")
    pointer(d, 1000, 700)
    wait_for("the panel to hide when the pointer leaves", lambda: not shown(d, proc), 10)


def edge_top(d, exe):
    # Docked at the top edge: it slides out at the start, leaving 4 pixels; resting on them brings
    # it back to the top; the pointer leaving sends it out again; moving along the strip does not.
    data = d.data_dir("edge", cfg={"edgeHide": "1", "left": "100", "top": "0", "edgeShowDelay": "400"})
    pointer(d, 1000, 700)
    proc = start_loaded(d, exe, data)
    wid = panel_id(d, proc)
    wait_for("the slide out", lambda: not shown(d, proc), 10)
    count = len(d.traces(proc))
    pointer(d, 300, 10)  # below the 4-pixel strip
    d.wait_trace(proc, "edge 300,10 off", count)
    check(not shown(d, proc), "the panel came back from below its strip")
    # Moving over the strip, never resting 400 ms: one xdotool run, 50 ms a step.
    moves = []
    for x in range(200, 600, 10):
        moves += ["mousemove", "--sync", str(x), "1", "sleep", "0.05"]
    run(["xdotool"] + moves, d.env)
    d.wait_trace(proc, "edge 590,1 rest", count)
    check("panel shown" not in d.traces(proc)[count:], "a moving pointer brought the panel back")
    check(not shown(d, proc), "a moving pointer brought the panel back")
    pointer(d, 300, 1)
    wait_for("the slide in", lambda: shown(d, proc), 10)
    wait_place(d, wid, (100, 0))
    run(["import", "-window", "root", os.path.join(d.tmp, "edge-in.png")], d.env)
    pointer(d, 400, 200)  # on the panel
    time.sleep(0.3)
    check(shown(d, proc), "hid with the pointer on it")
    pointer(d, 1000, 700)
    wait_for("the slide out after leaving", lambda: not shown(d, proc), 10)
    cfg = read_cfg(data)
    check(cfg.get("top") == "0", "a slide was saved: %r" % cfg)


def desk_corner(d, exe):
    data = d.data_dir("corner", cfg={"deskCornerShow": "1", "left": "690", "top": "260", "hidePanelStart": "1",
                                     "edgeHide": "1"})
    pointer(d, 600, 400)
    proc = start_loaded(d, exe, data)
    d.wait_trace(proc, "corner 600,400 miss")
    check(not shown(d, proc), "shown at the start")
    count = len(d.traces(proc))
    pointer(d, 0, 0)  # the wrong corner
    d.wait_trace(proc, "corner 0,0 miss", count)
    check("panel shown" not in d.traces(proc), "shown from the wrong corner: %r" % d.traces(proc))
    check(not shown(d, proc), "shown from the wrong corner")
    pointer(d, 1279, 799)
    wait_for("the corner to show the panel", lambda: shown(d, proc), 5)
    pointer(d, 300, 300)  # leaving a panel in its corner hides it
    wait_for("the panel to hide", lambda: not shown(d, proc), 5)


def middle_desktop(d, exe):
    # The middle button on the desktop toggles the panel; a middle click in another window still
    # reaches that window and toggles nothing.
    data = d.data_dir("middle", cfg={"mouseMiddleDesktopShow": "1", "mouseHotKey": "520", "hidePanelStart": "1",
                                     "left": "100", "top": "100"})
    proc = start_loaded(d, exe, data)
    probe = Probe(d, "300x200+900+500")
    pointer(d, 1000, 100)  # the bare desktop
    run(["xdotool", "click", "2"], d.env)
    wait_for("the panel shown by a desktop click", lambda: shown(d, proc), 5)
    run(["xdotool", "click", "2"], d.env)
    wait_for("the panel hidden by a desktop click", lambda: not shown(d, proc), 5)
    toggles = trace_count(d, proc, "mouse trigger toggle")
    pointer(d, 1000, 600)  # over the probe
    run(["xdotool", "click", "2"], d.env)
    wait_for("the probe to get the middle click", lambda: probe.presses(2) >= 1, 5)
    # The triggers take the clicks in order: once the next one, on the desktop, has shown the
    # panel, the one on the probe has been dealt with too, and must have toggled nothing.
    pointer(d, 1000, 100)
    run(["xdotool", "click", "2"], d.env)
    wait_for("the next desktop click to show the panel", lambda: shown(d, proc), 5)
    check(trace_count(d, proc, "mouse trigger toggle") == toggles + 1,
          "a click in another window toggled the panel: %r" % d.traces(proc))
    pointer(d, 1000, 600)
    run(["xdotool", "click", "1"], d.env)  # other buttons are never taken
    wait_for("the probe to get the left click", lambda: probe.presses(1) >= 1, 5)


def full_screen(d, exe):
    # A window covering the whole screen in front: the button trigger (anywhere) does nothing and
    # takes nothing; the edge strip does not bring a docked panel back.
    data = d.data_dir("fullscreen", cfg={"mouseHotKeyEnable": "1", "mouseMiddleTogglePanel": "1",
                                         "edgeHide": "1", "left": "100", "top": "0", "edgeShowDelay": "0"})
    pointer(d, 1000, 700)
    proc = start_loaded(d, exe, data)
    wait_for("the slide out", lambda: not shown(d, proc), 10)
    probe = Probe(d, "400x300+400+300", "fullscreen")
    run(["xdotool", "windowactivate", "--sync", str(probe.wid)], d.env)
    make_full_screen(d, probe.wid)
    wait_for("the probe to fill the screen", lambda: "FULLSCREEN" in d.prop(probe.wid, "_NET_WM_STATE") and (
        lambda g: (g.get("x"), g.get("y"), g.get("width"), g.get("height")) == (0, 0, 1280, 800))(
            d.geometry(probe.wid)), 10)
    count = len(d.traces(proc))
    pointer(d, 600, 400)
    run(["xdotool", "click", "2"], d.env)
    wait_for("the full-screen window to get the middle click", lambda: probe.presses(2) >= 1, 5)
    d.wait_trace(proc, "mouse trigger quiet", count)
    pointer(d, 300, 1)
    d.wait_trace(proc, "edge 300,1 quiet", count)
    check("panel shown" not in d.traces(proc)[count:], "a trigger acted over a full-screen window")
    check(not shown(d, proc), "a trigger acted over a full-screen window")
    # Without the full-screen window the same click toggles, and is taken.
    run(["xdotool", "windowkill", str(probe.wid)], d.env)
    pointer(d, 600, 400)
    time.sleep(0.3)
    run(["xdotool", "click", "2"], d.env)
    wait_for("the click to toggle the panel", lambda: shown(d, proc), 5)


def task_list_double(d, exe):
    # A left double click on a dock (the task list) toggles the panel; a slow double click or one on
    # the desktop does not. The clicks are only watched, never taken.
    data = d.data_dir("tasklist", cfg={"dblclickShowTask": "1", "hidePanelStart": "1", "left": "100", "top": "100",
                                       "mouseHotKeyEnable": "1", "mouseMiddleTogglePanel": "1"})
    dock_log = open(os.path.join(d.tmp, "trayer.log"), "w")
    d.procs.append(subprocess.Popen(["trayer", "--edge", "bottom", "--align", "left", "--widthtype", "pixel",
                                     "--width", "300", "--height", "30", "--SetDockType", "true"],
                                    env=d.env, stdout=dock_log, stderr=dock_log))
    wait_for("the dock", lambda: "_NET_WM_WINDOW_TYPE_DOCK" in run(
        ["xprop", "-id", (run(["xdotool", "search", "--onlyvisible", "--class", "trayer"], d.env).stdout.split()
                          or ["0"])[0], "_NET_WM_WINDOW_TYPE"], d.env).stdout, 20)
    proc = start_loaded(d, exe, data)
    pointer(d, 600, 300)  # the desktop
    run(["xdotool", "click", "--repeat", "2", "--delay", "60", "1"], d.env)
    run(["xdotool", "click", "2"], d.env)  # the button trigger is off while the double click is on
    time.sleep(0.4)  # the first click of a double click may be anywhere: let the last one expire
    pointer(d, 100, 785)  # the dock
    run(["xdotool", "click", "1"], d.env)
    time.sleep(0.4)
    run(["xdotool", "click", "1"], d.env)
    time.sleep(0.4)
    # The clicks are taken in order: once the quick double click below has shown the panel, the
    # ones above have been dealt with, and none of them may have toggled.
    run(["xdotool", "click", "--repeat", "2", "--delay", "60", "1"], d.env)
    wait_for("the double click on the dock to show the panel", lambda: shown(d, proc), 5)
    check(trace_count(d, proc, "mouse trigger toggle") == 1 and trace_count(d, proc, "panel shown") == 1,
          "a slow double click, one on the desktop or the middle button toggled: %r" % d.traces(proc))
    time.sleep(0.3)
    run(["xdotool", "click", "--repeat", "2", "--delay", "60", "1"], d.env)
    wait_for("a second double click to hide it", lambda: not shown(d, proc), 5)


def scale_two(d, exe):
    # At GDK scale 2 the toolkit doubles every logical pixel already: a first start must neither
    # zoom the page nor enlarge the panel once more.
    d.env["GDK_SCALE"] = "2"
    data = d.data_dir("scale2")
    proc = start_loaded(d, exe, data)
    wid = panel_id(d, proc)
    g = wait_for("the panel's size", lambda: (lambda g: g if g.get("width") else None)(d.geometry(wid)), 10)
    run(["import", "-window", "root", os.path.join(d.tmp, "scale2.png")], d.env)
    check((g["width"], g["height"]) == (2 * 590, 2 * 540), "panel of %r device pixels" % g)
    check("zoomLevel" not in read_cfg(data), "zoom stored: %r" % read_cfg(data))


CLICK_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>click check</title>
<style>html, body { margin: 0; height: 100%; background: #eee; }</style></head>
<body><script>
// Counts the middle-button presses the page gets.
var middle = 0;
document.addEventListener('mousedown', function (e) {
  if (e.button === 1) sendMessage('JDB', 'save', JSON.stringify({ middle: ++middle }));
});
</script></body></html>"""


def middle_anywhere(d, exe):
    # The middle button toggles the panel over any other window, which never sees that click; over
    # the panel itself the click reaches the page and toggles nothing.
    data = d.data_dir("anywhere", cfg={"mouseHotKeyEnable": "1", "mouseMiddleTogglePanel": "1", "mouseHotKey": "520",
                                       "left": "100", "top": "100", "debug": "1"},
                      files={"ui/index.html": CLICK_PAGE})
    proc = start_loaded(d, exe, data)
    probe = Probe(d, "300x200+900+500")
    wait_for("the panel shown", lambda: shown(d, proc))
    pointer(d, 300, 300)  # on the panel
    run(["xdotool", "click", "2"], d.env)
    db = os.path.join(data, "JDB.json")

    def middles():
        try:
            with open(db, encoding="utf-8-sig") as f:
                return json.load(f).get("middle", 0)
        except (OSError, ValueError):
            return 0
    wait_for("the page to get the middle click", lambda: middles() == 1, 5)
    check(shown(d, proc), "a click on the panel toggled it")
    pointer(d, 1000, 600)  # on the other window
    run(["xdotool", "click", "2"], d.env)
    wait_for("the click in another window to hide the panel", lambda: not shown(d, proc), 5)
    run(["xdotool", "click", "2"], d.env)
    wait_for("the next click to show it", lambda: shown(d, proc), 5)
    run(["xdotool", "click", "1"], d.env)
    wait_for("the left click to reach the window", lambda: probe.presses(1) >= 1, 5)
    check(probe.presses(2) == 0, "the other window saw %d middle clicks" % probe.presses(2))


CASES = {f.__name__: f for f in (saved_geometry, middle_anywhere, scale_two, task_list_double, kill_focus, mouse_out, edge_top, desk_corner, middle_desktop,
                                 full_screen)}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print("usage: run_e2e_visibility.py TOVO_EXE {%s}" % ",".join(CASES), file=sys.stderr)
        return 2
    exe, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    d = Desktop(2560, 1600) if case == "scale_two" else Desktop()
    try:
        CASES[case](d, exe)
    except Failure as e:
        print("FAIL %s: %s" % (case, e), file=sys.stderr)
        for name in os.listdir(d.tmp):
            if name.endswith(".log"):
                with open(os.path.join(d.tmp, name), errors="replace") as f:
                    print("--- %s\n%s" % (name, f.read()[-4000:]), file=sys.stderr)
        return 1
    finally:
        shots = os.environ.get("TOVO_E2E_SHOTS")  # a folder that keeps the screenshots
        if shots:
            os.makedirs(shots, exist_ok=True)
            for name in os.listdir(d.tmp):
                if name.endswith(".png"):
                    shutil.copy(os.path.join(d.tmp, name), shots)
        d.close()
    print("ok %s" % case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
