"""End-to-end cases of the icon service: the real program under Xvfb shows the icons of its items,
rebuilds them on request, keeps them in the memory cache across a restart, and takes a custom icon
chosen in its file dialog."""
import json
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import Desktop, Failure, check, run, run_case, shipped_page_file, wait_for  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "icons")
SCREENSHOTS = os.path.join(ROOT, "tests", "ui", "screenshots")


def item(o, name, target, ico=None):
    rec = {"o": o, "oc": 0, "ar": False, "n": name, "u": target, "p": "", "d": "", "pc": 0, "t": ""}
    if ico is not None:
        rec["ico"] = ico
    return rec


def sample_items(d):
    """Items of every kind, with the files they point at."""
    home = os.path.join(d.tmp, "home")
    os.makedirs(home, exist_ok=True)
    notes = os.path.join(home, "notes.txt")
    with open(notes, "w") as f:
        f.write("text\n")
    picture = os.path.join(home, "picture.png")
    run(["convert", "-size", "64x48", "gradient:#ff8800-#0066ff", picture], d.env)
    items = {
        "1000": item(1, "Chromium", "/usr/bin/chromium"),                  # its installed entry
        "1001": item(2, "Vim", "vim"),                                      # a name on PATH
        "1002": item(3, "ImageMagick", "/usr/share/applications/display-im6.q16.desktop"),
        "1003": item(4, "Python", "/usr/bin/python3.11"),                  # entry icon by path
        "1004": item(5, "Home", home),                                      # a folder
        "1005": item(6, "Notes", notes),                                    # a document
        "1006": item(7, "Picture", picture),                                # shows itself
        "1007": item(8, "Web", "URL:https://example.com/"),
        "1008": item(9, "Recycle", "$recycle"),
        "1009": item(10, "Custom", notes, os.path.join(FIXTURES, "red.ico") + ",0"),
    }
    return {"CI": 1001, "DI": 1010, "data": {"1000": {"order": 0, "fixed": False, "name": "Icons",
                                                      "item": items}}}


def screenshot(d, path):
    check(run(["import", "-window", "root", path], d.env).returncode == 0, "no screenshot")


def tile_colours(d, path, g, count):
    """Distinct colours in the icon square of each of the first `count` tiles."""
    out = []
    for i in range(count):
        col, row = i % 6, i // 6
        # Tiles are 75 x 73 px behind the 5 px shadow, 35 px title and 100 px tab column; the
        # icon sits in the upper part of the tile.
        x = g["x"] + 110 + 5 + col * 75 + 13
        y = g["y"] + 45 + 5 + row * 73 + 5
        res = run(["convert", path, "-crop", "48x40+%d+%d" % (x, y), "+repage", "-format", "%k",
                   "info:"], d.env)
        out.append(int(res.stdout.strip() or 0))
    return out


def cache_files(d, data):
    folder = os.path.join(d.cache_dir(data), "icon")
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def quit_by_signal(d, proc):
    proc.send_signal(signal.SIGTERM)
    check(proc.wait(timeout=20) == 0, "tovo did not end cleanly:\n" + d.log(proc))
    check("CRITICAL" not in d.log(proc), "tovo complained on the way out:\n" + d.log(proc))


