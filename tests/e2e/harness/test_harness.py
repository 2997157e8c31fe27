#!/usr/bin/env python3
"""Self-tests of the test harness: the demo portal, the xdg-open stand-in, the scripted
desktop, with_desktop.py, and one run of the real program on them."""

import base64
import glob
import http.client
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request
from http.cookiejar import CookieJar
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import DemoPortal, Quillmoor, ScriptedDesktop, probe, util  # noqa: E402
from harness.portal import banner_colour  # noqa: E402

HERE = Path(__file__).resolve().parent
XDG_OPEN = util.FIXTURES_DIR / "bin" / "xdg-open"
USER_AGENT = "harness-selftest/1.0"
SECRET = "Pw-6f1e-not-for-logs"


def display_socket(display):
    return Path("/tmp/.X11-unix/X%s" % display.lstrip(":"))


class PortalTest(unittest.TestCase):
    """The demo portal as the engine sees it: an HTTP proxy for the two portal hosts."""

    @classmethod
    def setUpClass(cls):
        cls.portal = DemoPortal().start()

    @classmethod
    def tearDownClass(cls):
        cls.portal.stop()

    def setUp(self):
        self.portal.clear_routes()
        self.portal.logout_all()
        self.portal.clear()

    def fetch(self, url, data=None, headers=None, jar=None):
        """(status, headers, body text) of a request through the portal as proxy."""
        request = urllib.request.Request(url, data=data, headers={"User-Agent": USER_AGENT, **(headers or {})})
        try:
            with self.portal.opener(jar).open(request, timeout=10) as answer:
                return answer.status, answer.headers, answer.read().decode("utf-8")
        except urllib.error.HTTPError as error:
            return error.code, error.headers, error.read().decode("utf-8")

    def test_destinations_of_both_hosts_are_served_and_logged(self):
        main, forum = self.portal.main_host, self.portal.forum_host
        cases = [
            ("http://%s/?PG=HOME" % main, "Zorvani 首页 (home)"),
            ("http://%s/?PG=LOGIN2" % main, "Zorvani 会员登录 (login)"),
            ("http://%s/qg/" % main, "Zorvani 求购信息 (buy requests)"),
            ("http://%s/gy/" % main, "Zorvani 供应信息 (supply information)"),
            ("http://%s/shop/" % main, "Zorvani 企业网店 (enterprise shops)"),
            ("http://%s/" % forum, "Zorvani 论坛 (forum)"),
        ]
        for url, title in cases:
            with self.subTest(url=url):
                status, headers, body = self.fetch(url, headers={"Cookie": "lang=zh; theme=a=b"})
                self.assertEqual(status, 200)
                self.assertIn("<title>%s</title>" % title, body)
                self.assertIn("未登录", body)
                self.assertIn("/__loaded", body)
                self.assertEqual(headers["Cache-Control"], "no-store")

        records = self.portal.requests()
        self.assertEqual([r["url"] for r in records], [url for url, _ in cases])
        for record, (url, _) in zip(records, cases):
            with self.subTest(logged=url):
                self.assertTrue(record["absolute_form"])
                self.assertEqual(record["method"], "GET")
                self.assertEqual(record["host"], url.split("/")[2])
                self.assertEqual("http://" + record["host"] + record["path"], url)
                self.assertEqual(record["cookie_header"], "lang=zh; theme=a=b")
                self.assertEqual(record["cookies"], {"lang": "zh", "theme": "a=b"})
                self.assertIsNone(record["user"])
                self.assertEqual(record["user_agent"], USER_AGENT)
                self.assertIsInstance(record["time"], float)

    def test_unknown_addresses_are_not_found(self):
        main, forum = self.portal.main_host, self.portal.forum_host
        for url in ["http://%s/nope/" % main, "http://%s/qg/" % forum, "http://%s/favicon.ico" % main,
                    "http://%s/?PG=NOSUCH" % main, "http://elsewhere.example/"]:
            with self.subTest(url=url):
                status, _, _ = self.fetch(url)
                self.assertEqual(status, 404)
        self.assertEqual(len(self.portal.requests()), 5)

    def test_login_sets_a_session_cookie_both_hosts_see_and_no_password_is_logged(self):
        jar = CookieJar()
        status, _, form = self.fetch(self.portal.main_url("/?PG=LOGIN2"), jar=jar)
        self.assertEqual(status, 200)
        self.assertRegex(form, r'<form[^>]*method="post"[^>]*action="/\?PG=LOGIN2"')
        self.assertIn('name="username"', form)
        self.assertIn('name="password" type="password"', form)

        data = ("username=alice&password=%s" % SECRET).encode()
        status, headers, body = self.fetch(self.portal.main_url("/?PG=LOGIN2"), data=data, jar=jar)
        self.assertEqual(status, 200)
        self.assertIn("已登录 as alice", body)
        cookie = headers["Set-Cookie"]
        match = re.fullmatch(r"ZVSESSION=([0-9a-f]{32}); Path=/; HttpOnly; Domain=zorvani\.com", cookie)
        self.assertIsNotNone(match, cookie)  # a session cookie: no Expires, no Max-Age
        token = match.group(1)

        for url in (self.portal.main_url("/qg/"), self.portal.forum_url("/")):
            with self.subTest(url=url):
                _, _, page = self.fetch(url, jar=jar)
                self.assertIn("已登录 as alice", page)

        records = self.portal.requests()
        post = next(r for r in records if r["method"] == "POST")
        self.assertEqual(post["form_fields"], ["username", "password"])
        self.assertEqual(post["user"], None)
        later = [r for r in records if r["method"] == "GET"][1:]
        self.assertEqual([r["user"] for r in later], ["alice", "alice"])
        self.assertEqual([r["cookies"].get("ZVSESSION") for r in later], [token, token])
        with open(self.portal.log_path, encoding="utf-8") as log:
            self.assertNotIn(SECRET, log.read())

    def test_a_refused_or_forged_login_stays_logged_out(self):
        for fields in ("username=bob&password=wrong", "username=bob&password=", "username=&password=x"):
            with self.subTest(fields=fields):
                status, headers, body = self.fetch(self.portal.main_url("/?PG=LOGIN2"), data=fields.encode())
                self.assertEqual(status, 200)
                self.assertIsNone(headers["Set-Cookie"])
                self.assertIn("登录失败", body)
                self.assertIn("未登录", body)
        _, _, body = self.fetch(self.portal.main_url("/qg/"), headers={"Cookie": "ZVSESSION=" + "0" * 32})
        self.assertIn("未登录", body)

    def test_a_password_in_a_query_is_blanked_in_the_log(self):
        self.fetch(self.portal.main_url("/?PG=LOGIN2&username=eve&password=%s" % SECRET))
        with open(self.portal.log_path, encoding="utf-8") as log:
            text = log.read()
        self.assertNotIn(SECRET, text)
        self.assertIn("password=***", text)

    def test_test_pages_are_served(self):
        main = self.portal.main_host
        cases = {
            "script-error": ["throw new Error", "fetch('/__mark?later-script-ran'"],
            "new-window": ['target="_blank" href="http://%s/gy/"' % main, "window.open('http://%s/gy/')" % main],
            "new-window?auto=1": ["window.addEventListener('load', function () { window.open("],
            "alert": ['alert("hello")'],
            "alert?auto=1": ["setTimeout(runalert"],
            "confirm": ["confirm(", "/__answer?"],
            "prompt": ["prompt(", "/__answer?"],
            "keys": ["autofocus", "keydown", "keypress", "/__key?"],
            "window-loop": ["for (var i = 0; i < 20; i++) window.open("],
            "error-loop": ["setInterval(function () { errors++; throw"],
            "bad-schemes": ['href="file:///etc/passwd"', 'href="javascript:alert(1)"', 'href="myapp://x"',
                            "window.open(&quot;file:///etc/passwd&quot;)"],
        }
        for page, markers in cases.items():
            with self.subTest(page=page):
                status, _, body = self.fetch(self.portal.main_url("/test/" + page))
                self.assertEqual(status, 200)
                for marker in markers:
                    self.assertIn(marker, body)

    def test_download_and_basic_auth(self):
        status, headers, body = self.fetch(self.portal.main_url("/test/download"))
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Disposition"], 'attachment; filename="report.txt"')

        url = self.portal.main_url("/test/basic-auth")
        status, headers, _ = self.fetch(url)
        self.assertEqual(status, 401)
        self.assertTrue(headers["WWW-Authenticate"].startswith("Basic "))
        for credentials, expected in (("demo:nope", 401), ("demo:demo", 200)):
            with self.subTest(credentials=credentials):
                auth = "Basic " + base64.b64encode(credentials.encode()).decode()
                status, _, body = self.fetch(url, headers={"Authorization": auth})
                self.assertEqual(status, expected)
        self.assertIn("已授权 as demo", body)
        logged = [r for r in self.portal.requests() if r["path"] == "/test/basic-auth"]
        self.assertEqual([r.get("authorization") for r in logged], [None, "Basic", "Basic"])
        with open(self.portal.log_path, encoding="utf-8") as log:
            self.assertNotIn(base64.b64encode(b"demo:demo").decode(), log.read())

    def raw_get(self, path, timeout=10):
        connection = http.client.HTTPConnection("127.0.0.1", self.portal.port, timeout=timeout)
        connection.request("GET", self.portal.main_url(path))
        return connection

    def test_large_page_is_streamed_in_full(self):
        connection = self.raw_get("/test/large")
        answer = connection.getresponse()
        self.assertEqual(answer.getheader("Transfer-Encoding"), "chunked")
        size, tail = 0, b""
        while True:
            block = answer.read(1 << 20)
            if not block:
                break
            size += len(block)
            tail = (tail + block)[-200:]
        connection.close()
        self.assertGreaterEqual(size, 20 * 1000 * 1000)
        self.assertTrue(tail.rstrip().endswith(b"</html>"))

    def test_drop_closes_without_an_answer(self):
        connection = self.raw_get("/test/drop")
        with self.assertRaises(http.client.RemoteDisconnected):
            connection.getresponse()
        connection.close()

    def test_a_route_puts_a_test_page_at_a_destination(self):
        self.portal.route("/?PG=HOME", "/test/keys")
        _, _, body = self.fetch(self.portal.main_url("/?PG=HOME"))
        self.assertIn("<title>按键 (keys)</title>", body)
        self.assertEqual(self.portal.requests()[-1]["served"], "/test/keys")
        self.portal.clear_routes()
        _, _, body = self.fetch(self.portal.main_url("/?PG=HOME"))
        self.assertIn("Zorvani 首页 (home)", body)

    def test_hang_answers_nothing_until_the_portal_stops(self):
        portal = DemoPortal().start()
        try:
            connection = http.client.HTTPConnection("127.0.0.1", portal.port, timeout=30)
            connection.request("GET", portal.main_url("/test/hang"))
            outcome = {}

            def wait_answer():
                try:
                    connection.getresponse()
                    outcome["answer"] = True
                except (http.client.HTTPException, OSError) as error:
                    outcome["error"] = error

            reader = threading.Thread(target=wait_answer)
            reader.start()
            portal.wait_for("/test/hang", timeout=10)
            reader.join(1.0)
            self.assertTrue(reader.is_alive(), "the hanging page answered: %s" % outcome)
            # Stopping does not wait on the connection the page holds: a limit that only a
            # hang reaches.
            stopper = threading.Thread(target=portal.stop)
            stopper.start()
            stopper.join(60)
            self.assertFalse(stopper.is_alive(), "stopping the portal hangs on the open connection")
            reader.join(10)
            self.assertFalse(reader.is_alive())
            self.assertNotIn("answer", outcome)
            connection.close()
        finally:
            portal.stop()


