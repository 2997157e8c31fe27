"""GNOME Shell 43 with its AppIndicator extension as a tray host, in two sessions:

- GnomeShellTray on a ScriptedDesktop: `gnome-shell --x11 --replace` (it replaces openbox),
  its icons pressed with the mouse where the shell says they are;
- GnomeWaylandDesktop: the default GNOME session, gnome-shell as a headless Wayland
  compositor with a virtual monitor and Xwayland, the program an X client of Xwayland.
  There no X pointer reaches the shell: a press is the shell's own handler run through
  org.gnome.Shell.Eval (see GnomeShellTray.press).

The shell needs, before it starts: its settings (the extensions enabled, the welcome dialog
seen), read through GLib's keyfile backend from the private home (there is no dconf service
on the desktop's bus); a system bus, or it aborts waiting for logind: a private empty one.
A test-only extension in the private home turns on the shell's unsafe mode, so that
org.gnome.Shell.Eval answers, and closes the overview the shell opens on.

The extension waits the double-click time after a left press, then opens the menu; a
double press calls Activate; a right press opens the menu at once.
"""

import glob
import json
import os
import pwd
import re
import shutil
import signal
import subprocess
import time
import urllib.parse

from . import util
from .desktop import SESSION_BUS_CONFIG, ScriptedDesktop
from .real_shell import RealShellTray
from .tray_hosts import SniIcon

APPINDICATOR = "ubuntu-appindicators@ubuntu.com"
HELPER = "quillmoor-harness@tests"

SETTINGS = """\
[org/gnome/shell]
enabled-extensions=['%s', '%s']
disable-user-extensions=false
welcome-dialog-last-shown-version='999'

[org/gnome/desktop/interface]
enable-animations=false
""" % (APPINDICATOR, HELPER)

HELPER_METADATA = json.dumps({"uuid": HELPER, "name": "Test harness", "shell-version": ["43"],
                              "description": "Lets the tests read the shell through org.gnome.Shell.Eval"})

HELPER_EXTENSION = """\
const Main = imports.ui.main;

function init() {}

function closeOverview() {
    Main.overview.hide();
}

function enable() {
    global.context.unsafe_mode = true;
    if (Main.layoutManager._startingUp)
        Main.layoutManager.connect('startup-complete', closeOverview);
    else
        closeOverview();
}

function disable() {}
"""

# The extension's indicators in the panel, as JSON the harness reads back: where each is,
# and its menu as the shell shows it. Encoded so that the answer's text is plain ASCII.
_INDICATORS_JS = """(() => {
    const PopupMenu = imports.ui.popupMenu;
    const out = [];
    for (const [key, button] of Object.entries(Main.panel.statusArea)) {
        if (!button || !button._indicator)
            continue;
        const [x, y] = button.get_transformed_position();
        const [width, height] = button.get_transformed_size();
        const items = button.menu._getMenuItems().map(item => {
            const [ix, iy] = item.get_transformed_position();
            const [iw, ih] = item.get_transformed_size();
            return {separator: item instanceof PopupMenu.PopupSeparatorMenuItem,
                label: item.label ? item.label.text : '', x: ix, y: iy, width: iw, height: ih};
        });
        const indicator = button._indicator;
        const proxy = indicator._proxy || {};
        const bus = indicator.busName || proxy.busName || proxy.g_name_owner || proxy.g_name || '';
        out.push({key, bus, shown: button.visible && button.mapped,
            x, y, width, height, open: button.menu.isOpen, items});
    }
    return encodeURIComponent(JSON.stringify(out)).replace(/'/g, '%27');
})()"""

_EXTENSION_JS = """(() => {
    const manager = Main.extensionManager;
    %s
    return encodeURIComponent(JSON.stringify(manager.lookup('%s').state));
})()"""


def write_session_files(home):
    """The shell's settings and the helper extension, in the private home."""
    settings = os.path.join(home, ".config", "glib-2.0", "settings")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "keyfile"), "w") as f:
        f.write(SETTINGS)
    helper = os.path.join(home, ".local", "share", "gnome-shell", "extensions", HELPER)
    os.makedirs(helper, exist_ok=True)
    with open(os.path.join(helper, "metadata.json"), "w") as f:
        f.write(HELPER_METADATA)
    with open(os.path.join(helper, "extension.js"), "w") as f:
        f.write(HELPER_EXTENSION)