def icons_tiles(d, exe):
    # Every kind of item shows its icon; quitting writes the memory cache, and a restart shows
    # the icons again without a single extraction.
    jdb = sample_items(d)
    data = d.data_dir("icons", cfg={"MemoryCache": "1"}, files={"JDB.json": json.dumps(jdb)})
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    made = [i + ".png" for i in sorted(jdb["data"]["1000"]["item"]) if i not in ("1007", "1008")]
    wait_for("the icon cache files", lambda: all(f in cache_files(d, data) for f in made), 60)
    time.sleep(1.0)  # the tiles repaint with the answered icons
    g = d.geometry(wid)
    shot = os.path.join(d.tmp, "icons.png")
    screenshot(d, shot)
    os.makedirs(SCREENSHOTS, exist_ok=True)
    run(["convert", shot, "-crop", "%dx%d+%d+%d" % (g["width"], g["height"], g["x"], g["y"]),
         "+repage", os.path.join(SCREENSHOTS, "icons-tiles.png")], d.env)
    colours = tile_colours(d, shot, g, 10)
    # A tile without an icon is one flat colour; each of ours holds a picture.
    check(all(c >= 2 for c in colours), "tiles without an icon: %r" % colours)
    with open(os.path.join(d.cache_dir(data), "icon", "1009.png"), "rb") as f:
        check(f.read(4) == b"\x89PNG", "the custom icon was not made a PNG")

    quit_by_signal(d, proc)
    check("extractions" in d.log(proc), "no quit trace:\n" + d.log(proc))
    with open(os.path.join(d.cache_dir(data), "MemoryCache.dat"), "rb") as f:
        dat = f.read()
    # Every icon answered, except those of the web link and the built-in target (the
    # program's own pictures, never cached).
    check(dat[:4] == b"hash" and int.from_bytes(dat[12:16], "little") == 8,
          "memory cache holds %d entries" % int.from_bytes(dat[12:16], "little"))
    with open(os.path.join(d.cache_dir(data), "MemoryCacheKey.json"), "rb") as f:
        keys = json.loads(f.read().decode("utf-8"))
    check(sorted(keys) == sorted(jdb["data"]["1000"]["item"]), "keys: %r" % keys)

    # Restart without the cache files: the memory cache answers, nothing is extracted.
    shutil.rmtree(os.path.join(d.cache_dir(data), "icon"))
    again = d.start(exe, data, "again")
    d.wait_loaded(again)
    wid = wait_for("the panel window", lambda: d.windows(pid=again.pid))[0]
    time.sleep(2.0)
    shot2 = os.path.join(d.tmp, "again.png")
    screenshot(d, shot2)
    colours2 = tile_colours(d, shot2, d.geometry(wid), 10)
    check(all(c >= 2 for c in colours2), "tiles without an icon after the restart: %r" % colours2)
    check(cache_files(d, data) == [], "icons were extracted again: %r" % cache_files(d, data))
    # This time the window manager's close request ends it, through the same quit sequence.
    os.remove(os.path.join(d.cache_dir(data), "MemoryCacheKey.json"))
    run(["xdotool", "windowactivate", "--sync", str(wid)], d.env)
    wait_for("the panel to take the focus",
             lambda: run(["xdotool", "getwindowfocus"], d.env).stdout.strip() == str(wid), 20)
    run(["xdotool", "key", "alt+F4"], d.env)
    check(again.wait(timeout=20) == 0, "the close request did not end tovo:\n" + d.log(again))
    check("after 0 extractions" in d.log(again), "extractions after the restart:\n" + d.log(again))
    check(os.path.exists(os.path.join(d.cache_dir(data), "MemoryCacheKey.json")),
          "closing did not write the page's keys")


def two_icons_exe(d, exe):
    """The Windows program with two icon groups (red, then blue) the test build makes."""
    path = os.path.join(os.path.dirname(exe), "fixtures", "two_icons.exe")
    if not os.path.exists(path):
        path = os.path.join(d.tmp, "two_icons.exe")
        res = os.path.join(d.tmp, "two_icons_res.o")
        check(run(["x86_64-w64-mingw32-windres", "-I", FIXTURES, os.path.join(FIXTURES, "two_icons.rc"),
                   "-O", "coff", "-o", res], d.env).returncode == 0, "windres failed")
        check(run(["x86_64-w64-mingw32-gcc", "-s", "-o", path, os.path.join(FIXTURES, "two_icons.c"), res],
                  d.env).returncode == 0, "mingw gcc failed")
    return path


def dialog_window(d, proc, panel):
    others = [w for w in d.windows(cls=None, pid=proc.pid) if w != panel]
    return others[0] if others else None


def colour_at(d, path, x, y):
    return run(["convert", path, "-format", "%[pixel:p{" + str(x) + "," + str(y) + "}]", "info:"],
               d.env).stdout.strip()


