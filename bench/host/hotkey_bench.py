#!/usr/bin/env python3
"""Hotkey benchmark under Xvfb + openbox: XTest key press of the panel hotkey -> the X server's
MapNotify of the hidden, loaded panel, over many presses, beside a bare GTK window toggled from a
key grab (bare_hotkey.c) measured in the same run; and `tovo --toggle` process start -> mapped.
With --also EXE, a second build of the program (for example one from before a change) runs beside
them with its own hotkey and takes its turn at every press, so both builds are compared in one run.
Usage: hotkey_bench.py [--tovo EXE] [--also EXE] [--presses N] [--toggles N]"""
import argparse
import ctypes
import ctypes.util
import os
import select
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from tovo_e2e import Desktop, wait_for  # noqa: E402

MAP_NOTIFY, UNMAP_NOTIFY = 19, 18
STRUCTURE_NOTIFY_MASK = 1 << 17


class X:
    def __init__(self, display):
        x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.x11, self.xtst = x11, xtst
        self.dpy = x11.XOpenDisplay(display.encode())
        self.fd = x11.XConnectionNumber(self.dpy)
        self.event = ctypes.create_string_buffer(192)

    def code(self, name):
        return self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))

    def watch(self, window):
        self.x11.XSelectInput(self.dpy, window, STRUCTURE_NOTIFY_MASK)
        self.x11.XSync(self.dpy, 0)

    def key(self, code, down):
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        self.x11.XFlush(self.dpy)

    def wait_type(self, wanted, timeout=5.0):
        deadline = time.monotonic() + timeout
        while True:
            while self.x11.XPending(self.dpy):
                self.x11.XNextEvent(self.dpy, self.event)
                if ctypes.c_int.from_buffer(self.event).value == wanted:
                    return time.monotonic()
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError("no event %d" % wanted)
            select.select([self.fd], [], [], left)


def press_to_map(x, targets, presses):
    """For each (window, key name) in `targets`: the times (ms) of key press -> MapNotify, with Ctrl
    and Alt held; the targets take turns, so that both see the same load of the machine."""
    ctrl, alt = x.code("Control_L"), x.code("Alt_L")
    for window, _ in targets:
        x.watch(window)
    samples = [[] for _ in targets]
    for _ in range(presses):
        for n, (window, name) in enumerate(targets):
            key = x.code(name)
            x.key(ctrl, True)
            x.key(alt, True)
            began = time.monotonic()
            x.key(key, True)
            mapped = x.wait_type(MAP_NOTIFY)
            samples[n].append((mapped - began) * 1000)
            x.key(key, False)
            x.key(key, True)  # hide again
            x.wait_type(UNMAP_NOTIFY)
            x.key(key, False)
            x.key(alt, False)
            x.key(ctrl, False)
            time.sleep(0.02)
    return samples


def summary(samples):
    s = sorted(samples)
    return statistics.median(s), s[min(len(s) - 1, int(len(s) * 0.95))]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tovo", default=os.path.join(ROOT, "build", "linux-release", "tovo"))
    ap.add_argument("--presses", type=int, default=200)
    ap.add_argument("--toggles", type=int, default=30)
    ap.add_argument("--also", help="a second build of tovo, pressed in turn with the others")
    args = ap.parse_args()
    d = Desktop()
    try:
        bare = os.path.join(d.tmp, "bare_hotkey")
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0", "x11"],
                               stdout=subprocess.PIPE, text=True, check=True).stdout.split()
        subprocess.run(["cc", "-O2", "-o", bare, os.path.join(HERE, "bare_hotkey.c")] + flags, check=True)
        env = dict(d.env)
        env.pop("TOVO_TRACE", None)

        def loaded_panel(exe, name, key):
            data = d.data_dir(name, cfg={"HotKey": "Ctrl+Alt+" + key, "hidePanelStart": "1"})
            proc = d.start(exe, data)
            d.wait_loaded(proc)
            # A panel that started hidden has no window yet: show it once, then hide it.
            subprocess.run([exe, "--data-dir", data, "--toggle"], env=env, check=True)
            window = wait_for("the panel window", lambda: d.windows(pid=proc.pid), 30)[0]
            subprocess.run([exe, "--data-dir", data, "--toggle"], env=env, check=True)
            wait_for("the panel to hide", lambda: not d.windows(pid=proc.pid), 30)
            return proc, data, window

        tovo, data, panel = loaded_panel(args.tovo, "bench", "T")
        other = loaded_panel(args.also, "also", "U") if args.also else None
        ref = subprocess.Popen([bare, "y"], env=env, stdout=subprocess.PIPE, text=True)
        d.procs.append(ref)
        window = int(ref.stdout.readline().split()[1], 16)
        x = X(d.display)
        targets = [(panel, "t"), (window, "y")] + ([(other[2], "u")] if other else [])
        samples = press_to_map(x, targets, args.presses)
        ours, theirs = samples[0], samples[1]
        # The command line: process start -> panel mapped (and hidden again by a second toggle).
        toggles = []
        for _ in range(args.toggles):
            began = time.monotonic()
            p = subprocess.Popen([args.tovo, "--data-dir", data, "--toggle"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            mapped = x.wait_type(MAP_NOTIFY)
            toggles.append((mapped - began) * 1000)
            p.wait()
            subprocess.run([args.tovo, "--data-dir", data, "--toggle"], env=env, check=True)
            x.wait_type(UNMAP_NOTIFY)
        for proc in [tovo] + ([other[0]] if other else []):
            proc.terminate()
            proc.wait(timeout=20)
    finally:
        d.close()
    om, op = summary(ours)
    rm, rp = summary(theirs)
    print("hotkey press -> mapped, %d presses: tovo median %.2f ms p95 %.2f ms; bare GTK median %.2f ms "
          "p95 %.2f ms; ratio of medians %.2f" % (args.presses, om, op, rm, rp, om / rm))
    if other:
        am, ap_ = summary(samples[2])
        print("%s: median %.2f ms p95 %.2f ms; ratio of medians to bare %.2f"
              % (args.also, am, ap_, am / rm))
    if toggles:
        tm, tp = summary(toggles)
        print("tovo --toggle start -> mapped, %d runs: median %.1f ms p95 %.1f ms" % (args.toggles, tm, tp))


if __name__ == "__main__":
    main()
