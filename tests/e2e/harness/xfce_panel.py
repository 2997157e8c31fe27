"""xfce4-panel as a tray host: a real panel whose "systray" plugin shows StatusNotifierItems
(it is also the StatusNotifierWatcher) and XEmbed icons side by side.

The panel reads its settings through xfconfd, which there is no D-Bus activation to start
on the desktop's bus: the harness starts it, with XDG_CONFIG_HOME pointing at a directory
that holds one file, PANEL_CHANNEL, and nothing else of the machine's or the user's.
"""

import os
import signal
import subprocess

from . import util
from .sni_host import ScriptedSniHost
from .tray_hosts import SniIcon, TrayHost, docked_icons, panel_windows, tray_selection_owner
from .x11 import VIEWABLE, XConnection

XFCONFD = "/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"
WATCHER_NAME = "org.kde.StatusNotifierWatcher"
PANEL_HEIGHT = 32
# The panel's background, a solid colour no icon of ours is drawn in: the panel draws an
# SNI item as a button of its own (no window of the program's), and a button is found on
# the screen as the pixels in the panel that differ from this colour.
BACKGROUND = (0x20, 0x30, 0x40)

# One panel along the bottom of the screen holding the system tray only. Tasks are listed
# by the window manager's client list (what the tests read), so no task list is needed.
PANEL_CHANNEL = """\
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value="false"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="length" type="uint" value="100"/>
      <property name="size" type="uint" value="%(height)d"/>
      <property name="icon-size" type="uint" value="24"/>
      <property name="mode" type="uint" value="0"/>
      <property name="autohide-behavior" type="uint" value="0"/>
      <property name="enter-opacity" type="uint" value="100"/>
      <property name="leave-opacity" type="uint" value="100"/>
      <property name="background-style" type="uint" value="1"/>
      <property name="background-rgba" type="array">
        <value type="double" value="%(r)f"/>
        <value type="double" value="%(g)f"/>
        <value type="double" value="%(b)f"/>
        <value type="double" value="1.000000"/>
      </property>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
      <property name="icon-size" type="int" value="24"/>
      <property name="menu-is-primary" type="bool" value="false"/>
      <property name="hide-new-items" type="bool" value="false"/>
    </property>
  </property>
</channel>
""" % {"height": PANEL_HEIGHT, "r": BACKGROUND[0] / 255, "g": BACKGROUND[1] / 255, "b": BACKGROUND[2] / 255}


def bus_name_owner(desktop, name):
    """The unique name that owns `name` on the desktop's bus, or None."""
    result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                             "/org/freedesktop/DBus", "org.freedesktop.DBus.GetNameOwner", "string:" + name],
                            env=desktop.env(), capture_output=True, text=True, timeout=10)
    if result.returncode != 0:
        return None
    return result.stdout.split('"')[1] if '"' in result.stdout else None


def _runs(columns, gap=3):
    """[(first, last)] of the runs of True in columns, gaps up to `gap` bridged."""
    runs, start, last = [], None, None
    for i, on in enumerate(columns):
        if not on:
            continue
        if start is None:
            start = i
        elif i - last > gap + 1:
            runs.append((start, last))
            start = i
        last = i
    if start is not None:
        runs.append((start, last))
    return runs


