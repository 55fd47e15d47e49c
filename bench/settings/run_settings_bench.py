#!/usr/bin/env python3
"""Settings benchmark under Xvfb + openbox, in the real program: one saved setting -> the open
panel repainted with the new value (save in the settings window, host reload, the panel's
loadCfg(), two frames), beside a page reload of the same panel -> first loadCfg() painted, in
the same run. The launcher page is the real one with a timing hook appended (bench/settings/
panel_hook.js), served as a developer override (debug=1); the settings window runs a small page
that saves a new window name every 400 ms.
Usage: run_settings_bench.py [--tovo EXE]  (default EXE: build/linux-release/tovo)"""
import argparse
import json
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from tovo_e2e import Desktop, shipped_page_file, wait_for  # noqa: E402


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tovo", default=os.path.join(ROOT, "build", "linux-release", "tovo"))
    opt = ap.parse_args()
    ui = os.path.join(ROOT, "ui")
    index = read(os.path.join(ui, "index.html")).replace(
        "</body>", "<script>\n" + read(os.path.join(HERE, "panel_hook.js")) + "</script>\n</body>")
    files = {"ui/index.html": index, "ui/set.html": read(os.path.join(HERE, "set_bench.html"))}
    for name in ("main.js", "main.less", "set.js", "set.less"):
        files["ui/" + name] = read(shipped_page_file(opt.tovo, name))
    d = Desktop()
    try:
        env = d.env
        env.pop("ASAN_OPTIONS", None)
        data = d.data_dir("bench", cfg={"debug": "1"}, files=files)
        proc = d.start(opt.tovo, data)
        db = os.path.join(data, "JDB.json")

        def result():
            if proc.poll() is not None:
                raise RuntimeError("tovo ended:\n" + d.log(proc))
            try:
                return json.loads(read(db)).get("bench")
            except (OSError, ValueError):
                return None
        try:
            r = wait_for("the benchmark's report", result, 120, 0.5)
        except Exception:
            print(d.log(proc)[-3000:])
            raise
        reload_ms = r["reload"][1:16]
        save_ms = r["save"][1:51]
        rm, sm = statistics.median(reload_ms), statistics.median(save_ms)
        q = lambda xs, p: sorted(xs)[min(len(xs) - 1, int(p * len(xs)))]
        print("| measure | runs | median ms | p90 ms |")
        print("|---|---|---|---|")
        print("| saved setting -> panel repainted with the new value | %d | %.1f | %.1f |" % (len(save_ms), sm, q(save_ms, 0.9)))
        print("| reference: page reload -> first loadCfg() painted | %d | %.1f | %.1f |" % (len(reload_ms), rm, q(reload_ms, 0.9)))
        print("| of which: save -> the panel's loadCfg() begins (bridge, write, 1 ms timer, reload and apply) | %d | %.1f | %.1f |" % (len(r["host"][1:51]), statistics.median(r["host"][1:51]), q(r["host"][1:51], 0.9)))
        print("| of which: the panel's loadCfg() itself | %d | %.1f | %.1f |" % (len(r["page"][1:51]), statistics.median(r["page"][1:51]), q(r["page"][1:51], 0.9)))
        print("\nratio of medians (saved setting / reload): %.2f" % (sm / rm))
    finally:
        d.close()


if __name__ == "__main__":
    main()