def gnome_environment(env, home, system_bus):
    env.update({"GSETTINGS_BACKEND": "keyfile", "XDG_CURRENT_DESKTOP": "GNOME", "DBUS_SYSTEM_BUS_ADDRESS": system_bus,
                "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                "XDG_CACHE_HOME": os.path.join(home, ".cache")})
    return env


def start_system_bus(desktop, name="system-bus"):
    """A private, empty bus for the shell's system bus: (process, address)."""
    bus_dir = os.path.join(desktop.workdir, name)
    os.makedirs(bus_dir, mode=0o700, exist_ok=True)
    config = os.path.join(desktop.workdir, name + ".conf")
    with open(config, "w") as f:
        f.write(SESSION_BUS_CONFIG % bus_dir)
    return desktop._spawn_reporting(name, lambda fd: ["dbus-daemon", "--config-file=" + config, "--nofork",
                                                      "--nopidfile", "--print-address=%d" % fd], 10.0)


class ShellEval:
    """org.gnome.Shell.Eval on the desktop's bus."""

    def __init__(self, desktop):
        self.desktop = desktop

    def __call__(self, code, timeout=15):
        result = subprocess.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                                 "/org/gnome/Shell", "--method", "org.gnome.Shell.Eval", code,
                                 "--timeout", str(timeout)],
                                env=self.desktop.env(), capture_output=True, text=True, timeout=timeout + 5)
        if result.returncode != 0:
            raise RuntimeError("Shell.Eval: %s" % result.stderr.strip())
        match = re.match(r"^\((true|false), '(.*)'\)$", result.stdout.strip(), re.S)
        if not match or match.group(1) != "true":
            raise RuntimeError("Shell.Eval failed: %s" % result.stdout.strip())
        value = json.loads(match.group(2)) if match.group(2) else None
        return json.loads(urllib.parse.unquote(value)) if isinstance(value, str) else value

    def answers(self):
        try:
            return self("1") == 1
        except (RuntimeError, subprocess.TimeoutExpired):
            return False


