#!/usr/bin/env python3
"""End-to-end cases of a data folder that other programs change while Tovo runs (a sync tool, a
second machine, a script): python3 sync_e2e.py TOVO_EXE CASE. Files are replaced as sync tools do
(written beside, renamed over); what counts is what the running program shows, runs and saves."""
import glob
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import Failure, check, run_case, wait_for  # noqa: E402
from run_e2e import read_json, recorded_lines, recorder_script  # noqa: E402
from page_e2e import MENU_ENTRY, MENU_TOP, TILE, click, item, keys, menu_entry, start_panel, type_text  # noqa: E402


def doc(*items, di=None):
    """One group "G" (1000) holding `items`: (id, name, target[, params])."""
    recs = {str(i[0]): item(n, i[1], i[2], *i[3:]) for n, i in enumerate(items)}
    top = max([i[0] for i in items] + [999]) + 1
    return {"CI": 1001, "DI": di or top, "data": {"1000": {"order": 0, "fixed": False, "name": "G", "item": recs}}}


def replace(data, content, name="JDB.json"):
    """Replaces a file of the data folder atomically, as sync tools do."""
    tmp = os.path.join(data, ".%s.syncing" % name)
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(content if isinstance(content, str) else json.dumps(content))
    os.replace(tmp, os.path.join(data, name))


def names(data):
    got = read_json(os.path.join(data, "JDB.json")) or {}
    return sorted(r.get("n") for g in got.get("data", {}).values() for r in g.get("item", {}).values())


def trace_lines(d, proc, prefix):
    return [line for line in d.log(proc).splitlines() if line.startswith("tovo: " + prefix)]


def shown_items(d, proc, after=0):
    """The tile names of the latest item probe (the page taken up items from disk), waiting for
    probe number `after` + 1."""
    lines = wait_for("the page to take up the items",
                     lambda: (lambda ls: ls if len(ls) > after else None)(trace_lines(d, proc, "probe items ")), 15)
    return json.loads(lines[-1][len("tovo: probe items "):])


def tovo(d, exe, data, *args):
    return subprocess.run([exe, "--data-dir", data] + list(args), env=d.env, capture_output=True,
                          text=True, timeout=60)


def import_file(d, exe, data, path):
    """A save from the panel: "--import" adds a file to the shown group and the page saves."""
    r = tovo(d, exe, data, "--import", path)
    check(r.returncode == 0, "--import failed: %r" % r.stderr)


def replaced_file(d, exe):
    # JDB.json replaced while the program runs: the new item runs by name at once, the panel shows
    # it without a restart, and the next save from the panel keeps it.
    recorder, out = recorder_script(d)
    proc, data, wid, g = start_panel(d, exe, doc((1000, "alpha", recorder, "alpha")))
    replace(data, doc((1000, "alpha", recorder, "alpha"), (1001, "NEWITEM", recorder, "new")))
    start = time.monotonic()
    wait_for("--run NEWITEM", lambda: tovo(d, exe, data, "--run", "NEWITEM").returncode == 0, 3)
    check(time.monotonic() - start < 3, "NEWITEM ran after %.1f s" % (time.monotonic() - start))
    check(recorded_lines(out, 2)[1] == "[new]", "the new item did not run")
    check(shown_items(d, proc) == ["alpha", "NEWITEM"], "the panel shows %r" % shown_items(d, proc))

    extra = os.path.join(d.tmp, "extra.txt")
    open(extra, "w").close()
    import_file(d, exe, data, extra)
    wait_for("the panel's save", lambda: names(data) == ["NEWITEM", "alpha", "extra"], 15)
    check(not trace_lines(d, proc, "merged"), "a merge where the page had the items already")
    check(proc.poll() is None, "tovo ended")


