"""The tray hosts a scripted desktop can run, behind one interface so that a tray test runs
unchanged on each:

    desktop = ScriptedDesktop(tray="sni")        # "tint2" (True), "xfce4", "sni", "plasma", "ukui", "gnome", None
    tray = desktop.tray                          # the host below
    icon = tray.wait_icon(program.pid)           # .name (the tip), .pid, .center (None if off-screen)
    tray.press(icon)                             # left press and release: Activate
    tray.open_menu(icon)                         # right press: the menu is on the screen on return
    tray.pick(icon, "退出程序")                   # opens the menu and picks the item by its label
    tray.restart(race=True)                      # a new host (race: see ScriptedSniHost)

- tint2: an XEmbed tray. The icon is a window docked in the panel; its menu is the
  program's own.
- xfce4: a real panel that speaks both StatusNotifierItem and XEmbed (xfce4-panel and
  xfconfd on the desktop's bus, configured from one file). An SNI item is drawn by the panel
  itself, its menu is the panel's rendering of the item's exported dbusmenu.
- sni: the scripted host (sni_host.py). Nothing is on the screen; pressing calls the item's
  methods, picking sends dbusmenu's "clicked". ICON_AT is where the host says the icon is.
"""

import signal
import time
from dataclasses import dataclass

from . import util
from .sni_host import ScriptedSniHost
from .x11 import VIEWABLE, XConnection

TRAY_SELECTION = "_NET_SYSTEM_TRAY_S0"
# The items of the program's tray menu in order, for a menu that is the program's own (XEmbed):
# nothing outside the program can read its labels, so a pick by label goes by position.
MENU_LABELS = ("访问Zorvani", "退出程序")
# A menu the tray host draws starts with the way back to the window.
HOST_MENU_LABELS = ("显示主窗口",) + MENU_LABELS


class _OnScreen:
    @property
    def center(self):
        if self.x is None:
            return None
        return self.x + self.width // 2, self.y + self.height // 2


@dataclass
class TrayIcon(_OnScreen):
    """An icon docked in the panel's tray (XEmbed). x, y, width, height in root coordinates."""
    id: int
    pid: int
    name: str
    wm_class: str
    x: int
    y: int
    width: int
    height: int
    kind = "xembed"


@dataclass
class SniIcon(_OnScreen):
    """An item registered with a StatusNotifierWatcher. name is its tooltip's title; x, y,
    width, height where the host draws it (None when the host draws nothing)."""
    item: str
    pid: int
    name: str
    x: object = None
    y: object = None
    width: object = None
    height: object = None
    kind = "sni"


