"""UKUI 3 as a tray host: sni-daemon (the StatusNotifierWatcher) and ukui-panel, whose
"statusnotifier" plugin draws the items, under openbox (the desktop's own window manager).
qt5-ukui-platformtheme must be installed or the panel's taskbar plugin crashes. A left
press on an icon calls Activate, a right press shows the exported menu.

restart() restarts ukui-panel: the watcher stays.
"""

import signal

from . import util
from .real_shell import RealShellTray, find_program_icon
from .x11 import VIEWABLE, XConnection


class UkuiTray(RealShellTray):
    kind = "ukui"

    def environment(self):
        env = super().environment()
        env.update({"XDG_CURRENT_DESKTOP": "UKUI", "XDG_SESSION_TYPE": "x11"})
        return env

    def start(self, race=False, timeout=60):
        timeout = max(timeout, 60)  # a real shell takes longer than the desktop's default
        if self.part("sni-daemon") is None:
            self.spawn("sni-daemon", ["sni-daemon"])
            util.wait_until(lambda: self.alive("sni-daemon") and self.watcher_owned(), timeout,
                            "sni-daemon's StatusNotifierWatcher")
        self.start_observer()
        self.spawn("ukui-panel", ["ukui-panel"])
        util.wait_until(lambda: self.alive("ukui-panel") and self.panel() is not None, timeout, "ukui-panel")

    def restart(self, race=False, sig=signal.SIGTERM):
        self.stop_part("ukui-panel", sig=sig)
        util.wait_until(lambda: self.panel() is None, 10, "ukui-panel to go")
        self.spawn("ukui-panel", ["ukui-panel"])
        util.wait_until(lambda: self.alive("ukui-panel") and self.panel() is not None, 60, "ukui-panel")

    def running(self):
        return self.part("ukui-panel") is not None

    @property
    def pid(self):
        proc = self.part("ukui-panel")
        return proc.pid if proc is not None else None

    def panel(self):
        proc = self.part("ukui-panel")
        if proc is None:
            return None
        with XConnection(self.desktop.display) as x:
            for w in x.subtree(x.root):
                if x.pid(w) == proc.pid and "_NET_WM_WINDOW_TYPE_DOCK" in x.atom_list(w, "_NET_WM_WINDOW_TYPE") \
                        and x.map_state(w) == VIEWABLE:
                    return x.geometry(w)
        return None

    def place(self, item):
        panel = self.panel()
        if panel is None:
            return None
        x, y, width, height = panel
        return find_program_icon(self.desktop, (x + width // 2, y, width - width // 2, height))
