#!/usr/bin/env python3
"""Round trip of a search question to the running program, at 1,000 items: a request on the
instance channel ("@Tova-IPC:Query:" + text) until the page's JSON list has arrived, beside two
references measured in the same run and interleaved with it: a request the host answers itself
(an unknown command, the channel alone) and a question with an empty text (the channel, the script
run in the page and the bridge answer, but no search). Also times whole `tovo --query` processes.
Usage: query_bench.py [--tovo EXE] [--runs N] [--processes N]"""
import argparse
import json
import os
import socket
import statistics
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from tovo_e2e import Desktop  # noqa: E402

TEXTS = ["no", "pad 1", "jsq", "a.c", "zzz"]


def database(count):
    words = ["notepad", "terminal", "计算器", "browser", "editor", "abc tools", "music", "记事本"]
    items = {}
    for i in range(count):
        items[str(1000 + i)] = {"o": i, "oc": 0, "ar": False, "n": "%s %d" % (words[i % len(words)], i),
                                "u": "/usr/bin/app%d" % i, "p": "", "d": "", "pc": 0, "t": "", "ico": ""}
    return {"CI": 1001, "DI": 1000 + count, "data": {"1000": {"order": 0, "fixed": False, "name": "G", "item": items}}}


def socket_path(env, data):
    runtime = env.get("XDG_RUNTIME_DIR")
    folder = os.path.join(runtime, "tovo") if runtime and os.path.isdir(runtime) else "/tmp/tovo-%d" % os.getuid()
    key = "%X" % zlib.crc32((os.path.abspath(data).rstrip("/") + "/").encode())
    return os.path.join(folder, key)


def ask(path, text):
    """One request; returns (milliseconds, answer)."""
    began = time.perf_counter()
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    s.sendall(text.encode() + b"\0")
    s.shutdown(socket.SHUT_WR)
    chunks = []
    while True:
        chunk = s.recv(1 << 16)
        if not chunk:
            break
        chunks.append(chunk)
        if b"\0" in chunk:
            break
    s.close()
    return (time.perf_counter() - began) * 1000, b"".join(chunks).split(b"\0")[0].decode()


def summary(values):
    values = sorted(values)
    return statistics.median(values), values[int(len(values) * 0.95) - 1]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tovo", default=os.path.join(ROOT, "build", "linux-release", "tovo"))
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--processes", type=int, default=20)
    args = ap.parse_args()
    d = Desktop()
    try:
        data = d.data_dir("query", cfg={"learnSearch": "1"}, files={"JDB.json": json.dumps(database(1000), ensure_ascii=False)})
        proc = d.start(args.tovo, data)
        d.wait_loaded(proc)
        path = socket_path(d.env, data)
        for _ in range(20):  # the page's first searches prepare its index
            ask(path, "@Tova-IPC:Query:no")
        query, empty, channel = [], [], []
        counts = {}
        for i in range(args.runs):
            text = TEXTS[i % len(TEXTS)]
            ms, answer = ask(path, "@Tova-IPC:Query:" + text)
            query.append(ms)
            counts[text] = len(json.loads(answer))
            ms, answer = ask(path, "@Tova-IPC:Query:")
            empty.append(ms)
            ms, answer = ask(path, "@Tova-IPC:Nothing")
            channel.append(ms)
        processes = []
        for _ in range(args.processes):
            began = time.perf_counter()
            subprocess.run([args.tovo, "--data-dir", data, "--query", "no"], env=d.env, check=True, capture_output=True)
            processes.append((time.perf_counter() - began) * 1000)
        qm, qp = summary(query)
        em, ep = summary(empty)
        cm, cp = summary(channel)
        pm, pp = summary(processes)
        print("entries per text: %s" % counts)
        print("question at 1,000 items: median %.2f ms p95 %.2f ms (%d runs)" % (qm, qp, len(query)))
        print("reference, empty question (channel + page + bridge): median %.2f ms p95 %.2f ms" % (em, ep))
        print("reference, host-only request (channel): median %.2f ms p95 %.2f ms" % (cm, cp))
        print("ratio question / empty question: %.2f" % (qm / em))
        print("tovo --query no, whole process: median %.1f ms p95 %.1f ms (%d runs)" % (pm, pp, len(processes)))
        print("load average: %s" % (os.getloadavg(),))
    finally:
        d.close()


if __name__ == "__main__":
    main()
