#!/usr/bin/env python3
"""Cold start of the real launcher page, beside a bare WebKitGTK window, in one run under Xvfb +
openbox (software rendering):
  tovo, 1,000 items   start -> the first frame showing the styled tiles of the shown group
  tovo, empty         start -> the first frame of the styled, empty panel
  bare WebKitGTK      start -> the first frame of a small page through a custom scheme
Both programs report the page's own clock reading of that frame (the animation frame before it is
drawn); the time counts from just before the process is spawned. Runs alternate; medians, p90 and
the ratios of medians. Then the idle memory (PSS of the program and its web processes) of a
loaded, hidden panel with 1,000 items after the trimming delay, beside the bare window.
With --also EXE (repeatable), other builds of the program (for example from before a change) start
with the same 1,000 items in every round too, so the builds are compared in one run.
Usage: startup_bench.py [--tovo EXE] [--also EXE] [--runs N]   (default EXE: build/linux-release/tovo)"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, HERE)
from tovo_e2e import Desktop  # noqa: E402
from run_host_bench import build_bare, stop  # noqa: E402


def database(items):
    group = {"order": 0, "fixed": False, "name": "Programs", "item": {}}
    for i in range(items):
        group["item"][str(1001 + i)] = {
            "o": i, "n": "Program %d" % i, "u": "/usr/bin/program-%d" % i, "p": "", "d": "",
            "pc": "", "ar": False, "t": 0, "ico": "", "key": ""}
    return json.dumps({"CI": 1000 + items, "data": {"1": group}})


def spawn_until(args, env, stream, marker):
    """Spawns, reads `stream` until a line starting with `marker`; returns (line, process, began)."""
    began = time.time() * 1000
    proc = subprocess.Popen(args, env=env, text=True,
                            stdout=subprocess.PIPE if stream == "stdout" else subprocess.DEVNULL,
                            stderr=subprocess.PIPE if stream == "stderr" else subprocess.DEVNULL)
    for line in (proc.stdout if stream == "stdout" else proc.stderr):
        if line.startswith(marker):
            return line, proc, began
    raise RuntimeError("no %r from %s" % (marker, args[0]))


def painted(line):
    return float(line.split()[line.split().index("at") + 1])


def process_tree(root_pid):
    """A process and every descendant (the web processes), from /proc."""
    children = {}
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open("/proc/%s/stat" % pid) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(pid))
            except (OSError, ValueError, IndexError):
                pass
    out, todo = [], [root_pid]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo += children.get(pid, [])
    return out


def memory_kb(root_pid):
    """{process name: (PSS, private PSS)} of a process and its descendants, in KB; the private
    PSS is the anonymous and shared-memory part (Pss_Anon + Pss_Shmem)."""
    out = {}
    for pid in process_tree(root_pid):
        try:
            with open("/proc/%d/comm" % pid) as f:
                name = f.read().strip()
            fields = {}
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    parts = line.split()
                    if parts and parts[0] in ("Pss:", "Pss_Anon:", "Pss_Shmem:"):
                        fields[parts[0]] = int(parts[1])
        except OSError:
            continue
        pss, private = out.get(name, (0, 0))
        out[name] = (pss + fields.get("Pss:", 0),
                     private + fields.get("Pss_Anon:", 0) + fields.get("Pss_Shmem:", 0))
    return out


def pss_kb(root_pid):
    """PSS of a process and every descendant (the web processes), in KB."""
    return sum(pss for pss, _ in memory_kb(root_pid).values())


def stats(values):
    values = sorted(values)
    return statistics.median(values), values[min(len(values) - 1, int(0.9 * len(values)))]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tovo", default=os.path.join(ROOT, "build", "linux-release", "tovo"))
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--idle-seconds", type=float, default=15.0)
    ap.add_argument("--also", action="append", default=[],
                    help="another build of tovo, started with 1,000 items in each round")
    opt = ap.parse_args()
    d = Desktop()
    try:
        env = dict(d.env)
        env.pop("ASAN_OPTIONS", None)
        bare = build_bare(d.tmp)
        page = os.path.join(HERE, "page_painted.html")
        full = d.data_dir("full", files={"JDB.json": database(1000)})
        empty = d.data_dir("empty")
        runs = {"full": [], "empty": [], "bare": []}
        runs.update({exe: [] for exe in opt.also})
        kinds = ("full", "empty", "bare") + tuple(opt.also)
        for i in range(opt.runs + 1):  # the first round warms the caches and is not counted
            for kind in kinds:
                if kind == "bare":
                    line, p, began = spawn_until([bare, page], env, "stdout", "painted at")
                else:
                    exe = opt.tovo if kind in ("full", "empty") else kind
                    line, p, began = spawn_until([exe, "--data-dir", empty if kind == "empty" else full],
                                                 env, "stderr", "tovo: first paint at")
                stop(p)
                if i > 0:
                    runs[kind].append(painted(line) - began)
        (fm, fp), (em, ep), (bm, bp) = stats(runs["full"]), stats(runs["empty"]), stats(runs["bare"])
        print("| start -> first frame | median ms | p90 ms | ratio to bare (medians) |")
        print("|---|---|---|---|")
        print("| tovo, real page, 1,000 items in the shown group | %.0f | %.0f | %.2f |" % (fm, fp, fm / bm))
        print("| tovo, real page, empty database | %.0f | %.0f | %.2f |" % (em, ep, em / bm))
        for exe in opt.also:
            am, ap_ = stats(runs[exe])
            print("| %s, real page, 1,000 items in the shown group | %.0f | %.0f | %.2f |"
                  % (exe, am, ap_, am / bm))
        print("| reference: bare WebKitGTK window, small page | %.0f | %.0f | 1 |" % (bm, bp))

        # Idle memory: the panel loaded and hidden (it hides at start with hidePanelStart), left
        # alone past the trimming delay; the bare window loaded and left alone as long.
        hidden = d.data_dir("hidden", cfg={"hidePanelStart": "1"}, files={"JDB.json": database(1000)})
        _, p, _ = spawn_until([opt.tovo, "--data-dir", hidden], env, "stderr", "tovo: loaded ")
        _, q, _ = spawn_until([bare, page], env, "stdout", "painted at")
        time.sleep(opt.idle_seconds)
        tovo_pss, bare_pss = pss_kb(p.pid), pss_kb(q.pid)
        stop(p)
        stop(q)
        print("\n| idle PSS after %.0f s | MB |" % opt.idle_seconds)
        print("|---|---|")
        print("| tovo, 1,000 items, panel hidden | %.1f |" % (tovo_pss / 1024))
        print("| reference: bare WebKitGTK window, small page | %.1f |" % (bare_pss / 1024))
        print("| difference | %+.1f |" % ((tovo_pss - bare_pss) / 1024))
    finally:
        d.close()


if __name__ == "__main__":
    main()