def flood_and_damage(d, exe):
    # A file replaced a hundred times a second reloads the panel about once a second, not a
    # hundred times; a half-written file never replaces good items and is kept aside at the next
    # save.
    proc, data, wid, g = start_panel(d, exe, doc((1000, "alpha", "/bin/true")))
    begin = time.monotonic()
    for n in range(200):
        replace(data, doc((1000, "alpha", "/bin/true"), (1001, "v%d" % n, "/bin/true")))
        time.sleep(0.01)
    seconds = time.monotonic() - begin
    wait_for("the last version on the panel", lambda: shown_items(d, proc)[-1:] == ["v199"], 10)
    reloads = len(trace_lines(d, proc, "items changed on disk"))
    check(1 <= reloads <= int(seconds) + 3, "%d reloads for 200 replacements in %.1f s" % (reloads, seconds))

    probes = len(trace_lines(d, proc, "probe items "))
    replace(data, '{"CI":1001,"DI":1002,"data":{"1000":{"order":0,"name":"G","item":{"10')
    wait_for("the damaged file noticed", lambda: trace_lines(d, proc, "items on disk are damaged"), 10)
    check(len(trace_lines(d, proc, "probe items ")) == probes, "the damaged file was taken up")
    extra = os.path.join(d.tmp, "extra.txt")
    open(extra, "w").close()
    import_file(d, exe, data, extra)
    wait_for("the panel's save", lambda: names(data) == ["alpha", "extra", "v199"], 15)
    kept = glob.glob(os.path.join(data, "bak", "JDB-damaged-*.json"))
    check(len(kept) == 1, "damaged file kept aside: %r" % kept)
    check(proc.poll() is None, "tovo ended")


def edit_during_sync(d, exe):
    # Items edited in the panel while another program changed the file: both changes end in the
    # saved file; an item changed on both sides keeps ours, theirs goes to a conflict copy, and the
    # user is told once.
    proc, data, wid, g = start_panel(d, exe, doc((1000, "alpha", "/bin/true"), (1001, "beta", "/bin/true")),
                                     cfg={"hidePanelRun": "0"})

    def edit_first_tile(new_name, while_open):
        click(d, g, *TILE, button=3)
        menu_entry(d, g, *TILE, 8, 2)  # run modes (4) | icon, custom icon, copy path, shortcut | edit
        time.sleep(0.8)
        seen = len(trace_lines(d, proc, "items changed on disk"))
        while_open()
        wait_for("the change on disk noticed",
                 lambda: len(trace_lines(d, proc, "items changed on disk")) > seen, 10)
        keys(d, "ctrl+a")
        type_text(d, new_name)
        keys(d, "Return")

    # Theirs adds an item and renames beta; ours renames alpha.
    edit_first_tile("ours", lambda: replace(data, doc((1000, "alpha", "/bin/true"), (1001, "BETA", "/bin/true"),
                                                      (1002, "gamma", "/bin/true"))))
    wait_for("both changes saved", lambda: names(data) == ["BETA", "gamma", "ours"], 15)
    merged = wait_for("the merge", lambda: trace_lines(d, proc, "merged"), 10)
    check(merged[0].endswith(": 0 conflicts"), "first merge: %r" % merged)
    check(not glob.glob(os.path.join(data, "JDB.conflict-*.json")), "a conflict copy without a conflict")
    wait_for("the panel to take up the merge", lambda: "gamma" in shown_items(d, proc), 10)

    # Both sides change the same item.
    time.sleep(0.8)  # the dialog fades out
    theirs = doc((1000, "theirs", "/bin/true"), (1001, "BETA", "/bin/true"), (1002, "gamma", "/bin/true"))
    edit_first_tile("mine", lambda: replace(data, theirs))
    wait_for("ours saved", lambda: "mine" in names(data), 15)
    check(names(data) == ["BETA", "gamma", "mine"], "saved %r" % names(data))
    copies = wait_for("the conflict copy", lambda: glob.glob(os.path.join(data, "JDB.conflict-*.json")), 10)
    check(len(copies) == 1 and read_json(copies[0]) == theirs, "conflict copy %r" % copies)
    time.sleep(1.0)  # a second notice would show by now
    merged = trace_lines(d, proc, "merged")
    check(len(merged) == 2 and "1 conflicts, theirs in JDB.conflict-" in merged[1], "notices: %r" % merged)
    check(proc.poll() is None, "tovo ended")


