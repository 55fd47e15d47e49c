#!/usr/bin/env python3
"""Panel visibility benchmarks of the real program under Xvfb + openbox:
  1. trigger -> panel mapped: a press of the mouse trigger button (root button grab) against a
     press of the panel hotkey (root key grab), alternating in one run; median and p95 of each and
     their ratio. The clock runs from the XTest event to the MapNotify of the panel window seen by
     a separate X client.
  2. a slide out of a panel docked at the top edge: hotkey press -> UnmapNotify, against the sum of
     the slide's pauses (steps x 3 ms).
  3. CPU time of the UI process over 60 s while hidden and docked at an edge, with the corner
     poll, and with neither (reference), the three side by side.
Usage: run_visibility_bench.py [--tovo EXE] [--clicks N] [--idle SECONDS]
(default EXE: build/linux-release/tovo)"""
import argparse
import ctypes
import ctypes.util
import os
import select
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from tovo_e2e import Desktop, run, wait_for  # noqa: E402

MAP_NOTIFY, UNMAP_NOTIFY = 19, 18
STRUCTURE_NOTIFY = 1 << 17


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


class XClient:
    def __init__(self, display):
        x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        t = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        t.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                           ctypes.c_ulong]
        self.x, self.t = x, t
        self.dpy = x.XOpenDisplay(display.encode())
        self.fd = x.XConnectionNumber(self.dpy)

    def watch(self, wid):
        self.x.XSelectInput(self.dpy, wid, STRUCTURE_NOTIFY)
        self.x.XSync(self.dpy, 0)
        self.drain()

    def drain(self):
        ev = XEvent()
        while self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, ctypes.byref(ev))

    def wait_event(self, kind, timeout=2.0):
        """Seconds (monotonic) at which an event of `kind` arrived, or None."""
        ev = XEvent()
        deadline = time.monotonic() + timeout
        while True:
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, ctypes.byref(ev))
                if ev.type == kind:
                    return time.monotonic()
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.fd], [], [], left)

    def move(self, x, y):
        self.t.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x.XSync(self.dpy, 0)

    def button(self, number):
        self.t.XTestFakeButtonEvent(self.dpy, number, 1, 0)
        self.t.XTestFakeButtonEvent(self.dpy, number, 0, 0)
        self.x.XFlush(self.dpy)

    def key(self, name):
        code = self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(name.encode()))
        self.t.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.t.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x.XFlush(self.dpy)


def start(d, exe, name, cfg, window=True):
    data = d.data_dir(name, cfg=cfg)
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    if not window:  # a panel hidden from the start has no X window yet
        return proc, None
    wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid, visible=False))[0]
    return proc, wid


def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100.0 * (len(values) - 1))))]


def toggle_latency(d, exe, clicks):
    proc, wid = start(d, exe, "trigger", {"mouseHotKeyEnable": "1", "mouseMiddleTogglePanel": "1",
                                          "mouseHotKey": "519", "HotKey": "F9", "left": "100", "top": "100"})
    c = XClient(d.display)
    c.watch(wid)
    c.move(1000, 700)  # on the bare desktop, away from the panel
    c.key("F9")
    if c.wait_event(UNMAP_NOTIFY, 5) is None:
        raise RuntimeError("the panel did not hide")
    times = {"mouse": [], "key": []}
    actions = {"mouse": lambda: c.button(2), "key": lambda: c.key("F9")}
    for i in range(clicks * 2):
        kind = "mouse" if i % 2 == 0 else "key"
        began = time.monotonic()
        actions[kind]()
        mapped = c.wait_event(MAP_NOTIFY, 5)
        if mapped is None:
            raise RuntimeError("no map after a %s trigger" % kind)
        if i >= 2:  # one warm-up round each
            times[kind].append((mapped - began) * 1000)
        actions[kind]()
        if c.wait_event(UNMAP_NOTIFY, 5) is None:
            raise RuntimeError("no unmap after a %s trigger" % kind)
        time.sleep(0.01)
    proc.terminate()
    proc.wait(timeout=10)
    return times


def slide_out(d, exe, rounds):
    proc, wid = start(d, exe, "slide", {"edgeHide": "1", "left": "100", "top": "0", "HotKey": "F9",
                                        "edgeShowDelay": "0"})
    c = XClient(d.display)
    c.move(1000, 700)
    c.watch(wid)
    c.wait_event(UNMAP_NOTIFY, 5)  # the start slides it out
    out = []
    for _ in range(rounds):
        c.key("F9")  # slides in
        if c.wait_event(MAP_NOTIFY) is None:
            raise RuntimeError("no slide in")
        time.sleep(0.3)
        c.drain()
        began = time.monotonic()
        c.key("F9")  # slides out
        unmapped = c.wait_event(UNMAP_NOTIFY)
        if unmapped is None:
            raise RuntimeError("no slide out")
        out.append((unmapped - began) * 1000)
        time.sleep(0.1)
    proc.terminate()
    proc.wait(timeout=10)
    return out


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle_cpu(exe, seconds):
    setups = {"no poll (reference)": {"hidePanelStart": "1", "left": "100", "top": "100"},
              "edge poll, docked at the top": {"edgeHide": "1", "left": "100", "top": "0"},
              "corner poll, hidden in a corner": {"deskCornerShow": "1", "left": "690", "top": "260",
                                                  "hidePanelStart": "1"}}
    desktops, procs = [], {}
    try:
        for name, cfg in setups.items():
            d = Desktop()
            desktops.append(d)
            run(["xdotool", "mousemove", "640", "400"], d.env)
            procs[name] = start(d, exe, "idle", cfg, window=False)[0]
        time.sleep(5)  # let the page settle
        before = {n: cpu_seconds(p.pid) for n, p in procs.items()}
        time.sleep(seconds)
        return {n: (cpu_seconds(p.pid) - before[n]) / seconds * 100 for n, p in procs.items()}
    finally:
        for d in desktops:
            d.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tovo", default=os.path.join(ROOT, "build", "linux-release", "tovo"))
    ap.add_argument("--clicks", type=int, default=200)
    ap.add_argument("--idle", type=float, default=60)
    args = ap.parse_args()
    exe = os.path.abspath(args.tovo)

    d = Desktop()
    try:
        times = toggle_latency(d, exe, args.clicks)
        slides = slide_out(d, exe, 20)
    finally:
        d.close()
    m, k = statistics.median(times["mouse"]), statistics.median(times["key"])
    print("trigger -> mapped over %d each: mouse median %.2f ms (p95 %.2f), key median %.2f ms (p95 %.2f), "
          "ratio %.2f" % (len(times["mouse"]), m, pct(times["mouse"], 95), k, pct(times["key"], 95), m / k))
    nominal = 11 * 3  # 11 steps of 50 px with a 3 ms pause after each, then the final place
    print("slide out at the top edge over %d: median %.1f ms (p95 %.1f), pauses %d ms, ratio %.2f"
          % (len(slides), statistics.median(slides), pct(slides, 95), nominal, statistics.median(slides) / nominal))
    for name, share in idle_cpu(exe, args.idle).items():
        print("idle CPU over %.0f s, %s: %.3f %% of one core" % (args.idle, name, share))
    return 0


if __name__ == "__main__":
    sys.exit(main())
