"""The built program, run on a scripted desktop against the demo portal."""

import json
import os
import shutil
import signal
import subprocess
import time

from . import probe, util

XDG_OPEN_DIR = util.FIXTURES_DIR / "bin"
MAIN_WINDOW_TITLE = "Quillmoor"

# Variables that would route "open in the system's browser" elsewhere than the xdg-open
# stand-in, or tie the program to the host's desktop session.
_HOST_DESKTOP_VARIABLES = (
    "BROWSER", "DEFAULT_BROWSER", "SESSION_MANAGER", "XDG_CURRENT_DESKTOP",
    "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
)


WINDOW_LOG_RULE = "quillmoor.window*.debug=true"


def program_environment(desktop, portal, home, xdg_open_log, extra=None):
    """The environment a program under test gets: the desktop's display, a private home,
    the xdg-open stand-in (recording into xdg_open_log) first on PATH, the portal as the
    engine's proxy, and the engine's sandbox off only when running as root."""
    env = desktop.env()
    for name in _HOST_DESKTOP_VARIABLES:
        env.pop(name, None)
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        "XDG_RUNTIME_DIR": os.path.join(home, ".runtime"),
        "PATH": str(XDG_OPEN_DIR) + os.pathsep + env.get("PATH", "/usr/bin:/bin"),
        "QUILLMOOR_XDG_OPEN_LOG": xdg_open_log,
        "QTWEBENGINE_CHROMIUM_FLAGS": "--proxy-server=" + portal.proxy_url,
    })
    if os.geteuid() == 0:
        # The engine refuses to start as root with its sandbox on.
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    env.update(extra or {})
    # The program's window log (what the window manager reported and what it made of it), so
    # that a wait that times out can say which step went astray.
    env["QT_LOGGING_RULES"] = ";".join(r for r in (WINDOW_LOG_RULE, env.get("QT_LOGGING_RULES")) if r)
    return env


