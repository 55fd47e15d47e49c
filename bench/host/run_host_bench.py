#!/usr/bin/env python3
"""Host benchmarks of the launcher under Xvfb + openbox, each beside a bare WebKitGTK reference
measured in the same run:
  1. start -> page load finished, tovo (small page through its own pages route) vs bare_webkit
     (the same page through a custom scheme); runs alternate; medians and the ratio.
  2. synchronous bridge round trip over 10,000 calls, tovo's sendMessage vs a bare synchronous POST
     to a custom scheme; median and p95 per call, the median of alternating rounds.
Usage: run_host_bench.py [--tovo EXE] [--runs N]  (default EXE: build/h-host-rel/tovo)"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from tovo_e2e import Desktop, wait_for  # noqa: E402


def build_bare(out_dir):
    exe = os.path.join(out_dir, "bare_webkit")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0", "webkit2gtk-4.1"],
                           stdout=subprocess.PIPE, text=True, check=True).stdout.split()
    subprocess.run(["cc", "-O2", "-o", exe, os.path.join(HERE, "bare_webkit.c")] + flags, check=True)
    return exe


def timed_start(args, env, marker, stream):
    """Spawns, waits for the first output line starting with `marker`; returns seconds and the process."""
    began = time.monotonic()
    proc = subprocess.Popen(args, env=env, stdout=subprocess.PIPE if stream == "stdout" else subprocess.DEVNULL,
                            stderr=subprocess.PIPE if stream == "stderr" else subprocess.DEVNULL, text=True)
    pipe = proc.stdout if stream == "stdout" else proc.stderr
    for line in pipe:
        if line.startswith(marker):
            took = time.monotonic() - began
            return took, proc, line
    raise RuntimeError("no %r from %s" % (marker, args[0]))


def stop(proc):
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def read_json(path):
    try:
        with open(path, encoding="utf-8-sig") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tovo", default=os.path.join(ROOT, "build", "h-host-rel", "tovo"))
    ap.add_argument("--runs", type=int, default=9)
    ap.add_argument("--calls", type=int, default=10000)
    ap.add_argument("--bridge-rounds", type=int, default=3)
    opt = ap.parse_args()
    d = Desktop()
    try:
        env = dict(d.env)
        env.pop("ASAN_OPTIONS", None)
        env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
        bare = build_bare(d.tmp)
        small = os.path.join(HERE, "page_small.html")
        with open(small, encoding="utf-8") as f:
            small_text = f.read()
        data = d.data_dir("start", cfg={"debug": "1"}, files={"ui/index.html": small_text})

        # --- 1. start -> load finished -------------------------------------------------------
        tovo_times, bare_times = [], []
        for i in range(opt.runs + 1):  # the first round warms caches and is not counted
            t, p, _ = timed_start([opt.tovo, "--data-dir", data], env, "tovo: loaded ", "stderr")
            stop(p)
            b, q, _ = timed_start([bare, small], env, "loaded after", "stdout")
            stop(q)
            if i > 0:
                tovo_times.append(t * 1000)
                bare_times.append(b * 1000)
        tm, bm = statistics.median(tovo_times), statistics.median(bare_times)

        # --- 2. bridge round trip ------------------------------------------------------------
        with open(os.path.join(HERE, "page_bridge.js"), encoding="utf-8") as f:
            lib = f.read()
        tovo_page = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>bridge bench</title></head><body>"
                     "<script>" + lib + "\nsetTimeout(function(){ benchCalls(function(){ return sendMessage("
                     "'loadCfg', 'getVersion'); }, %d, function(r){ sendMessage('JDB', 'save', JSON.stringify(r)); });"
                     " }, 300);</script></body></html>" % opt.calls)
        bdata = d.data_dir("bridge", cfg={"debug": "1"}, files={"ui/index.html": tovo_page})
        bare_page = os.path.join(d.tmp, "bare_bridge.html")
        with open(bare_page, "w", encoding="utf-8") as f:
            f.write("<!DOCTYPE html><html><head><meta charset='utf-8'></head><body><script>" + lib +
                    "\nfunction call(){ var x = new XMLHttpRequest(); x.open('POST', 'bench:call', false);"
                    " x.send('loadCfg&getVersion&undefined&undefined&undefined&undefined&'); return x.responseText; }"
                    "\nsetTimeout(function(){ benchCalls(call, %d, function(r){ var x = new XMLHttpRequest();"
                    " x.open('POST', 'bench:report', false); x.send(JSON.stringify(r)); }); }, 300);"
                    "</script></body></html>" % opt.calls)
        # Rounds alternate between the two so that a change of machine load hits both alike.
        tovo_rounds, bare_rounds = [], []
        for _ in range(opt.bridge_rounds):
            db = os.path.join(bdata, "JDB.json")
            if os.path.exists(db):
                os.remove(db)
            _, p, _ = timed_start([opt.tovo, "--data-dir", bdata], env, "tovo: loaded ", "stderr")
            tovo_rounds.append(wait_for("the bridge report", lambda: read_json(db), 300, 0.2))
            stop(p)
            _, q, line = timed_start([bare, bare_page], env, "report ", "stdout")
            bare_rounds.append(json.loads(line[len("report "):]))
            stop(q)
        tovo_bridge = {k: statistics.median(r[k] for r in tovo_rounds) for k in tovo_rounds[0]}
        bare_bridge = {k: statistics.median(r[k] for r in bare_rounds) for k in bare_rounds[0]}

        print("| figure | tovo | bare WebKitGTK (same run) | ratio |")
        print("|---|---|---|---|")
        print("| start -> load finished, median of %d (ms) | %.0f | %.0f | %.2f |" % (opt.runs, tm, bm, tm / bm))
        print("| start -> load finished, min / max (ms) | %.0f / %.0f | %.0f / %.0f | |" % (
            min(tovo_times), max(tovo_times), min(bare_times), max(bare_times)))
        for key, name in (("median_ms", "median"), ("p95_ms", "p95")):
            print("| synchronous call round trip, %s per call, %d calls in batches of 100, median of %d rounds (ms) | %.3f | %.3f | %.2f |" % (
                name, opt.calls, opt.bridge_rounds, tovo_bridge[key], bare_bridge[key], tovo_bridge[key] / bare_bridge[key]))
        print("\ntimer resolution in the page: %.4f ms (tovo), %.4f ms (bare)" % (
            tovo_bridge["timer_resolution_ms"], bare_bridge["timer_resolution_ms"]))
    finally:
        d.close()


if __name__ == "__main__":
    main()