def custom_icon(d, exe):
    # The tile menu's custom icon entry: the file chooser takes a program typed into its location
    # field, the icon picker shows its two icons and takes the second; the tile shows it and the
    # item keeps the icon source.
    program = two_icons_exe(d, exe)
    home = os.path.join(d.tmp, "home")
    os.makedirs(home, exist_ok=True)
    notes = os.path.join(home, "notes.txt")
    with open(notes, "w") as f:
        f.write("text\n")
    jdb = {"CI": 1000, "DI": 1006, "data": {"1000": {"order": 0, "fixed": False, "name": "Icons",
                                                     "item": {"1005": item(1, "Notes", notes)}}}}
    # The page as shipped, plus a few lines that pick the tile menu's custom icon entry once the
    # tiles are there (the developer override of the page files is on).
    trigger = """
setTimeout(function () {
  if (Fn.menu && Fn.menu.pick && Fn.menu.pick.tile) Fn.menu.pick.tile(2011, 1000, 1005);
  else document.title = 'no tile menu';
  // Then the editor's picker button on the icon source the item now has.
  setTimeout(function () {
    var rec = JDB.data['1000'].item['1005'];
    JDB.viewReply = sendMessage('listIcon', 'editIconView', rec.u + '|' + rec.ico);
    saveCfg();
  }, 500);
}, 1500);
"""
    files = shipped_page_with(exe, trigger)
    files["JDB.json"] = json.dumps(jdb)
    data = d.data_dir("custom", cfg={"debug": "1"}, files=files)
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    panel = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]

    chooser = wait_for("the file chooser", lambda: dialog_window(d, proc, panel), 30)
    run(["xdotool", "windowactivate", "--sync", str(chooser)], d.env)
    time.sleep(0.5)
    run(["xdotool", "key", "ctrl+l"], d.env)
    time.sleep(0.3)
    run(["xdotool", "type", "--delay", "20", program], d.env)
    time.sleep(0.3)
    run(["xdotool", "key", "Return"], d.env)

    def picker():
        w = dialog_window(d, proc, panel)
        return w if w and w != chooser else None
    pick = wait_for("the icon picker", picker, 30)
    run(["xdotool", "windowactivate", "--sync", str(pick)], d.env)
    time.sleep(0.5)
    shot = os.path.join(d.tmp, "picker.png")
    screenshot(d, shot)
    g = d.geometry(pick)
    run(["convert", shot, "-crop", "%dx%d+%d+%d" % (g["width"], g["height"], g["x"], g["y"]),
         "+repage", os.path.join(SCREENSHOTS, "icons-picker.png")], d.env)
    run(["xdotool", "key", "Right", "Return"], d.env)

    db = os.path.join(data, "JDB.json")

    def saved_icon():
        try:
            with open(db, encoding="utf-8") as f:
                return json.load(f)["data"]["1000"]["item"]["1005"].get("ico")
        except (OSError, ValueError, KeyError):
            return None
    ico = wait_for("the item's new icon", saved_icon, 30)
    check(ico == program + ",1", "the item keeps %r" % ico)
    cache = os.path.join(d.cache_dir(data), "icon", "1005.png")
    check(os.path.exists(cache), "no cache file was made")
    time.sleep(1.0)
    shot = os.path.join(d.tmp, "tile.png")
    screenshot(d, shot)
    pg = d.geometry(panel)
    # The first tile's icon: 32 px blue, centred in the tile's 48 px icon square.
    colour = colour_at(d, shot, pg["x"] + 110 + 5 + 37, pg["y"] + 45 + 5 + 29)
    check(colour.startswith("srgb(0,0,255") or colour.startswith("srgba(0,0,255"),
          "the tile shows %s" % colour)

    # The editor's picker opens on the item's icon (the second one marked); Left and Enter take
    # the first.
    second = wait_for("the editor's icon picker", lambda: dialog_window(d, proc, panel), 30)
    run(["xdotool", "windowactivate", "--sync", str(second)], d.env)
    time.sleep(0.5)
    run(["xdotool", "key", "Left", "Return"], d.env)

    def view_reply():
        try:
            with open(db, encoding="utf-8") as f:
                return json.load(f).get("viewReply")
        except (OSError, ValueError):
            return None
    reply = wait_for("the picker's reply", view_reply, 30)
    check(reply == program + ",0", "editIconView replied %r" % reply)
    check(proc.poll() is None, "tovo ended")


def shipped_page_with(exe, script):
    """The shipped page files, with `script` run by the page once its own script has run. It goes
    at the end of the page's script file: the page's policy runs no inline script."""
    with open(os.path.join(ROOT, "ui", "index.html"), encoding="utf-8") as f:
        files = {"ui/index.html": f.read()}
    for name in ("main.js", "main.less"):
        with open(shipped_page_file(exe, name), encoding="utf-8") as f:
            files["ui/" + name] = f.read()
    files["ui/main.js"] += "\n;\n" + script
    return files


