#!/usr/bin/env python3
"""Soak of the real program under Xvfb + openbox: show/hide cycles by the panel hotkey (XTest key
presses, each waiting for the X server's MapNotify / UnmapNotify), then search-and-run journeys
(hotkey, type a search, Enter: the first result runs a small recorder script and the panel hides).
The panel holds 1,000 items. PSS of the program and its web processes is read after the first
thousand of each and at the end; the growth between them, crashes and failed journeys are printed.
Beside the PSS, the private part of it (anonymous and shared-memory pages): the pages mapped from
library files are shared with every other process using the same libraries, so their share in the
PSS moves when unrelated processes on the machine start or end; the private part does not.
--every N also prints both, per process, every N cycles and journeys; --pause S waits S seconds
after each map and unmap of a journey (the unpaced journeys lose presses made while the window
manager is still taking the focus from the unmapped panel).
Usage: soak.py [--tovo EXE] [--cycles N] [--journeys N] [--every N] [--pause S]
(default EXE: build/linux-release/tovo)"""
import argparse
import json
import os
import stat
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "bench", "host"))
from tovo_e2e import Desktop, wait_for  # noqa: E402
from hotkey_bench import MAP_NOTIFY, UNMAP_NOTIFY, X  # noqa: E402
from startup_bench import memory_kb  # noqa: E402


def total(memory, which):
    return sum(v[which] for v in memory.values())


def database(recorder):
    items = {}
    for i in range(1000):
        soak = i % 100 == 0  # ten items the journeys find
        items[str(1001 + i)] = {
            "o": i, "n": ("soak target %d" % i) if soak else ("Program %d" % i),
            "u": recorder if soak else "/usr/bin/program-%d" % i, "p": "", "d": "", "pc": "",
            "ar": False, "t": 0, "ico": "", "key": ""}
    return json.dumps({"CI": 2001, "data": {"1": {"order": 0, "fixed": False, "name": "Programs",
                                                  "item": items}}})


def drain(x):
    """Forgets the events already queued."""
    while x.x11.XPending(x.dpy):
        x.x11.XNextEvent(x.dpy, x.event)


X.drain = drain


class Panel:
    def __init__(self, x, window):
        self.x, self.window = x, window
        self.ctrl, self.alt, self.t = x.code("Control_L"), x.code("Alt_L"), x.code("t")
        x.watch(window)

    def hotkey(self):
        x = self.x
        for code in (self.ctrl, self.alt, self.t):
            x.key(code, True)
        for code in (self.t, self.alt, self.ctrl):
            x.key(code, False)

    def keys(self, names):
        for name in names:
            code = self.x.code(name)
            self.x.key(code, True)
            self.x.key(code, False)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tovo", default=os.path.join(ROOT, "build", "linux-release", "tovo"))
    ap.add_argument("--cycles", type=int, default=10000)
    ap.add_argument("--journeys", type=int, default=2000)
    ap.add_argument("--every", type=int, default=0)
    ap.add_argument("--pause", type=float, default=0.0)
    opt = ap.parse_args()
    d = Desktop()
    try:
        env = dict(d.env)
        env.pop("ASAN_OPTIONS", None)
        d.env = env
        count = os.path.join(d.tmp, "runs")
        recorder = os.path.join(d.tmp, "recorder.sh")
        with open(recorder, "w") as f:
            f.write("#!/bin/sh\necho run >> '%s'\n" % count)
        os.chmod(recorder, stat.S_IRWXU)
        data = d.data_dir("soak", cfg={"HotKey": "Ctrl+Alt+T", "hidePanelStart": "1", "hidePanelRun": "1", "fullScreenMode": os.environ.get("SOAK_FSM", "1")},
                          files={"JDB.json": database(recorder)})
        proc = d.start(opt.tovo, data)
        d.wait_loaded(proc)
        window = wait_for("the hidden panel", lambda: d.windows(pid=proc.pid, visible=False))[0]
        x = X(d.display)
        panel = Panel(x, window)
        pss = {}
        began = time.monotonic()

        def sample(what, n, last):
            """Records the thousandth and the last step; prints every --every steps."""
            if n != 1000 and n != last and not (opt.every and n % opt.every == 0):
                return
            time.sleep(1)
            memory = memory_kb(proc.pid)
            if n == 1000 or n == last:
                pss["%s %d" % (what, n)] = memory
            if opt.every:
                print("%s %d: %s" % (what, n, ", ".join(
                    "%s %.1f (private %.1f)" % (k, v[0] / 1024, v[1] / 1024)
                    for k, v in sorted(memory.items()) if v[0] > 1024)), flush=True)

        def toggle_to(shown):
            """One hotkey press and its map or unmap; on a miss, counts it and puts the panel in
            the wanted state again before going on."""
            panel.hotkey()
            try:
                x.wait_type(MAP_NOTIFY if shown else UNMAP_NOTIFY)
                return 0
            except RuntimeError:
                misses[shown] += 1
                if bool(d.windows(pid=proc.pid)) != shown:
                    panel.hotkey()
                    time.sleep(0.5)
                x.drain()
                return 1

        misses = {True: 0, False: 0}
        failures = 0
        for n in range(1, opt.cycles + 1):
            failures += toggle_to(True)
            failures += toggle_to(False)
            sample("cycles", n, opt.cycles)
            if proc.poll() is not None:
                break
        cycles_s = time.monotonic() - began

        began = time.monotonic()
        lost = 0
        for n in range(1, opt.journeys + 1):
            if proc.poll() is not None:
                break
            lost += toggle_to(True)
            time.sleep(max(0.02, opt.pause))
            panel.keys(["s", "o", "a", "k", "space", "t"])
            time.sleep(0.05)
            panel.keys(["Return"])
            try:
                x.wait_type(UNMAP_NOTIFY)
            except RuntimeError:
                lost += 1
                if d.windows(pid=proc.pid):
                    toggle_to(False)
            time.sleep(opt.pause)
            sample("journeys", n, opt.journeys)
        journeys_s = time.monotonic() - began
        time.sleep(1)
        runs = sum(1 for _ in open(count)) if os.path.exists(count) else 0
        alive = proc.poll() is None

        print("| soak | count | time | failures |")
        print("|---|---|---|---|")
        print("| show/hide cycles by the hotkey | %d | %.0f s | %d presses without their map/unmap within 5 s |"
              % (opt.cycles, cycles_s, failures))
        print("| search-and-run journeys | %d | %.0f s | %d presses or runs without their map/unmap within 5 s; %d runs recorded |"
              % (opt.journeys, journeys_s, lost, runs))
        print("\nmissed shows %d, missed hides %d" % (misses[True], misses[False]))
        print("\nprogram still running at the end: %s" % ("yes" if alive else "NO (exit %s)" % proc.returncode))
        print("\n| the program and its web processes | PSS, MB | private part, MB |")
        print("|---|---|---|")
        for k, v in pss.items():
            print("| after %s | %.1f | %.1f |" % (k, total(v, 0) / 1024, total(v, 1) / 1024))
        keys = list(pss)
        for what in ("cycles", "journeys"):
            ks = [k for k in keys if k.startswith(what)]
            if len(ks) == 2:
                a, b = pss[ks[0]], pss[ks[1]]
                print("| growth, %s: last vs first thousand | %+.1f | %+.1f |" % (
                    what, (total(b, 0) - total(a, 0)) / 1024, (total(b, 1) - total(a, 1)) / 1024))
    finally:
        d.close()


if __name__ == "__main__":
    main()
