#!/usr/bin/env python3
"""End-to-end tests of paths a user takes every day, under Xvfb + openbox, with the program's own
pages: a web item and a search engine opening the browser, auto-start switched on and off in the
settings window, and a panel hotkey changed there and then pressed: everyday_e2e.py TOVO_EXE CASE."""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import check, run, run_case, screen_part, wait_changed_and_still, wait_for  # noqa: E402
from run_e2e_summon import SYSTEM_PYTHON, XClient  # noqa: E402
from settings_e2e import (cfg_text, click, next_probe, open_settings, open_tab, pixel, scroll_content,  # noqa: E402
                          start_panel)


def tovo(d, exe, data, *args):
    return run([exe, "--data-dir", data] + list(args), d.env)


def recording_browser(d):
    """Makes a recording program the desktop's web browser (a desktop entry and the user's
    mimeapps.list, as a desktop environment would); returns the file each address it is asked to
    open is written to, one a line."""
    out = os.path.join(d.tmp, "browser.out")
    script = os.path.join(d.tmp, "browser.sh")
    with open(script, "w") as f:
        f.write('#!/bin/sh\nfor a in "$@"; do printf "[%%s]" "$a"; done >> "%s"; echo >> "%s"\n' % (out, out))
    os.chmod(script, 0o755)
    apps = os.path.join(d.env["XDG_DATA_HOME"], "applications")
    os.makedirs(apps, exist_ok=True)
    with open(os.path.join(apps, "recording-browser.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Recording browser\nExec=%s %%u\n"
                "MimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n" % script)
    os.makedirs(d.env["XDG_CONFIG_HOME"], exist_ok=True)
    with open(os.path.join(d.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/http=recording-browser.desktop\n"
                "x-scheme-handler/https=recording-browser.desktop\n")
    return out


def opened(out, count):
    def ready():
        if not os.path.exists(out):
            return None
        with open(out) as f:
            lines = f.read().splitlines()
        return lines if len(lines) >= count else None
    return wait_for("the browser to be asked for address %d" % count, ready, 20)


def browser(d, exe):
    # A click on a web item's tile, then a search engine chosen in the search box, each open the
    # address in the desktop's browser, as one argument, never through a shell.
    out = recording_browser(d)
    item = {"o": 1, "oc": 0, "ar": False, "n": "Docs", "u": "https://example.org/docs?a=1&b=$(id)", "p": "",
            "d": "", "pc": 0, "t": "", "ico": ""}
    jdb = {"CI": 1001, "DI": 1001, "data": {"1000": {"order": 0, "fixed": False, "name": "Web",
                                                     "item": {"1000": item}}}}
    data = d.data_dir("browser", files={"JDB.json": json.dumps(jdb)})
    run(["xdotool", "mousemove", "--sync", "5", "5"], d.env)  # off the panel: no hover marks
    proc, wid, g = start_panel(d, exe, data)
    wait_for("the tiles drawn", lambda: screen_part(d, g["x"], g["y"], g["width"], g["height"]) ==
             screen_part(d, g["x"], g["y"], g["width"], g["height"]), 20, 0.5)
    tiles = screen_part(d, g["x"], g["y"], g["width"], g["height"])
    # The first tile (as in run_e2e.py's real_page_run).
    run(["xdotool", "mousemove", "--sync", str(g["x"] + 110 + 37), str(g["y"] + 45 + 36)], d.env)
    run(["xdotool", "click", "1"], d.env)
    check(opened(out, 1) == ["[https://example.org/docs?a=1&b=$(id)]"], "web item: %r" % opened(out, 1))
    run(["xdotool", "mousemove", "--sync", "5", "5"], d.env)

    # "d " names the DuckDuckGo engine; once the search layer shows its entries, Enter runs the
    # marked first one.
    panel = (g["x"], g["y"], g["width"], g["height"])
    check(tovo(d, exe, data, "--search", "d tovo & co").returncode == 0, "--search failed")
    wait_for("the panel shown", lambda: d.windows(pid=proc.pid), 15)
    run(["xdotool", "windowactivate", "--sync", str(wid)], d.env)
    wait_for("the panel to take the focus",
             lambda: run(["xdotool", "getwindowfocus"], d.env).stdout.strip() == str(wid), 20)
    wait_changed_and_still(d, "the search layer", panel, tiles)
    run(["xdotool", "key", "Return"], d.env)
    lines = opened(out, 2)
    check(lines[1] == "[https://duckduckgo.com/?q=tovo%20%26%20co]", "search engine: %r" % lines)
    check(len(lines) == 2, "more addresses opened than asked for: %r" % lines)


# Places in the settings window (see settings_e2e.py): the General tab's "start when I log in"
# box; the Actions tab scrolled down three wheel clicks: the "Hotkey" box, its field, and a heading
# beside them that takes clicks without doing anything.
AUTOSTART_BOX = (129, 126)
HOTKEY_BOX = (129, 243)
HOTKEY_FIELD = (530, 243)
SHOW_AND_HIDE_HEADING = (400, 209)


def settings_of(d, exe, data):
    """Starts the program and opens its settings window from the panel; returns the process and
    the window's place."""
    proc, wid, g = start_panel(d, exe, data)
    sw, _ = open_settings(d, proc, g)
    s = wait_for("the settings window's place",
                 lambda: (lambda s: s if s.get("x") == 320 else None)(d.geometry(sw)), 10)
    next_probe(d, proc, "settings", 0, lambda p: "themes" in p)
    return proc, s


def command_line_of(entry):
    """The command a desktop entry runs, split as the desktop splits it (GLib, by Debian's Python
    bindings)."""
    code = ("import sys, gi; gi.require_version('Gio', '2.0')\n"
            "from gi.repository import Gio, GLib\n"
            "info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])\n"
            "print(repr(GLib.shell_parse_argv(info.get_commandline())[1]) if info else None)")
    out = subprocess.run([SYSTEM_PYTHON, "-c", code, entry], stdout=subprocess.PIPE, text=True, timeout=20)
    return out.stdout.strip()


def autostart(d, exe):
    # "Start when I log in" ticked in the settings window writes the user's autostart entry, which
    # starts this program with this data folder; unticked, the entry goes.
    data = d.data_dir("autostart", cfg={"autoStart": "0"})
    folder = os.path.join(d.env["XDG_CONFIG_HOME"], "autostart")
    entries = lambda: sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    proc, s = settings_of(d, exe, data)
    check(entries() == [], "an autostart entry before the setting: %r" % entries())
    open_tab(d, s, "routine")
    click(d, s["x"] + AUTOSTART_BOX[0], s["y"] + AUTOSTART_BOX[1])
    # Written whole under a temporary name, then renamed.
    names = wait_for("the autostart entry", lambda: [n for n in entries() if n.endswith(".desktop")], 15)
    check(len(names) == 1 and names[0].startswith("Tovo_"), "entries %r" % entries())
    wait_for("autoStart=1 in cfg.ini", lambda: "autoStart=1" in cfg_text(data), 10)
    argv = command_line_of(os.path.join(folder, names[0]))
    check(argv == repr([exe, "-AutoStart", "--data-dir", data.rstrip("/") + "/"]) or
          argv == repr([exe, "-AutoStart", "--data-dir", data.rstrip("/")]), "the entry runs %s" % argv)
    click(d, s["x"] + AUTOSTART_BOX[0], s["y"] + AUTOSTART_BOX[1])
    wait_for("the autostart entry to go", lambda: not entries(), 15)
    wait_for("autoStart=0 in cfg.ini", lambda: "autoStart=0" in cfg_text(data), 10)
    check(proc.poll() is None, "tovo ended")


def panel_hotkey_setting(d, exe):
    # A new panel hotkey typed into the settings window's field (the program holds the keyboard
    # meanwhile) is stored, registered, and toggles the panel at its first press.
    data = d.data_dir("hotkey")
    proc, s = settings_of(d, exe, data)
    open_tab(d, s, "action")
    scroll_content(d, s, 3)
    box = pixel(d, s["x"] + HOTKEY_BOX[0], s["y"] + HOTKEY_BOX[1])
    check(box[2] > 200 and box[0] < 100, "the ticked Hotkey box is not where expected: %r" % (box,))
    other = XClient(d)
    click(d, s["x"] + HOTKEY_FIELD[0], s["y"] + HOTKEY_FIELD[1])
    wait_for("the keyboard held for the capture", lambda: not other.keyboard_free(), 10)
    field = (s["x"] + HOTKEY_FIELD[0] - 80, s["y"] + HOTKEY_FIELD[1] - 8, 160, 16)
    before = screen_part(d, *field)
    run(["xdotool", "key", "ctrl+alt+k"], d.env)
    wait_changed_and_still(d, "the field to show the new keys", field, before)
    click(d, s["x"] + SHOW_AND_HIDE_HEADING[0], s["y"] + SHOW_AND_HIDE_HEADING[1])  # leaves the field
    wait_for("the keyboard let go", other.keyboard_free, 10)
    other.close()
    wait_for("HotKey=Ctrl+Alt+K in cfg.ini", lambda: "HotKey=Ctrl+Alt+K" in cfg_text(data), 10)
    wait_for("the new hotkey registered", lambda: "panel\tCtrl+Alt+K\tregistered" in
             tovo(d, exe, data, "--hotkeys").stdout, 15, 0.3)
    count = len(d.traces(proc))
    run(["xdotool", "key", "ctrl+alt+k"], d.env)
    d.wait_trace(proc, "hotkey panel", count)
    wait_for("the hotkey to hide the panel", lambda: not d.windows(pid=proc.pid), 10)
    run(["xdotool", "key", "ctrl+alt+k"], d.env)
    wait_for("the hotkey to show the panel", lambda: d.windows(pid=proc.pid), 10)


CASES = {f.__name__: f for f in (browser, autostart, panel_hotkey_setting)}


def main():
    return run_case(CASES)


if __name__ == "__main__":
    sys.exit(main())
