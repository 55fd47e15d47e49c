#!/usr/bin/env python3
"""End-to-end checks of reliability fixes: python3 reliability_e2e.py TOVO_EXE CASE."""
import os
import stat
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import Desktop, Failure, check, run_case, wait_for  # noqa: E402

RECORDER = """#!/bin/sh
printf '%s\\n' "$PWD" "$@" > "$(dirname "$0")/record"
"""


def stale_temporaries(d, exe):
    """Temporary siblings of saves killed by an earlier run go at the next start; a save still in
    progress in a live process stays."""
    live = str(os.getpid())
    data = d.data_dir("stale", files={
        "JDB.json": '{"CI":1001,"data":{}}',
        "JDB.json.tmp-99999999-17": '{"CI":10',
        "cfg.ini.tmp-99999999-3": "[cfg]\nla",
        "bak/JDB-20260101_000000.json.tmp-99999999-5": "{",
        "cache/MemoryCacheKey.json.tmp-99999999-9": "[",
        "JDB.json.tmp-%s-4" % live: "{",
        "notes.tmp-mine": "kept",
    })
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    left = sorted(os.path.relpath(os.path.join(r, f), data)
                  for r, _, files in os.walk(data) for f in files if ".tmp-" in f)
    check(left == ["JDB.json.tmp-%s-4" % live, "notes.tmp-mine"], "left after the start: %r" % left)
    check(proc.poll() is None, "tovo ended")


def bridge_runs(d, exe):
    """"--bridge" starts items with the real launch engine and says so when a start fails."""
    data = d.data_dir("cli")
    work = d.data_dir("work folder")
    recorder = os.path.join(d.tmp, "recorder.sh")
    with open(recorder, "w") as f:
        f.write(RECORDER)
    os.chmod(recorder, stat.S_IRWXU)

    def bridge(*args):
        return subprocess.run([exe, "--data-dir", data, "--bridge"] + list(args), env=d.env,
                              capture_output=True, text=True, timeout=60)

    r = bridge("listIcon", "RUN", "null", recorder, 'one "two three"', work)
    check(r.returncode == 0 and r.stdout == "true\n", "run: %r %r" % (r.returncode, r.stdout + r.stderr))
    record = os.path.join(d.tmp, "record")
    wait_for("the started program", lambda: os.path.exists(record), 10)
    with open(record) as f:
        lines = f.read().splitlines()
    check(lines == [work, "one", "two three"], "recorded %r" % lines)

    r = bridge("listIcon", "RUN", "null", os.path.join(d.tmp, "no such program"))
    check(r.returncode == 1 and r.stdout == "true\n" and "no such program" in r.stderr,
          "missing target: %r %r %r" % (r.returncode, r.stdout, r.stderr))
    r = bridge("listIcon", "RUN", "free", recorder)
    check(r.returncode == 0 and r.stdout == "null\n", "chooser without a window: %r" % (r.stdout,))
    r = bridge("cmd", "enEnvironmentPath", os.path.join(os.path.dirname(exe), "x"))
    check(r.returncode == 0 and r.stdout == '"%mp%/x"\n', "path conversion: %r" % (r.stdout,))


CASES = {f.__name__: f for f in (stale_temporaries, bridge_runs)}


def main():
    return run_case(CASES)


if __name__ == "__main__":
    sys.exit(main())
