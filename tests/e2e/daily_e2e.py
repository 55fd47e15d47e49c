#!/usr/bin/env python3
"""End-to-end cases of everyday editing in the real program: python3 daily_e2e.py TOVO_EXE CASE.

chinese_names   a Chinese name typed into the item editor is stored, survives a restart, and the
                restarted panel still finds the item by the name's pinyin initials
failed_save     with the data folder made read-only while the program runs, an edit that cannot be
                saved is reported to the user in a message box, the file stays as it was, and the
                program goes on (saving again once the folder can be written)
failed_rebuild  the tile menu's icon rebuild of an item whose picture cannot be read tells the user
                once the background work has ended
"""
import json
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import Failure, check, run, run_case, screen_part, wait_changed_and_still, wait_for  # noqa: E402
from run_e2e import recorded_lines, recorder_script  # noqa: E402
from page_e2e import TILE, click, focus, item, keys, menu_entry, type_text  # noqa: E402
from icons_e2e import shipped_page_with  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ITEM_AREA = (200, 300)  # empty room in the item area, with space on the right for its menu


def stored_text(path):
    """The text of a data file as the program writes it: UTF-8 after a byte order mark, else GBK."""
    with open(path, "rb") as f:
        raw = f.read()
    if raw.startswith(b"\xef\xbb\xbf"):
        return raw[3:].decode("utf-8"), "utf-8"
    return raw.decode("gbk"), "gbk"


def stored_items(data):
    path = os.path.join(data, "JDB.json")
    try:
        doc = json.loads(stored_text(path)[0])
    except (OSError, ValueError):
        return {}
    return {(cid, iid): rec for cid, g in doc.get("data", {}).items() for iid, rec in g.get("item", {}).items()}


def panel_of(d, proc):
    d.wait_loaded(proc)
    wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    g = wait_for("the panel's place", lambda: (lambda g: g if g.get("width") else None)(d.geometry(wid)), 10)
    focus(d, wid)
    return wid, g


def notices(d, proc):
    return [line[len("tovo: notice "):] for line in d.log(proc).splitlines() if line.startswith("tovo: notice ")]


def stop(proc):
    proc.send_signal(signal.SIGTERM)
    check(proc.wait(timeout=15) == 0, "tovo did not end cleanly on SIGTERM")


def new_item_typed(d, g, target, name):
    """The item area's menu → new blank item; the target typed first (it has the focus), then the
    name over "newItem", then Enter."""
    click(d, g, *ITEM_AREA, button=3)
    menu_entry(d, g, *ITEM_AREA, 0, 0)
    time.sleep(0.8)  # the editor fades in
    type_text(d, target)
    keys(d, "shift+Tab", "ctrl+a")
    type_text(d, name)
    keys(d, "Return")


def chinese_names(d, exe):
    recorder, out = recorder_script(d)
    name = "记事本工具"
    data = d.data_dir("daily", cfg={"hidePanelRun": "0"})
    proc = d.start(exe, data, "first")
    wid, g = panel_of(d, proc)
    new_item_typed(d, g, recorder, name)
    recs = list(wait_for("the new item in JDB.json", lambda: stored_items(data) or None, 15).values())
    check([(r["n"], r["u"]) for r in recs] == [(name, recorder)], "stored %r" % recs)
    # Every character fits the legacy code page, so the file is written in it.
    check(stored_text(os.path.join(data, "JDB.json"))[1] == "gbk", "JDB.json is not in the legacy code page")

    stop(proc)
    proc = d.start(exe, data, "second")
    wid, g = panel_of(d, proc)
    # The restarted panel reads the name back: its pinyin initials find it, Enter runs it.
    keys(d, "j", "s", "b")
    time.sleep(0.3)
    keys(d, "Return")
    lines = recorded_lines(out, 2)
    check(lines[0] == os.path.dirname(recorder), "the item found after the restart ran %r" % lines)
    check([r["n"] for r in stored_items(data).values()] == [name], "after the restart: %r" % stored_items(data))
    check(proc.poll() is None, "tovo ended")


