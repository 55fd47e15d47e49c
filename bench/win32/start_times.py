#!/usr/bin/env python3
"""Whole-process timing of the Windows program under Wine: how long a second start from the same
data folder takes to hand the show request to the running copy and end, against the reference of
the same executable answering --version (process start and exit under Wine, nothing else).

Run after building the windows preset (tovo and tovo_win32_tests), inside a display:
    xvfb-run -a python3 bench/win32/start_times.py [runs]
Uses WINEPREFIX (default build/wineprefix) and the test engine library of tests/win32."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.join(ROOT, "build", "windows")


def timed(cmd, env):
    start = time.monotonic()
    code = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    return (time.monotonic() - start) * 1000.0, code


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 9
    env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    env.setdefault("WINEPREFIX", os.path.join(ROOT, "build", "wineprefix"))
    folder = tempfile.mkdtemp(prefix="tovo-bench-")
    try:
        shutil.copy(os.path.join(BUILD, "tovo.exe"), folder)
        shutil.copy(os.path.join(BUILD, "win32-tests", "engine", "mb.dll"), folder)
        with open(os.path.join(folder, "cfg.ini"), "w") as f:
            f.write("[cfg]\r\nhidePanelStart=1\r\n")
        exe = os.path.join(folder, "tovo.exe")
        subprocess.run(["wineserver", "-p"], env=env)
        first = subprocess.Popen(["wine", exe], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(5)  # the first copy is up and owns the instance event
        version, second = [], []
        for _ in range(runs):  # interleaved, so load changes hit both alike
            ms, code = timed(["wine", exe, "--version"], env)
            assert code == 0
            version.append(ms)
            ms, code = timed(["wine", exe], env)
            assert code == 0, "second start ended with %d" % code
            second.append(ms)
        assert first.poll() is None, "the first copy ended"
        first.terminate()
        first.wait(timeout=10)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    mv, ms = statistics.median(version), statistics.median(second)
    print("| measure | median ms | max ms | reference (same run) | median ms | max ms | ratio |")
    print("|---|---|---|---|---|---|---|")
    print("| second start: show request sent, process ended | %.0f | %.0f | `tovo.exe --version` | %.0f | %.0f | %.2f |"
          % (ms, max(second), mv, max(version), ms / mv))


if __name__ == "__main__":
    main()