class Quillmoor:
    """One run of the program ($QUILLMOOR_BIN):

        with ScriptedDesktop(tray=True) as desktop, DemoPortal() as portal:
            with Quillmoor(desktop, portal) as program:
                program.wait_main_window()
                ...

    Pass the same `home` to a later Quillmoor to run the program again on the same
    browsing profile (cookies and cache persist there); without one, a fresh private home
    is made and removed afterwards.
    """

    def __init__(self, desktop, portal, home=None, binary=None, env=None, args=()):
        self.desktop = desktop
        self.portal = portal
        self.binary = binary or os.environ.get("QUILLMOOR_BIN")
        if not self.binary:
            raise RuntimeError("QUILLMOOR_BIN is not set: the path of the built quillmoor program")
        self.home = home
        self._own_home = home is None
        self.extra_env = dict(env or {})
        self.args = list(args)
        self.workdir = None
        self.xdg_open_log = self.stdout_path = self.stderr_path = None
        self.main_window_id = None
        self._proc = None
        self.exit_code = None
        self._item_names = None

    # -- life cycle ---------------------------------------------------------------------

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc_type is not None and self.workdir:
            # The program's own output is usually what explains a failed test.
            tail = self.stderr_text()[-3000:]
            if tail:
                print("--- quillmoor stderr (last lines) ---\n%s\n---" % tail, flush=True)
        self.stop()

    def environment(self):
        return program_environment(self.desktop, self.portal, self.home, self.xdg_open_log, self.extra_env)

    def start(self):
        util.register(self)
        try:
            self.workdir = util.make_workdir("quillmoor-run-")
            if self.home is None:
                self.home = util.make_workdir("quillmoor-home-")
            os.makedirs(self.home, exist_ok=True)
            os.makedirs(os.path.join(self.home, ".runtime"), mode=0o700, exist_ok=True)
            self.xdg_open_log = os.path.join(self.workdir, "xdg-open.jsonl")
            self.stdout_path = os.path.join(self.workdir, "stdout.log")
            self.stderr_path = os.path.join(self.workdir, "stderr.log")
            with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
                self._proc = util.spawn([self.binary] + self.args, env=self.environment(), stdout=out,
                                        stderr=err, cwd=self.home)
            self.started_at = time.time()
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self, grace=15.0):
        """Ends the program (SIGTERM, then SIGKILL after grace seconds) and every process it
        left behind, the engine's helpers included."""
        if self._proc is not None:
            code = util.stop_session(self._proc, grace=grace)
            if self.exit_code is None:
                self.exit_code = code
            self._proc = None
        if self.workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)
            self.workdir = None
        if self._own_home and self.home:
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = None
        util.unregister(self)

    # -- the process --------------------------------------------------------------------

    @property
    def pid(self):
        return self._proc.pid

    def alive(self):
        return self._proc is not None and self._proc.poll() is None

    def terminate(self, sig=signal.SIGTERM):
        """Sends sig to the program only (not to the engine's helpers)."""
        os.kill(self._proc.pid, sig)

    def wait_exit(self, timeout=30):
        """Waits for the program to end and returns its exit code (-N: ended by signal N)."""
        try:
            self.exit_code = self._proc.wait(timeout=util.scaled(timeout))
        except subprocess.TimeoutExpired:
            report = self.failure_report()
            raise TimeoutError("quillmoor still running after %.1f s%s" % (util.scaled(timeout), "\n" + report if report else "")) \
                from None
        return self.exit_code

    def helpers(self):
        """Live processes the program started (the engine's helper processes)."""
        return util.descendants(self._proc.pid) if self._proc is not None else []

    def stdout_text(self):
        return _read(self.stdout_path)

    def stderr_text(self):
        return _read(self.stderr_path)

    def failure_report(self, lines=30):
        """The last lines of the program's window log, for a wait that timed out."""
        if not self.stderr_path:
            return ""
        log = [line for line in self.stderr_text().splitlines() if line.startswith("quillmoor.window")]
        if not log:
            return ""
        return "the window log of quillmoor %s (last %d lines):\n  %s" % (
            self._proc.pid if self._proc else "(ended)", min(lines, len(log)), "\n  ".join(log[-lines:]))

    def browser_opened(self):
        """What the program handed to the system's browser: [{"time": ..., "args": [...]}]."""
        text = _read(self.xdg_open_log)
        return [json.loads(line) for line in text.splitlines() if line.strip()]

    # -- probes -------------------------------------------------------------------------

    def settled(self, timeout=10):
        """Returns once the program has dealt with every input, window-manager message and
        D-Bus call sent to it so far, the window manager with what the program asked of it,
        and every system-browser stand-in the program started has written its record: what
        has not shown by then did not follow from them. (See probe.py.)"""
        window = self.main_window_id or self.wait_main_window().id

        def alive():
            if not self.alive():
                raise RuntimeError("quillmoor exited with %s: %s" % (self._proc.returncode if self._proc else None,
                                                                      self.stderr_text()[-2000:]))
            return True

        # The first answer shows the events before it were taken; the second, that what
        # their handlers left for the event loop has had its turn.
        for _ in range(2):
            probe.ping(self.desktop.display, window, timeout, alive)
        self.bus_settled(timeout)
        if getattr(self.desktop, "window_manager", None) == "openbox":
            probe.wm_round_trip(self.desktop.display, timeout)
        util.wait_until(lambda: not probe.openers_running(self.xdg_open_log), timeout,
                        "the system-browser stand-ins to finish")

    def bus_settled(self, timeout=10):
        """With a notification-area item on the desktop's bus: reads one of its properties,
        which the program answers after every D-Bus message it received before (a call of
        the item's, say)."""
        if not self._item_names:
            self._item_names = self._answering_items(timeout)
        try:
            for name in self._item_names:
                self._read_item(name, timeout)
        except RuntimeError:
            # The item was made anew since (a tray host came back): read the ones there now.
            self._item_names = self._answering_items(timeout)
            for name in self._item_names:
                self._read_item(name, timeout)

    def wait_item_withdrawn(self, timeout=10):
        """Waits until the program's notification-area item no longer answers on the bus:
        what a program that heard its tray host leave does."""
        util.wait_until(lambda: not self._answering_items(timeout), timeout, "the program to withdraw its tray item")
        self._item_names = None

    def _answering_items(self, timeout):
        names = []
        for name in probe.bus_names_of(self.desktop.env(), self.pid):
            try:
                self._read_item(name, timeout)
            except RuntimeError:
                continue
            names.append(name)
        return names

    def _read_item(self, name, timeout):
        return probe.dbus_get(self.desktop.env(), name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Id",
                              timeout)

    def probe_page(self, window_id=None, timeout=20):
        """A press in the page of the window (the main window by default), where the test
        pages have nothing to press, and the wait for the page's report of it; then
        settled(). The page's report comes after whatever the view did with the input before
        it, and its request after the view's own requests started before it."""
        self.view_origin(window_id, timeout)
        self.settled()

    # -- windows ------------------------------------------------------------------------

    def wait_main_window(self, timeout=60):
        """Waits for the main window ("Quillmoor", this process) to be shown; returns it."""
        try:
            window = util.wait_until(lambda: self._main_window_if_shown(), timeout,
                                     "the main window %r of pid %d" % (MAIN_WINDOW_TITLE, self.pid))
        except TimeoutError as e:
            raise TimeoutError("%s\n%s" % (e, self._window_diagnosis())) from None
        self.main_window_id = window.id
        return window

    def _window_diagnosis(self):
        """What the window manager and the X server say, for a window that never showed: the
        manager's own answer, its list of windows, and the X server's top-level windows named
        like ours (mapped or not, managed or not)."""
        lines = []
        for argv in (["wmctrl", "-m"], ["wmctrl", "-lpx"], ["xwininfo", "-root", "-tree"]):
            try:
                result = subprocess.run(argv, env=self.desktop.env(), capture_output=True, text=True, timeout=20)
                out = result.stdout
                if argv[0] == "xwininfo":
                    out = "\n".join(line for line in out.splitlines() if MAIN_WINDOW_TITLE in line)
                lines.append("$ %s (exit %d)\n%s%s" % (" ".join(argv), result.returncode, out.strip(),
                                                         ("\n" + result.stderr.strip()) if result.stderr.strip() else ""))
            except (OSError, subprocess.TimeoutExpired) as e:
                lines.append("$ %s: %s" % (" ".join(argv), e))
        return "\n".join(lines)

    def _main_window_if_shown(self):
        if not self.alive():
            raise RuntimeError("quillmoor exited with %s before its window appeared: %s"
                               % (self._proc.returncode, self.stderr_text()[-2000:]))
        for w in self.desktop.windows():
            if w.pid == self.pid and w.title == MAIN_WINDOW_TITLE and self.desktop.is_viewable(w.id):
                return w
        return None

    def windows(self):
        return [w for w in self.desktop.windows() if w.pid == self.pid]

    def wait_page_shown(self, page, window_id=None, timeout=20):
        """Waits until `page` of the portal is painted in the window (the main window by
        default), told by its banner colour; returns the banner's top y in root coordinates.

        A page reports that it loaded before the engine has painted it."""
        from .portal import banner_colour
        colour = banner_colour(page)
        window_id = window_id or self.main_window_id

        def shown():
            geometry = self.desktop.window_geometry(window_id)
            if geometry is None:
                return None
            x, y, _, height = geometry
            for offset, pixel in enumerate(self.desktop.column(x + 40, y, height)):
                if pixel == colour:
                    return y + offset
            return None

        return util.wait_until(shown, timeout, "page %r painted in window 0x%x" % (page, window_id))

    def view_origin(self, window_id=None, timeout=20):
        """Where the web page's viewport starts on the screen, in window `window_id` (the
        main window by default).

        Clicks near the bottom middle of the window, where the view is and where the test
        pages have nothing to press, and relates the click to the position the page reports
        for it. A click the page never reports (one that came while the window manager still
        moved the window, or before the page's script ran) is made again where the window is
        then, until the time is up."""
        from .portal import query_of
        window_id = window_id or self.main_window_id
        deadline = time.monotonic() + util.scaled(timeout)
        clicks = []  # (the portal's time before the click, where it went)
        while True:
            x, y, width, height = self.desktop.window_geometry(window_id)
            sx, sy = x + width // 2, y + height - 8
            clicks.append((self.portal.now(), sx, sy))
            self.desktop.click(sx, sy)
            reports = util.poll(lambda: self.portal.find(lambda r: r["path"].startswith("/__click?"), clicks[0][0]), 5)
            if reports:
                # The report goes with the last click made before it came.
                report = reports[0]
                _, sx, sy = [c for c in clicks if c[0] <= report["time"]][-1]
                q = query_of(report)
                return sx - int(float(q["x"])), sy - int(float(q["y"])), q.get("page")
            if time.monotonic() >= deadline:
                raise TimeoutError("the page reported no click at %d,%d in window 0x%x within %.1f s"
                                   % (sx, sy, window_id, util.scaled(timeout)))

    def click_element(self, page, element_id, window_id=None, button=1, timeout=20):
        """Clicks the middle of an element of a portal page shown in the window (the page
        must report its layout: the test pages do for every element a test may press)."""
        # The calibration click first: the page has handled every resize before it, so the
        # layout read after it is the one on the screen. A window the window manager is still
        # placing or sizing can move between the two readings: then they are taken again.
        for attempt in range(3):
            ox, oy, _ = self.view_origin(window_id, timeout)
            box = self.portal.layout(page, element_id, timeout)
            x, y = ox + box["x"] + box["w"] // 2, oy + box["y"] + box["h"] // 2
            wx, wy, width, height = self.desktop.window_geometry(window_id or self.main_window_id)
            # A press outside the window lands on whatever is under it, and shows nothing.
            if wx <= x < wx + width and wy <= y < wy + height:
                self.desktop.click(x, y, button)
                return
        raise AssertionError("%s of page %r is out of the window's view (at %d,%d; the window at %d,%d %dx%d)"
                             % (element_id, page, x, y, wx, wy, width, height))


def _read(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except (OSError, TypeError):
        return ""
