#!/usr/bin/env python3
"""Icon cache rebuild of 1,000 items of mixed kinds with an empty cache, in the real program under
Xvfb + openbox, through its own bridge (tests/e2e/pages/icons.html as the page):
  - time from the first "CREATE iconCache" until every icon has been answered to the page;
  - time the page spends asking (the bridge answers at once, the files are made in the background);
  - bridge round trip (mean of 200 calls) while nothing runs, beside the same while the files are made.
Usage: run_icons_bench.py [--tovo EXE] [--runs N]   (default EXE: build/linux-release/tovo)"""
import argparse
import json
import os
import shutil
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from tovo_e2e import Desktop, run, wait_for  # noqa: E402


def mixed_items(folder, count):
    """`count` targets: programs, their desktop entries, folders, documents, pictures, custom icons."""
    os.makedirs(folder, exist_ok=True)
    programs = sorted(os.path.join("/usr/bin", n) for n in os.listdir("/usr/bin"))
    programs = [p for p in programs if os.path.isfile(p) and os.access(p, os.X_OK)]
    entries = sorted(os.path.join("/usr/share/applications", n)
                     for n in os.listdir("/usr/share/applications") if n.endswith(".desktop"))
    picture = os.path.join(folder, "picture.png")
    run(["convert", "-size", "256x256", "gradient:#ff8800-#0066ff", picture], os.environ)
    icon = os.path.join(ROOT, "tests", "fixtures", "icons", "red.ico")
    items = []
    for i in range(count):
        kind = i % 6
        if kind == 0:
            spec = programs[i % len(programs)]
        elif kind == 1:
            spec = entries[i % len(entries)]
        elif kind == 2:
            spec = os.path.join(folder, "dir%d" % i)
            os.makedirs(spec, exist_ok=True)
        elif kind == 3:
            spec = os.path.join(folder, "doc%d.%s" % (i, ("txt", "pdf", "odt", "html", "zip")[i % 5]))
            with open(spec, "w") as f:
                f.write("x")
        elif kind == 4:
            spec = os.path.join(folder, "pic%d.png" % i)
            shutil.copyfile(picture, spec)
        else:
            spec = programs[i % len(programs)] + "|" + icon + ",0"
        items.append([10000 + i, spec])
    return items


def one_run(d, exe, items, n):
    with open(os.path.join(ROOT, "tests", "e2e", "pages", "icons.html"), encoding="utf-8") as f:
        page = f.read()
    data = d.data_dir("run%d" % n, cfg={"debug": "1"},
                      files={"ui/index.html": page,
                             "JDB.json": json.dumps({"items": items, "rounds": 200})})
    proc = d.start(exe, data)
    db = os.path.join(data, "JDB.json")

    def report():
        try:
            with open(db, encoding="utf-8-sig") as f:
                r = json.load(f)
            return r if "items" not in r else None
        except (OSError, ValueError):
            return None
    r = wait_for("the page's report", report, 120, 0.2)
    proc.terminate()
    proc.wait(timeout=20)
    made = len(os.listdir(os.path.join(data, "cache", "icon")))
    return r, made


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tovo", default=os.path.join(ROOT, "build", "linux-release", "tovo"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--items", type=int, default=1000)
    args = ap.parse_args()
    d = Desktop()
    try:
        items = mixed_items(os.path.join(d.tmp, "targets"), args.items)
        rows = []
        for n in range(args.runs):
            r, made = one_run(d, os.path.abspath(args.tovo), items, n)
            if r.get("error") or r["failed"]:
                print("run %d: %r" % (n, {k: r[k] for k in r if k != "created"}))
            rows.append(r)
            print("run %d: all icons %.0f ms, asking %.0f ms, round trip idle %.3f ms, busy %.3f ms,"
                  " %d answered, %d files" % (n, r["allIconsMs"], r["queueMs"], r["idleRoundTripMs"],
                                               r["busyRoundTripMs"], r["loaded"], made))
        med = lambda k: statistics.median(x[k] for x in rows)  # noqa: E731
        print("median: all icons %.0f ms; asking %.0f ms; round trip idle %.3f ms, during the"
              " rebuild %.3f ms (ratio %.2f)" % (med("allIconsMs"), med("queueMs"),
                                                  med("idleRoundTripMs"), med("busyRoundTripMs"),
                                                  med("busyRoundTripMs") / med("idleRoundTripMs")))
    finally:
        d.close()


if __name__ == "__main__":
    main()
