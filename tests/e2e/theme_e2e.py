#!/usr/bin/env python3
"""End-to-end tests of what a page may reach, under Xvfb + openbox: python3 theme_e2e.py TOVO_EXE CASE.

A local HTTP server on 127.0.0.1 stands for the network: it records every connection made to it,
and each case expects none.
  hostile_theme     a theme with @plugin, @import url(http...), url(http...) and a backtick
                    expression: the panel keeps the built-in look, the alert names the line
  foreign_requests  a page (a developer's override of index.html, with no policy of its own)
                    asking for pictures, a style sheet, a script and fetch() over http: the web
                    process cancels them all, while the page's own files still load"""
import http.server
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import check, run, run_case, wait_for  # noqa: E402
from settings_e2e import pixel  # noqa: E402

BUILT_IN_BAR = (230, 230, 230)


class Network:
    """An HTTP server on 127.0.0.1 that answers everything and remembers every connection."""

    def __init__(self):
        self.seen = []
        seen = self.seen

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                seen.append("GET " + self.path)
                self.send_response(200)
                self.end_headers()
                self.wfile.write(b"/* answered */")

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            def verify_request(self, request, client_address):
                seen.append("connection from %s:%d" % client_address)
                return True

        self.server = Server(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def keep_screenshot(d, name):
    """A picture of the screen, kept in the build folder's e2e-shots for a person to look at."""
    folder = os.path.join(os.getcwd(), "e2e-shots")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    check(run(["import", "-window", "root", path], d.env).returncode == 0, "no screenshot")
    print("screenshot: " + path)
    return path


def notices(d, proc):
    return [line[len("tovo: notice "):] for line in d.log(proc).splitlines()
            if line.startswith("tovo: notice ")]


def hostile_theme(d, exe):
    net = Network()
    try:
        theme = ("@colorPrimary: #222;\n"
                 "@plugin \"%s\";\n"
                 "@import url(%s);\n"
                 ".title { background: url(%s) no-repeat; }\n"
                 "@w: `(function () { return 1 + 1; })()`;\n"
                 % (net.url("p.js"), net.url("x.less"), net.url("i.png")))
        data = d.data_dir("hostile", cfg={"theme": "evil.less"}, files={"skin/evil.less": theme})
        proc = d.start(exe, data)
        # The page compiles its style before it finishes loading, so the alert comes first.
        alert = wait_for("the theme alert", lambda: notices(d, proc), 60)
        check(alert == ["The theme file cannot be used: evil.less (line 2: @plugin)"], "alert %r" % alert)
        # Close the alert; the panel shows the built-in look, not the theme's dark title bar.
        box = wait_for("the alert box", lambda: [w for w in d.windows(cls=None, pid=proc.pid)
                                                 if "TovoLauncher" not in d.prop(w, "WM_CLASS")], 20)
        # The notice is written before the box is drawn: the picture waits for the box.
        time.sleep(1)
        keep_screenshot(d, "hostile_theme_alert.png")
        run(["xdotool", "windowactivate", "--sync", str(box[0])], d.env)
        run(["xdotool", "key", "Return"], d.env)
        d.wait_loaded(proc)
        wid = wait_for("the panel window", lambda: d.windows(pid=proc.pid))[0]
        g = d.geometry(wid)
        title_bar = (g["x"] + 300, g["y"] + 20)
        wait_for("the built-in title bar", lambda: pixel(d, *title_bar) == BUILT_IN_BAR, 15)
        keep_screenshot(d, "hostile_theme_panel.png")
        # Give anything that was started time to arrive.
        time.sleep(2)
        check(net.seen == [], "the network saw %r" % net.seen)
        check(proc.poll() is None, "tovo ended")
    finally:
        net.close()


def foreign_requests(d, exe):
    net = Network()
    try:
        page = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tova Main</title>\n"
                "<link rel=\"stylesheet\" href=\"%s\">\n<script src=\"%s\"></script>\n</head><body>\n"
                "<img src=\"file:/images/layout/logo.png\" onload=\"document.title = 'own picture'\">\n<img src=\"%s\">\n"
                "<div style=\"background: url(%s); width: 9px; height: 9px\"></div>\n"
                "<script>fetch('%s').catch(function () {});\n"
                "var x = new XMLHttpRequest(); try { x.open('GET', '%s', false); x.send(); } catch (e) {}</script>\n"
                "</body></html>\n"
                % (net.url("s.css"), net.url("s.js"), net.url("i.png"), net.url("b.png"),
                   net.url("f"), net.url("x")))
        data = d.data_dir("foreign", cfg={"debug": "1"}, files={"ui/index.html": page})
        proc = d.start(exe, data)
        line = d.wait_loaded(proc)
        # The page's own picture came through (the load waits for it).
        check(line.endswith("title=own picture"), line)
        time.sleep(2)
        check(net.seen == [], "the network saw %r" % net.seen)
        check(proc.poll() is None, "tovo ended")
    finally:
        net.close()


if __name__ == "__main__":
    sys.exit(run_case({"hostile_theme": hostile_theme, "foreign_requests": foreign_requests}))
