#!/usr/bin/env python3
"""End-to-end tests of the Linux desktop's own paths under Xvfb + openbox: the side buttons as
mouse triggers, the end of the session (SIGTERM) while a box is open, starting a program
minimised, and the system commands reaching the session manager on a fake session bus:
linux_desktop_e2e.py TOVO_EXE CASE."""
import json
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import Failure, check, run, run_case, wait_for  # noqa: E402
from run_e2e_visibility import Probe, pointer, shown  # noqa: E402
from run_e2e_summon import SYSTEM_PYTHON, XClient, jsonl, private_bus, summon_page, wait_logged  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def side_buttons(d, exe):
    # 523 is the forward side button (X button 9), 524 the back one (X button 8). The other side
    # button is never taken: the window under the pointer gets it, and it toggles nothing.
    for value, toggles, passes in (("523", 9, 8), ("524", 8, 9)):
        data = d.data_dir("side" + value, cfg={"mouseHotKeyEnable": "1", "mouseMiddleTogglePanel": "1",
                                               "mouseHotKey": value, "hidePanelStart": "1",
                                               "left": "100", "top": "100"})
        proc = d.start(exe, data)
        d.wait_loaded(proc)
        probe = Probe(d, "300x200+900+500", "probe" + value)
        pointer(d, 1000, 600)  # over the other window
        run(["xdotool", "click", str(passes)], d.env)
        wait_for("the window to get side button %d (%s)" % (passes, value), lambda: probe.presses(passes) == 1, 5)
        check(not shown(d, proc), "side button %d toggled the panel with %s" % (passes, value))
        run(["xdotool", "click", str(toggles)], d.env)
        wait_for("side button %d to show the panel (%s)" % (toggles, value), lambda: shown(d, proc), 5)
        run(["xdotool", "click", str(toggles)], d.env)
        wait_for("side button %d to hide it again (%s)" % (toggles, value), lambda: not shown(d, proc), 5)
        check(probe.presses(toggles) == 0, "the window saw side button %d (%s)" % (toggles, value))
        proc.send_signal(signal.SIGTERM)
        proc.wait(10)
        probe.proc.terminate()


