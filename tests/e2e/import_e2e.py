#!/usr/bin/env python3
"""End-to-end tests of the drop import under Xvfb + openbox:
python3 import_e2e.py TOVO_EXE DRAG_SOURCE_EXE CASE.

Drops are real XDND drags: a small GTK window (drag_source.c) offers the files, xdotool presses the
button on it, moves the pointer onto the panel and releases it there, and the toolkit of each side
speaks the protocol. "tovo --import" is driven as a user would type it."""
import ctypes
import json
import os
import shutil
import struct
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import Desktop, Failure, check, run, wait_for  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_LINK = os.path.join(ROOT, "tests", "unit", "fixtures", "import", "wine", "quick.lnk")


def read_json(path):
    """JDB.json as the store writes it: GBK when every character fits, else UTF-8 with a BOM."""
    for encoding in ("utf-8-sig", "gbk"):
        try:
            with open(path, encoding=encoding) as f:
                return json.load(f)
        except (OSError, ValueError):
            pass
    return None


class SaveCounter:
    """Counts the times JDB.json is replaced in a folder (the store renames a new file over it)."""
    IN_MOVED_TO, IN_CLOSE_WRITE, IN_NONBLOCK = 0x80, 0x8, 0o4000

    def __init__(self, folder):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(self.IN_NONBLOCK)
        check(self.fd >= 0, "inotify is unavailable")
        self.libc.inotify_add_watch(self.fd, folder.encode(), self.IN_MOVED_TO | self.IN_CLOSE_WRITE)
        self.saves = 0

    def poll(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return self.saves
            pos = 0
            while pos < len(data):
                _wd, mask, _cookie, length = struct.unpack_from("iIII", data, pos)
                name = data[pos + 16:pos + 16 + length].rstrip(b"\0")
                pos += 16 + length
                if name == b"JDB.json":
                    self.saves += 1

    def close(self):
        os.close(self.fd)


def recorder(d):
    folder = os.path.join(d.tmp, "tools")
    os.makedirs(folder)
    script = os.path.join(folder, "tool.sh")
    out = os.path.join(d.tmp, "record.out")
    with open(script, "w") as f:
        f.write('#!/bin/sh\n{ pwd; for a in "$@"; do printf "[%%s]" "$a"; done; echo; } >> "%s"\n' % out)
    os.chmod(script, 0o755)
    return script, out


def five_things(d):
    """A file, a folder, a desktop entry, a shell link and an Internet shortcut, and the items they
    must become, in that order."""
    script, out = recorder(d)
    drop = os.path.join(d.tmp, "drop")
    os.makedirs(drop)
    folder = os.path.join(drop, "Photos 2020.01")
    os.makedirs(folder)
    entry = os.path.join(drop, "editor.desktop")
    with open(entry, "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\nComment=Edits text\n"
                "Exec=\"/usr/bin/env\" --flag \"it's\" %U\nPath=/tmp\nNoDisplay=true\n")
    link = os.path.join(drop, "Quick Start.lnk")
    shutil.copy(WINE_LINK, link)
    url = os.path.join(drop, "Site.url")
    with open(url, "w") as f:
        f.write("[InternetShortcut]\r\nURL=https://example.org/\r\nIconFile=C:\\icons\\w.ico\r\nIconIndex=0\r\n")
    paths = [script, folder, entry, link, url]
    want = [
        ("tool", script, "", "", "", ""),
        ("Photos 2020.01", folder, "", "", "", ""),
        ("Editor", "/usr/bin/env", "--flag 'it'\\''s'", "/tmp", "Edits text", ""),
        ("Quick Start", "C:\\Program Files\\App\\app.exe", "-q", "", "Quick start", ""),
        ("Site", "URL:https://example.org/", "", "", "", "C:\\icons\\w.ico,0"),
    ]
    return paths, want, out


def items_of(jdb):
    """The items of the first group, in display order."""
    if not jdb:
        return []
    group = sorted(jdb["data"].values(), key=lambda g: g["order"])[0]
    return [v for _, v in sorted(group["item"].items(), key=lambda kv: (kv[1]["o"], int(kv[0])))]


def wait_items(data, count, timeout=60):
    path = os.path.join(data, "JDB.json")
    return wait_for("%d items in JDB.json" % count,
                    lambda: (lambda it: it if len(it) >= count else None)(items_of(read_json(path))), timeout)


def check_items(items, want):
    check(len(items) == len(want), "%d items, not %d" % (len(items), len(want)))
    for item, w in zip(items, want):
        got = tuple(item.get(k) for k in ("n", "u", "p", "d", "t", "ico"))
        check(got == w, "item %r, not %r" % (got, w))


def start_panel(d, exe, name):
    data = d.data_dir(name)
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    g = wait_for("the panel's place", lambda: (lambda g: g if g.get("x") == 345 else None)(d.geometry(wid)), 10)
    return data, proc, wid, g


def drag(d, source_exe, args, g, at=None):
    """A real XDND drag from the source window to the middle of the panel (or to `at`)."""
    src = subprocess.Popen([source_exe] + args, env=d.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    d.procs.append(src)
    check(src.stdout.readline().strip() == "ready", "the drag source did not start")
    swid = wait_for("the drag source window", lambda: d.windows(cls=None, pid=src.pid))[0]
    s = d.geometry(swid)
    sx, sy = s["x"] + s["width"] // 2, s["y"] + s["height"] // 2
    tx, ty = at or (g["x"] + g["width"] // 2, g["y"] + g["height"] // 2)
    run(["xdotool", "mousemove", "--sync", str(sx), str(sy)], d.env)
    run(["xdotool", "mousedown", "1"], d.env)
    for k in range(1, 21):
        run(["xdotool", "mousemove", str(sx + (tx - sx) * k // 20), str(sy + (ty - sy) * k // 20)], d.env)
        time.sleep(0.05)
    for k in range(5):  # a few positions over the target, as a hand would give
        run(["xdotool", "mousemove", str(tx + k), str(ty)], d.env)
        time.sleep(0.1)
    run(["xdotool", "mouseup", "1"], d.env)
    check(src.stdout.readline().strip() == "end", "the drag did not end")
    return src


def click_first_tile(d, g):
    # The page frame's 5 px shadow margin, the 35 px title bar and the 100 px tab column, then the
    # tile list's 5 px padding; tiles are 75 x 73 px.
    run(["xdotool", "mousemove", "--sync", str(g["x"] + 110 + 37), str(g["y"] + 45 + 36)], d.env)
    run(["xdotool", "click", "1"], d.env)


def recorded(out, timeout=30):
    def ready():
        if not os.path.exists(out):
            return None
        with open(out) as f:
            text = f.read()
        return text if text.endswith("\n") else None
    return wait_for("the item to run", ready, timeout).splitlines()


def import_verb(d, exe, source):
    # "tovo --import" hands the paths to the running copy, which adds them to the shown group in
    # the given order and saves once; the new file item then runs from its tile.
    paths, want, out = five_things(d)
    data, proc, wid, g = start_panel(d, exe, "verb")
    saves = SaveCounter(data)
    # A relative path is the caller's: run from the tools folder with the script's bare name.
    args = [exe, "--data-dir", data, "--import", os.path.basename(paths[0])] + paths[1:]
    r = subprocess.run(args, env=d.env, cwd=os.path.dirname(paths[0]), capture_output=True, text=True, timeout=30)
    check(r.returncode == 0, "--import failed: %r" % r.stderr)
    check_items(wait_items(data, 5), want)
    time.sleep(1.0)  # a stray later save would show by now
    check(saves.poll() == 1, "%d saves for one import" % saves.saves)
    click_first_tile(d, g)
    lines = recorded(out)
    check(lines[0] == os.path.dirname(paths[0]), "the file item ran in %r" % lines[0])

    # Without a running copy the verb says so and fails.
    proc.terminate()
    proc.wait(timeout=10)
    r = subprocess.run([exe, "--data-dir", data, "--import", paths[0]], env=d.env, capture_output=True,
                       text=True, timeout=30)
    check(r.returncode == 1 and "no running copy" in r.stderr, "without a running copy: %d %r" % (r.returncode, r.stderr))


def drop_files(d, exe, source):
    paths, want, out = five_things(d)
    data, proc, wid, g = start_panel(d, exe, "drop")
    saves = SaveCounter(data)
    uris = ["file://" + urllib.parse.quote(p) for p in paths]
    drag(d, source, uris, g)
    check_items(wait_items(data, 5), want)
    time.sleep(1.0)
    check(saves.poll() == 1, "%d saves for one drop" % saves.saves)
    check("tovo: imported 5 of 5" in d.log(proc), "the drop did not reach the host's import")
    click_first_tile(d, g)
    lines = recorded(out)
    check(lines[0] == os.path.dirname(paths[0]), "the file item ran in %r" % lines[0])


def drop_address(d, exe, source):
    # A link dragged from a browser becomes a web item named after its title.
    data, proc, wid, g = start_panel(d, exe, "address")
    drag(d, source, ["--address", "https://example.org/docs?x=1", "Example docs"], g)
    check_items(wait_items(data, 1), [("Example docs", "URL:https://example.org/docs?x=1", "", "", "", "")])


def drop_many(d, exe, source):
    # A drop of 1,000 files adds every item, in order, with one save, and the panel still answers.
    folder = os.path.join(d.tmp, "many")
    os.makedirs(folder)
    paths = []
    for k in range(1000):
        p = os.path.join(folder, "file %04d.txt" % k)
        open(p, "w").close()
        paths.append(p)
    data, proc, wid, g = start_panel(d, exe, "many")
    saves = SaveCounter(data)
    start = time.monotonic()
    drag(d, source, ["file://" + urllib.parse.quote(p) for p in paths], g)
    items = wait_items(data, 1000, 120)
    elapsed = time.monotonic() - start
    check([i["n"] for i in items] == ["file %04d" % k for k in range(1000)], "items out of order")
    time.sleep(1.0)
    check(saves.poll() == 1, "%d saves for one drop" % saves.saves)
    line = [ln for ln in d.log(proc).splitlines() if ln.startswith("tovo: imported")]
    print("drop of 1000 files: %s; in JDB.json %.2f s after the button went down" % (line, elapsed))
    # Still responsive: a second start's show request is served at once.
    second = d.start(exe, data, "second")
    check(second.wait(timeout=20) == 0, "the second start failed")


def drop_during_dialog(d, exe, source):
    # While a message box of the program is open, drops on the panel are refused. "JDB.json" is a
    # folder here, so the save after the first drop fails and the page says so in a modal box.
    data = d.data_dir("dialog")
    os.makedirs(os.path.join(data, "JDB.json"))
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    g = wait_for("the panel's place", lambda: (lambda g: g if g.get("x") == 345 else None)(d.geometry(wid)), 10)
    corner = (g["x"] + 60, g["y"] + g["height"] - 40)  # beside the box, which opens over the middle
    first = os.path.join(d.tmp, "first.txt")
    open(first, "w").close()
    uri = ["file://" + urllib.parse.quote(first)]

    def imports():
        return d.log(proc).count("tovo: imported 1 of 1")

    drag(d, source, uri, g, corner)
    wait_for("the first drop", lambda: imports() == 1, 20)
    def boxes():
        return [w for w in d.windows(cls=None, pid=proc.pid) if w != wid and d.geometry(w).get("width", 0) > 1]
    box = wait_for("the failed-save box", boxes, 20)[0]
    drag(d, source, uri, g, corner)
    time.sleep(1.0)
    check(imports() == 1, "a drop was taken while the box was open")
    check(proc.poll() is None, "tovo ended")
    run(["xdotool", "windowactivate", "--sync", str(box)], d.env)
    run(["xdotool", "key", "Escape"], d.env)
    wait_for("the box to close", lambda: box not in boxes(), 20)
    drag(d, source, uri, g, corner)
    wait_for("a drop after the box closed", lambda: imports() == 2, 20)


def import_odd_names(d, exe, source):
    # Names with quotes, "%", a line break or bytes that are not UTF-8, imported into a database
    # that already holds an item: the odd names arrive intact, the undecodable one is skipped, and
    # the item that was there stays.
    old = {"o": 1, "oc": 0, "ar": False, "n": "Old", "u": "/old/target", "p": "", "d": "", "pc": 0,
           "t": "", "ico": ""}
    jdb = {"CI": 1001, "DI": 1001, "data": {"1000": {"order": 0, "fixed": False, "name": "Tools",
                                                   "item": {"1000": old}}}}
    data = d.data_dir("odd", files={"JDB.json": json.dumps(jdb)})
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    folder = os.path.join(d.tmp, "odd names")
    os.makedirs(folder)
    names = [b"it's \"quoted\" 100%.txt", b"new\nline.sh", b"bad \xff\xfe.txt", b"\xe4\xb8\xad\xe6\x96\x87.doc"]
    paths = [os.path.join(folder.encode(), n) for n in names]
    for p in paths:
        open(p, "w").close()
    r = subprocess.run([exe.encode(), b"--data-dir", data.encode(), b"--import"] + paths, env=d.env,
                       capture_output=True, timeout=30)
    check(r.returncode == 0, "--import failed: %r" % r.stderr)
    items = wait_items(data, 4)
    text = lambda b: b.decode()
    check_items(items, [
        ("Old", "/old/target", "", "", "", ""),
        ("it's \"quoted\" 100%", text(paths[0]), "", "", "", ""),
        ("new\nline", text(paths[1]), "", "", "", ""),
        ("\u4e2d\u6587", text(paths[3]), "", "", "", ""),
    ])
    check("imported 3 of 4" in d.log(proc), "the undecodable name was not skipped")


def import_shortcut_addresses(d, exe, source):
    # Internet shortcuts whose address is a local path, a "file:" address and a script address:
    # only the "file:" one becomes an item, and as the path it names, which is what then runs.
    script, out = recorder(d)
    drop = os.path.join(d.tmp, "drop")
    os.makedirs(drop)
    paths = []
    for name, address in (("plain", script), ("fileurl", "file://" + script),
                          ("script", "javascript:alert(1)"), ("data", "data:text/html,x")):
        paths.append(os.path.join(drop, name + ".url"))
        with open(paths[-1], "w") as f:
            f.write("[InternetShortcut]\r\nURL=%s\r\n" % address)
    data, proc, wid, g = start_panel(d, exe, "addresses")
    r = subprocess.run([exe, "--data-dir", data, "--import"] + paths, env=d.env, capture_output=True,
                       text=True, timeout=30)
    check(r.returncode == 0, "--import failed: %r" % r.stderr)
    items = wait_items(data, 1)
    time.sleep(1.0)  # refused shortcuts would have shown up by now
    check_items(items_of(read_json(os.path.join(data, "JDB.json"))), [("fileurl", script, "", "", "", "")])
    check(not os.path.exists(out), "an import ran something")
    click_first_tile(d, g)
    check(recorded(out)[0] == os.path.dirname(script), "the path item did not run as a path")


CASES = {f.__name__: f for f in (import_verb, import_odd_names, import_shortcut_addresses, drop_files, drop_address, drop_many, drop_during_dialog)}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print("usage: import_e2e.py TOVO_EXE DRAG_SOURCE_EXE {%s}" % ",".join(CASES), file=sys.stderr)
        return 2
    exe, source, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    d = Desktop()
    try:
        CASES[case](d, exe, source)
    except Failure as e:
        print("FAIL %s: %s" % (case, e), file=sys.stderr)
        for name in os.listdir(d.tmp):
            if name.endswith(".log"):
                with open(os.path.join(d.tmp, name), errors="replace") as f:
                    print("--- %s\n%s" % (name, f.read()[-4000:]), file=sys.stderr)
        return 1
    finally:
        d.close()
    print("ok %s" % case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
