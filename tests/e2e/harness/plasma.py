"""KDE Plasma 5 as a tray host: kwin_x11 (it replaces openbox), kded5 (its
StatusNotifierWatcher module is the watcher), kactivitymanagerd (plasmashell will not load
its shell without it, and there is no D-Bus activation on the desktop's bus to start it),
xembedsniproxy (X11 icons as items) and plasmashell, whose panel draws the items. A left
press on an icon calls Activate, a right press shows the exported menu.

restart() restarts plasmashell, as `plasmashell --replace` does: the watcher stays.
"""

from . import util
from .real_shell import PanelShellTray
from .x11 import XConnection

KACTIVITYMANAGERD = "/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd"
PANEL_HEIGHT = 48


class PlasmaTray(PanelShellTray):
    panel_part = "plasmashell"

    kind = "plasma"

    def environment(self):
        env = super().environment()
        env.update({"XDG_CURRENT_DESKTOP": "KDE", "KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": "5",
                    "XDG_SESSION_TYPE": "x11"})
        return env

    def start(self, race=False, timeout=60):
        timeout = max(timeout, 60)  # a real shell takes longer than the desktop's default
        if self.part("kwin_x11") is None:
            self.spawn("kwin_x11", ["kwin_x11", "--replace"])
            util.wait_until(lambda: self.alive("kwin_x11") and self._wm_is_kwin(), timeout, "kwin_x11 managing windows")
            # kwin answers no frame-extents request: the probes leave the window manager out.
            self.desktop.window_manager = "kwin"
        if self.part("kded5") is None:
            self.spawn("kded5", ["kded5"])
            util.wait_until(lambda: self.alive("kded5") and self.watcher_owned(), timeout,
                            "kded5's StatusNotifierWatcher")
        if self.part("kactivitymanagerd") is None:
            self.spawn("kactivitymanagerd", [KACTIVITYMANAGERD])
        if self.part("xembedsniproxy") is None:
            self.spawn("xembedsniproxy", ["xembedsniproxy"])
        self.start_observer()
        self.spawn("plasmashell", ["plasmashell"])
        util.wait_until(lambda: self.alive("plasmashell") and self.panel() is not None, timeout,
                        "plasmashell's panel")

    def _wm_is_kwin(self):
        with XConnection(self.desktop.display) as x:
            check = x.cardinals(x.root, "_NET_SUPPORTING_WM_CHECK")
            return bool(check) and x.window_name(check[0]) == "KWin"

