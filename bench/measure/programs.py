"""The measured programs and one run of one of them on the scripted desktop."""

import os
import shutil
import subprocess
import time
from urllib.parse import urlsplit

from harness import util
from harness.portal import query_of
from harness.program import program_environment

from measure.common import SYSTEM_PYTHON, WINDOW_SIZE
from measure.procfs import read_proc


class Subject:
    """How to start one of the measured programs."""

    def __init__(self, key, label, binary, window_title=None, extra_env=None):
        self.key, self.label, self.binary, self.window_title = key, label, binary, window_title
        self.extra_env = dict(extra_env or {})

    def argv(self, home, portal):
        return [self.binary]

    def environment(self, desktop, portal, home):
        return program_environment(desktop, portal, home, os.path.join(home, "xdg-open.jsonl"), self.extra_env)


class Floor(Subject):
    def argv(self, home, portal):
        return [self.binary, portal.main_url("/?PG=HOME")]


class SoftwareFloor(Floor):
    """The same engine floor drawing in software, as quillmoor does: the limit of its start."""

    def argv(self, home, portal):
        return [self.binary, "--software", portal.main_url("/?PG=HOME")]


class SoftwareFloorWithoutOpenGL(SoftwareFloor):
    """The floor drawing in software with the X11 platform asked for no OpenGL, as quillmoor
    asks for it: the limit of the program's start-up as the program now starts."""

    def environment(self, desktop, portal, home):
        env = super().environment(desktop, portal, home)
        env["QT_XCB_GL_INTEGRATION"] = "none"
        return env


class Chromium(Subject):
    def argv(self, home, portal):
        argv = [self.binary]
        if os.geteuid() == 0:
            argv.append("--no-sandbox")
        argv += [
            "--user-data-dir=" + os.path.join(home, "chromium-profile"),
            "--no-first-run", "--no-default-browser-check", "--password-store=basic",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--proxy-server=" + portal.proxy_url,
            "--window-size=%d,%d" % WINDOW_SIZE,
            "--app=" + portal.main_url("/?PG=HOME"),
        ]
        return argv


class WebKitView(Subject):
    """bench/webkit_view.py: WebKitGTK's floor, with the portal as its proxy (WebKit's own
    proxy setting, as a wrapper program would set it)."""

    def argv(self, home, portal):
        return [SYSTEM_PYTHON, self.binary, "--proxy", portal.proxy_url, portal.main_url("/?PG=HOME")]


class Epiphany(Subject):
    """GNOME Web as a private instance (no other instance is asked to open the page) on a
    profile of its own in the run's home, so the later start finds what the first left."""

    def __init__(self, key, label, binary, bus):
        super().__init__(key, label, binary)
        self.bus = bus

    def argv(self, home, portal):
        return [self.binary, "--private-instance", "--profile=" + os.path.join(home, "epiphany-profile"),
                portal.main_url("/?PG=HOME")]

    def environment(self, desktop, portal, home):
        env = super().environment(desktop, portal, home)
        env.update({
            # WebKitGTK asks GLib's proxy resolver, which reads these outside a GNOME session.
            "http_proxy": portal.proxy_url, "HTTP_PROXY": portal.proxy_url,
            "https_proxy": portal.proxy_url, "HTTPS_PROXY": portal.proxy_url,
            "no_proxy": "", "NO_PROXY": "",
            # Settings in memory: every run starts from the defaults and leaves nothing behind.
            "GSETTINGS_BACKEND": "memory",
            # It stops at once without a session bus; the bus is the desktop's, not the run's.
            "DBUS_SESSION_BUS_ADDRESS": self.bus.address,
        })
        return env


class SessionBus:
    """A private D-Bus session bus for the whole benchmark, as a desktop session has one.
    It and the services it starts on request (the desktop portals) run in a session of
    their own, so they are not counted in any program's run."""

    def __init__(self, desktop):
        self.home = util.make_workdir("quillmoor-bench-bus-")
        env = desktop.env()
        env.update({"HOME": self.home, "XDG_RUNTIME_DIR": self.home})
        self.proc = util.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                               stdout=subprocess.PIPE)
        util.register(self)
        self.address = self.proc.stdout.readline().decode().strip()
        if not self.address:
            self.stop()
            raise RuntimeError("dbus-daemon gave no bus address")

    def stop(self):
        if self.proc is not None:
            util.stop_session(self.proc)
            self.proc.stdout.close()
            self.proc = None
        shutil.rmtree(self.home, ignore_errors=True)
        util.unregister(self)


class Run:
    """One start of a subject on a fresh home: spawned as close as possible to the time
    stamp taken for it, stopped with everything it started."""

    def __init__(self, subject, desktop, portal, home=None):
        """home: the home directory of an earlier run to start on again (kept, not removed,
        by stop()); without one a fresh home is made and removed afterwards."""
        self.subject, self.desktop, self.portal = subject, desktop, portal
        self.own_home = home is None
        self.home = home or util.make_workdir("quillmoor-bench-home-")
        os.makedirs(os.path.join(self.home, ".runtime"), mode=0o700, exist_ok=True)
        self.proc = None
        self.started = None
        self.log_path = os.path.join(self.home, "output.log")

    def start(self):
        util.register(self)
        argv = self.subject.argv(self.home, self.portal)
        env = self.subject.environment(self.desktop, self.portal, self.home)
        log = open(self.log_path, "wb")
        try:
            self.started = time.time()
            self.proc = util.spawn(argv, env=env, stdout=log, stderr=log, cwd=self.home)
        finally:
            log.close()
        return self

    @property
    def pid(self):
        return self.proc.pid

    def check_alive(self):
        if self.proc.poll() is not None:
            raise RuntimeError("%s exited with %s: %s" % (self.subject.label, self.proc.returncode,
                                                          self.output_tail()))

    def output_tail(self):
        return (read_proc(self.log_path, "rb") or b"")[-2000:].decode("utf-8", "replace")

    def stop(self):
        if self.proc is not None:
            util.stop_session(self.proc, grace=15.0)
            self.proc = None
        if self.home and self.own_home:
            shutil.rmtree(self.home, ignore_errors=True)
        self.home = None
        util.unregister(self)

    # -- what the portal saw ------------------------------------------------------------

    def wait_request(self, url, since, timeout=60):
        def match(r):
            return r["url"] == url and r["method"] == "GET"
        return self._wait(match, since, timeout, "a request for %s" % url)

    def wait_loaded(self, page, since, timeout=60):
        def match(r):
            return urlsplit(r["path"]).path == "/__loaded" and query_of(r).get("page") == page
        return self._wait(match, since, timeout, "page %r to load" % page)

    def _wait(self, match, since, timeout, what):
        deadline = time.time() + timeout
        while True:
            hits = self.portal.find(match, since)
            if hits:
                return hits[0]
            self.check_alive()
            if time.time() > deadline:
                raise TimeoutError("%s: no %s within %.0f s" % (self.subject.label, what, timeout))
            time.sleep(0.02)
