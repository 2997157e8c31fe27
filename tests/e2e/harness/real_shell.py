"""What the real desktop shells (gnome_shell.py, plasma.py, ukui.py) share as tray hosts: a
private home for their settings, the processes they are made of, each started in a session
of its own and ended with everything in it, and an observer beside the shell's own
StatusNotifierWatcher that reads the items it registered and their exported menus.

A shell is pressed as its users press it: press() is the press that brings the window
back on that desktop, open_menu() the one that shows the icon's menu.
"""

import os
import signal

from . import util
from .sni_host import ScriptedSniHost
from .tray_hosts import SniIcon, TrayHost
from .x11 import VIEWABLE, XConnection
from .xfce_panel import WATCHER_NAME, bus_name_owner

# The program's icon is four coloured squares; three of them are saturated as no shell's
# own artwork in the panel is: a red-orange, a green and a yellow one.
_ICON_COLOURS = (
    lambda r, g, b: r > 200 and g < 140 and b < 120,   # red-orange
    lambda r, g, b: g > 190 and r < 150 and b < 150,   # green
    lambda r, g, b: r > 160 and g > 140 and b < 120,   # yellow (gold where drawn small)
)
# How far apart the squares of one icon can be drawn (the largest tray icons are 48 px).
_ICON_SPAN = 56