class TrayHost:
    """What every tray host offers; see the module's docstring."""
    kind = None

    def __init__(self, desktop):
        self.desktop = desktop

    def start(self, race=False, timeout=15):
        raise NotImplementedError

    def stop(self, sig=signal.SIGTERM):
        raise NotImplementedError

    def restart(self, race=False, sig=signal.SIGTERM):
        self.stop(sig)
        self.start(race=race)

    def running(self):
        raise NotImplementedError

    def icons(self, pid=None):
        raise NotImplementedError

    def wait_icon(self, pid, timeout=20, name=None):
        def find():
            for icon in self.icons(pid):
                if name is None or icon.name == name:
                    return icon
            return None
        return util.wait_until(find, timeout, "the tray icon of pid %s (%s, tip %r)" % (pid, self.kind, name))

    def wait_no_icon(self, pid, timeout=10):
        util.wait_until(lambda: not self.icons(pid), timeout, "the tray icon of pid %s to go" % pid)

    # Two presses of one button on an icon on the screen within the desktop's double-click
    # time (Qt's is 400 ms) make a double click, which neither restores nor opens the menu. A
    # test can follow one press with the next faster than a user would (a menu picked by keys,
    # the window hidden, the next right press): a press waits that time out after the last one.
    DOUBLE_CLICK_TIME = 0.5

    # Only the last press counts: one of another button in between ends the double click.
    _last_press = (None, float("-inf"))

    def note_press(self, button=1):
        """A press made behind the tray's back (a host's method called directly)."""
        self._last_press = (button, time.monotonic())

    def wait_out_double_click(self, button=1):
        last_button, at = self._last_press
        wait = self.DOUBLE_CLICK_TIME - (time.monotonic() - at)
        if last_button == button and wait > 0:
            time.sleep(wait)

    def press(self, icon, button=1):
        self.wait_out_double_click(button)
        self.desktop.click(*icon.center, button=button)
        self._last_press = (button, time.monotonic())

    def double_press(self, icon):
        self.wait_out_double_click(1)
        self.desktop.double_click(*icon.center)
        self._last_press = (1, time.monotonic())

    def menus(self, icon):
        """The menu windows on the screen that show icon's menu."""
        return self.desktop.popup_windows(icon.pid)

    def open_menu(self, icon, timeout=10):
        # The pointer away first: a synchronous move onto the spot where it already is
        # waits for motion that never comes.
        self.desktop.run(["xdotool", "mousemove", "0", "0"])
        self.press(icon, button=3)
        return util.wait_until(lambda: self.menus(icon), timeout, "the tray menu (%s)" % self.kind)

    def close_menu(self, icon, timeout=10):
        self.desktop.key("Escape")
        util.wait_until(lambda: not self.menus(icon), timeout, "the tray menu to close")

    def pick(self, icon, label):
        """Opens the icon's menu and picks its item labelled `label`."""
        labels = self.menu_labels(icon)
        if label not in labels:
            raise KeyError("no item %r in the tray menu %s" % (label, labels))
        self.open_menu(icon)
        # The keyboard walks a menu the same way whoever draws it; separators are skipped.
        self.desktop.key(*(["Down"] * (labels.index(label) + 1) + ["Return"]))

    def menu_labels(self, icon):
        return list(MENU_LABELS)


# -- XEmbed trays ------------------------------------------------------------------------------

def panel_windows(desktop, wm_class_prefix):
    """The panel's dock windows, viewable. openbox frames a panel like any client, so they
    sit below a frame of openbox's."""
    with XConnection(desktop.display) as x:
        return [w for w in x.subtree(x.root)
                if (x.wm_class(w) or "").lower().startswith(wm_class_prefix)
                and "_NET_WM_WINDOW_TYPE_DOCK" in x.atom_list(w, "_NET_WM_WINDOW_TYPE")
                and x.map_state(w) == VIEWABLE]


def docked_icons(desktop, wm_class_prefix, panel_pids=()):
    """Icons docked in a panel's tray: its windows below the panel that belong to another
    program (a panel reparents each into a frame of its own). panel_pids: the processes of
    the panel's own (a plugin run as a process of its own docks its window in the panel)."""
    icons = []
    with XConnection(desktop.display) as x:
        for panel in panel_windows(desktop, wm_class_prefix):
            panel_pid = x.pid(panel)
            for w in x.subtree(panel):
                pid = x.pid(w)
                wm_class = x.wm_class(w)
                if pid is None and wm_class is None:
                    continue  # a frame of the panel's own
                if pid is not None and (pid == panel_pid or pid in panel_pids):
                    continue
                geometry = x.geometry(w)
                if geometry is None or x.map_state(w) != VIEWABLE:
                    continue
                icons.append(TrayIcon(w, pid or 0, x.window_name(w) or "", wm_class or "", *geometry))
    return icons


def tray_selection_owner(desktop):
    with XConnection(desktop.display) as x:
        return x.selection_owner(TRAY_SELECTION)


class Tint2Tray(TrayHost):
    """tint2 with a task list and a system tray (XEmbed) at the bottom of the screen."""
    kind = "tint2"
    wm_class = "tint2"

    def __init__(self, desktop):
        super().__init__(desktop)
        self._proc = None

    def start(self, race=False, timeout=15):
        if self.running():
            return
        if self._proc is not None:
            util.stop_session(self._proc, grace=2.0)
        with self.desktop._log("tint2") as log:
            self._proc = util.spawn(["tint2", "-c", self.desktop.tint2rc], env=self.desktop.env(), stdout=log,
                                    stderr=log)

        def ready():
            if self._proc.poll() is not None:
                raise RuntimeError("tint2 exited: %s" % self.desktop._log_tail("tint2"))
            return tray_selection_owner(self.desktop) and panel_windows(self.desktop, self.wm_class)

        util.wait_until(ready, timeout, "tint2's system tray")

    def stop(self, sig=signal.SIGTERM):
        if self._proc is None:
            return
        owner = tray_selection_owner(self.desktop)
        util.stop_session(self._proc, grace=2.0, sig=sig)
        self._proc = None
        util.wait_until(lambda: tray_selection_owner(self.desktop) != owner, 5, "the tray selection to be released")

    def running(self):
        return bool(tray_selection_owner(self.desktop))

    @property
    def pid(self):
        return self._proc.pid if self._proc is not None and self._proc.poll() is None else None

    def icons(self, pid=None):
        return [i for i in docked_icons(self.desktop, self.wm_class) if pid is None or i.pid == pid]


