#!/usr/bin/env python3
"""End-to-end: the launcher page's `sendMessage` in the real program answers every case of the
bridge table shared with the Windows tests (tests/support/bridge_cases.json)."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import Desktop, Failure, check, wait_for  # noqa: E402

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "bridge_cases.json")

# Runs as the developer override of the launcher page: every case in order, then the replies
# (no value as {"none": true}) go back through the bridge into JDB.json.
PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>bridge table</title></head><body><script>
var CASES = %s;
var results = [];
try {
  CASES.forEach(function (c) {
    var v = sendMessage.apply(null, c.call);
    results.push(v === undefined ? {none: true} : v);
  });
} catch (e) { results.push({error: String(e)}); }
sendMessage('JDB', 'save', JSON.stringify({results: results}));
</script></body></html>
"""


def read_results(path):
    for encoding in ("utf-8-sig", "gbk"):
        try:
            with open(path, encoding=encoding) as f:
                doc = json.load(f)
            return doc if isinstance(doc, dict) and "results" in doc else None
        except (OSError, ValueError):
            continue
    return None


def bridge_table(d, exe):
    with open(TABLE, encoding="utf-8") as f:
        cases = json.load(f)["cases"]
    page = PAGE % json.dumps(cases, ensure_ascii=True)
    data = d.data_dir("table", cfg={"debug": "1"}, files={"ui/index.html": page})
    proc = d.start(exe, data)
    results = wait_for("the page's replies", lambda: read_results(os.path.join(data, "JDB.json")), 60)
    got = results["results"]
    check(len(got) == len(cases), "replies: %r" % got)
    for case, reply in zip(cases, got):
        if "replyStartsWith" in case:
            ok = isinstance(reply, str) and reply.startswith(case["replyStartsWith"])
        elif case["reply"] is None:
            ok = reply == {"none": True}
        else:
            ok = reply == case["reply"] and type(reply) is type(case["reply"])
        check(ok, "%s: got %r for %r" % (case["name"], reply, case))
    check(proc.poll() is None, "tovo ended")


def main():
    if len(sys.argv) != 2:
        print("usage: bridge_table_e2e.py TOVO_EXE", file=sys.stderr)
        return 2
    d = Desktop()
    try:
        bridge_table(d, os.path.abspath(sys.argv[1]))
    except Failure as e:
        print("FAIL bridge_table: %s" % e, file=sys.stderr)
        return 1
    finally:
        d.close()
    print("ok bridge_table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
