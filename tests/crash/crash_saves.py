#!/usr/bin/env python3
"""Crash harness for the save paths of JDB.json and cfg.ini.

    crash_saves.py SAVE_VICTIM [--saves N] [--merge-saves M] [--rounds jdb,cfg,merge] [--seed S]
                   [--large-items K]

The long run wants an optimised victim:
    cmake -S . -B build/crash -DCMAKE_BUILD_TYPE=Release -DTOVO_APP=OFF && \
    cmake --build build/crash --target save_victim && \
    tests/crash/crash_saves.py build/crash/save_victim --saves 10000

and the merge round alone at its own count:
    tests/crash/crash_saves.py build/crash/save_victim --rounds merge --merge-saves 10000

For each file, victim processes save numbered documents in a loop (small and large in turn) and
are killed with SIGKILL after a random delay. After every kill the file must parse and hold
either the last save the victim reported as finished or the one it was writing: any other
content counts as damaged (or lost, when it is an older save). Runs until N saves of each file
were reported, then checks that the next start removes the temporary siblings killed saves left.
Prints one summary line per file; exits 1 on any damaged or lost file.

The third round ("merge") saves as the launcher page does (load, add one item, save) while a
second process, standing for a sync tool, keeps replacing JDB.json with its own version (what it
read plus one item of its own), so that most saves merge. After every kill: the file parses as an
item list, the victim's last finished save is in it, no save found a torn file (nothing was set
aside as damaged) and every conflict copy parses; and every item the sync tool wrote is still in
the file or in a conflict copy, also those written in the moment between a save's last look at
the file and its own replacing it (on a file system where a rename cannot trade places, the save
can only look once more and such items may be overwritten: --allow-overwritten accepts that).
"""
import argparse
import ctypes
import json
import os
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

OTHER_KEYS = "[cfg]\nlanguage=1\nHotKey=Ctrl+Alt+T\n"


def jdb_docs(large_items):
    small = '{"CI":#N#,"data":{"1":{"order":0,"fixed":false,"name":"Tools","item":{}}}}'
    items = ",".join(
        '"%d":{"o":%d,"n":"Item %d of save #N#","u":"/usr/bin/program-%d","p":"--flag value",'
        '"d":"","pc":"","t":0,"ico":"","key":""}' % (i, i, i, i)
        for i in range(1, large_items + 1))
    large = ('{"CI":#N#,"data":{"1":{"order":0,"fixed":false,"name":"Big #N#","item":{%s}}}}'
             % items)
    return small, large


def cfg_docs():
    return "small #N#", "large #N# " + "x" * 20000