ALERT_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>alert check</title></head>
<body><script>
// The page's icon cache keys, as the launcher page answers them when the program quits.
function getCacheKey() { return JSON.stringify({ "7": "7-1700000000" }); }
window.addEventListener('load', function () {
  setTimeout(function () { alert('a box stays open'); }, 200);
});
</script></body></html>"""


def notices(d, proc):
    return [line for line in d.log(proc).splitlines() if line.startswith("tovo: notice ")]


def end_with_box_open(d, proc, data, text):
    """Waits for the box saying `text`, ends the program with SIGTERM and checks that it is gone
    within a second with its memory cache written."""
    wait_for("the box", lambda: any(text in line for line in notices(d, proc)), 60)
    wait_for("the box's window", lambda: [w for w in d.windows(cls=None, pid=proc.pid)
                                          if "TovoLauncher" not in d.prop(w, "WM_CLASS")], 20)
    started = time.monotonic()
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        raise Failure("still running 5 s after SIGTERM with a box open")
    took = time.monotonic() - started
    print("gone %.0f ms after SIGTERM" % (took * 1000))
    check(took <= 1.0, "gone only %.2f s after SIGTERM" % took)
    check(proc.returncode == 0, "exit status %s" % proc.returncode)
    with open(os.path.join(d.cache_dir(data), "MemoryCache.dat"), "rb") as f:
        check(f.read(4) == b"hash", "no memory cache written")


def sigterm_page_alert(d, exe):
    # A page's alert is open: SIGTERM closes it, the page answers its keys and both cache files
    # are written before the process ends.
    data = d.data_dir("alert", cfg={"MemoryCache": "1", "debug": "1", "left": "100", "top": "100"},
                      files={"ui/index.html": ALERT_PAGE})
    proc = d.start(exe, data)
    end_with_box_open(d, proc, data, "a box stays open")
    with open(os.path.join(d.cache_dir(data), "MemoryCacheKey.json"), encoding="utf-8") as f:
        check(json.load(f) == {"7": "7-1700000000"}, "keys not written")


def sigterm_theme_alert(d, exe):
    # The launcher page's own box for a theme that does not compile, open while the page loads.
    data = d.data_dir("theme", cfg={"MemoryCache": "1", "theme": "broken.less"},
                      files={"skin/broken.less": "@colorPrimary: #222;\n.title { color: @nowhere; }}\n"})
    proc = d.start(exe, data)
    end_with_box_open(d, proc, data, "broken.less")


def capture_lost_activation(d, exe):
    # The hotkey field captures (the panel holds the keyboard); the window manager then activates
    # another program's window without the page seeing a blur: the keyboard is let go.
    data = summon_page(d, "capture", {"left": "100", "top": "100"})
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
    probe = Probe(d, "300x200+900+500", "other")
    run(["xdotool", "windowactivate", "--sync", str(wid)], d.env)
    g = d.geometry(wid)
    pointer(d, g["x"] + 20, g["y"] + 10)
    run(["xdotool", "click", "1"], d.env)
    wait_logged(data, "capture on", lambda e: e.get("capture") == 1)
    other = XClient(d)
    try:
        check(not other.keyboard_free(), "the keyboard is not held during capture")
        run(["xdotool", "windowactivate", str(probe.wid)], d.env)
        wait_for("the other window to become active", lambda: str(probe.wid) in run(
            ["xdotool", "getactivewindow"], d.env).stdout, 10)
        wait_for("the keyboard to be let go", other.keyboard_free, 5)
    finally:
        other.close()


def trim_web_process(d, exe):
    # Trimming while hidden reaches the pages' process too: its extension hears the request.
    data = d.data_dir("trim", cfg={"hidePanelStart": "1", "enableActiveMemoryManagement": "1"})
    proc = d.start(exe, data)
    d.wait_loaded(proc)
    wait_for("the web process to release memory",
             lambda: "tovo-webext: memory released" in d.log(proc), 30)


RUN_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>run check</title></head>
<body><script>
// Runs items through the panel's bridge as the launcher page does, one after the other, and
// reports the answers.
var ran = [];
@TARGETS@.forEach(function (target) { ran.push(String(sendMessage('listIcon', 'RUN', '@MODE@', target, '', ''))); });
sendMessage('JDB', 'save', JSON.stringify({ ran: ran }));
</script></body></html>"""


def run_page(d, name, mode, targets, cfg=None):
    if isinstance(targets, str):
        targets = [targets]
    page = RUN_PAGE.replace("@MODE@", mode).replace("@TARGETS@", json.dumps(targets))
    return d.data_dir(name, cfg=dict({"debug": "1", "left": "100", "top": "100"}, **(cfg or {})),
                      files={"ui/index.html": page})


def fake_session(d, kind):
    log = os.path.join(d.tmp, kind + ".jsonl")
    proc = subprocess.Popen([SYSTEM_PYTHON, os.path.join(HERE, "fake_session.py"), kind, log], env=d.env,
                            stdout=subprocess.PIPE, text=True)
    d.procs.append(proc)
    check(proc.stdout.readline().strip() == "ready", "the fake %s service did not start" % kind)
    return log


def system_commands(d, exe):
    # System commands from the panel reach the desktop's services: the screen lock and the keep-awake
    # request, and "$$cancellation" asks the session manager for an orderly log-out; logind's
    # Terminate, which would end every program at once, is never called.
    private_bus(d)
    d.env["DBUS_SYSTEM_BUS_ADDRESS"] = d.env["DBUS_SESSION_BUS_ADDRESS"]  # logind's fake on it too
    logind = fake_session(d, "logind")
    gnome = fake_session(d, "gnome")
    saver = fake_session(d, "screensaver")
    proc = d.start(exe, run_page(d, "system", "null", ["$$lockscreen", "$$disableCloseScreen",
                                                        "$$enableCloseScreen", "$$cancellation"]))
    wait_for("the session manager's Logout", lambda: jsonl(gnome), 30)
    check(jsonl(gnome) == [{"method": "Logout", "args": [1]}], "session manager calls %r" % jsonl(gnome))
    check(jsonl(logind) == [{"method": "Lock", "args": []}], "logind calls %r" % jsonl(logind))
    check([c["method"] for c in jsonl(saver)] == ["Inhibit", "UnInhibit"], "screen saver calls %r" % jsonl(saver))
    check(jsonl(saver)[1]["args"] == [7], "UnInhibit %r" % jsonl(saver)[1])
    check(proc.poll() is None, "tovo ended")


