#!/usr/bin/python3
"""What a bare WebKitGTK window (the library the program uses, none of the program's code) keeps
per typing session and per key press, for comparing with the program's soak.

  engine_probe.py typing N   N typing sessions in a text field, each typed with
                             execCommand('insertText') and emptied by script; then the number of
                             undo steps the page still has
  engine_probe.py set N      the same sessions putting the text in with setRangeText
  engine_probe.py keys N     N key presses (XTest, by xdotool) into a page without a text field
  engine_probe.py keys-bare N  the same into a plain GTK window without a web view (reference)

Private memory (anonymous and shared-memory pages) of this process and of its web process is
printed five times along the way. Needs an X display (xvfb-run -a) and the system's python3 with
its GObject bindings."""
import os
import subprocess
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

ROUNDS = 5
MODE, N = sys.argv[1], int(sys.argv[2])
SESSION = {
    "typing": "s.focus(); document.execCommand('insertText', false, 'soak t'); s.value = ''; s.blur();",
    "set": "s.focus(); s.setRangeText('soak t', s.selectionStart, s.selectionEnd, 'end'); "
           "s.value = ''; s.blur();",
}
UNDO_STEPS = ("(function(){ var s = document.getElementById('s'); s.focus(); var n = 0;"
              " while (n < 1000000 && document.execCommand('undo')) n++; return n; })()")


def private_mb(pid):
    if pid is None:
        return 0.0
    kb = 0
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith(("Pss_Anon:", "Pss_Shmem:")):
                kb += int(line.split()[1])
    return kb / 1024


def web_process():
    me = os.getpid()
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open("/proc/%s/stat" % pid) as f:
                    stat = f.read()
                if int(stat.rsplit(")", 1)[1].split()[1]) == me and "WebKitWeb" in stat:
                    return int(pid)
            except (OSError, ValueError, IndexError):
                pass
    return None


window = Gtk.Window()
window.set_default_size(400, 300)
view = Gtk.Label(label="keys") if MODE == "keys-bare" else WebKit2.WebView()
window.add(view)
window.show_all()
done = [0]


def report():
    done[0] += 1
    print("%s %d: program %.1f MB, web process %.1f MB" % (
        "keys" if MODE.startswith("keys") else "sessions", done[0] * (N // ROUNDS),
        private_mb(os.getpid()), private_mb(web_process())), flush=True)
    if done[0] < ROUNDS:
        GLib.idle_add(step)
    elif MODE in SESSION:
        view.evaluate_javascript(UNDO_STEPS, -1, None, None, None, undo_steps)
    else:
        Gtk.main_quit()
    return False


def undo_steps(source, result):
    print("undo steps kept by the page: %d" % source.evaluate_javascript_finish(result).to_int32())
    Gtk.main_quit()


def step():
    if MODE in SESSION:
        script = ("(function(){ var s = document.getElementById('s');"
                  " for (var i = 0; i < %d; i++) { %s } return 1; })()" % (N // ROUNDS, SESSION[MODE]))
        view.evaluate_javascript(script, -1, None, None, None,
                                 lambda *_: GLib.timeout_add(500, report))
    else:
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window.get_window().get_xid())])
        keys = ["a", "b", "space", "c"] * (N // ROUNDS // 4)
        for i in range(0, len(keys), 200):
            subprocess.run(["xdotool", "key", "--delay", "1"] + keys[i:i + 200])
        GLib.timeout_add(1500, report)
    return False


if MODE == "keys-bare":
    GLib.timeout_add(1000, step)
else:
    view.connect("load-changed", lambda v, e: e == WebKit2.LoadEvent.FINISHED and
                 GLib.timeout_add(500, step) and False)
    view.load_html("<html><body><input id=s><p>keys</p></body></html>", "file:///probe.html")
Gtk.main()
