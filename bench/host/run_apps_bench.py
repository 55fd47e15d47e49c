#!/usr/bin/env python3
""""Add my applications" benchmark of the launcher under Xvfb + openbox: 300 desktop entries in a
folder of XDG_DATA_DIRS (generated, spread over the menu categories, their icons named in the
system's icon theme or in a theme of their own), imported into a fresh, shown panel by "tovo --import-apps",
timed until JDB.json holds all 300 items. Beside it, in the same run and alternating with it:
  - the same request with a folder of 1 entry (what the request, the page and one save cost);
  - 300 plain files handed over by "tovo --import" (the drop import, the same number of items).
Each is timed from the moment the running copy has received the request (its trace line) and,
for the applications, also from the start of the command (which adds starting a second process
of the program); the host's share comes from its trace line. Medians and p90.
Usage: run_apps_bench.py [--tovo EXE] [--runs N] [--entries N]"""
import argparse
import glob
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from tovo_e2e import Desktop, wait_for  # noqa: E402
from import_e2e import SaveCounter, read_json  # noqa: E402

CATEGORIES = ["AudioVideo;Player;", "Development;IDE;", "Education;Science;", "Game;BoardGame;",
              "Graphics;2DGraphics;", "Network;WebBrowser;", "Office;WordProcessor;",
              "Settings;DesktopSettings;", "System;Monitor;", "Utility;TextEditor;", "X-Vendor;"]


def p90(values):
    return sorted(values)[max(0, int(round(0.9 * len(values))) - 1)]


def make_entries(folder, count, icon_png):
    """`count` desktop entries under folder/applications. The icon themes of the system are linked
    beside them, so names are looked up as on a desktop: every third entry names an icon of the
    system's theme, the others an icon of their own in a hicolor theme under folder/icons (every
    tenth by its full path)."""
    apps = os.path.join(folder, "applications")
    theme = os.path.join(folder, "icons", "hicolor")
    icons = os.path.join(theme, "48x48", "apps")
    os.makedirs(apps)
    os.makedirs(icons)
    shutil.copy("/usr/share/icons/hicolor/index.theme", theme)
    for name in os.listdir("/usr/share/icons"):
        if name != "hicolor":
            os.symlink(os.path.join("/usr/share/icons", name), os.path.join(folder, "icons", name))
    legacy = sorted(os.path.basename(p)[:-4] for p in glob.glob("/usr/share/icons/Adwaita/48x48/legacy/*.png")
                    if not p.endswith(".symbolic.png"))
    for k in range(count):
        icon = "tovo-bench-app-%03d" % k
        shutil.copy(icon_png, os.path.join(icons, icon + ".png"))
        if k % 10 == 9:
            icon = os.path.join(icons, icon + ".png")
        elif k % 3 == 0 and legacy:
            icon = legacy[k % len(legacy)]
        with open(os.path.join(apps, "tovo-bench-app-%03d.desktop" % k), "w", encoding="utf-8") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Bench Application %03d\n"
                    "Name[de]=Testanwendung %03d\nComment=Generated for the benchmark\n"
                    "Exec=/bin/true --app-%03d %%U\nIcon=%s\nCategories=%s\n"
                    % (k, k, k, icon, CATEGORIES[k % len(CATEGORIES)]))


def item_count(data):
    doc = read_json(os.path.join(data, "JDB.json"))
    if not isinstance(doc, dict) or not isinstance(doc.get("data"), dict):
        return 0
    return sum(len(g.get("item") or {}) for g in doc["data"].values() if isinstance(g, dict))


