#!/usr/bin/env python3
"""Icon cache rebuild of 1,000 items of mixed kinds with an empty cache, in the real program under
Xvfb + openbox, through its own bridge (tests/e2e/pages/icons.html as the page):
  - time from the first "CREATE iconCache" until every icon has been answered to the page;
  - time the page spends asking (the bridge answers at once, the files are made in the background);
  - bridge round trip (mean of 200 calls) while nothing runs, beside the same while the files are made.
With --show, the shipped launcher page instead shows a panel of those items with a warm cache
(memory cache on, filled by an earlier run), beside the same panel whose targets are all missing
(every icon then answered with the program's blank picture, no file, no extraction):
  - start -> the last icon request of the first screen answered (the program's trace);
  - PSS of the program and its web engine processes 3 s after the panel was hidden (trimmed).
Usage: run_icons_bench.py [--tovo EXE] [--runs N] [--show]   (default EXE: build/linux-release/tovo)"""
import argparse
import json
import os
import shutil
import signal
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from tovo_e2e import Desktop, run, shipped_page_file, wait_for  # noqa: E402
from startup_bench import pss_kb  # noqa: E402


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
    made = len(os.listdir(os.path.join(d.cache_dir(data), "icon")))
    return r, made


SHOW_PROBE = """<script>
// Hides the panel once its icons have had time to load; the program then traces its icon requests.
setTimeout(function () { sendMessage('button', '1002'); }, 6000);
</script>
</body>"""


def show_run(d, exe, data, jdb_text):
    with open(os.path.join(data, "JDB.json"), "w", encoding="utf-8") as f:
        f.write(jdb_text)
    began = time.monotonic() * 1000.0
    proc = d.start(exe, data)

    def traced():
        for line in d.log(proc).splitlines():
            if line.startswith("tovo: icon requests "):
                words = line.split()
                return {"icons": int(words[3].rstrip(",")), "lastIconMs": float(words[6]) - began}
        return None
    r = wait_for("the icon trace", traced, 120, 0.1)
    time.sleep(3.0)  # hidden: trimmed at once
    r["pss"] = pss_kb(proc.pid)
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=30)
    return r


def show_bench(d, exe, runs, count):
    targets = mixed_items(os.path.join(d.tmp, "targets"), count)
    with open(os.path.join(ROOT, "ui", "index.html"), encoding="utf-8") as f:
        index = f.read().replace("</body>", SHOW_PROBE)
    files = {"ui/index.html": index}
    for name in ("main.js", "main.less"):
        with open(shipped_page_file(exe, name), encoding="utf-8") as f:
            files["ui/" + name] = f.read()

    def jdb(missing):
        items = {}
        for o, (i, spec) in enumerate(targets):
            target, _, icon = spec.partition("|")
            rec = {"o": o, "oc": 0, "ar": False, "n": "item %d" % i, "p": "", "d": "", "pc": 0, "t": "",
                   "u": target + (".missing" if missing else "")}
            if icon:
                rec["ico"] = icon
            items[str(i)] = rec
        return json.dumps({"CI": 1000, "DI": 20000, "data": {"1000": {"order": 0, "fixed": False,
                                                                     "name": "Items", "item": items}}})
    cfg = {"MemoryCache": "1", "debug": "1", "enableActiveMemoryManagement": "1"}
    warm = d.data_dir("warm", cfg=cfg, files=files)
    blank = d.data_dir("blank", cfg=cfg, files=files)
    show_run(d, exe, warm, jdb(False))  # fills the icon cache and the memory cache
    show_run(d, exe, blank, jdb(True))
    rows = {"warm": [], "blank": []}
    for n in range(runs):
        for kind, data in (("warm", warm), ("blank", blank)):
            r = show_run(d, exe, data, jdb(kind == "blank"))
            rows[kind].append(r)
            print("run %d %s: last icon %.0f ms (%d icons), PSS %.1f MB" %
                  (n, kind, r["lastIconMs"], r["icons"], r["pss"] / 1024.0))
    med = lambda kind, k: statistics.median(x[k] for x in rows[kind])  # noqa: E731
    print("median: last icon of the first screen %.0f ms warm vs %.0f ms blank (ratio %.2f);"
          " PSS %.1f MB vs %.1f MB (+%.1f MB)" %
          (med("warm", "lastIconMs"), med("blank", "lastIconMs"),
           med("warm", "lastIconMs") / med("blank", "lastIconMs"),
           med("warm", "pss") / 1024.0, med("blank", "pss") / 1024.0,
           (med("warm", "pss") - med("blank", "pss")) / 1024.0))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tovo", default=os.path.join(ROOT, "build", "linux-release", "tovo"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--items", type=int, default=1000)
    ap.add_argument("--show", action="store_true")
    args = ap.parse_args()
    d = Desktop()
    try:
        if args.show:
            show_bench(d, os.path.abspath(args.tovo), args.runs, args.items)
            return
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
