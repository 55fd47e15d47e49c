#!/usr/bin/env python3
"""End-to-end cases of a data folder kept apart from the program (--data-dir, as a synced folder
would be): python3 cachedir_e2e.py TOVO_EXE CASE. The caches go to $XDG_CACHE_HOME/tovo/<key>/,
never into the data folder, and a copy of the data folder on a "second machine" (another place,
another cache folder) shows its icons again, a custom icon kept inside the data folder included."""
import json
import os
import shutil
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import check, run, run_case, wait_for  # noqa: E402

BLUE_ICON = "%md%/icons/blue.png,0"


def item(o, name, target, ico=None):
    rec = {"o": o, "oc": 0, "ar": False, "n": name, "u": target, "p": "", "d": "", "pc": 0, "t": ""}
    if ico is not None:
        rec["ico"] = ico
    return rec


def synced_folder(d, name):
    """A data folder with a document item and one whose custom icon, a blue picture, lies inside
    the data folder and is written relative to it."""
    home = os.path.join(d.tmp, "home")
    os.makedirs(home, exist_ok=True)
    notes = os.path.join(home, "notes.txt")
    with open(notes, "w") as f:
        f.write("text\n")
    items = {"1000": item(1, "Notes", notes), "1001": item(2, "Blue", notes, BLUE_ICON)}
    jdb = {"CI": 1001, "DI": 1002,
           "data": {"1000": {"order": 0, "fixed": False, "name": "G", "item": items}}}
    data = d.data_dir(name, files={"JDB.json": json.dumps(jdb)})
    os.makedirs(os.path.join(data, "icons"))
    run(["convert", "-size", "48x48", "xc:#0000ff", os.path.join(data, "icons", "blue.png")], d.env)
    return data


def icon_files(d, data):
    folder = os.path.join(d.cache_dir(data), "icon")
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def colour_at(d, png, x, y):
    return run(["convert", png, "-format", "%[pixel:p{" + str(x) + "," + str(y) + "}]", "info:"],
               d.env).stdout.strip()


def centre_colour(d, png):
    return colour_at(d, png, 24, 24)


def is_blue(colour):
    return colour in ("blue", "srgb(0,0,255)", "srgba(0,0,255,1)") or colour.startswith("srgb(0,0,255")


def check_no_caches_inside(data):
    left = sorted(n for n in os.listdir(data) if n in ("cache", "webkit"))
    check(left == [], "caches in the data folder: %r" % left)


def start_and_show_icons(d, exe, data, log_name=None):
    proc = d.start(exe, data, log_name)
    d.wait_loaded(proc)
    wait_for("the icon files", lambda: icon_files(d, data) == ["1000.png", "1001.png"], 60)
    blue = os.path.join(d.cache_dir(data), "icon", "1001.png")
    colour = wait_for("the custom icon", lambda: centre_colour(d, blue), 10)
    check(is_blue(colour), "the custom icon's file shows %s" % colour)
    # The second tile shows it: its icon square's centre, behind the 5 px shadow, the 35 px title
    # and the 100 px tab column.
    g = d.geometry(wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0])
    shot = os.path.join(d.tmp, "tiles.png")

    def tile_colour():
        run(["import", "-window", "root", shot], d.env)
        return colour_at(d, shot, g["x"] + 110 + 5 + 75 + 37, g["y"] + 45 + 5 + 29)
    wait_for("the blue tile", lambda: is_blue(tile_colour()), 20)
    return proc


def quit_by_signal(d, proc):
    proc.send_signal(signal.SIGTERM)
    check(proc.wait(timeout=20) == 0, "tovo did not end cleanly:\n" + d.log(proc))


def installed_caches(d, exe):
    # A data folder given with --data-dir keeps only what the user keeps; icons, the memory cache
    # and the engine's storage go to the user's cache folder under the data folder's key.
    data = synced_folder(d, "synced")
    with open(os.path.join(data, "cfg.ini"), "w") as f:
        f.write("[cfg]\nMemoryCache=1\n")
    proc = start_and_show_icons(d, exe, data)
    cache = d.cache_dir(data)
    check(os.path.isdir(os.path.join(cache, "webkit")), "no engine folder in %s" % cache)
    quit_by_signal(d, proc)
    check(os.path.exists(os.path.join(cache, "MemoryCache.dat")), "no memory cache in %s" % cache)
    check_no_caches_inside(data)
    kept = set(os.listdir(data))
    check(kept <= {"JDB.json", "cfg.ini", "bak", "skin", "icons"}, "the data folder holds %r" % kept)


def second_machine(d, exe):
    # The data folder as a sync tool brings it to another machine: another place, an empty cache
    # folder. The icons are made again, the custom icon inside the data folder among them.
    data = synced_folder(d, "first")
    quit_by_signal(d, start_and_show_icons(d, exe, data))
    with open(os.path.join(data, "JDB.json")) as f:
        saved = json.load(f)["data"]["1000"]["item"]["1001"]["ico"]
    check(saved == BLUE_ICON, "the item keeps %r" % saved)

    copy = os.path.join(d.tmp, "machine2", "Sync", "tovo")
    shutil.copytree(data, copy)
    d.env["XDG_CACHE_HOME"] = os.path.join(d.tmp, "machine2", "cache")
    check(icon_files(d, copy) == [], "the second machine has icons before its start")
    proc = start_and_show_icons(d, exe, copy, "second")
    check_no_caches_inside(copy)
    check(proc.poll() is None, "tovo ended")


def old_cache_folder(d, exe):
    # A data folder from an earlier version with its caches inside: what search learned is
    # carried over to the cache folder, the icons are made there, and the old folder stays.
    data = synced_folder(d, "earlier")
    usage = {"version": 1, "records": [{"q": "no", "id": "1000", "n": 2, "s": 1.5, "t": 10}]}
    old = os.path.join(data, "cache")
    os.makedirs(os.path.join(old, "icon"))
    with open(os.path.join(old, "usage.json"), "w") as f:
        json.dump(usage, f)
    with open(os.path.join(old, "icon", "1000.png"), "wb") as f:
        f.write(b"not a picture")
    proc = start_and_show_icons(d, exe, data)
    with open(os.path.join(d.cache_dir(data), "usage.json")) as f:
        check(json.load(f) == usage, "the learned picks were not carried over")
    check(sorted(os.listdir(old)) == ["icon", "usage.json"], "the old folder changed")
    check(os.listdir(os.path.join(old, "icon")) == ["1000.png"], "the old icons changed")
    check(proc.poll() is None, "tovo ended")


if __name__ == "__main__":
    sys.exit(run_case({
        "installed_caches": installed_caches,
        "second_machine": second_machine,
        "old_cache_folder": old_cache_folder,
    }))