def log_off_forced(d, exe):
    # No session manager on the bus: the user is asked first, in the language chosen in the
    # settings (Traditional Chinese here, on an English system); only "Yes" lets logind end the
    # session.
    private_bus(d)
    d.env["DBUS_SYSTEM_BUS_ADDRESS"] = d.env["DBUS_SESSION_BUS_ADDRESS"]
    logind = fake_session(d, "logind")
    proc = d.start(exe, run_page(d, "forced", "null", "$$cancellation", cfg={"language": "2"}))
    wait_for("the question", lambda: "tovo: question 沒有工作階段管理員回應登出要求" in d.log(proc), 30)
    check(jsonl(logind) == [], "logind was asked before the answer: %r" % jsonl(logind))
    box = wait_for("the question's window", lambda: [w for w in d.windows(cls=None, pid=proc.pid)
                                                     if "TovoLauncher" not in d.prop(w, "WM_CLASS")], 20)
    run(["xdotool", "windowactivate", "--sync", str(box[0])], d.env)
    run(["xdotool", "key", "Return"], d.env)  # Yes is the default answer
    wait_for("logind's Terminate", lambda: jsonl(logind), 10)
    check(jsonl(logind) == [{"method": "Terminate", "args": []}], "calls %r" % jsonl(logind))


SMALL_CLIENT = """#!/usr/bin/python3
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402
w = Gtk.Window(title="small client")
w.connect("destroy", Gtk.main_quit)
w.show_all()
Gtk.main()
"""


def window_state(d, wid):
    return d.prop(wid, "WM_STATE") + d.prop(wid, "_NET_WM_STATE")


def start_minimised(d, exe):
    # Mode "mini": the started program's first window is minimised as it appears; without the
    # mode it stays as it is.
    client = os.path.join(d.tmp, "small_client.py")
    with open(client, "w") as f:
        f.write(SMALL_CLIENT)
    os.chmod(client, 0o755)
    for mode, minimised in (("mini", True), ("null", False)):
        data = run_page(d, "mini-" + mode, mode, client)
        proc = d.start(exe, data)
        wid = wait_for("the small client's window (%s)" % mode, lambda: [int(w) for w in run(
            ["xdotool", "search", "--name", "^small client$"], d.env).stdout.split()], 30)[0]
        if minimised:
            wait_for("the window minimised", lambda: "Iconic" in window_state(d, wid), 5)
            check("_NET_WM_STATE_HIDDEN" in window_state(d, wid), "state %r" % window_state(d, wid))
        else:
            wait_for("the window shown", lambda: "Normal" in d.prop(wid, "WM_STATE"), 5)
            time.sleep(1)  # the watch would have acted by now
            check("Iconic" not in window_state(d, wid), "minimised without the mode: %r" % window_state(d, wid))
        run(["xdotool", "windowkill", str(wid)], d.env)
        wait_for("the window gone", lambda: not run(["xdotool", "search", "--name", "^small client$"], d.env).stdout.split(), 10)
        proc.send_signal(signal.SIGTERM)
        proc.wait(10)


CASES = {f.__name__: f for f in (side_buttons, sigterm_page_alert, sigterm_theme_alert,
                                 capture_lost_activation, trim_web_process, system_commands, log_off_forced,
                                 start_minimised)}

if __name__ == "__main__":
    sys.exit(run_case(CASES))
