"""Helpers of the end-to-end tests: a private X server with a window manager, the real `tovo`
started on it with its own data folder, and polling helpers (no fixed sleeps)."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import zlib


class Failure(Exception):
    pass


def wait_for(what, condition, timeout=30.0, interval=0.05):
    """Polls `condition` until it returns a true value, which is returned; fails after `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


def run(args, env, timeout=20):
    return subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=timeout)


class Desktop:
    """Xvfb on a display number of its own choosing (-displayfd), plus openbox."""

    def __init__(self, width=1280, height=800):
        self.tmp = tempfile.mkdtemp(prefix="tovo-e2e-")
        self.procs = []
        try:
            self._start(width, height)
        except BaseException:
            self.close()
            raise

    def _start(self, width, height):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 "%dx%dx24" % (width, height), "-nolisten", "tcp"],
                                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self.procs.append(xvfb)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise Failure("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": self.display,
            "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"),
            "XDG_DATA_HOME": os.path.join(self.tmp, "share"),
            "XDG_CACHE_HOME": os.path.join(self.tmp, "cache"),
            "ASAN_OPTIONS": "detect_leaks=0",
            "TOVO_TRACE": "1",
            "NO_AT_BRIDGE": "1",
            "GDK_SCALE": "1",
            # One locale for every run (one the C library has): the program shows its English pack.
            # The language tests set their own.
            "LANG": "C.UTF-8",
        })
        for name in ("WAYLAND_DISPLAY", "LC_ALL", "LC_MESSAGES"):
            self.env.pop(name, None)
        wait_for("the X server", lambda: run(["xdpyinfo"], self.env).returncode == 0)
        # Openbox binds Alt+Space to its window menu, which makes every fresh data folder a first
        # start with a taken panel hotkey; this desktop leaves the key to the programs, and the
        # tests of a taken hotkey hold it themselves.
        rc = os.path.join(self.tmp, "openbox-rc.xml")
        with open("/etc/xdg/openbox/rc.xml", encoding="utf-8") as f:
            text = re.sub(r'<keybind key="A-space">.*?</keybind>', "", f.read(), flags=re.S)
        with open(rc, "w", encoding="utf-8") as f:
            f.write(text)
        wm_log = open(os.path.join(self.tmp, "openbox.log"), "w")
        wm = None

        def wm_ready():
            nonlocal wm
            if wm is None or wm.poll() is not None:  # (re)start it: it can fail on a busy machine
                wm = subprocess.Popen(["openbox", "--sm-disable", "--config-file", rc], env=self.env,
                                      stdout=wm_log, stderr=wm_log)
                self.procs.append(wm)
            return "window id" in run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], self.env).stdout
        wait_for("the window manager", wm_ready, 60, 0.2)

    def data_dir(self, name, cfg=None, files=None):
        """A fresh data folder with an optional cfg.ini (dict) and extra files (name -> text)."""
        path = os.path.join(self.tmp, name)
        os.makedirs(path, exist_ok=True)
        if cfg:
            with open(os.path.join(path, "cfg.ini"), "w", encoding="utf-8") as f:
                f.write("[cfg]\n" + "".join("%s=%s\n" % kv for kv in cfg.items()))
        for rel, text in (files or {}).items():
            full = os.path.join(path, rel)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        return path

    def cache_dir(self, data_dir):
        """Where the program keeps the caches of a data folder given with --data-dir:
        $XDG_CACHE_HOME/tovo/ and the folder's key (the CRC-32 of its path, in upper-case hex)."""
        key = "%X" % zlib.crc32((os.path.abspath(data_dir) + os.sep).encode())
        return os.path.join(self.env["XDG_CACHE_HOME"], "tovo", key)

    def start(self, exe, data_dir, log_name=None):
        log_path = os.path.join(self.tmp, (log_name or os.path.basename(data_dir)) + ".log")
        log = open(log_path, "w")
        proc = subprocess.Popen([exe, "--data-dir", data_dir], env=self.env, stdout=log, stderr=log)
        proc.log_path = log_path
        self.procs.append(proc)
        return proc

    def log(self, proc):
        with open(proc.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_loaded(self, proc, timeout=60):
        def loaded():
            if proc.poll() is not None:
                raise Failure("tovo ended with %s:\n%s" % (proc.returncode, self.log(proc)))
            for line in self.log(proc).splitlines():
                if line.startswith("tovo: page "):
                    return line
            return None
        return wait_for("the page load", loaded, timeout)

    def traces(self, proc):
        """The program's trace lines (TOVO_TRACE) so far, without their "tovo: " prefix."""
        return [line[6:] for line in self.log(proc).splitlines() if line.startswith("tovo: ")]

    def wait_trace(self, proc, line, after=0, timeout=20):
        """Waits for the trace line `line` among the lines after the first `after`; returns the
        number of lines up to and including it. A trace line is the program's own word that it
        handled an input, so a check that something did not happen can follow it."""
        def found():
            if proc.poll() is not None:
                raise Failure("tovo ended with %s:\n%s" % (proc.returncode, self.log(proc)))
            lines = self.traces(proc)
            for i in range(after, len(lines)):
                if lines[i] == line:
                    return i + 1
            return None
        try:
            return wait_for("the trace line %r" % line, found, timeout)
        except Failure:
            raise Failure("no trace line %r after line %d; traced: %r" % (line, after, self.traces(proc)[after:]))

    def windows(self, cls="TovoLauncher", visible=True, pid=None):
        args = ["xdotool", "search", "--all"]
        if visible:
            args.append("--onlyvisible")
        if pid is not None:
            args += ["--pid", str(pid)]
        if cls:
            args += ["--class", cls]
        out = run(args, self.env).stdout
        return [int(w) for w in out.split()]

    def geometry(self, wid):
        out = run(["xwininfo", "-id", str(wid)], self.env).stdout
        values = {}
        for line in out.splitlines():
            line = line.strip()
            for key, name in (("Absolute upper-left X:", "x"), ("Absolute upper-left Y:", "y"),
                              ("Width:", "width"), ("Height:", "height")):
                if line.startswith(key):
                    values[name] = int(line[len(key):].strip())
        return values

    def prop(self, wid, name):
        return run(["xprop", "-id", str(wid), name], self.env).stdout

    def title(self, wid):
        return run(["xdotool", "getwindowname", str(wid)], self.env).stdout.strip()

    def close(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


def screen_part(d, x, y, width, height):
    """The pixels of a part of the screen as shown, as raw bytes (for comparing)."""
    return subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y), "rgb:-"],
                          env=d.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20).stdout


def wait_changed_and_still(d, what, part, before, timeout=20):
    """Waits until the screen `part` (x, y, width, height) differs from `before` (its pixels
    earlier) and stands still between two looks: the input that changes it has been handled."""
    last = [before]

    def settled():
        now = screen_part(d, *part)
        same, last[0] = now == last[0], now
        return same and now != before
    wait_for(what, settled, timeout, 0.3)


def check(condition, message):
    if not condition:
        raise Failure(message)


def shipped_page_file(exe, name):
    """Where a page file is as the program `exe` serves it: the launcher page's script is joined
    from its modules when the program is built (beside the program, in ui/); the other page files
    are the sources in ui/."""
    if name == "main.js":
        return os.path.join(os.path.dirname(os.path.abspath(exe)), "ui", "main.js")
    return os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "ui", name)


def run_case(cases):
    """The command line of every end-to-end script: SCRIPT TOVO_EXE CASE runs one case of `cases`
    on a desktop of its own, prints "ok CASE" or the failure with the logs' ends; returns the exit
    status."""
    import sys
    script = os.path.basename(sys.argv[0])
    if len(sys.argv) != 3 or sys.argv[2] not in cases:
        print("usage: %s TOVO_EXE {%s}" % (script, ",".join(cases)), file=sys.stderr)
        return 2
    exe, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    d = Desktop()
    try:
        cases[case](d, exe)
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
