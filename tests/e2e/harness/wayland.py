"""A Wayland desktop for tests: weston with Xwayland, a runtime folder and a private session
bus of its own, and on request the scripted StatusNotifierItem host (a Wayland desktop has
no XEmbed tray).

Two kinds, the same compositor and Xwayland in both:
- seat=False: weston's headless backend. It has no seat: nothing has the keyboard's focus,
  and Xwayland (22.1) crashes on the first pointer motion, so X input tools must not move
  the pointer there; a close is the close request a window manager sends.
- seat=True: weston's X11 backend, its output a window on a private Xvfb: a seat with a
  pointer and a keyboard, fed by what the tools do on that Xvfb (outer_display) or in
  Xwayland (display), so windows get focus and clicks as on a desktop.

    with WaylandDesktop(tray="sni") as desktop:
        program = Quillmoor(desktop, portal)       # finds WAYLAND_DISPLAY and DISPLAY
        view = desktop.wait_view("Quillmoor")      # where weston shows it, in screen pixels

Where a window is: X clients are found and read through Xwayland (windows(), is_viewable(),
window_title()...), but Xwayland runs rootless and does not always know where weston shows
a window, so every position this desktop reports is weston's, in screen pixels: views()
reads its scene graph (weston-debug), which also tells which window is in front, and
screenshot() its output (weston-screenshooter). Both need weston's debug protocol, so weston runs with --debug.
"""

import os
import re
import shutil
import subprocess
import tempfile
from dataclasses import dataclass

from . import probe, util
from .desktop import ScriptedDesktop, Window
from .x11 import VIEWABLE, XConnection

WESTON_SOCKET = "wayland-0"
_DISPLAY_LINE = re.compile(r"xserver listening on display (:\d+)")
_VIEW_LINE = re.compile(r"^\s*View \d+ \(role [^,]*, PID (\d+), surface ID \d+, (.*), 0x[0-9a-f]+\):$")
_POSITION_LINE = re.compile(r"^\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)$")
_TOPLEVEL = re.compile(r"^top-level window '(.*)'(?: of \S+)?$")
# ICCCM WM_STATE: the window manager's word on a client window.
_NORMAL_STATE = 1
# weston's frame around an X window: its close button's centre, from the client area's top
# right corner (weston 10's decoration).
_CLOSE_BUTTON_FROM_TOP_RIGHT = (-14, -14)


@dataclass
class View:
    """A top-level window as weston shows it: x, y, width, height in screen pixels (the
    whole surface: frame and shadow included), pid the Wayland client (Xwayland for X
    windows), depth 0 for the front-most window of the desktop's windows."""
    title: str
    pid: int
    x: int
    y: int
    width: int
    height: int
    depth: int


