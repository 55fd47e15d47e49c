#!/usr/bin/env python3
"""End-to-end cases of "tovo --query": python3 search_e2e.py TOVO_EXE CASE. A running program
answers the panel's result list for a text as JSON on standard output, computed by its own page;
picks made through the real panel with learnSearch on change that answer."""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import Failure, check, run_case, wait_for  # noqa: E402
from run_e2e import recorded_lines, recorder_script  # noqa: E402
from page_e2e import item, keys, start_panel, type_text  # noqa: E402


def query(d, exe, data, *args, expect=0):
    p = subprocess.run([exe, "--data-dir", data, "--query"] + list(args), env=d.env,
                       capture_output=True, timeout=30)
    check(p.returncode == expect, "--query %r ended with %d: %r %r" % (args[:1], p.returncode, p.stdout[:300], p.stderr[:300]))
    if expect != 0:
        return p.stderr.decode("utf-8", "replace")
    return json.loads(p.stdout.decode("utf-8"))


def query_kinds(d, exe):
    # Pinyin initials, a pattern, engines, the calculator and a console command, each as the
    # panel lists them; hostile texts are answered, and without a running copy the start fails.
    jdb = {"CI": 1001, "DI": 1003, "data": {"1000": {"order": 0, "fixed": False, "name": "工具", "item": {
        "1000": item(0, "记事本", "/usr/bin/notes"),
        "1001": item(1, "计算器", "/usr/bin/calculator"),
        "1002": item(2, "abc", "/usr/bin/abc"),
    }}}}
    nobody = d.data_dir("nobody")
    message = query(d, exe, nobody, "x", expect=1)
    check("no copy of Tovo is running" in message, "without a running copy: %r" % message)

    proc, data, wid, g = start_panel(d, exe, jdb)
    got = query(d, exe, data, "jsq")
    check([(e["kind"], e["id"], e["cid"], e["group"], e["name"], e["target"]) for e in got] ==
          [("item", "1001", "1000", "工具", "计算器", "/usr/bin/calculator")], "jsq: %r" % got)
    check(got[0]["match"] == {"field": "name", "rule": "initials", "chars": [[0, 1], [1, 2], [2, 3]]}, "jsq: %r" % got[0])
    check("score" not in got[0], "a plain query has no score parts")

    got = query(d, exe, data, "a.c", "--explain")
    check([(e["id"], e["match"]["rule"], e["match"]["chars"]) for e in got] == [("1002", "regex", [[0, 3]])], "a.c: %r" % got)
    check(got[0]["score"]["classRule"] == "regex" and got[0]["score"]["order"] == 0, "a.c: %r" % got[0])

    got = query(d, exe, data, "s hello")
    check([e.get("engine") for e in got] == ["@baidu", "@bing", "@google", "@duckduckgo"], "s hello: %r" % got)
    check(got[2]["target"] == "https://www.google.com/search?q=hello", "google: %r" % got[2])

    got = query(d, exe, data, "calc 6*7")
    check([(e["kind"], e["value"]) for e in got] == [("tool", "42")], "calc: %r" % got)
    got = query(d, exe, data, ">ls -l")
    check([(e["kind"], e["text"]) for e in got] == [("cmd", "ls -l")], ">: %r" % got)

    for text in ["x" * 10000, "(((", "[", "\u0000"[:0] + "a\tb\nc'\"\\"]:
        got = query(d, exe, data, text)
        check(isinstance(got, list), "%r…: %r" % (text[:10], got))
    check(proc.poll() is None, "tovo ended")


def learned_picks(d, exe):
    # Two picks of the second of two prefix matches through the real panel put it first for the
    # typed text and for its first letter; the records are in the cache folder, not in JDB.json.
    recorder, out = recorder_script(d)
    jdb = {"CI": 1001, "DI": 1003, "data": {"1000": {"order": 0, "fixed": False, "name": "G", "item": {
        "1000": item(0, "notepad", recorder, "notepad"),
        "1001": item(1, "nodepad", recorder, "nodepad"),
        "1002": item(2, "no", recorder, "no"),
    }}}}
    proc, data, wid, g = start_panel(d, exe, jdb, cfg={"hidePanelRun": "0", "learnSearch": "1"})
    before = [e["id"] for e in query(d, exe, data, "no")]
    check(before == ["1002", "1000", "1001"], "before: %r" % before)
    # After the first pick the panel itself already lists nodepad second, right after the exact
    # match: one step down reaches it.
    for n, steps in ((1, 2), (2, 1)):
        type_text(d, "no")
        time.sleep(0.3)
        keys(d, *["Down"] * steps)
        time.sleep(0.2)
        keys(d, "Return")
        lines = recorded_lines(out, 2 * n)
        check(lines[-1] == "[nodepad]", "pick %d ran %r" % (n, lines[-1]))
    usage = os.path.join(d.cache_dir(data), "usage.json")
    doc = wait_for("the usage file", lambda: json.load(open(usage)) if os.path.exists(usage) else None, 10)
    check(sorted((r["q"], r["id"], r["n"]) for r in doc["records"]) == [("n", "1001", 2), ("no", "1001", 2)], "usage: %r" % doc)
    with open(os.path.join(data, "JDB.json"), "rb") as f:
        check(b'"records"' not in f.read(), "the records went into the item database")
    after = [e["id"] for e in query(d, exe, data, "no")]
    check(after == ["1002", "1001", "1000"], "after two picks, no: %r" % after)
    first = [e["id"] for e in query(d, exe, data, "n")]
    check(first[0] == "1001", "after two picks, n: %r" % first)
    check(proc.poll() is None, "tovo ended")


CASES = {f.__name__: f for f in (query_kinds, learned_picks)}

if __name__ == "__main__":
    sys.exit(run_case(CASES))
