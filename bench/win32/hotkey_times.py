#!/usr/bin/env python3
"""Hotkey press → panel shown, for the Windows program under Wine: tovo.exe with the test engine
library, its panel loaded and hidden, HotKey=Ctrl+Alt+F8; the reference is a bare popup window of
the same size toggled by RegisterHotKey in a minimal program (bench/win32/hotkey_probe.cpp
"bare"). One probe process presses the two hotkeys in turn (injected with SendInput) and times each
press until the window is visible, so both see the same load. A window manager (openbox) runs, as
on a desktop: without one, Wine holds every hide of an activated window for 2 s waiting for a
window manager to withdraw it.

Run after building the windows preset (tovo and tovo_win32_tests), inside a display:
    xvfb-run -a -s "-screen 0 1280x1024x24" python3 bench/win32/hotkey_times.py [presses]
Uses WINEPREFIX (default build/wineprefix); compiles the probe with the MinGW compiler."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.join(ROOT, "build", "windows")


def pct(values, p):
    s = sorted(values)
    return s[min(len(s) - 1, int(round(p / 100.0 * (len(s) - 1))))]


def main():
    numbers = [a for a in sys.argv[1:] if a.isdigit()]
    presses = int(numbers[0]) if numbers else 200
    env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    env.setdefault("WINEPREFIX", os.path.join(ROOT, "build", "wineprefix"))
    folder = tempfile.mkdtemp(prefix="tovo-hotkey-bench-")
    procs = []
    try:
        probe = os.path.join(folder, "hotkey_probe.exe")
        subprocess.run(["x86_64-w64-mingw32-g++-posix", "-O2", "-static",
                        os.path.join(ROOT, "bench", "win32", "hotkey_probe.cpp"), "-o", probe],
                       check=True)
        shutil.copy(os.path.join(BUILD, "tovo.exe"), folder)
        shutil.copy(os.path.join(BUILD, "win32-tests", "engine", "mb.dll"), folder)
        with open(os.path.join(folder, "cfg.ini"), "w") as f:
            f.write("[cfg]\r\nhidePanelStart=1\r\nHotKeyEnable=1\r\nHotKey=Ctrl+Alt+F8\r\n")
        # Wine's helpers live on: they must not hold our output pipe.
        subprocess.run(["wineserver", "-p"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        procs.append(subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL))
        time.sleep(1)
        for args in (["wine", os.path.join(folder, "tovo.exe")], ["wine", probe, "bare"]):
            procs.append(subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL))
        time.sleep(8)  # both windows exist, the page is loaded
        with tempfile.TemporaryFile(mode="w+") as f:
            subprocess.run(["wine", probe, "measure", str(presses)], env=env, check=True,
                           stdout=f, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
            f.seek(0)
            out = f.read()
    finally:
        for p in reversed(procs):
            p.terminate()
            p.wait(timeout=10)
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        shutil.rmtree(folder, ignore_errors=True)
    tovo, bare, missedTovo, missedBare = [], [], 0, 0
    for line in out.split("\n"):
        if line.strip():
            t, b = (float(v) / 1000.0 for v in line.split())
            # Not shown within 5 s: counted apart (the pair is left out of the figures).
            missedTovo += t < 0
            missedBare += b < 0
            if t < 0 or b < 0:
                continue
            tovo.append(t)
            bare.append(b)
    mt, mb = statistics.median(tovo), statistics.median(bare)
    print("%d presses each counted; not shown within 5 s: tovo %d, bare %d"
          % (len(tovo), missedTovo, missedBare))
    print("| figure | tovo.exe | bare window (same run) | ratio |")
    print("|---|---|---|---|")
    print("| press → shown, median (ms) | %.2f | %.2f | %.2f |" % (mt, mb, mt / mb))
    print("| press → shown, p95 (ms) | %.2f | %.2f | %.2f |"
          % (pct(tovo, 95), pct(bare, 95), pct(tovo, 95) / pct(bare, 95)))
    if "--raw" in sys.argv:
        print(out)


if __name__ == "__main__":
    main()