class GnomeShellTray(RealShellTray):
    """The AppIndicator extension's icons in GNOME Shell's top bar. On the X11 desktop it
    starts and restarts the shell; on GnomeWaylandDesktop the shell is the desktop's
    compositor, which cannot restart without ending every client, so restart() switches
    the extension off and on again, as a user does in the Extensions program."""

    kind = "gnome"
    restore_button = None   # a double press

    def __init__(self, desktop):
        super().__init__(desktop)
        self.eval = ShellEval(desktop)
        self._pids = {}
        self.wayland = isinstance(desktop, GnomeWaylandDesktop)

    def environment(self):
        env = super().environment()
        return gnome_environment(env, self.home, getattr(self.desktop, "system_bus", None) or self._system_bus)

    # -- life cycle --------------------------------------------------------------------------

    _system_bus = None

    def start(self, race=False, timeout=60):
        timeout = max(timeout, 60)  # a real shell takes longer than the desktop's default
        if self.wayland:
            util.wait_until(lambda: self.desktop.shell_running() and self.eval.answers(), timeout,
                            "GNOME Shell to answer on the bus")
            self.set_extension(True)
            self.wait_ready(timeout)
            self.start_observer()
            return
        if self._system_bus is None:
            proc, self._system_bus = start_system_bus(self.desktop)
            self.parts.append(("system-bus", proc))
        write_session_files(self.environment()["HOME"])
        self.spawn("gnome-shell", ["gnome-shell", "--x11", "--replace", "--sm-disable"])
        self.wait_ready(timeout)
        self.start_observer()

    def wait_ready(self, timeout=60):
        """The watcher's name owned, Eval answering, the overview closed."""
        def ready():
            if not self.wayland:
                self.alive("gnome-shell")
            if not (self.watcher_owned() and self.eval.answers()):
                return False
            if self.eval("Main.layoutManager._startingUp || Main.overview.visible ? (Main.overview.hide(), 0) : 1") != 1:
                return False
            return True
        util.wait_until(ready, timeout, "GNOME Shell with its AppIndicator extension")

    def restart(self, race=False, sig=signal.SIGTERM):
        if self.wayland:
            self.set_extension(False)
            self.set_extension(True)
            self.wait_ready()
            return
        self.stop_part("gnome-shell", sig=sig)
        util.wait_until(lambda: not self.watcher_owned(), 10, "the extension's watcher to leave the bus")
        self.spawn("gnome-shell", ["gnome-shell", "--x11", "--replace", "--sm-disable"])
        self.wait_ready()

    def stop(self, sig=signal.SIGTERM):
        if self.wayland:
            self.stop_observer()
            try:
                self.set_extension(False)
            except RuntimeError:
                pass  # the shell has gone already
            return
        super().stop(sig)
        self._system_bus = None

    def set_extension(self, enabled):
        """Switches the AppIndicator extension on or off, as the Extensions program does."""
        call = "manager.%s('%s');" % ("enableExtension" if enabled else "disableExtension", APPINDICATOR)
        self.eval(_EXTENSION_JS % (call, APPINDICATOR))
        if not enabled:
            util.wait_until(lambda: not self.watcher_owned(), 10, "the extension's watcher to leave the bus")

    def running(self):
        if self.wayland:
            # The shell runs from the desktop's start: the host is ours once we observe it.
            return self.observer is not None and self.desktop.shell_running() and bool(self.watcher_owned())
        return self.part("gnome-shell") is not None

    @property
    def pid(self):
        if self.wayland:
            return self.desktop.shell_pid
        proc = self.part("gnome-shell")
        return proc.pid if proc is not None else None

    # -- icons -------------------------------------------------------------------------------

    def indicators(self):
        try:
            return self.eval(_INDICATORS_JS)
        except (RuntimeError, subprocess.TimeoutExpired):
            return []

    def _bus_pid(self, name):
        if name not in self._pids:
            out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                  "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                                  "string:" + name], env=self.desktop.env(), capture_output=True, text=True,
                                 timeout=10).stdout
            match = re.search(r"uint32 (\d+)", out)
            if not match:
                return None
            self._pids[name] = int(match.group(1))
        return self._pids[name]

    def indicator(self, icon):
        for indicator in self.indicators():
            if indicator["bus"] and self._bus_pid(indicator["bus"]) == icon.pid and indicator["shown"]:
                return indicator
        return None

    def icons(self, pid=None):
        if not self.running():
            return []
        items = {item["pid"]: props for item, props in self.items(pid)}
        found = []
        for indicator in self.indicators():
            owner = self._bus_pid(indicator["bus"]) if indicator["bus"] else None
            if not indicator["shown"] or indicator["x"] is None or (pid is not None and owner != pid):
                continue
            if owner not in items:
                continue  # not read by the observer yet: its tip is not known
            props = items[owner]
            found.append(SniIcon(indicator["key"], owner, (props.get("ToolTip") or {}).get("title", ""),
                                 round(indicator["x"]), round(indicator["y"]),
                                 round(indicator["width"]), round(indicator["height"])))
        return found

    def draws_window(self, pid, title):
        """Whether the shell draws a window of process pid with that title: what the user
        sees, which for a window mutter calls minimised is not always what its state says."""
        return self.eval("global.get_window_actors().some(a => a.visible && a.meta_window.get_pid() === %d"
                         " && a.meta_window.get_title() === %s)" % (pid, json.dumps(title)))

    # -- presses -----------------------------------------------------------------------------

    def _run_on_indicator(self, icon, code):
        """Runs code with `button` the icon's indicator, in the shell."""
        key = json.dumps(icon.item)
        return self.eval("(() => { const button = Main.panel.statusArea[%s]; %s; return 1; })()" % (key, code))

    def press(self, icon, button=1):
        if not self.wayland:
            return super().press(icon, button)
        # No pointer of X reaches the shell on Wayland: its own handler of the press, as
        # the extension runs it for a single press of either button.
        self.wait_out_double_click(button)
        self._run_on_indicator(icon, "button.menu.toggle()")
        self._last_press = (button, time.monotonic())

    def double_press(self, icon):
        if not self.wayland:
            return super().double_press(icon)
        # What the extension does on a double press: Activate with the pointer's place. Like
        # a user's, it comes no sooner than the double-click time after the last one: the
        # program takes two Activate calls within that time for the two halves of a double click.
        self.wait_out_double_click(1)
        self._run_on_indicator(icon, "button._indicator.open(%d, %d, global.get_current_time())" % icon.center)
        self._last_press = (1, time.monotonic())

    def restore(self, icon):
        self.double_press(icon)

    def menus(self, icon):
        indicator = self.indicator(icon)
        return [indicator["key"]] if indicator and indicator["open"] else []

    def open_menu(self, icon, timeout=10):
        # What the extension's users do: one press, and the menu opens once the double-click
        # time has passed without a second one.
        if not self.wayland:
            self.desktop.move(self.desktop.width // 2, self.desktop.height // 3)
        self.press(icon, button=1)
        return util.wait_until(lambda: self.menus(icon), timeout, "the icon's menu in GNOME Shell")

    def close_menu(self, icon, timeout=10):
        self._run_on_indicator(icon, "button.menu.close()")
        util.wait_until(lambda: not self.menus(icon), timeout, "the menu to close")

    def shown_entries(self, icon):
        """[(label, separator?)] of the menu as the shell shows it."""
        indicator = util.wait_until(lambda: self.indicator(icon), 10, "the icon's indicator")
        return [(item["label"], item["separator"]) for item in indicator["items"]]

    def menu_labels(self, icon):
        return util.wait_until(lambda: [label for label, separator in self.shown_entries(icon) if not separator],
                               10, "the menu's items in the shell")

    def pick(self, icon, label):
        labels = self.menu_labels(icon)
        if label not in labels:
            raise KeyError("no item %r in the menu %s" % (label, labels))
        self.open_menu(icon)
        indicator = self.indicator(icon)
        index = [i for i, item in enumerate(indicator["items"]) if not item["separator"] and item["label"] == label][0]
        item = indicator["items"][index]
        if not self.wayland:
            self.desktop.click(round(item["x"] + item["width"] / 2), round(item["y"] + item["height"] / 2))
            return
        # The extension reads the click's time from its event: one made for it.
        self._run_on_indicator(icon, "const C = imports.gi.Clutter; const event = C.Event.new(C.EventType.BUTTON_RELEASE);"
                               " event.set_time(global.get_current_time());"
                               " button.menu._getMenuItems()[%d].activate(event)" % index)


class GnomeWaylandDesktop(ScriptedDesktop):
    """GNOME's default session: gnome-shell --wayland --headless with a virtual monitor, its
    own Xwayland (the desktop's display), a private session bus and system bus, and the
    AppIndicator extension as the tray host (tray "gnome")."""

    window_manager = "mutter"

    def __init__(self, width=1280, height=800):
        super().__init__(tray="gnome", width=width, height=height)
        self.system_bus = None
        self.shell_pid = None
        self._shell = self._system_bus_proc = None
        self.home = None

    def _start_servers(self):
        self.workdir = util.make_workdir("quillmoor-gnome-wayland-")
        self.home = os.path.join(self.workdir, "gnome-home")
        runtime = os.path.join(self.home, ".runtime")
        os.makedirs(runtime, mode=0o700)
        os.chmod(runtime, 0o700)
        self._start_bus()
        self._system_bus_proc, self.system_bus = start_system_bus(self)
        write_session_files(self.home)
        env = gnome_environment(self._shell_env(), self.home, self.system_bus)
        env["XDG_RUNTIME_DIR"] = runtime
        env["XDG_SESSION_TYPE"] = "wayland"
        with self._log("gnome-shell") as log:
            self._shell = util.spawn(["gnome-shell", "--wayland", "--headless", "--virtual-monitor",
                                      "%dx%d" % (self.width, self.height), "--sm-disable"],
                                     env=env, stdout=log, stderr=log)
        self.shell_pid = self._shell.pid
        display = util.wait_until(self._xwayland_display, 60, "gnome-shell's Xwayland")
        self.wayland_display = "wayland-0"
        self.runtime_dir = runtime
        # mutter's Xwayland takes only clients with its cookie; this user's own clients are
        # let in by their uid, so that every tool of the harness (and the program) connects
        # as on the other desktops, without the cookie's file.
        cookie = util.wait_until(lambda: glob.glob(os.path.join(runtime, ".mutter-Xwaylandauth.*")), 30,
                                 "Xwayland's cookie")[0]
        env = dict(os.environ, DISPLAY=display, XAUTHORITY=cookie)
        util.wait_until(lambda: subprocess.run(["xhost", "+si:localuser:" + pwd.getpwuid(os.getuid()).pw_name],
                                               env=env, capture_output=True).returncode == 0, 30,
                        "Xwayland to let this user's clients in")
        self.display = display

    def _shell_env(self):
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER"):
            env.pop(name, None)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        env.setdefault("LANG", "C.UTF-8")
        env["NO_AT_BRIDGE"] = "1"
        return env

    def _xwayland_display(self):
        if self._shell.poll() is not None:
            raise RuntimeError("gnome-shell exited: %s" % self._log_tail("gnome-shell"))
        match = re.search(r"Using public X11 display (:\d+)", self._log_tail_all("gnome-shell"))
        return match.group(1) if match else None

    def _log_tail_all(self, name):
        try:
            with open(os.path.join(self.workdir, name + ".log"), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def screenshot(self, path):
        """The shell's own screenshot of its monitor (Xwayland's root window has no picture)."""
        self.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell.Screenshot", "--object-path",
                  "/org/gnome/Shell/Screenshot", "--method", "org.gnome.Shell.Screenshot.Screenshot", "false", "false",
                  os.path.abspath(path)])
        return path

    def shell_running(self):
        return self._shell is not None and self._shell.poll() is None

    def env(self):
        env = super().env()
        env["WAYLAND_DISPLAY"] = os.path.join(self.runtime_dir, self.wayland_display) if self.runtime_dir else ""
        env.pop("QT_QPA_PLATFORM", None)
        env["XDG_SESSION_TYPE"] = "wayland"
        return env

    runtime_dir = None
    wayland_display = None

    def stop(self):
        self._stop_processes("_shell", "_system_bus_proc", "_bus")
        if self.display:
            # A shell that had to be killed leaves its Xwayland's socket and lock behind.
            util.remove_display_files(self.display)
            self.display = None
        if self.workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)
            self.workdir = None
        util.unregister(self)
