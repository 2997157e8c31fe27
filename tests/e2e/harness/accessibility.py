"""The desktop's accessibility bus, and the tree a screen reader reads from it.

AccessibilityBus runs at-spi-bus-launcher on a desktop's private session bus, as a desktop
session does: it owns org.a11y.Bus there, publishes org.a11y.Status and starts the
accessibility bus (a dbus-daemon of its own), on which at-spi2-registryd is started on demand.
Everything it starts is in its session and ends with it. Its settings are kept in memory and
its sockets in a runtime folder of its own, so nothing of the machine's is read or written.

set_screen_reader(True) marks a screen reader as running, as Orca does at its start.
tree(app) reads an application's accessibility tree with pyatspi, in Debian's Python (which
has the bindings), in a process of its own on the desktop's bus."""

import json
import os
import subprocess

from . import util

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
SYSTEM_PYTHON = "/usr/bin/python3"
TREE_READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "a11y_tree.py")


class AccessibilityBus(util.HelperProcess):
    name = "at-spi-bus-launcher"

    def __init__(self, desktop):
        super().__init__()
        self.desktop = desktop

    def _start(self):
        self.workdir = util.make_workdir("quillmoor-a11y-")
        runtime = os.path.join(self.workdir, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = self.desktop.env()
        env.update({"HOME": self.workdir, "XDG_RUNTIME_DIR": runtime, "GSETTINGS_BACKEND": "memory"})
        self.output_path = os.path.join(self.workdir, "launcher.log")
        with open(self.output_path, "wb") as log:
            self._proc = util.spawn([LAUNCHER, "--launch-immediately"], env=env, stdout=log, stderr=log)
        self.wait_ready(lambda: self.status() is not None, 20, "org.a11y.Bus on the desktop's bus")

    def _gdbus(self, *args):
        return subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus"]
                              + list(args), env=self.desktop.env(), capture_output=True, text=True, timeout=10)

    def status(self):
        """{"IsEnabled": bool, "ScreenReaderEnabled": bool}, or None while nobody answers."""
        done = self._gdbus("--method", "org.freedesktop.DBus.Properties.GetAll", "org.a11y.Status")
        if done.returncode != 0:
            return None
        return {name: "<%s: true>" % name in done.stdout.replace("'", "")
                for name in ("IsEnabled", "ScreenReaderEnabled")}

    def set_screen_reader(self, running):
        done = self._gdbus("--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status",
                           "ScreenReaderEnabled", "<%s>" % ("true" if running else "false"))
        if done.returncode != 0:
            raise RuntimeError("cannot set ScreenReaderEnabled: %s" % done.stderr)

    def tree(self, app_name, timeout=30):
        """The application's tree as a screen reader reads it: a list of
        {"depth", "role", "name"} in document order, or [] while the application is not on
        the bus."""
        done = subprocess.run([SYSTEM_PYTHON, TREE_READER, app_name], env=self.desktop.env(), capture_output=True,
                              text=True, timeout=timeout)
        if done.returncode != 0:
            raise RuntimeError("reading the accessibility tree failed: %s" % done.stderr[-2000:])
        return json.loads(done.stdout)