def backup_folder(data, current, old):
    """JDB.json holding `current` and one timed backup holding `old`."""
    os.makedirs(os.path.join(data, "bak"), exist_ok=True)
    with open(os.path.join(data, "bak", "JDB-20260101_120000.json"), "w") as f:
        json.dump(old, f)
    replace(data, current)


def restore_menu(d, exe):
    # "Restore a backup…" in the top menu lists the backup with its counts; picking it and
    # confirming brings the old items back, keeps the replaced ones as a backup and the panel
    # shows the old items (its next save keeps them).
    current = doc((1000, "current", "/bin/true"))
    old = doc((1000, "old one", "/bin/true"), (1001, "old two", "/bin/true"))
    proc, data, wid, g = start_panel(d, exe, current, cfg={"hidePanelRun": "0", "topBtnMenu": "1"})
    backup_folder(data, current, old)
    # The menu button (see page_e2e.run_dialog); "Restore a backup…" is the third entry.
    click(d, g, g["width"] - 5 - 72 - 18, 5 + 13)
    time.sleep(0.4)
    click(d, g, g["width"] - 5 - 72 - 30, 5 + 26 + MENU_TOP + 3 * MENU_ENTRY + MENU_ENTRY // 2)
    time.sleep(0.8)
    keys(d, "Tab", "Return")  # the first (newest) backup
    time.sleep(0.6)
    keys(d, "Return")  # confirmed
    wait_for("the old items back", lambda: names(data) == ["old one", "old two"], 15)
    kept = [read_json(p) for p in glob.glob(os.path.join(data, "bak", "JDB-*.json"))]
    check(current in kept and len(kept) == 2, "kept backups: %r" % kept)
    extra = os.path.join(d.tmp, "extra.txt")
    open(extra, "w").close()
    import_file(d, exe, data, extra)
    wait_for("the panel's save", lambda: names(data) == ["extra", "old one", "old two"], 15)
    check(not trace_lines(d, proc, "merged"), "the panel saved over the restore without taking it up")
    check(proc.poll() is None, "tovo ended")


def backups_cli(d, exe):
    # "--backups" lists, "--restore" refuses names outside bak/ and restores a real one; the
    # running copy takes the restored items up.
    current = doc((1000, "current", "/bin/true"))
    old = doc((1000, "old one", "/bin/true"))
    proc, data, wid, g = start_panel(d, exe, current)
    backup_folder(data, current, old)
    r = tovo(d, exe, data, "--backups")
    check(r.returncode == 0 and r.stdout.startswith("JDB-20260101_120000.json") and
          "2026-01-01 12:00:00  1 groups, 1 items" in r.stdout, "--backups: %r %r" % (r.stdout, r.stderr))
    with open(os.path.join(d.tmp, "elsewhere.json"), "w") as f:
        json.dump(doc((1000, "evil", "/bin/true")), f)
    for bad in ("../../elsewhere.json", os.path.join(d.tmp, "elsewhere.json"), "../JDB.json"):
        r = tovo(d, exe, data, "--restore", bad)
        check(r.returncode == 1 and "not the name of a backup" in r.stderr, "--restore %s: %r" % (bad, r.stderr))
    check(names(data) == ["current"], "a refused restore changed the items")
    probes = len(trace_lines(d, proc, "probe items "))
    r = tovo(d, exe, data, "--restore", "JDB-20260101_120000.json")
    check(r.returncode == 0, "--restore: %r" % r.stderr)
    check(names(data) == ["old one"], "restored %r" % names(data))
    check(shown_items(d, proc, probes) == ["old one"], "the running panel shows %r" % shown_items(d, proc))
    kept = [read_json(p) for p in glob.glob(os.path.join(data, "bak", "JDB-*.json"))]
    check(current in kept, "the replaced items were not kept")
    check(proc.poll() is None, "tovo ended")


def timed_backups(d, exe):
    # With automatic backups on, copies of the items appear in bak/ on the timer, one per change.
    d.env["TOVO_BACKUP_INTERVAL_MS"] = "1500"
    proc, data, wid, g = start_panel(d, exe, doc((1000, "alpha", "/bin/true")),
                                     cfg={"hidePanelRun": "1", "autoBack": "1"})
    bak = os.path.join(data, "bak")
    first = wait_for("the first backup", lambda: glob.glob(os.path.join(bak, "JDB-*.json")), 15)
    check(read_json(first[0]) == read_json(os.path.join(data, "JDB.json")), "the backup differs")
    time.sleep(3.5)  # two more ticks without a change
    check(len(glob.glob(os.path.join(bak, "JDB-*.json"))) == 1, "a backup of unchanged items")
    extra = os.path.join(d.tmp, "extra.txt")
    open(extra, "w").close()
    import_file(d, exe, data, extra)
    second = wait_for("the backup of the change",
                      lambda: (lambda fs: fs if len(fs) == 2 else None)(glob.glob(os.path.join(bak, "JDB-*.json"))), 15)
    check(any("extra" in json.dumps(read_json(p)) for p in second), "no backup holds the change")
    check(proc.poll() is None, "tovo ended")


def settings_replaced(d, exe):
    # A setting changed in the settings window is our own save, not a change on disk; cfg.ini
    # replaced by another program while the program runs takes effect within a second without a
    # restart: its new panel hotkey is registered.
    from everyday_e2e import AUTOSTART_BOX, settings_of  # noqa: E402
    from settings_e2e import cfg_text, open_tab  # noqa: E402
    data = d.data_dir("settings", cfg={"HotKey": "Ctrl+Alt+T", "autoStart": "0"})
    proc, s = settings_of(d, exe, data)
    hotkeys = lambda: tovo(d, exe, data, "--hotkeys").stdout
    wait_for("Ctrl+Alt+T registered", lambda: "panel\tCtrl+Alt+T\tregistered" in hotkeys(), 15, 0.3)

    open_tab(d, s, "routine")
    saved = len(trace_lines(d, proc, "settings saved; reload scheduled"))
    click(d, {"x": 0, "y": 0}, s["x"] + AUTOSTART_BOX[0], s["y"] + AUTOSTART_BOX[1])
    wait_for("autoStart=1 in cfg.ini", lambda: "autoStart=1" in cfg_text(data), 10)
    wait_for("the settings page's save", lambda: len(trace_lines(d, proc, "settings saved; reload scheduled")) > saved, 10)
    time.sleep(1.5)  # the watch's quiet period and the reload, many times over
    check(not trace_lines(d, proc, "settings changed on disk"), "our own save was taken for another program's")

    replace(data, cfg_text(data).replace("HotKey=Ctrl+Alt+T", "HotKey=Ctrl+Alt+Y"), "cfg.ini")
    start = time.monotonic()
    wait_for("the change on disk noticed", lambda: trace_lines(d, proc, "settings changed on disk; reloading"), 5, 0.02)
    noticed = time.monotonic() - start
    wait_for("Ctrl+Alt+Y registered", lambda: "panel\tCtrl+Alt+Y\tregistered" in hotkeys(), 5, 0.05)
    applied = time.monotonic() - start
    print("noticed after %.2f s, the new hotkey registered after %.2f s" % (noticed, applied))
    check(noticed < 1.0, "the replaced cfg.ini was noticed after %.2f s" % noticed)
    time.sleep(1.0)
    check(len(trace_lines(d, proc, "settings changed on disk")) == 1, "more than one reload for one replacement")
    check(proc.poll() is None, "tovo ended")


CASES = {f.__name__: f for f in (replaced_file, flood_and_damage, edit_during_sync, restore_menu,
                                  backups_cli, timed_backups, settings_replaced)}


def main():
    return run_case(CASES)


if __name__ == "__main__":
    sys.exit(main())