def read_jdb(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    return json.loads(data.decode("gbk"))


def read_cfg(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    values = {}
    section = None
    for line in data.decode("gbk").splitlines():
        if line.startswith("["):
            section = line.strip()
        elif section == "[cfg]" and "=" in line:
            k, v = line.split("=", 1)
            values[k] = v
    return values


def expected(kind, small, large, n):
    text = (small if n % 2 == 0 else large).replace("#N#", str(n))
    return json.loads(text) if kind == "jdb" else text


def state_of(kind, path):
    """What the file holds now: ("ok", value) or ("damaged", reason)."""
    try:
        if kind == "jdb":
            return "ok", read_jdb(path)
        values = read_cfg(path)
        if values.get("language") != "1" or values.get("HotKey") != "Ctrl+Alt+T":
            return "damaged", "other keys lost: %r" % {k: values.get(k) for k in ("language", "HotKey")}
        return "ok", values.get("crashProbe")
    except (OSError, ValueError, UnicodeDecodeError) as e:
        return "damaged", str(e)


def temporaries(folder):
    return [n for n in os.listdir(folder) if ".tmp-" in n]


def mean_save_time(args, seconds=1.0):
    """Seconds per save of this victim and document pair on this machine, now."""
    proc = subprocess.Popen(args + ["0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    proc.stdout.readline()  # started and saved once
    began = time.monotonic()
    time.sleep(seconds)
    proc.send_signal(signal.SIGKILL)
    out = proc.stdout.read()
    proc.wait()
    return (time.monotonic() - began) / max(1, len(out.split()))


def run(victim, kind, saves, large_items, rng):
    folder = tempfile.mkdtemp(prefix="tovo-crash-")
    try:
        small, large = jdb_docs(large_items) if kind == "jdb" else cfg_docs()
        with open(os.path.join(folder, "small"), "w") as f:
            f.write(small)
        with open(os.path.join(folder, "large"), "w") as f:
            f.write(large)
        data = os.path.join(folder, "data")
        os.mkdir(data)
        target = os.path.join(data, "JDB.json" if kind == "jdb" else "cfg.ini")
        if kind == "cfg":
            with open(target, "w") as f:
                f.write(OTHER_KEYS)
        args = [victim, kind, data, os.path.join(folder, "small"), os.path.join(folder, "large")]

        per_save = mean_save_time(args)
        os.remove(target)
        if kind == "cfg":
            with open(target, "w") as f:
                f.write(OTHER_KEYS)
        last = -1  # newest save reported finished
        kills = damaged = lost = stale_seen = 0
        began = time.monotonic()
        while last + 1 < saves:
            stale_seen = max(stale_seen, len(temporaries(data)))
            started = time.monotonic()
            proc = subprocess.Popen(args + [str(last + 1)], stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL)
            if rng.random() < 0.2:
                # Now and then during start-up and the clean-up of what the last kill left.
                time.sleep(rng.uniform(0.0, 0.05))
            else:
                # Mostly somewhere in the save loop: after the first save, within a few saves.
                first = proc.stdout.readline()
                if first:
                    last = max(last, int(first))
                time.sleep(rng.uniform(0.0, 3 * per_save))
            proc.send_signal(signal.SIGKILL)
            # The same buffered reader as the first line: what it already holds is not lost.
            out = proc.stdout.read()
            proc.wait()
            kills += 1
            if proc.returncode != -signal.SIGKILL:
                print("victim ended with %s" % proc.returncode, file=sys.stderr)
                return False
            reported = [int(x) for x in out.split()]
            if reported:
                last = max(last, reported[-1])
            if last < 0 and not os.path.exists(target):
                continue  # killed before the very first save finished
            status, value = state_of(kind, target)
            if status != "ok":
                damaged += 1
                print("%s damaged after kill %d: %s" % (kind, kills, value), file=sys.stderr)
            elif value == expected(kind, small, large, last) or value == expected(kind, small, large, last + 1):
                pass
            elif kind == "cfg" and last < 0 and value is None:
                pass  # the first save had not reached the file yet
            else:
                lost += 1
                held = value.get("CI") if kind == "jdb" and isinstance(value, dict) else str(value)[:40]
                print("%s after kill %d holds neither save %d nor %d but %s" % (kind, kills, last, last + 1, held),
                      file=sys.stderr)
        left_before = len(temporaries(data))
        clean = subprocess.run(args + ["clean"], capture_output=True, text=True)
        left_after = len(temporaries(data))
        took = time.monotonic() - began
        print("%s (%.1f ms a save): %d saves, %d kills, %d damaged, %d lost; temporary siblings left by the last kill: "
              "%d, at most %d seen before a start, %d after the next start (%s) [%.0f s]"
              % (kind, per_save * 1000, last + 1, kills, damaged, lost, left_before, stale_seen, left_after,
                 clean.stdout.strip(), took))
        return damaged == 0 and lost == 0 and left_after == 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def unread(proc):
    """What the victim wrote to its unbuffered stdout pipe so far, without waiting."""
    data = b""
    while select.select([proc.stdout], [], [], 0)[0]:
        chunk = os.read(proc.stdout.fileno(), 65536)
        if not chunk:
            break
        data += chunk
    return data


LIBC = ctypes.CDLL(None, use_errno=True)
RENAME_EXCHANGE = 2


def exchange(a, b):
    """Trades the places of two files in one step (Linux renameat2); False where unsupported."""
    return LIBC.renameat2(-100, os.fsencode(a), -100, os.fsencode(b), RENAME_EXCHANGE) == 0


def parse_jdb(data):
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    return json.loads(data.decode("gbk"))


def group_items(data):
    try:
        return parse_jdb(data).get("data", {}).get("1", {}).get("item", {})
    except (ValueError, UnicodeDecodeError, AttributeError):
        return {}


class SyncTool(threading.Thread):
    """Replaces JDB.json again and again with what it read plus an item "t<m>" of its own. Its
    replacement trades places with the file, and when what came out is not what it read (the
    victim saved in between) it adds its item to that and replaces again, so that it never
    overwrites a save itself: an item lost afterwards was lost by the victim."""

    def __init__(self, target, rng, first):
        super().__init__(daemon=True)
        self.target, self.rng, self.m = target, rng, first
        self.written = []
        self.torn = 0
        self.blind = 0  # replacements by plain rename (no exchange here): may overwrite a save
        self.halt = threading.Event()

    def run(self):
        tmp = os.path.join(os.path.dirname(self.target), ".JDB.json.syncing")
        while not self.halt.is_set():
            try:
                with open(self.target, "rb") as f:
                    raw = f.read()
            except FileNotFoundError:
                time.sleep(0.001)
                continue
            key = "t%d" % self.m
            expected, added = raw, {key: {"o": self.m, "n": key, "u": "/usr/bin/synced"}}
            while True:
                try:
                    doc = parse_jdb(raw)
                except (ValueError, UnicodeDecodeError):
                    self.torn += 1
                    break
                doc.setdefault("data", {}).setdefault("1", {"order": 0, "name": "Tools", "item": {}})
                doc["data"]["1"].setdefault("item", {}).update(added)
                placed = json.dumps(doc).encode()
                with open(tmp, "wb") as f:
                    f.write(placed)
                if not exchange(tmp, self.target):
                    os.replace(tmp, self.target)
                    self.blind += 1
                    self.written.append(key)
                    break
                with open(tmp, "rb") as f:
                    out = f.read()
                if out == expected:
                    os.remove(tmp)
                    self.written.append(key)
                    break
                # The victim saved meanwhile: what ours added to the version it replaced goes into
                # the victim's version, which then replaces ours (a merge, as the victim's own).
                before = group_items(expected)
                added = {k: v for k, v in group_items(placed).items() if k not in before}
                raw, expected = out, placed
            self.m += 1
            time.sleep(self.rng.uniform(0.0, 0.004))

    def stop(self):
        self.halt.set()
        self.join()


def run_merge(victim, saves, large_items, rng, allow_overwritten, progress=0):
    folder = tempfile.mkdtemp(prefix="tovo-crash-")
    try:
        small, large = jdb_docs(large_items)
        for name, text in (("small", small), ("large", large)):
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        data = os.path.join(folder, "data")
        os.mkdir(data)
        target = os.path.join(data, "JDB.json")
        args = [victim, "merge", data, os.path.join(folder, "small"), os.path.join(folder, "large")]
        per_save = mean_save_time(args)
        last = -1
        written = []
        kills = damaged = lost = torn = blind = 0
        finished = set()
        began = time.monotonic()
        reported_at = 0
        def summary(final):
            """Checks what the data folder holds now and prints the line of figures; every
            `progress` saves (so that a long run stopped early still has its figures) and at the
            end. Returns whether everything survived."""
            # Every item either side wrote is still in the file or in a conflict copy.
            kept = set()
            for name in os.listdir(data):
                if name == "JDB.json" or name.startswith("JDB.conflict-"):
                    status, copy = state_of("jdb", os.path.join(data, name))
                    if status == "ok" and isinstance(copy, dict):
                        kept.update(copy.get("data", {}).get("1", {}).get("item", {}))
            overwritten = sum(1 for key in written if key not in kept)
            missing = sum(1 for n in finished if "o%d" % n not in kept)
            bak = os.path.join(data, "bak")
            aside = os.listdir(bak) if os.path.isdir(bak) else []
            copies = [n for n in os.listdir(data) if n.startswith("JDB.conflict-")]
            bad_copies = sum(1 for n in copies if state_of("jdb", os.path.join(data, n))[0] != "ok")
            print("merge%s (%.1f ms a save): %d saves, %d kills, %d sync-tool replacements, %d damaged, %d lost, "
                  "%d set aside as damaged, %d conflict copies (%d unreadable), %d torn reads by the sync tool, "
                  "%d sync-tool items and %d finished saves' items lost (neither in the file nor in a conflict "
                  "copy)%s [%.0f s]"
                  % ("" if final else " so far", per_save * 1000, last + 1, kills, len(written), damaged, lost,
                     len(aside), len(copies), bad_copies, torn, overwritten, missing,
                     ", %d sync-tool replacements by plain rename" % blind if blind else "",
                     time.monotonic() - began))
            sys.stdout.flush()
            return (damaged == 0 and lost == 0 and not aside and bad_copies == 0 and torn == 0 and
                    (allow_overwritten or blind > 0 or (overwritten == 0 and missing == 0)))

        while last + 1 < saves:
            tool = SyncTool(target, rng, len(written))
            proc = subprocess.Popen(args + [str(last + 1)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                    bufsize=0)
            tool.start()
            time.sleep(rng.uniform(0.0, 6 * per_save))
            tool.stop()
            written += tool.written
            torn += tool.torn
            blind += tool.blind
            # Saves reported so far may have finished while the tool still ran; of the next two,
            # the second began after its last replacement.
            seen = unread(proc)
            after = b""
            while after.count(b"\n") < 2 and select.select([proc.stdout], [], [], 10)[0]:
                chunk = os.read(proc.stdout.fileno(), 65536)
                if not chunk:
                    break
                after += chunk
            time.sleep(rng.uniform(0.0, 2 * per_save))
            proc.send_signal(signal.SIGKILL)
            out = proc.stdout.read()
            proc.wait()
            kills += 1
            reported = [int(x) for x in (seen + after + out).split()]
            if not reported or proc.returncode != -signal.SIGKILL:
                print("victim ended with %s after %r" % (proc.returncode, reported), file=sys.stderr)
                return False
            last = max(last, reported[-1])
            finished.update(reported)
            if progress and last + 1 >= reported_at + progress and last + 1 < saves:
                reported_at = last + 1
                summary(False)
            status, value = state_of("jdb", target)
            items = value.get("data", {}).get("1", {}).get("item", {}) if status == "ok" and isinstance(value, dict) else None
            if items is None:
                damaged += 1
                print("merge: damaged after kill %d: %s" % (kills, value), file=sys.stderr)
                continue
            if "o%d" % last not in items and "o%d" % (last + 1) not in items:
                lost += 1
                print("merge: save %d lost after kill %d" % (last, kills), file=sys.stderr)
        return summary(True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("victim")
    parser.add_argument("--saves", type=int, default=10000)
    parser.add_argument("--merge-saves", type=int, default=None,
                        help="saves of the merge round (default: --saves)")
    parser.add_argument("--rounds", default="jdb,cfg,merge",
                        help="which rounds to run, comma-separated")
    parser.add_argument("--allow-overwritten", action="store_true",
                        help="do not fail on sync-tool items overwritten at the last instant")
    parser.add_argument("--progress", type=int, default=0,
                        help="merge round: print the figures every N saves as well")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--large-items", type=int, default=2500,
                        help="items in the large JDB.json document (2,500 make about 320 KB)")
    a = parser.parse_args()
    seed = a.seed if a.seed is not None else random.randrange(1 << 30)
    print("seed %d" % seed)
    rng = random.Random(seed)
    rounds = a.rounds.split(",")
    merge_saves = a.merge_saves if a.merge_saves is not None else a.saves
    ok = all([run(a.victim, kind, a.saves, a.large_items, rng) for kind in ("jdb", "cfg") if kind in rounds] +
             [run_merge(a.victim, merge_saves, a.large_items, rng, a.allow_overwritten, a.progress)
              for kind in ("merge",) if kind in rounds])
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