class XdgOpenStandInTest(unittest.TestCase):
    def test_each_call_is_recorded_and_nothing_is_opened(self):
        with tempfile.TemporaryDirectory() as tmp:
            log = os.path.join(tmp, "xdg-open.jsonl")
            env = dict(os.environ, QUILLMOOR_XDG_OPEN_LOG=log)
            calls = [["http://www.zorvani.com/?PG=HOME"], ["http://a.example/x y?q=1&r=$(id)", "二"]]
            for args in calls:
                result = subprocess.run([str(XDG_OPEN)] + args, env=env, capture_output=True, timeout=10)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, b"")
            with open(log, encoding="utf-8") as f:
                records = [json.loads(line) for line in f]
            self.assertEqual([r["args"] for r in records], calls)
            self.assertTrue(all(isinstance(r["time"], float) for r in records))

            env.pop("QUILLMOOR_XDG_OPEN_LOG")
            self.assertEqual(subprocess.run([str(XDG_OPEN), "x"], env=env, timeout=10).returncode, 0)


class DesktopTest(unittest.TestCase):
    def test_desktop_with_tray_starts_and_stops_leaving_no_process(self):
        with ScriptedDesktop(tray=True) as desktop:
            processes = [desktop._xvfb, desktop._wm, desktop.tray._proc]
            display = desktop.display
            self.assertTrue(display_socket(display).exists())
            self.assertIn("Width: 1280", desktop.run(["xwininfo", "-root"]))
            self.assertIn("Height: 800", desktop.run(["xwininfo", "-root"]))
            self.assertTrue(desktop.tray_running())
            self.assertEqual(desktop.tray_icons(), [])
            panel = desktop.find_window(wm_class="tint2")
            self.assertEqual((panel.y, panel.height), (768, 32))
            # The panel is painted in its own colour once it has drawn itself.
            self.assertTrue(util.poll(lambda: desktop.pixel(600, 790) == (0x30, 0x30, 0x30), 10))

            desktop.stop_tray()
            self.assertFalse(desktop.tray_running())
            self.assertFalse(util.process_alive(processes[2].pid))
            desktop.start_tray()
            self.assertTrue(desktop.tray_running())
            processes.append(desktop.tray._proc)

        for proc in processes:
            self.assertFalse(util.process_alive(proc.pid), proc.args)
            self.assertEqual(util.session_members(proc.pid), [])
        self.assertFalse(display_socket(display).exists())

    def test_xfce4_panel_takes_both_kinds_of_tray_and_leaves_nothing_running(self):
        from harness.xfce_panel import BACKGROUND, PANEL_HEIGHT, bus_name_owner
        with ScriptedDesktop(tray="xfce4") as desktop:
            tray = desktop.tray
            panel, xfconfd = tray._panel, tray._xfconfd
            plugins = util.descendants(panel.pid)
            self.assertTrue(desktop.tray_running())
            self.assertTrue(bus_name_owner(desktop, "org.kde.StatusNotifierWatcher"))
            self.assertEqual(tray.panel_geometry(), (0, desktop.height - PANEL_HEIGHT, desktop.width, PANEL_HEIGHT))
            self.assertTrue(util.poll(lambda: desktop.pixel(600, desktop.height - 10) == BACKGROUND, 10))
            self.assertEqual((tray.icons(), tray.drawn_buttons()), ([], []))

            tray.stop()
            self.assertFalse(desktop.tray_running())
            self.assertIsNone(bus_name_owner(desktop, "org.kde.StatusNotifierWatcher"))
            for pid in [panel.pid, xfconfd.pid] + plugins:
                self.assertFalse(util.process_alive(pid), pid)
            desktop.start_tray()
            self.assertTrue(bus_name_owner(desktop, "org.kde.StatusNotifierWatcher"))
            panel, xfconfd = tray._panel, tray._xfconfd
        for proc in (panel, xfconfd):
            self.assertEqual(util.session_members(proc.pid), [])

    def test_with_desktop_runs_a_command_and_returns_its_exit_code(self):
        script = ('echo "DISPLAY=$DISPLAY"; echo "RC=$QUILLMOOR_TINT2RC"; echo "OPEN=$(command -v xdg-open)"; '
                  'xwininfo -root >/dev/null || exit 99; sleep 300 & echo "LEFT=$!"; exit 7')
        result = subprocess.run([sys.executable, str(HERE / "with_desktop.py"), "--tray", "--", "sh", "-c", script],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 7, result.stderr)
        out = dict(line.split("=", 1) for line in result.stdout.splitlines() if "=" in line)
        self.assertRegex(out["DISPLAY"], r"^:\d+$")
        self.assertTrue(out["RC"].endswith("tint2rc"))
        self.assertEqual(out["OPEN"], str(XDG_OPEN))
        self.assertFalse(util.process_alive(int(out["LEFT"])), "a process the command left is still running")
        self.assertFalse(display_socket(out["DISPLAY"]).exists())
        self.assertFalse(os.path.exists(out["RC"]))