class ReadOnlySwitch:
    """Makes a data folder read-only and writable again under a running program. As root, file
    modes do not stop writes: the program then runs in a mount namespace of its own with the
    folder bound onto itself, and the bind is remounted read-only."""

    def __init__(self, d, exe, data):
        self.data = data
        self.root = os.geteuid() == 0
        log = os.path.join(d.tmp, "failed_save.log")
        args = [exe, "--data-dir", data]
        if self.root:
            probe = run(["unshare", "-m", "--propagation", "private", "true"], d.env)
            check(probe.returncode == 0, "running as root, a mount namespace is needed to make a folder read-only: %s" % probe.stderr)
            # The web engine's databases, open for writing, are in the cache folder, outside it.
            args = ["unshare", "-m", "--propagation", "private", "sh", "-c",
                    'mount --bind "$1" "$1" && exec "$0" --data-dir "$1"', exe, data]
        self.log = open(log, "w")
        self.proc = subprocess.Popen(args, env=d.env, stdout=self.log, stderr=self.log)
        self.proc.log_path = log
        d.procs.append(self.proc)

    def set(self, read_only):
        if self.root:
            mode = "remount,bind," + ("ro" if read_only else "rw")
            r = subprocess.run(["nsenter", "-t", str(self.proc.pid), "-m", "mount", "-o", mode, self.data],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            check(r.returncode == 0, "remounting the data folder failed: %s" % r.stderr)
        else:
            os.chmod(self.data, 0o555 if read_only else 0o755)


def failed_save(d, exe):
    recorder, out = recorder_script(d)
    jdb = {"CI": 1001, "DI": 1001, "data": {"1000": {"order": 0, "fixed": False, "name": "G", "item": {
        "1000": item(0, "Kept", recorder)}}}}
    data = d.data_dir("readonly", cfg={"hidePanelRun": "0"}, files={"JDB.json": json.dumps(jdb)})
    switch = ReadOnlySwitch(d, exe, data)
    proc = switch.proc
    wid, g = panel_of(d, proc)
    with open(os.path.join(data, "JDB.json"), "rb") as f:
        before = f.read()
    switch.set(True)
    new_item_typed(d, g, recorder, "Lost")
    with open(os.path.join(ROOT, "ui", "lang", "en.json"), encoding="utf-8") as f:
        text = json.load(f)["main"]["tips"]["saveCfgFail"]
    said = wait_for("the failed-save message", lambda: notices(d, proc), 20)
    check(said == [text], "the user was told %r" % said)

    def boxes():
        return [w for w in d.windows(cls=None, pid=proc.pid) if w != wid and d.geometry(w).get("width", 0) > 1]
    box = wait_for("the message box", boxes, 20)[0]
    with open(os.path.join(data, "JDB.json"), "rb") as f:
        check(f.read() == before, "JDB.json changed in a read-only folder")
    check(proc.poll() is None, "tovo ended")
    panel_part = (g["x"], g["y"], g["width"], g["height"])
    shown = screen_part(d, *panel_part)
    run(["xdotool", "windowactivate", "--sync", str(box)], d.env)
    run(["xdotool", "key", "Return"], d.env)
    wait_for("the box to close", lambda: box not in boxes(), 20)
    # The editor fades out behind the box: the next click must find the item area, not the editor.
    wait_changed_and_still(d, "the editor to close", panel_part, shown)
    switch.set(False)
    # Writable again: the next edit saves everything, the item that could not be saved included.
    focus(d, wid)
    new_item_typed(d, g, recorder, "Saved")
    names = wait_for("the next save", lambda: sorted(r["n"] for r in stored_items(data).values()) == ["Kept", "Lost", "Saved"], 15)
    check(names, "stored %r" % stored_items(data))
    check(proc.poll() is None, "tovo ended")


# Reported by the shipped page when the host tells it that the making of an icon file ended: how it
# ended and the message then shown (the page's own dialog, which the program's log does not see).
REBUILD_REPORT = """
(function () {
  var done = Fn.o.iconCacheDone;
  Fn.o.iconCacheDone = function (id, written) {
    done(id, written);
    setTimeout(function () {
      var shown = document.querySelector('.modal:not(.closing) .body');
      sendMessage('JDB', 'save', JSON.stringify({ report: { id: String(id), written: written, shown: shown ? shown.textContent : '' } }));
    }, 300);
  };
})();
"""


def failed_rebuild(d, exe):
    broken = os.path.join(d.tmp, "broken.ico")
    with open(broken, "w") as f:
        f.write("not an icon\n")
    tool = os.path.join(d.tmp, "tool.sh")
    with open(tool, "w") as f:
        f.write("#!/bin/sh\n")
    os.chmod(tool, 0o755)
    rec = item(0, "Broken icon", tool)
    rec["ico"] = broken
    jdb = {"CI": 1001, "DI": 1001, "data": {"1000": {"order": 0, "fixed": False, "name": "G", "item": {"1000": rec}}}}
    files = shipped_page_with(exe, REBUILD_REPORT)
    files["JDB.json"] = json.dumps(jdb)
    data = d.data_dir("rebuild", cfg={"hidePanelRun": "0", "debug": "1"}, files=files)
    proc = d.start(exe, data)
    wid, g = panel_of(d, proc)
    time.sleep(1.0)  # the tile's first picture has been asked for (and could not be made)
    click(d, g, *TILE, button=3)
    menu_entry(d, g, *TILE, 4, 1)  # run modes (4) | rebuild icon
    with open(os.path.join(ROOT, "ui", "lang", "en.json"), encoding="utf-8") as f:
        text = json.load(f)["main"]["tips"]["reIconCacheFail"]

    def report():
        try:
            return json.loads(stored_text(os.path.join(data, "JDB.json"))[0]).get("report")
        except (OSError, ValueError):
            return None
    r = wait_for("the end of the rebuild", report, 30)
    check(r == {"id": "1000", "written": False, "shown": text}, "when the rebuild ended: %r" % r)
    check(not os.path.exists(os.path.join(d.cache_dir(data), "icon", "1000.png")), "a cache file was made")
    check(proc.poll() is None, "tovo ended")


CASES = {f.__name__: f for f in (chinese_names, failed_save, failed_rebuild)}

if __name__ == "__main__":
    sys.exit(run_case(CASES))