class XfcePanelTray(TrayHost):
    kind = "xfce4"
    wm_class = "xfce4-panel"

    def __init__(self, desktop):
        super().__init__(desktop)
        self._xfconfd = self._panel = None
        self.observer = None
        self.config_home = None

    # -- life cycle --------------------------------------------------------------------------

    def _environment(self):
        env = self.desktop.env()
        env["XDG_CONFIG_HOME"] = self.config_home
        # No system-wide panel defaults, no migration of an older configuration.
        env["XDG_CONFIG_DIRS"] = os.path.join(self.config_home, "none")
        env["XDG_DATA_HOME"] = os.path.join(self.config_home, "data")
        env["XDG_CACHE_HOME"] = os.path.join(self.config_home, "cache")
        env.setdefault("NO_AT_BRIDGE", "1")
        return env

    def _write_config(self):
        self.config_home = os.path.join(self.desktop.workdir, "xfce-config")
        channels = os.path.join(self.config_home, "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(channels, exist_ok=True)
        # Written afresh each start: xfconfd writes what the panel changes back into it.
        with open(os.path.join(channels, "xfce4-panel.xml"), "w") as f:
            f.write(PANEL_CHANNEL)

    def start(self, race=False, timeout=20):
        if self.running():
            return
        self._write_config()
        env = self._environment()
        with self.desktop._log("xfconfd") as log:
            self._xfconfd = util.spawn([XFCONFD], env=env, stdout=log, stderr=log)
        util.wait_until(lambda: self._alive(self._xfconfd, "xfconfd") and bus_name_owner(self.desktop, "org.xfce.Xfconf"),
                        timeout, "xfconfd on the desktop's bus")
        with self.desktop._log("xfce4-panel") as log:
            self._panel = util.spawn(["xfce4-panel", "--disable-wm-check"], env=env, stdout=log, stderr=log)
        util.wait_until(lambda: self._alive(self._panel, "xfce4-panel") and self._ready(), timeout,
                        "xfce4-panel with its system tray and its StatusNotifierWatcher")
        self.observer = ScriptedSniHost(self.desktop, mode="observer").start()

    def _alive(self, proc, name):
        if proc.poll() is not None:
            raise RuntimeError("%s exited: %s" % (name, self.desktop._log_tail(name)))
        return True

    def _ready(self):
        return (tray_selection_owner(self.desktop) and panel_windows(self.desktop, self.wm_class)
                and bus_name_owner(self.desktop, WATCHER_NAME))

    def stop(self, sig=signal.SIGTERM):
        if self.observer is not None:
            self.observer.stop()
            self.observer = None
        if self._panel is not None:
            util.stop_session(self._panel, grace=3.0, sig=sig)
            self._panel = None
            util.wait_until(lambda: not tray_selection_owner(self.desktop)
                            and not bus_name_owner(self.desktop, WATCHER_NAME), 5, "the panel to let go of the tray")
        if self._xfconfd is not None:
            util.stop_session(self._xfconfd, grace=3.0)
            self._xfconfd = None

    def running(self):
        return self._panel is not None and self._panel.poll() is None

    @property
    def pid(self):
        return self._panel.pid if self.running() else None

    # -- icons -------------------------------------------------------------------------------

    def panel_pids(self):
        """The panel and its plugins' processes (4.18 runs the systray plugin in a process of
        its own, its window docked in the panel's)."""
        return {self._panel.pid, *util.descendants(self._panel.pid)} if self.running() else set()

    def docked(self, pid=None):
        return [i for i in docked_icons(self.desktop, self.wm_class, self.panel_pids()) if pid is None or i.pid == pid]

    def panel_geometry(self):
        windows = panel_windows(self.desktop, self.wm_class)
        return self.desktop.window_geometry(windows[0]) if windows else None

    def plugin_geometry(self):
        """Where the systray plugin is: its window, docked in the panel (the whole panel if it
        cannot be told)."""
        pids = self.panel_pids() - {self._panel.pid}
        with XConnection(self.desktop.display) as x:
            for panel in panel_windows(self.desktop, self.wm_class):
                for w in x.subtree(panel):
                    if x.pid(w) in pids and x.map_state(w) == VIEWABLE:
                        return x.geometry(w)
        return self.panel_geometry()

    def drawn_buttons(self):
        """[(x, y, width, height)] in root coordinates of what the panel draws on its
        background that is not a docked window: the SNI items' buttons, left to right."""
        geometry = self.plugin_geometry()
        if geometry is None:
            return []
        px, py, _, _ = geometry
        width, height, rgb = self.desktop.screen_pixels(geometry)

        def differs(col, row):
            i = (row * width + col) * 3
            return sum(abs(rgb[i + k] - BACKGROUND[k]) for k in range(3)) > 24

        docked = [(i.x - px, i.x - px + i.width) for i in self.docked()]
        columns = [any(differs(col, row) for row in range(2, height - 2))
                   and not any(a <= col < b for a, b in docked) for col in range(width)]
        buttons = []
        for first, last in _runs(columns):
            rows = [row for row in range(height) if any(differs(col, row) for col in range(first, last + 1))]
            buttons.append((px + first, py + rows[0], last - first + 1, rows[-1] - rows[0] + 1))
        return buttons

    def icons(self, pid=None):
        if not self.running():
            return []
        found = self.docked(pid)
        items = self.observer.items() if self.observer is not None else []
        if items:
            # The panel lists its items in the order they registered; with one item (the
            # usual case in a test) its place is certain.
            buttons = self.drawn_buttons()
            for index, item in enumerate(items):
                if pid is not None and item["pid"] != pid:
                    continue
                props = self.observer.known_properties(item)
                if props is None:
                    continue  # not readable yet: no icon yet
                place = buttons[index] if index < len(buttons) else (None, None, None, None)
                if place[0] is None:
                    continue  # registered, not drawn yet
                found.append(SniIcon(item["key"], item["pid"], (props.get("ToolTip") or {}).get("title", ""), *place))
        return found

    @property
    def host(self):
        """The scripted host beside the panel (observer mode): what the panel's watcher
        registered, and the items' properties and menus, read the way the panel reads them."""
        return self.observer

    def sni_items(self, pid=None):
        return self.observer.items(pid) if self.observer is not None else []

    # -- menus -------------------------------------------------------------------------------

    def menus(self, icon):
        # An SNI item's menu is drawn by the panel's plugin; an XEmbed icon's is the program's own.
        if icon.kind != "sni":
            return self.desktop.popup_windows(icon.pid)
        return [w for pid in self.panel_pids() for w in self.desktop.popup_windows(pid)]

    def menu_labels(self, icon):
        if icon.kind != "sni":
            return super().menu_labels(icon)
        return [label for label, kind, _ in self.observer.menu_entries(icon.item) if kind != "separator"]
