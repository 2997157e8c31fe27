"""A scripted desktop: Xvfb, a private D-Bus session bus, openbox as window manager and, on
request, a tray host (tray_hosts.py: tint2, xfce4-panel or the scripted StatusNotifierItem
host), plus input (xdotool), window control (wmctrl) and screenshots (import).
"""

import os
import re
import select
import signal
import shutil
import subprocess
from dataclasses import dataclass

from . import util
from .accessibility import AccessibilityBus
from .tray_hosts import TRAY_SELECTION, TrayIcon, _OnScreen, make_tray, tray_kind, tray_selection_owner  # noqa: F401
from .x11 import VIEWABLE, XConnection, XError

# A session bus of the desktop's own. No <servicedir>: nothing is ever started on demand, so
# every service a test talks to is one it started itself and nothing outlives the desktop.
SESSION_BUS_CONFIG = """\
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

# Types tint2 leaves out of its task list, as does every taskbar.
_NOT_TASKBAR_TYPES = {
    "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_SPLASH",
}

TINT2RC = """\
# Panel at the bottom: task list and system tray. Written by the test harness.
# Backgrounds come first: an id names a background defined above it.

# Background 1: panel
rounded = 0
border_width = 0
background_color = #303030 100
border_color = #000000 0

# Background 2: task buttons
rounded = 0
border_width = 1
background_color = #505050 100
border_color = #909090 100

panel_items = TS
panel_size = 100% 32
panel_margin = 0 0
panel_padding = 2 0 2
panel_dock = 0
panel_position = bottom center horizontal
panel_layer = top
panel_monitor = all
panel_background_id = 1
wm_menu = 0
autohide = 0
strut_policy = follow_size
panel_window_name = tint2
disable_transparency = 1
mouse_effects = 0

taskbar_mode = single_desktop
taskbar_padding = 2 2 2
taskbar_background_id = 0
taskbar_name = 0

task_text = 1
task_icon = 1
task_centered = 0
task_maximum_size = 220 28
task_padding = 4 2 4
task_font = sans 9
task_font_color = #ffffff 100
task_background_id = 2
task_active_background_id = 2
task_iconified_background_id = 2

systray_padding = 4 2 4
systray_background_id = 0
systray_sort = left2right
systray_icon_size = 24
systray_icon_asb = 100 0 0
systray_monitor = 1

