"""The desktop's accessibility bus, and the tree a screen reader reads from it.

AccessibilityBus runs at-spi-bus-launcher on a desktop's private session bus, as a desktop
session does: it owns org.a11y.Bus there, publishes org.a11y.Status and starts the
accessibility bus (a dbus-daemon of its own), on which at-spi2-registryd is started on demand.
Everything it starts is in its session and ends with it. Its settings are kept in memory and
its sockets in a runtime folder of its own, so nothing of the machine's is read or written.

set_screen_reader(True) marks a screen reader as running, as Orca does at its start.
tree(app) reads an application's accessibility tree with pyatspi, in Debian's Python (which
has the bindings), in a process of its own on the desktop's bus.

focused_menu_labels(pid, move_focus) reads the labels of a menu the program shows, as a screen
reader does: on an XEmbed tray the icon's menu is the program's own popup, which nothing else on
the desktop can read; the keyboard moves the focus into the menu, and the focused item tells its
menu. A Qt program puts its widgets on the bus without a screen reader with program_env()."""

import json
import os
import subprocess

from . import util
from .sni_host import _python

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
SYSTEM_PYTHON = "/usr/bin/python3"
TREE_READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "a11y_tree.py")

# Run by the system's python3 (python3-dbus, python3-gi): asks the registry for focus events,
# says "ready", and prints the items ([role, name]) of the menu of the first item of process
# pid that takes the focus.
_READ_FOCUSED_MENU = r"""
import dbus, dbus.mainloop.glib, json, sys
from gi.repository import GLib
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(sys.argv[1])
pid = int(sys.argv[2])
ACC = "org.a11y.atspi.Accessible"
daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
registry = bus.get_object("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", introspect=False)
registry.RegisterEvent("object:state-changed:focused", dbus_interface="org.a11y.atspi.Registry")
loop = GLib.MainLoop()
def node(name, path):
    obj = bus.get_object(name, path, introspect=False)
    props = dbus.Interface(obj, "org.freedesktop.DBus.Properties")
    return obj, str(obj.GetRoleName(dbus_interface=ACC)), str(props.Get(ACC, "Name")), props
def focused(kind, gained, _detail, _data, *_, sender=None, path=None):
    if str(kind) != "focused" or int(gained) != 1:
        return
    if int(daemon.GetConnectionUnixProcessID(sender, dbus_interface="org.freedesktop.DBus")) != pid:
        return
    _, _, _, props = node(sender, path)
    menu, role, _, _ = node(*props.Get(ACC, "Parent"))
    items = [list(node(name, child)[1:3]) for name, child in menu.GetChildren(dbus_interface=ACC)]
    print(json.dumps({"role": role, "items": items}), flush=True)
    loop.quit()
bus.add_signal_receiver(focused, signal_name="StateChanged", dbus_interface="org.a11y.atspi.Event.Object",
                        sender_keyword="sender", path_keyword="path")
print("ready", flush=True)
GLib.timeout_add_seconds(int(sys.argv[3]), loop.quit)
loop.run()
"""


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
        {"depth", "role", "name", "showing"} in document order, or [] while the application
        is not on the bus. "showing": the node is on the screen (a hidden widget is in the
        tree too)."""
        done = subprocess.run([SYSTEM_PYTHON, TREE_READER, app_name], env=self.desktop.env(), capture_output=True,
                              text=True, timeout=timeout)
        if done.returncode != 0:
            raise RuntimeError("reading the accessibility tree failed: %s" % done.stderr[-2000:])
        return json.loads(done.stdout)

    def address(self):
        """The accessibility bus's own address, where the registry and the programs are."""
        done = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                               "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=self.desktop.env(),
                              capture_output=True, text=True, timeout=10)
        line = done.stdout.strip()
        return line if done.returncode == 0 and "guid=" in line else None

    @staticmethod
    def program_env():
        """What a Qt program needs to put its widgets on the bus with no screen reader."""
        return {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    def focused_menu_labels(self, pid, move_focus, timeout=60):
        """The labels of the menu of process pid whose item takes the focus when move_focus()
        runs (a key into the open menu), separators left out."""
        reader = subprocess.Popen([_python(), "-c", _READ_FOCUSED_MENU, self.address(), str(pid), str(timeout)],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            if reader.stdout.readline().strip() != "ready":
                raise RuntimeError("the accessibility reader did not start: %s" % reader.stderr.read()[-2000:])
            move_focus()
            answer, errors = reader.communicate(timeout=timeout + 30)
        finally:
            if reader.poll() is None:
                reader.kill()
                reader.wait()
        if not answer.strip():
            raise AssertionError("no item of a menu of pid %s took the focus: %s" % (pid, errors[-2000:]))
        menu = json.loads(answer)
        if "menu" not in menu["role"]:
            raise AssertionError("the focused item is in a %r, not a menu" % menu["role"])
        return [name for role, name in menu["items"] if role != "separator"]
