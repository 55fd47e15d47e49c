#!/usr/bin/env python3
"""Drop-import benchmark of the launcher under Xvfb + openbox, each figure beside a reference
measured in the same run:
  1. import of 1,000 files handed to the running copy by "tovo --import" -> JDB.json saved (the
     page has added every item and saved once), against an import of 1 file; the host's own share
     comes from its trace line.
  2. responsiveness: a second start's show request (a whole second process) sent right after the
     1,000-file import was handed over -> the hidden panel mapped, against the same show request
     with nothing being imported.
Runs alternate; medians and p90. Usage: run_import_bench.py [--tovo EXE] [--runs N]"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from tovo_e2e import Desktop, wait_for  # noqa: E402
from import_e2e import SaveCounter  # noqa: E402


def p90(values):
    return sorted(values)[max(0, int(round(0.9 * len(values))) - 1)]


def one_round(d, exe, files, show, tag):
    data = d.data_dir(tag, cfg={"hidePanelStart": "1"})
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    saves = SaveCounter(data)
    handed = time.monotonic()
    if files:
        subprocess.run([exe, "--data-dir", data, "--import"] + files, env=d.env, check=True, timeout=60)
        handed = time.monotonic()  # the running copy has read the request and is importing
    shown = None
    if show:
        asked = time.monotonic()
        subprocess.run([exe, "--data-dir", data], env=d.env, check=True, timeout=60)
        wait_for("the panel to show", lambda: d.windows(pid=proc.pid), 30, 0.002)
        shown = time.monotonic() - asked
    saved = None
    if files:
        wait_for("the save", lambda: saves.poll() >= 1, 120, 0.002)
        saved = time.monotonic() - handed
    host = None
    if files:
        m = wait_for("the trace line", lambda: re.search(r"imported (\d+) of \d+ dropped in ([\d.]+) ms", d.log(proc)), 10)
        host = float(m.group(2)) / 1000
    saves.close()
    proc.terminate()
    proc.wait(timeout=10)
    return saved, host, shown


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tovo", default=os.path.join(ROOT, "build", "linux-release", "tovo"))
    ap.add_argument("--runs", type=int, default=7)
    a = ap.parse_args()
    exe = os.path.abspath(a.tovo)
    d = Desktop()
    try:
        folder = os.path.join(d.tmp, "files")
        os.makedirs(folder)
        many = []
        for k in range(1000):
            p = os.path.join(folder, "file %04d.txt" % k)
            open(p, "w").close()
            many.append(p)
        r = {"save1": [], "save1000": [], "host1": [], "host1000": [], "show": [], "show1000": []}
        for i in range(a.runs):
            s, h, _ = one_round(d, exe, many[:1], False, "one%d" % i)
            r["save1"].append(s)
            r["host1"].append(h)
            s, h, _ = one_round(d, exe, many, False, "many%d" % i)
            r["save1000"].append(s)
            r["host1000"].append(h)
            _, _, sh = one_round(d, exe, [], True, "show%d" % i)
            r["show"].append(sh)
            _, _, sh = one_round(d, exe, many, True, "showmany%d" % i)
            r["show1000"].append(sh)
        for k, v in r.items():
            print("%-9s median %8.1f ms  p90 %8.1f ms" % (k, statistics.median(v) * 1000, p90(v) * 1000))
        print("ratio save1000/save1 %.1f, show1000/show %.2f" % (
            statistics.median(r["save1000"]) / statistics.median(r["save1"]),
            statistics.median(r["show1000"]) / statistics.median(r["show"])))
    finally:
        d.close()


if __name__ == "__main__":
    main()