def rebuild_menu(d, exe):
    # The tile menu's "rebuild icon cache" on the shipped page: an item with a target has its file
    # made again without a message; an item whose target is gone gets the failure message, once.
    home = os.path.join(d.tmp, "home")
    os.makedirs(home)
    notes = os.path.join(home, "notes.txt")
    with open(notes, "w") as f:
        f.write("x\n")
    jdb = {"CI": 1000, "DI": 1003, "data": {"1000": {"order": 0, "fixed": False, "name": "Icons",
                                                     "item": {"1001": item(1, "Notes", notes),
                                                              "1002": item(2, "Gone", notes + ".gone")}}}}
    script = """
setTimeout(function () {
  var good = '', error = '';
  try {
    Fn.menu.pick.tile(2006, 1000, 1001);
    good = document.body.innerText;
    Fn.menu.pick.tile(2006, 1000, 1002);
  } catch (e) { error = String(e); }
  sendMessage('JDB', 'save', JSON.stringify({ report: { afterGood: good, error: error, afterGone: document.body.innerText } }));
}, 4000);
"""
    files = shipped_page_with(exe, script)
    files["JDB.json"] = json.dumps(jdb)
    data = d.data_dir("menu", cfg={"debug": "1"}, files=files)
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    panel = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    cache = os.path.join(d.cache_dir(data), "icon", "1001.png")
    wait_for("the first icon", lambda: os.path.exists(cache), 30)
    first = os.stat(cache).st_ino
    wait_for("the rebuilt icon", lambda: os.path.exists(cache) and os.stat(cache).st_ino != first, 30)

    def report():
        try:
            with open(os.path.join(data, "JDB.json"), "rb") as f:
                raw = f.read()
            try:
                text = raw.decode("utf-8-sig")
            except UnicodeDecodeError:
                text = raw.decode("gb18030")  # the program stores Chinese text as GBK
            return json.loads(text).get("report")
        except (OSError, ValueError):
            return None
    r = wait_for("the page's report", report, 30)
    time.sleep(0.5)
    shot = os.path.join(d.tmp, "failed.png")
    screenshot(d, shot)
    g = d.geometry(panel)
    run(["convert", shot, "-crop", "%dx%d+%d+%d" % (g["width"], g["height"], g["x"], g["y"]),
         "+repage", os.path.join(SCREENSHOTS, "icons-rebuild-failed.png")], d.env)
    failure = "the icon could not be rebuilt"
    check(not r["error"], "the page failed: %s" % r["error"])
    check(failure not in r["afterGood"], "a message after the good rebuild")
    check(r["afterGone"].count(failure) == 1, "the failure message: %r" % r["afterGone"][-200:])
    check(not os.path.exists(os.path.join(d.cache_dir(data), "icon", "1002.png")), "a file for a gone target")
    check(proc.poll() is None, "tovo ended")


def read_report(path):
    try:
        with open(path, encoding="utf-8-sig") as f:
            r = json.load(f)
        return r if "items" not in r else None
    except (OSError, ValueError):
        return None


def icon_rebuild(d, exe):
    # "Rebuild icon cache" through the bridge: every item's file is made in the background while
    # the page keeps running, each request answered as the page expects, and a deleted item's
    # file removed.
    home = os.path.join(d.tmp, "home")
    os.makedirs(home)
    notes = os.path.join(home, "notes.txt")
    with open(notes, "w") as f:
        f.write("x\n")
    items = [[2001, "/usr/bin/chromium"], [2002, home], [2003, notes],
             [2004, notes + "|" + os.path.join(FIXTURES, "blue.ico") + ",0"],
             [2005, "$recycle"], [2006, "URL:|"], [2007, os.path.join(home, "missing.txt")],
             [2008, "URL:|" + os.path.join(FIXTURES, "star.svg")]]
    with open(os.path.join(HERE, "pages", "icons.html"), encoding="utf-8") as f:
        page = f.read()
    data = d.data_dir("rebuild", cfg={"debug": "1"},
                      files={"ui/index.html": page,
                             "JDB.json": json.dumps({"items": items, "rounds": 20, "delete": 2003})})
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    r = wait_for("the page's report", lambda: read_report(os.path.join(data, "JDB.json")), 60)
    check("error" not in r, "the page failed: %r" % r.get("error"))
    expected = {"2001": True, "2002": True, "2003": True, "2004": True, "2005": True,
                "2006": False, "2007": False, "2008": True}
    check(r["created"] == expected, "answers: %r" % r["created"])
    check(r["loaded"] == 6 and r["failed"] == 0, "icons loaded %r, failed %r" % (r["loaded"], r["failed"]))
    made = cache_files(d, data)
    check(made == ["2001.png", "2002.png", "2004.png", "2008.png"], "cache files: %r" % made)
    check(r["deleteAgain"] == "undefined" and r["badId"] is False, "report: %r" % r)
    check(r["keys"] == "{}", "memory cache keys with the cache off: %r" % r["keys"])
    check(proc.poll() is None, "tovo ended")


CASES = {f.__name__: f for f in (icons_tiles, custom_icon, icon_rebuild, rebuild_menu)}


def main():
    return run_case(CASES)


if __name__ == "__main__":
    sys.exit(main())