# -- the scripted StatusNotifierItem host ------------------------------------------------------

class ScriptedSniTray(TrayHost):
    """The scripted SNI host as a tray. `host` is its ScriptedSniHost, for what only an SNI
    host can do (layout, menu events, properties, the race)."""
    kind = "sni"

    def __init__(self, desktop):
        super().__init__(desktop)
        self.host = ScriptedSniHost(desktop)

    @property
    def icon_at(self):
        """Where this host says its icon is: the bottom right corner of the screen, where a
        panel's tray usually sits."""
        return self.desktop.width - 24, self.desktop.height - 16

    def start(self, race=False, timeout=15):
        self.host.start(race=race, timeout=timeout)

    def stop(self, sig=signal.SIGTERM):
        self.host.stop(sig)

    def running(self):
        return self.host.running()

    @property
    def pid(self):
        return self.host.pid

    def icons(self, pid=None):
        if not self.running():
            return []
        icons = []
        for item in self.host.items(pid):
            props = item.get("properties") or {}
            if not props:
                try:
                    props = self.host.properties(item)
                except Exception:  # noqa: BLE001 - an item that cannot be read is no icon yet
                    continue
            icons.append(SniIcon(item["key"], item["pid"], (props.get("ToolTip") or {}).get("title", "")))
        return icons

    def press(self, icon, button=1):
        # The program takes a second call for one button within the double-click time as the
        # second press of a double click, as it does a second press on an X11 icon.
        self.wait_out_double_click(button)
        answer = self._call(icon, button)
        self._last_press = (button, time.monotonic())
        return answer

    def _call(self, icon, button):
        x, y = self.icon_at
        method = {1: "Activate", 2: "SecondaryActivate", 3: "ContextMenu"}[button]
        answer = self.host.call(icon.item, method, x, y)
        if "error" in answer:
            raise RuntimeError("%s: %s %s" % (method, answer["error"], answer.get("message", "")))
        return answer

    def double_press(self, icon):
        self.press(icon)
        time.sleep(0.08)
        self._call(icon, 1)
        self._last_press = (1, time.monotonic())

    def open_menu(self, icon, timeout=10):
        self.press(icon, button=3)
        return util.wait_until(lambda: self.menus(icon), timeout, "the program's menu (ContextMenu)")

    def pick(self, icon, label):
        answer = self.host.click_menu_item(icon.item, label)
        if "error" in answer:
            raise RuntimeError("Event(clicked) on %r: %s %s" % (label, answer["error"], answer.get("message", "")))
        return answer

    def menu_labels(self, icon):
        return [label for label, kind, _ in self.host.menu_entries(icon.item) if kind != "separator"]


def make_tray(desktop, kind):
    from .gnome_shell import GnomeShellTray
    from .plasma import PlasmaTray
    from .ukui import UkuiTray
    from .xfce_panel import XfcePanelTray
    kinds = {"tint2": Tint2Tray, "xfce4": XfcePanelTray, "sni": ScriptedSniTray, "gnome": GnomeShellTray,
             "plasma": PlasmaTray, "ukui": UkuiTray}
    if kind not in kinds:
        raise ValueError("no tray host %r (have %s)" % (kind, sorted(kinds)))
    return kinds[kind](desktop)


def tray_kind(value):
    """ScriptedDesktop's tray argument as a kind: True is tint2, False and None no tray."""
    if value is True:
        return "tint2"
    if value in (False, None, ""):
        return None
    return value