# A StatusNotifierItem in the least it takes: registers (by its path, or by a bus name it
# owns) and stays on the bus until its stdin closes.
FAKE_ITEM = """
import sys, dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib
DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
service = sys.argv[1]
if not service.startswith("/"):
    bus.request_name(service)
watcher = bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", introspect=False)
watcher.RegisterStatusNotifierItem(service, dbus_interface="org.kde.StatusNotifierWatcher")
print("registered", bus.get_unique_name(), flush=True)
loop = GLib.MainLoop()
GLib.io_add_watch(0, GLib.IO_IN | GLib.IO_HUP, lambda *a: loop.quit())
loop.run()
"""


class SniHostTest(unittest.TestCase):
    """The scripted StatusNotifierItem host's watcher, against items that come and go."""

    def watcher_call(self, desktop, method, *args):
        return subprocess.run(["gdbus", "call", "--session", "-d", "org.kde.StatusNotifierWatcher", "-o",
                               "/StatusNotifierWatcher", "-m", method] + list(args),
                              env=desktop.env(), capture_output=True, text=True, timeout=20)

    def watcher_properties(self, desktop):
        return self.watcher_call(desktop, "org.freedesktop.DBus.Properties.GetAll",
                                 "org.kde.StatusNotifierWatcher").stdout

    def test_items_are_recorded_with_their_sender_and_dropped_when_their_owner_leaves(self):
        with ScriptedDesktop(tray="sni") as desktop:
            host = desktop.tray.host
            self.assertIn("'IsStatusNotifierHostRegistered': <true>", self.watcher_properties(desktop))
            items = []
            try:
                for service in ("/OurItem", "org.kde.StatusNotifierItem-fake-1"):
                    items.append(util.spawn(["/usr/bin/python3", "-c", FAKE_ITEM, service], env=desktop.env(),
                                            stdin=subprocess.PIPE, stdout=subprocess.PIPE))
                    self.assertTrue(items[-1].stdout.readline().startswith(b"registered"))
                by_pid = {i["pid"]: i for i in host.items()}
                self.assertEqual(set(by_pid), {p.pid for p in items})
                path_item, named_item = by_pid[items[0].pid], by_pid[items[1].pid]
                self.assertEqual(path_item["path"], "/OurItem")
                self.assertEqual(path_item["service"], path_item["sender"])
                self.assertEqual(named_item["key"], "org.kde.StatusNotifierItem-fake-1/StatusNotifierItem")
                self.assertEqual(named_item["owner"], named_item["sender"])
                listed = self.watcher_properties(desktop)
                for item in (path_item, named_item):
                    self.assertIn("'%s'" % item["key"], listed)

                items[0].stdin.close()
                items[0].wait(10)
                host.wait_no_item(items[0].pid)
                self.assertEqual([i["pid"] for i in host.items()], [items[1].pid])
                gone = host.events("item-unregistered")
                self.assertEqual([e["item"] for e in gone], [path_item["key"]])

                self.assertFalse(host.set_host_registered(False))
                self.assertIn("'IsStatusNotifierHostRegistered': <false>", self.watcher_properties(desktop))
            finally:
                for proc in items:
                    util.stop_session(proc)

    def test_restart_with_the_race_refuses_a_registration_until_the_object_is_there(self):
        with ScriptedDesktop(tray="sni") as desktop:
            host = desktop.tray.host
            first = host.pid
            host.stop()
            self.assertFalse(util.process_alive(first))
            self.assertIn("ServiceUnknown", self.watcher_call(desktop, "org.kde.StatusNotifierWatcher."
                                                              "RegisterStatusNotifierItem", "/X").stderr)
            host.start(race=True, wait=False)
            run = host.runs
            acquired = host.wait_event(lambda e: e["event"] == "name-acquired" and e["run"] == run, 10, "the name")
            early = self.watcher_call(desktop, "org.kde.StatusNotifierWatcher.RegisterStatusNotifierItem", "/X")
            exported = host.wait_event(lambda e: e["event"] == "exported" and e["run"] == run, 10, "the object")
            self.assertGreater(exported["time"], acquired["time"])
            self.assertNotEqual(early.returncode, 0)
            self.assertRegex(early.stderr, r"UnknownObject|UnknownMethod")
            host.wait_ready()
            late = self.watcher_call(desktop, "org.kde.StatusNotifierWatcher.RegisterStatusNotifierItem", "/X")
            self.assertEqual(late.returncode, 0, late.stderr)
        self.assertFalse(host.running())