class WaylandDesktop(ScriptedDesktop):
    """weston --backend=headless-backend.so --xwayland, its own XDG_RUNTIME_DIR (0700), a
    private session bus; tray: "sni" (the scripted host) or None."""

    window_manager = "weston"

    def __init__(self, tray=None, seat=False, width=1280, height=800):
        super().__init__(tray=tray, width=width, height=height)
        self.seat = seat
        self.outer_display = None
        self.runtime_dir = None
        self.wayland_display = None
        self._weston = None

    # -- life cycle ---------------------------------------------------------------------

    def _start_servers(self):
        self.workdir = util.make_workdir("quillmoor-wayland-")
        self.runtime_dir = os.path.join(self.workdir, "runtime")
        os.mkdir(self.runtime_dir)
        os.chmod(self.runtime_dir, 0o700)  # the umask may have taken bits away
        self._start_bus()
        if self.seat:
            self._start_xvfb()
            self.outer_display, self.display = self.display, None
        self._start_weston()

    def stop(self):
        """Stops the tray host, weston with Xwayland and every client weston started, and
        the bus; safe to call more than once."""
        # Xwayland and weston's own clients (its panel, its keyboard) run in weston's session.
        self._stop_processes("_weston", "_bus", "_xvfb")
        for display in (self.display, self.outer_display):
            if display:
                util.remove_display_files(display)
        self.display = self.outer_display = None
        if self.workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)
            self.workdir = None
        util.unregister(self)

    def _start_weston(self):
        log = os.path.join(self.workdir, "weston.log")
        backend = "x11-backend.so" if self.seat else "headless-backend.so"
        argv = ["weston", "--backend=" + backend, "--xwayland", "--socket=" + WESTON_SOCKET,
                "--width=%d" % self.width, "--height=%d" % self.height, "--use-pixman",
                "--no-config", "--idle-time=0", "--debug", "--log=" + log]
        env = self._base_env()
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        if self.outer_display:
            env["DISPLAY"] = self.outer_display
        with self._log("weston-output") as out:
            self._weston = util.spawn(argv, env=env, stdout=out, stderr=out)
        self.wayland_display = os.path.join(self.runtime_dir, WESTON_SOCKET)

        def display():
            if self._weston.poll() is not None:
                raise RuntimeError("weston exited: %s" % self._log_tail("weston"))
            try:
                with open(log, encoding="utf-8", errors="replace") as f:
                    found = _DISPLAY_LINE.search(f.read())
            except OSError:
                return None
            return found and os.path.exists(self.wayland_display) and found.group(1)

        # weston makes the X socket at once and starts Xwayland on the first X client: our
        # own connection below, so a test never waits for it later.
        self.display = util.wait_until(display, 20, "weston's Wayland socket and X display")
        util.wait_until(self._x_ready, 20, "Xwayland on %s" % self.display)
        util.wait_until(self._xwm_ready, 20, "weston's X window manager")

    def _xwm_ready(self):
        return self._wm_checks_in(self._weston, "weston")

    def _base_env(self):
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "QT_QPA_PLATFORM", "DISPLAY"):
            env.pop(name, None)
        env.setdefault("LANG", "C.UTF-8")
        return env

    def env(self):
        """Environment for a program on this desktop, as a Wayland session gives it: the
        compositor's socket (a full path, so it holds whatever runtime folder the program
        gets), the X display of its Xwayland, the session type, the desktop's bus. No
        QT_QPA_PLATFORM: which platform to take is the program's own choice."""
        env = self._base_env()
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address or "disabled:"
        env["XDG_SESSION_TYPE"] = "wayland"
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        if self.wayland_display:
            env["WAYLAND_DISPLAY"] = self.wayland_display
        if self.display:
            env["DISPLAY"] = self.display
        return env

    def wayland_env(self):
        """Environment for a Wayland client of weston's (its tools)."""
        env = self._base_env()
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        env["WAYLAND_DISPLAY"] = WESTON_SOCKET
        return env

    # -- what weston shows --------------------------------------------------------------

    def views(self):
        """The top-level windows on the screen, front-most first (weston's scene graph)."""
        result = subprocess.run(["weston-debug", "scene-graph"], env=self.wayland_env(), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=10)
        if result.returncode != 0:
            raise RuntimeError("weston-debug failed: %s" % result.stderr.decode("utf-8", "replace"))
        views, pending = [], None
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            match = _VIEW_LINE.match(line)
            if match:
                toplevel = _TOPLEVEL.match(match.group(2))
                pending = (toplevel.group(1), int(match.group(1))) if toplevel else None
                continue
            match = _POSITION_LINE.match(line)
            if match and pending:
                x1, y1, x2, y2 = map(int, match.groups())
                views.append(View(pending[0], pending[1], x1, y1, x2 - x1, y2 - y1, len(views)))
                pending = None
        return views

    def find_view(self, title, pid=None):
        for view in self.views():
            if view.title == title and (pid is None or view.pid == pid):
                return view
        return None

    def wait_view(self, title, pid=None, timeout=15):
        return util.wait_until(lambda: self.find_view(title, pid), timeout, "weston's view of %r" % title)

    def screen_rect(self, window_id, views=None):
        """(x, y, width, height) of an X window's client area on the screen, or None while
        weston does not show it: weston's view of its frame, plus where the client sits in
        the frame."""
        with XConnection(self.display) as x:
            return self._screen_rect(x, window_id, self.views() if views is None else views)

    def _screen_rect(self, x, window_id, views):
        title = x.window_name(window_id)
        client = x.geometry(window_id)
        frame = x.geometry(self._frame_of(x, window_id))
        if title is None or client is None or frame is None:
            return None
        for view in views:
            if view.title == title:
                return view.x + client[0] - frame[0], view.y + client[1] - frame[1], client[2], client[3]
        return None

    def screenshot(self, path):
        """Saves weston's output as a PNG (weston-screenshooter)."""
        folder = tempfile.mkdtemp(prefix="shot-", dir=self.workdir)
        try:
            result = subprocess.run(["weston-screenshooter"], env=self.wayland_env(), cwd=folder,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
            shots = [name for name in os.listdir(folder) if name.endswith(".png")]
            if result.returncode != 0 or not shots:
                raise RuntimeError("weston-screenshooter failed: %s" % result.stderr.decode("utf-8", "replace"))
            shutil.move(os.path.join(folder, shots[0]), path)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        return path

    # -- X clients through Xwayland ----------------------------------------------------

    @staticmethod
    def _frame_of(x, window_id):
        """The X window of weston's frame around a client: the client's child of the root."""
        root = x.root
        for frame in x.children(root):
            if frame == window_id or window_id in x.subtree(frame):
                return frame
        return window_id

    def windows(self):
        """X clients that weston's window manager manages (it keeps no client list): the
        windows with WM_STATE. Their geometry is where weston shows them on the screen; a
        hidden window has the place X knows, and one that X has mapped but weston does not
        show yet is left out (see the module's docstring)."""
        found = []
        views = self.views()
        with XConnection(self.display) as x:
            for frame in x.children(x.root):
                for w in [frame] + x.subtree(frame):
                    if not x.cardinals(w, "WM_STATE"):
                        continue
                    geometry = self._screen_rect(x, w, views)
                    if geometry is None:
                        if x.map_state(w) == VIEWABLE:
                            continue  # mapped in X, not yet on weston's screen
                        geometry = x.geometry(w)
                    if geometry is None:
                        continue
                    found.append(Window(w, 0, x.pid(w) or 0, x.wm_class(w) or "", x.window_name(w) or "", *geometry))
        return found

    def window_geometry(self, window_id):
        """(x, y, width, height) of the window's client area on the screen (as windows()),
        or None when the window no longer exists."""
        with XConnection(self.display) as x:
            if x.geometry(window_id) is None:
                return None
            return self._screen_rect(x, window_id, self.views()) or x.geometry(window_id)

    def taskbar_windows(self):
        """weston has no task list: the windows it shows (WM_STATE normal and mapped) stand
        for one."""
        entries = []
        with XConnection(self.display) as x:
            for w in self.windows():
                state = x.cardinals(w.id, "WM_STATE")
                if state and state[0] == _NORMAL_STATE and x.map_state(w.id) == VIEWABLE:
                    entries.append((w.id, w.title))
        return entries

    def close_window(self, window_id):
        """With a seat, the title bar's close button pressed: weston's window manager draws
        the frame and turns the press into the close request. Without one, the close request
        (WM_DELETE_WINDOW) itself, as the window manager sends it."""
        geometry = self.window_geometry(window_id)
        if geometry is None:
            raise RuntimeError("no window 0x%x" % window_id)
        if not self.seat:
            send_close_request(self.display, window_id)
            return
        x, y, width, _ = geometry
        dx, dy = _CLOSE_BUTTON_FROM_TOP_RIGHT
        self.click(x + width + dx, y + dy)

    # -- input ------------------------------------------------------------------------
    # Xwayland hands XTEST's pointer presses to the X window under its pointer, but Qt reads
    # only the seat's own pointer there: input goes in as a user's does, through the Xvfb
    # that weston reads its seat from (its output fills that screen: same coordinates).

    def _seat_input(self, argv):
        if not self.seat:
            raise RuntimeError("the headless Wayland desktop has no seat: no pointer, no keyboard")
        env = dict(self.env(), DISPLAY=self.outer_display)
        result = subprocess.run([str(a) for a in argv], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        if result.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (" ".join(map(str, argv)), result.returncode,
                                                       result.stderr.decode("utf-8", "replace")))

    def _pointer(self, x, y, *then):
        if then:
            util.wait_until(lambda: not self._closing_view_at(x, y), 10,
                            "weston's view of a closed window to leave %d,%d" % (x, y))
        # The pointer away first: a synchronous move onto the spot where it is waits for ever.
        self._seat_input(["xdotool", "mousemove", 0, 0, "mousemove", "--sync", x, y] + list(then))

    def _closing_view_at(self, x, y):
        """weston's view of an X window that X no longer shows, over (x, y), or None. weston
        lets a closed window fade out, and until its view goes it still takes the pointer: a
        press there reaches a window that is no more, not the one the user sees beneath. (A
        dialog lands anywhere: weston places a window with a parent by itself, whatever place the
        window asked for.)"""
        # weston hands Xwayland its end of a socket pair: X windows are weston's own clients.
        views = [v for v in self.views() if v.pid == self._weston.pid
                 and v.x <= x < v.x + v.width and v.y <= y < v.y + v.height]
        if not views:
            return None
        with XConnection(self.display) as conn:
            shown = {conn.window_name(w) for frame in conn.children(conn.root) for w in [frame] + conn.subtree(frame)
                     if conn.map_state(w) == VIEWABLE and conn.cardinals(w, "WM_STATE")}
        return next((v for v in views if v.title not in shown), None)

    def move(self, x, y):
        self._pointer(x, y)

    def click(self, x, y, button=1):
        self._pointer(x, y, "click", button)

    def double_click(self, x, y, button=1):
        self._pointer(x, y, "click", "--repeat", 2, "--delay", 80, button)

    def mouse_down(self, x=None, y=None, button=1):
        if x is None:
            self._seat_input(["xdotool", "mousedown", button])
        else:
            self._pointer(x, y, "mousedown", button)

    def mouse_up(self, x=None, y=None, button=1):
        if x is None:
            self._seat_input(["xdotool", "mouseup", button])
        else:
            self._pointer(x, y, "mouseup", button)

    def key(self, *combos):
        self._seat_input(["xdotool", "key", "--delay", 40] + list(combos))

    def type_text(self, text):
        if any(not (32 <= ord(c) < 127) for c in text):
            raise ValueError("type_text takes printable ASCII only: %r" % text)
        self._seat_input(["xdotool", "type", "--delay", 40, "--", text])

    def popup_windows(self, pid):
        with XConnection(self.display) as x:
            return [w for w in x.children(x.root) if x.map_state(w) == VIEWABLE and x.pid(w) == pid
                    and not x.cardinals(w, "WM_STATE")]

    def column(self, x, y, height):
        """[(r, g, b), ...] of an X window's pixels from (x, y) (screen coordinates) downwards,
        read from the window that is there: rootless Xwayland has no picture of the root."""
        for w in self.windows():
            if w.x <= x < w.x + w.width and w.y <= y < w.y + w.height and self.is_viewable(w.id):
                out = self.run(["import", "-window", "0x%x" % w.id, "-crop",
                                "1x%d+%d+%d" % (min(height, w.y + w.height - y), x - w.x, y - w.y),
                                "-depth", "8", "txt:-"])
                colours = []
                for match in re.finditer(r"^\d+,(\d+):.*?#([0-9A-Fa-f]{6})", out, re.MULTILINE):
                    value = int(match.group(2), 16)
                    colours.append((value >> 16, (value >> 8) & 0xFF, value & 0xFF))
                return colours
        return []

    def pixel(self, x, y, screenshot=None):
        if screenshot:
            return super().pixel(x, y, screenshot)
        colours = self.column(x, y, 1)
        if not colours:
            raise RuntimeError("no window at %d,%d" % (x, y))
        return colours[0]

    def minimize_window(self, window_id):
        raise NotImplementedError("weston's frames have no minimise button")

    def maximize_window(self, window_id):
        raise NotImplementedError("not used on the Wayland desktop")


def send_close_request(display, window_id):
    """Sends window_id the ICCCM close request (WM_PROTOCOLS / WM_DELETE_WINDOW)."""
    with XConnection(display) as x:
        # 0: CurrentTime
        probe.send_client_message(x, window_id, window_id, "WM_PROTOCOLS", (x.atom("WM_DELETE_WINDOW", False), 0))