def find_program_icon(desktop, area):
    """(x, y, width, height) in root coordinates of the program's icon drawn in the screen's
    area, or None: the box of its coloured squares, where all three are found together. A
    panel pales an icon under the pointer: the pointer is moved off the panel to look again."""
    found = _find_program_icon(desktop, area)
    if found is None:
        desktop.move(desktop.width // 2, desktop.height // 3)
        found = _find_program_icon(desktop, area)
    return found


def _find_program_icon(desktop, area):
    ax, ay, _, _ = area
    width, height, rgb = desktop.screen_pixels(area)
    found = [[] for _ in _ICON_COLOURS]
    for row in range(height):
        base = row * width * 3
        for col in range(width):
            i = base + col * 3
            r, g, b = rgb[i], rgb[i + 1], rgb[i + 2]
            for kind, test in enumerate(_ICON_COLOURS):
                if test(r, g, b):
                    found[kind].append((col, row))
    for anchor in found[0]:
        near = [[p for p in points if abs(p[0] - anchor[0]) < _ICON_SPAN and abs(p[1] - anchor[1]) < _ICON_SPAN]
                for points in found]
        if all(near):
            xs = [p[0] for points in near for p in points]
            ys = [p[1] for points in near for p in points]
            return ax + min(xs), ay + min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
    return None


class RealShellTray(TrayHost):
    """A real shell as a tray host. A subclass names its parts and starts them in _start();
    spawn() starts one part, stop() ends them in reverse order."""

    # Left: Activate; right: ContextMenu or the shell's menu.
    restore_button = 1
    menu_button = 3

    def __init__(self, desktop):
        super().__init__(desktop)
        self.home = None
        self.parts = []      # [(name, Popen)], in the order they started
        self.observer = None
        self.starts = 0

    # -- life cycle --------------------------------------------------------------------------

    def environment(self):
        """The desktop's environment with the shell's private home: nothing of the machine's
        user, and everything it writes goes away with the desktop."""
        if self.home is None:
            self.home = os.path.join(self.desktop.workdir, "%s-home" % self.kind)
            os.makedirs(self.home, exist_ok=True)
        env = self.desktop.env()
        env["HOME"] = self.home
        env["XDG_CONFIG_HOME"] = os.path.join(self.home, ".config")
        env["XDG_DATA_HOME"] = os.path.join(self.home, ".local", "share")
        env["XDG_CACHE_HOME"] = os.path.join(self.home, ".cache")
        runtime = os.path.join(self.home, ".runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        os.chmod(runtime, 0o700)
        env["XDG_RUNTIME_DIR"] = runtime
        env["NO_AT_BRIDGE"] = "1"
        return env

    def spawn(self, name, argv, env=None):
        self.starts += 1
        with open(os.path.join(self.desktop.workdir, "%s-%d.log" % (name, self.starts)), "wb") as log:
            proc = util.spawn(argv, env=env or self.environment(), stdout=log, stderr=log)
        self.parts.append((name, proc))
        return proc

    def part(self, name):
        for part_name, proc in reversed(self.parts):
            if part_name == name and proc.poll() is None:
                return proc
        return None

    def stop_part(self, name, sig=signal.SIGTERM, grace=5.0):
        for entry in [e for e in self.parts if e[0] == name]:
            util.stop_session(entry[1], grace=grace, sig=sig)
            self.parts.remove(entry)

    def alive(self, name):
        """True while the part runs; raises with the end of its log once it has exited."""
        proc = self.part(name)
        if proc is None:
            raise RuntimeError("%s exited: %s" % (name, self.log_tail(name)))
        return True

    def log_tail(self, name):
        return self.desktop._log_tail("%s-%d" % (name, self.starts)) or self._last_log(name)

    def _last_log(self, name):
        logs = sorted((f for f in os.listdir(self.desktop.workdir) if f.startswith(name + "-")),
                      key=lambda f: os.path.getmtime(os.path.join(self.desktop.workdir, f)))
        return self.desktop._log_tail(logs[-1][:-4]) if logs else ""

    def watcher_owned(self):
        return bus_name_owner(self.desktop, WATCHER_NAME)

    def start_observer(self):
        if self.observer is None:
            self.observer = ScriptedSniHost(self.desktop, mode="observer").start()

    def stop_observer(self):
        if self.observer is not None:
            self.observer.stop()
            self.observer = None

    def stop(self, sig=signal.SIGTERM):
        self.stop_observer()
        while self.parts:
            name, proc = self.parts.pop()
            util.stop_session(proc, grace=5.0, sig=sig)
        self.stop_detached()

    def stop_detached(self):
        """Ends what a part started in a session of its own (ukui-panel's journalctl -f): the
        processes whose home is the shell's private one."""
        if self.home is None:
            return
        marker = ("HOME=%s" % self.home).encode()
        strays = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if marker in f.read().split(b"\0"):
                        strays.append(int(entry))
            except OSError:
                continue
        for pid in strays:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    @property
    def host(self):
        """The observer: what the shell's watcher registered, read the way the shell reads it."""
        return self.observer

    # -- icons -------------------------------------------------------------------------------

    def items(self, pid=None):
        """The items the shell's watcher has registered (of process pid), with their properties."""
        if self.observer is None:
            return []
        found = []
        for item in self.observer.items(pid):
            props = self.observer.known_properties(item)
            if props is not None:
                found.append((item, props))
        return found

    def place(self, item):
        """(x, y, width, height) where the shell draws the item, or None while it draws none."""
        raise NotImplementedError

    def icons(self, pid=None):
        if not self.running():
            return []
        found = []
        for item, props in self.items(pid):
            place = self.place(item)
            if place is None:
                continue
            found.append(SniIcon(item["key"], item["pid"], (props.get("ToolTip") or {}).get("title", ""), *place))
        return found

    # -- presses -----------------------------------------------------------------------------

    def restore(self, icon):
        """The press that brings the window back on this desktop."""
        self.press(icon, button=self.restore_button)

    def open_menu(self, icon, timeout=10):
        # The pointer off the icon first, but not into a corner of the screen: a shell's
        # window manager takes a corner for its overview.
        self.desktop.move(self.desktop.width // 2, self.desktop.height // 3)
        self.press(icon, button=self.menu_button)
        return util.wait_until(lambda: self.menus(icon), timeout, "the icon's menu (%s)" % self.kind)

    def menus(self, icon):
        # The menu is the shell's drawing of the exported one, in one of its own processes.
        return [w for _, proc in self.parts if proc.poll() is None for w in self.desktop.popup_windows(proc.pid)]

    def menu_labels(self, icon):
        return [label for label, kind, _ in self.observer.menu_entries(icon.item) if kind != "separator"]


class PanelShellTray(RealShellTray):
    """A shell whose tray is a plug-in of one panel process (`panel_part`): a restart is the
    panel's, and the icon is searched for in the panel's right half, where its tray sits (the
    task list on the left shows the program's window icon, drawn from the same picture)."""

    panel_part = None

    def restart(self, race=False, sig=signal.SIGTERM):
        self.stop_part(self.panel_part, sig=sig)
        util.wait_until(lambda: self.panel() is None, 10, "%s to go" % self.panel_part)
        self.spawn(self.panel_part, [self.panel_part])
        util.wait_until(lambda: self.alive(self.panel_part) and self.panel() is not None, 60, self.panel_part)

    def running(self):
        return self.part(self.panel_part) is not None

    @property
    def pid(self):
        proc = self.part(self.panel_part)
        return proc.pid if proc is not None else None

    def panel(self):
        """(x, y, width, height) of the panel's dock window on the screen, or None."""
        proc = self.part(self.panel_part)
        if proc is None:
            return None
        with XConnection(self.desktop.display) as x:
            for w in x.subtree(x.root):
                if x.pid(w) == proc.pid and "_NET_WM_WINDOW_TYPE_DOCK" in x.atom_list(w, "_NET_WM_WINDOW_TYPE") \
                        and x.map_state(w) == VIEWABLE:
                    geometry = x.geometry(w)
                    if geometry and geometry[2] > 0:
                        return geometry
        return None

    def place(self, item):
        panel = self.panel()
        if panel is None:
            return None
        x, y, width, height = panel
        return find_program_icon(self.desktop, (x + width // 2, y, width - width // 2, height))