class WorkdirTest(unittest.TestCase):
    def test_directories_of_a_killed_harness_are_removed_by_the_next(self):
        code = "import sys; sys.path.insert(0, %r); from harness import util; print(util.make_workdir('quillmoor-wdtest-'))"
        orphan = subprocess.run([sys.executable, "-c", code % str(HERE.parent)], capture_output=True, text=True,
                                check=True, timeout=30).stdout.strip()
        foreign = tempfile.mkdtemp(prefix="quillmoor-wdtest-")  # no owner mark: someone else's
        try:
            self.assertTrue(os.path.isdir(orphan))
            mine = util.make_workdir("quillmoor-wdtest-")
            self.assertFalse(os.path.exists(orphan))
            self.assertTrue(os.path.isdir(foreign))
            util.make_workdir("quillmoor-wdtest-")
            self.assertTrue(os.path.isdir(mine), "a live owner's directory was removed")
        finally:
            for path in glob.glob(os.path.join(tempfile.gettempdir(), "quillmoor-wdtest-*")):
                shutil.rmtree(path, ignore_errors=True)


GTK_WINDOW = """
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
window = Gtk.Window(title="probe-target")
window.show_all()
Gtk.main()
"""


class ProbeTest(unittest.TestCase):
    """A probe is answered by the loop of the one it asks, so a loop that does not run
    answers none, and the probe says so."""

    def test_ping_and_frame_request_wait_for_the_loop_that_answers_them(self):
        with ScriptedDesktop() as desktop:
            client = util.spawn(["/usr/bin/python3", "-c", GTK_WINDOW], env=desktop.env())
            self.addCleanup(util.stop_session, client)
            window = desktop.find_window(title="probe-target", pid=client.pid, timeout=20)
            # (who answers, its process, the probe)
            cases = [("the window's client", client.pid, lambda: probe.ping(desktop.display, window.id, timeout=2)),
                     ("the window manager", desktop._wm.pid, lambda: probe.wm_round_trip(desktop.display, timeout=2))]
            for who, pid, ask in cases:
                with self.subTest(who):
                    ask()
                    os.kill(pid, signal.SIGSTOP)
                    try:
                        with self.assertRaises(TimeoutError):
                            ask()
                    finally:
                        os.kill(pid, signal.SIGCONT)
                    ask()