def one_round(d, exe, tag, args, xdg, expected):
    """One fresh panel, one request; returns (received -> saved, command started -> saved, host's
    listing). "Received" is when the running copy writes its trace line of the request, which it
    does before it acts on it; the command itself returns at about the same time, so the log is
    polled while it runs."""
    d.env["XDG_DATA_DIRS"] = xdg
    data = d.data_dir(tag)
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    time.sleep(0.5)  # the first frame's own work (tiles, icons of the hint) has settled
    saves = SaveCounter(data)
    seen = [0]

    def all_saved():
        if saves.poll() == seen[0]:
            return False
        seen[0] = saves.saves
        return item_count(data) >= expected

    log = open(proc.log_path, encoding="utf-8", errors="replace")
    log.seek(0, os.SEEK_END)
    pending = ""
    received = done = None
    started = time.monotonic()
    cli = subprocess.Popen([exe, "--data-dir", data] + args, env=d.env)
    while done is None:
        now = time.monotonic()
        if received is None:
            pending += log.read()
            if "tovo: request @Tova-IPC:" in pending:
                received = now
        if all_saved():
            done = now
        if now - started > 120:
            raise RuntimeError("JDB.json never held %d items" % expected)
        time.sleep(0.001)
    assert received is not None and cli.wait(timeout=60) == 0
    log.close()
    host = None
    if args[0] == "--import-apps":
        m = wait_for("the trace line",
                     lambda: re.search(r"listed (\d+) installed applications in ([\d.]+) ms", d.log(proc)), 10)
        assert int(m.group(1)) == expected, m.group(0)
        host = float(m.group(2)) / 1000
    saves.close()
    proc.terminate()
    proc.wait(timeout=10)
    return done - received, done - started, host


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tovo", default=os.path.join(ROOT, "build", "linux-release", "tovo"))
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--entries", type=int, default=300)
    a = ap.parse_args()
    exe = os.path.abspath(a.tovo)
    d = Desktop()
    try:
        png = "/usr/share/icons/hicolor/48x48/apps/chromium.png"
        many, one = os.path.join(d.tmp, "xdg-many"), os.path.join(d.tmp, "xdg-one")
        make_entries(many, a.entries, png)
        make_entries(one, 1, png)
        files = os.path.join(d.tmp, "files")
        os.makedirs(files)
        dropped = []
        for k in range(a.entries):
            p = os.path.join(files, "file %03d.txt" % k)
            open(p, "w").close()
            dropped.append(p)
        r = {"apps": [], "apps_cmd": [], "apps_host": [], "one": [], "one_cmd": [], "one_host": [],
             "drop": []}
        for i in range(a.runs):
            t, c, h = one_round(d, exe, "apps%d" % i, ["--import-apps"], many, a.entries)
            r["apps"].append(t)
            r["apps_cmd"].append(c)
            r["apps_host"].append(h)
            t, c, h = one_round(d, exe, "one%d" % i, ["--import-apps"], one, 1)
            r["one"].append(t)
            r["one_cmd"].append(c)
            r["one_host"].append(h)
            t, _, _ = one_round(d, exe, "drop%d" % i, ["--import"] + dropped, one, a.entries)
            r["drop"].append(t)
            print("round %d: apps %.0f ms (command %.0f, host %.1f), one %.0f ms, drop %.0f ms" % (
                i + 1, r["apps"][-1] * 1000, r["apps_cmd"][-1] * 1000, r["apps_host"][-1] * 1000,
                r["one"][-1] * 1000, r["drop"][-1] * 1000), flush=True)
        doc = read_json(os.path.join(d.tmp, "apps0", "JDB.json"))
        icons = [i.get("ico", "") for g in doc["data"].values() for i in (g.get("item") or {}).values()]
        print("icons of the first import: %d in the system's theme, %d of their own, %d none" % (
            sum("/Adwaita/" in i for i in icons), sum("tovo-bench-app" in i for i in icons),
            sum(i == "" for i in icons)))
        for k, v in r.items():
            print("%-9s median %8.1f ms  p90 %8.1f ms" % (k, statistics.median(v) * 1000, p90(v) * 1000))
        print("ratio apps/one %.1f, apps/drop %.2f" % (
            statistics.median(r["apps"]) / statistics.median(r["one"]),
            statistics.median(r["apps"]) / statistics.median(r["drop"])))
    finally:
        d.close()


if __name__ == "__main__":
    main()