tooltip_show_timeout = 0.3
tooltip_hide_timeout = 0.1
tooltip_padding = 4 4
tooltip_background_id = 1
tooltip_font_color = #ffffff 100
"""



@dataclass
class Window(_OnScreen):
    """A managed top-level window. x, y, width, height: its client area in root coordinates."""
    id: int
    desktop: int
    pid: int
    wm_class: str
    title: str
    x: int
    y: int
    width: int
    height: int




def _hex(window_id):
    return "0x%08x" % window_id


class ScriptedDesktop:
    """A private X display with its own session bus, a window manager and, optionally, a
    tray host:

        with ScriptedDesktop(tray="sni") as desktop:
            subprocess.run(["xterm"], env=desktop.env())

    tray: "tint2" (or True), "xfce4", "sni", or None (no tray host at start; start_tray(kind)
    starts one later). desktop.tray is the host (tray_hosts.TrayHost): the uniform way to
    find, press and open the menu of an icon, whatever host draws it.

    accessibility: run the desktop's accessibility bus (desktop.accessibility, an
    accessibility.AccessibilityBus); "screen reader" also marks a screen reader as running
    before anything else starts.
    """

    # Who manages the windows: probe.py's round trip speaks to openbox.
    window_manager = "openbox"

    def __init__(self, tray=False, width=1280, height=800, depth=24, accessibility=None):
        self.width, self.height, self.depth = width, height, depth
        self.tray_kind = tray_kind(tray)
        self.tray = None
        self.accessibility_kind = accessibility
        self.accessibility = None
        self.display = None
        self.workdir = None
        self.tint2rc = None
        self.bus_address = None
        self._xvfb = self._bus = self._wm = None

    # -- life cycle ---------------------------------------------------------------------

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        util.register(self)
        try:
            self._start_servers()
            if self.tray_kind:
                self.start_tray()
        except BaseException:
            self.stop()
            raise
        return self

    def _start_servers(self):
        self.workdir = util.make_workdir("quillmoor-desktop-")
        self.tint2rc = os.path.join(self.workdir, "tint2rc")
        with open(self.tint2rc, "w") as f:
            f.write(TINT2RC)
        self._start_xvfb()
        self._start_bus()
        self._start_wm()
        if self.accessibility_kind:
            self.accessibility = AccessibilityBus(self).start()
            if self.accessibility_kind == "screen reader":
                self.accessibility.set_screen_reader(True)

    def stop(self):
        """Stops the tray host, the window manager and the X server, and everything they
        started; safe to call more than once."""
        stopping_x = self._xvfb is not None
        self._stop_processes("_wm", "_bus", "_xvfb")
        if stopping_x and self.display:
            # An X server that had to be killed leaves its socket behind; the display is ours.
            socket = "/tmp/.X11-unix/X%s" % self.display.lstrip(":")
            if os.path.exists(socket):
                try:
                    os.unlink(socket)
                except OSError:
                    pass
        if self.workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)
            self.workdir = None
        util.unregister(self)

    def _stop_processes(self, *attrs):
        """Stops the tray host, then the processes held in the named attributes, in order,
        each with everything in its session."""
        if self.tray is not None:
            try:
                self.tray.stop()
            except (TimeoutError, RuntimeError):
                pass  # the servers go next, and everything the host started with them
            self.tray = None
        if self.accessibility is not None:
            self.accessibility.stop()
            self.accessibility = None
        for attr in attrs:
            proc = getattr(self, attr)
            if proc is not None:
                util.stop_session(proc, grace=5.0)
                setattr(self, attr, None)

    def _log(self, name):
        return open(os.path.join(self.workdir, name + ".log"), "wb")

    def _spawn_reporting(self, name, argv, timeout):
        """Starts argv (a function of the pipe's write end) logging to name.log, and returns
        the process with the first line it writes to that pipe: the display or bus address
        a server reports once it is ready."""
        read_fd, write_fd = os.pipe()
        try:
            with self._log(name) as log:
                proc = util.spawn(argv(write_fd), stdout=log, stderr=log, pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = None
            line = b""
            while not line.endswith(b"\n"):
                ready, _, _ = select.select([read_fd], [], [], timeout)
                if not ready:
                    util.stop_session(proc, grace=2.0)
                    raise TimeoutError("%s did not report where it listens" % name)
                chunk = os.read(read_fd, 256)
                if not chunk:
                    raise RuntimeError("%s exited before it reported where it listens: %s" % (name, self._log_tail(name)))
                line += chunk
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)
        return proc, line.decode().strip()

    def _start_xvfb(self):
        self._xvfb, number = self._spawn_reporting(
            "xvfb", lambda fd: ["Xvfb", "-displayfd", str(fd), "-screen", "0",
                                "%dx%dx%d" % (self.width, self.height, self.depth), "-nolisten", "tcp", "-noreset"],
            20.0)
        self.display = ":%d" % int(number)
        util.wait_until(self._x_ready, 10, "X server on %s" % self.display)

    def _start_bus(self):
        bus_dir = os.path.join(self.workdir, "bus")
        os.makedirs(bus_dir, mode=0o700, exist_ok=True)
        config = os.path.join(self.workdir, "session-bus.conf")
        with open(config, "w") as f:
            f.write(SESSION_BUS_CONFIG % bus_dir)
        self._bus, self.bus_address = self._spawn_reporting(
            "dbus", lambda fd: ["dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
                                "--print-address=%d" % fd],
            10.0)

    def _x_ready(self):
        try:
            with XConnection(self.display):
                return True
        except XError:
            return False

    def _start_wm(self):
        config = os.path.join(self.workdir, "config")
        os.makedirs(config, exist_ok=True)
        env = self.env()
        # An empty configuration directory: openbox falls back to the system's defaults, so
        # no user setting of the machine changes how windows behave in tests.
        env["XDG_CONFIG_HOME"] = config
        with self._log("openbox") as log:
            self._wm = util.spawn(["openbox", "--sm-disable"], env=env, stdout=log, stderr=log)
        util.wait_until(self._wm_ready, 15, "openbox on %s" % self.display)

    def _wm_ready(self):
        return self._wm_checks_in(self._wm, "openbox")

    def _wm_checks_in(self, proc, name):
        """True once a window manager names itself on the root window (its supporting-WM
        check window); raises if proc, which runs it, has exited."""
        if proc.poll() is not None:
            raise RuntimeError("%s exited: %s" % (name, self._log_tail(name)))
        with XConnection(self.display) as x:
            check = x.cardinals(x.root, "_NET_SUPPORTING_WM_CHECK")
            return bool(check) and x.window_name(check[0]) is not None

    def _log_tail(self, name):
        try:
            with open(os.path.join(self.workdir, name + ".log"), "rb") as f:
                return f.read()[-2000:].decode("utf-8", "replace")
        except OSError:
            return ""

    def env(self):
        """Environment for a program on this desktop: the host's, pointed at this display.

        The desktop's own session bus replaces the host's (with no service activation, so a
        program finds on it only what a test started); the host's session manager is left out."""
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER"):
            env.pop(name, None)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address or "disabled:"
        env["DISPLAY"] = self.display
        env["QT_QPA_PLATFORM"] = "xcb"
        env.setdefault("LANG", "C.UTF-8")
        return env

    # -- tray host ----------------------------------------------------------------------

    def start_tray(self, kind=None, race=False, timeout=15):
        """Starts the tray host (the desktop's kind, or `kind`, replacing the host of another
        kind) and returns once it is ready to take icons. race: see ScriptedSniHost."""
        kind = tray_kind(kind) or self.tray_kind or "tint2"
        if self.tray is not None and self.tray.kind != kind:
            self.tray.stop()
            self.tray = None
        if self.tray is None:
            self.tray = make_tray(self, kind)
        self.tray_kind = kind
        if not self.tray.running():
            self.tray.start(race=race, timeout=timeout)
        return self.tray

    def stop_tray(self, sig=signal.SIGTERM):
        """Ends the tray host and waits until it has let go of the tray (the tray selection,
        the watcher's name). sig=signal.SIGKILL ends it as a crash would."""
        if self.tray is not None:
            self.tray.stop(sig)

    def restart_tray(self, race=False, sig=signal.SIGTERM):
        self.stop_tray(sig)
        return self.start_tray(race=race)

    def tray_running(self):
        """True while a tray host runs: ours, or for XEmbed any that owns the tray selection."""
        if self.tray is not None and self.tray.running():
            return True
        return bool(tray_selection_owner(self))

    @property
    def tray_pid(self):
        return self.tray.pid if self.tray is not None else None

    def tray_icons(self, pid=None):
        """The icons the tray host shows (of process pid)."""
        return self.tray.icons(pid) if self.tray is not None else []

    def wait_tray_icon(self, pid=None, name=None, timeout=15):
        if self.tray is None:
            raise RuntimeError("the desktop has no tray host")
        return self.tray.wait_icon(pid, timeout, name)

    def popup_windows(self, pid):
        """Unmanaged windows of process pid on the screen but its tooltips: its menus. A
        viewable child of the root that the process owns is one (managed ones sit in frames of
        the window manager's). A tooltip comes and goes with the pointer, so it never counts."""
        with XConnection(self.display) as x:
            return [w for w in x.children(x.root) if x.map_state(w) == VIEWABLE and x.pid(w) == pid
                    and "_NET_WM_WINDOW_TYPE_TOOLTIP" not in x.atom_list(w, "_NET_WM_WINDOW_TYPE")]

    # -- tools --------------------------------------------------------------------------

    def _run_tool(self, argv, timeout=30):
        return subprocess.run([str(a) for a in argv], env=self.env(), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)

    def run(self, argv, check=True, timeout=30):
        """Runs a tool on this display and returns its stdout as text."""
        result = self._run_tool(argv, timeout)
        if check and result.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (" ".join(map(str, argv)), result.returncode,
                                                       result.stderr.decode("utf-8", "replace")))
        return result.stdout.decode("utf-8", "replace")

    def screen_pixels(self, geometry):
        """(width, height, rgb bytes) of the screen's area x, y, width, height."""
        x, y, width, height = geometry
        data = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                               "-depth", "8", "ppm:-"], env=self.env(), capture_output=True,
                              timeout=30, check=True).stdout
        # Binary PPM: "P6\n<w> <h>\n<max>\n" then RGB.
        fields, offset = [], 0
        while len(fields) < 4:
            while data[offset:offset + 1].isspace():
                offset += 1
            end = offset
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[offset:end])
            offset = end
        offset += 1
        w, h = int(fields[1]), int(fields[2])
        return w, h, data[offset:offset + w * h * 3]

    def screenshot(self, path):
        self.run(["import", "-window", "root", path])
        return path

    def pixel(self, x, y, screenshot=None):
        """(r, g, b) at root coordinates x, y: from the screenshot file when given, else the
        screen as it is now."""
        crop = "1x1+%d+%d" % (x, y)
        if screenshot:
            out = self.run(["convert", screenshot, "-crop", crop, "-depth", "8", "txt:-"])
        else:
            out = self.run(["import", "-window", "root", "-crop", crop, "-depth", "8", "txt:-"])
        match = re.search(r"#([0-9A-Fa-f]{6})", out)
        if not match:
            raise RuntimeError("no pixel in: %r" % out)
        value = int(match.group(1), 16)
        return value >> 16, (value >> 8) & 0xFF, value & 0xFF

    def column(self, x, y, height):
        """[(r, g, b), ...] of the screen's pixels from (x, y) downwards, height of them."""
        out = self.run(["import", "-window", "root", "-crop", "1x%d+%d+%d" % (height, x, y), "-depth", "8", "txt:-"])
        colours = []
        for match in re.finditer(r"^\d+,(\d+):.*?#([0-9A-Fa-f]{6})", out, re.MULTILINE):
            value = int(match.group(2), 16)
            colours.append((value >> 16, (value >> 8) & 0xFF, value & 0xFF))
        return colours

    # -- input --------------------------------------------------------------------------

    def _move_to(self, x, y):
        """xdotool's words for a synchronous move to (x, y); none when the pointer is there
        already, where a synchronous move waits for motion that never comes."""
        if re.match(r"x:%d y:%d " % (x, y), self.run(["xdotool", "getmouselocation"])):
            return []
        return ["mousemove", "--sync", x, y]

    def move(self, x, y):
        argv = self._move_to(x, y)
        if argv:
            self.run(["xdotool"] + argv)

    def click(self, x, y, button=1):
        self.run(["xdotool"] + self._move_to(x, y) + ["click", button])

    def double_click(self, x, y, button=1):
        self.run(["xdotool"] + self._move_to(x, y) + ["click", "--repeat", 2, "--delay", 80, button])

    def mouse_down(self, x=None, y=None, button=1):
        argv = ["xdotool"] + (self._move_to(x, y) if x is not None else []) + ["mousedown", button]
        self.run(argv)

    def mouse_up(self, x=None, y=None, button=1):
        argv = ["xdotool"] + (self._move_to(x, y) if x is not None else []) + ["mouseup", button]
        self.run(argv)

    def key(self, *combos):
        """Presses key combinations in the focused window, e.g. key("ctrl+w"), key("Tab", "Return")."""
        self.run(["xdotool", "key", "--delay", 40] + list(combos))

    def type_text(self, text):
        """Types printable ASCII text into the focused window. Other characters are refused:
        xdotool sends them through a remapped key that the web engine does not read as text."""
        if any(not (32 <= ord(c) < 127) for c in text):
            raise ValueError("type_text takes printable ASCII only: %r" % text)
        self.run(["xdotool", "type", "--delay", 40, "--", text])

    # -- windows ------------------------------------------------------------------------

    def windows(self):
        """The window manager's windows (wmctrl -lpx). The geometry is read from X itself:
        wmctrl -G reports positions shifted by the decoration under openbox.

        A window that closes while wmctrl reads its properties ends wmctrl with an X error
        (BadWindow) and a short or empty list: the listing is then taken again."""
        found = []
        for _ in range(10):
            result = self._run_tool(["wmctrl", "-lpx"])
            if result.returncode == 0:
                break
        out = result.stdout.decode("utf-8", "replace")
        with XConnection(self.display) as x:
            for line in out.splitlines():
                parts = line.split(None, 5)
                if len(parts) < 5:
                    continue
                wid = int(parts[0], 16)
                geometry = x.geometry(wid)
                if geometry is None:
                    continue  # closed since the listing
                title = x.window_name(wid)
                found.append(Window(wid, int(parts[1]), int(parts[2]), parts[3],
                                    title if title is not None else (parts[5] if len(parts) > 5 else ""),
                                    *geometry))
        return found

    def find_window(self, title=None, pid=None, wm_class=None, title_contains=None, timeout=15):
        """Waits for a managed window matching every criterion given and returns it."""
        def find():
            for w in self.windows():
                if title is not None and w.title != title:
                    continue
                if title_contains is not None and title_contains not in w.title:
                    continue
                if pid is not None and w.pid != pid:
                    continue
                if wm_class is not None and wm_class.lower() not in w.wm_class.lower():
                    continue
                return w
            return None
        what = "a window (title=%r, pid=%s, class=%r, contains=%r)" % (title, pid, wm_class, title_contains)
        return util.wait_until(find, timeout, what)

    def window_geometry(self, window_id):
        """(x, y, width, height) of the window's client area in root coordinates, or None
        when the window no longer exists."""
        with XConnection(self.display) as x:
            return x.geometry(window_id)

    def window_title(self, window_id):
        with XConnection(self.display) as x:
            return x.window_name(window_id)

    def close_window(self, window_id):
        """The window manager's close, as the title bar's close button does."""
        self.run(["wmctrl", "-ic", _hex(window_id)])

    def minimize_window(self, window_id):
        self.run(["xdotool", "windowminimize", _hex(window_id)])

    def maximize_window(self, window_id):
        self.run(["wmctrl", "-ir", _hex(window_id), "-b", "add,maximized_vert,maximized_horz"])

    def activate_window(self, window_id):
        self.run(["wmctrl", "-ia", _hex(window_id)])

    def window_state(self, window_id):
        """The window's _NET_WM_STATE, without the prefix: {"hidden", "maximized_vert", ...}."""
        with XConnection(self.display) as x:
            return {name[len("_NET_WM_STATE_"):].lower()
                    for name in x.atom_list(window_id, "_NET_WM_STATE") if name}

    def is_minimized(self, window_id):
        """Iconic (ICCCM), or hidden (EWMH): mutter keeps a window it minimised before it was
        ever shown in the normal state, and marks it hidden only."""
        with XConnection(self.display) as x:
            wm_state = x.cardinals(window_id, "WM_STATE")
            if wm_state and wm_state[0] == 3:
                return True
            return "_NET_WM_STATE_HIDDEN" in x.atom_list(window_id, "_NET_WM_STATE")

    def is_viewable(self, window_id):
        with XConnection(self.display) as x:
            return x.map_state(window_id) == VIEWABLE

    def active_window(self):
        with XConnection(self.display) as x:
            active = x.cardinals(x.root, "_NET_ACTIVE_WINDOW")
            return active[0] if active and active[0] else None

    def taskbar_windows(self):
        """(id, title) of every window with a taskbar entry: the window manager's client list
        without skip-taskbar windows and panel-like types. A hidden (withdrawn) window has
        left the client list already."""
        entries = []
        with XConnection(self.display) as x:
            for w in x.cardinals(x.root, "_NET_CLIENT_LIST"):
                if "_NET_WM_STATE_SKIP_TASKBAR" in x.atom_list(w, "_NET_WM_STATE"):
                    continue
                if _NOT_TASKBAR_TYPES.intersection(x.atom_list(w, "_NET_WM_WINDOW_TYPE")):
                    continue
                entries.append((w, x.window_name(w) or ""))
        return entries

    def taskbar_has(self, title):
        return any(name == title for _, name in self.taskbar_windows())