@unittest.skipUnless(os.environ.get("QUILLMOOR_BIN") and os.path.exists(os.environ.get("QUILLMOOR_BIN", "")),
                     "QUILLMOOR_BIN does not name the built program")
class ProgramTest(unittest.TestCase):
    def test_program_runs_against_the_portal_and_ends_on_sigterm(self):
        with ScriptedDesktop(tray=True) as desktop, DemoPortal() as portal:
            with Quillmoor(desktop, portal) as program:
                record = portal.wait_for("http://%s/?PG=HOME" % portal.main_host, timeout=60)
                self.assertTrue(record["absolute_form"])
                window = program.wait_main_window()
                self.assertEqual((window.title, window.pid), ("Quillmoor", program.pid))
                self.assertTrue(desktop.taskbar_has("Quillmoor"))
                portal.wait_loaded("home")
                banner_y = program.wait_page_shown("home")

                shot = os.path.join(tempfile.gettempdir(), "quillmoor-harness-selftest.png")
                desktop.screenshot(shot)
                self.assertEqual(desktop.pixel(window.x + 40, banner_y + 5, screenshot=shot), banner_colour("home"))

                helpers = program.helpers()
                self.assertTrue(helpers, "no engine helper processes seen")
                program.terminate()
                self.assertEqual(program.wait_exit(30), 0)
                session = program.pid
            self.assertEqual(util.wait_session_gone(session), [])
            self.assertFalse(any(util.process_alive(pid) for pid in helpers))

    def test_keys_and_clicks_reach_the_page(self):
        with ScriptedDesktop() as desktop, DemoPortal() as portal:
            portal.route("/?PG=HOME", "/test/keys")
            with Quillmoor(desktop, portal) as program:
                program.wait_main_window()
                portal.wait_loaded("keys", timeout=60)
                program.wait_page_shown("keys")
                since = portal.now()
                program.click_element("keys", "field")
                self.assertTrue(util.poll(lambda: [c for c in portal.reports("click", since)
                                                   if c["target"] == "field"], 10))

                desktop.type_text("ab")
                desktop.key("shift+c")
                expected = [("a", "0"), ("b", "0"), ("C", "1")]

                def typed():
                    keys = sorted(portal.reports("key", since), key=lambda q: int(q["seq"]))
                    downs = [(k["key"], k["shiftKey"]) for k in keys if k["type"] == "keydown" and k["key"] != "Shift"]
                    return downs == expected and downs

                self.assertTrue(util.poll(typed, 10), portal.reports("key", since))
                self.assertTrue(util.poll(lambda: any(r["value"] == "abC" for r in portal.reports("input", since)), 10))
                with self.assertRaises(ValueError):
                    desktop.type_text("中")


if __name__ == "__main__":
    unittest.main(verbosity=2)
