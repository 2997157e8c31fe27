"""The program's widgets as assistive tools see them: the desktop's accessibility bus, and
the labels of a menu the program shows, read from it. On an XEmbed tray the icon's menu is
the program's own popup, which nothing else on the desktop can read; through the
accessibility bus the test reads the labels actually shown, as a screen reader does: the
keyboard moves the focus into the menu, and the focused item tells its menu.

    with AccessibilityBus(desktop) as a11y:
        program = Quillmoor(desktop, portal, env=a11y.program_env())
        ...  # the menu open
        a11y.focused_menu_labels(program.pid, lambda: desktop.key("Down"))   # ["访问Zorvani", "退出程序"]
"""

import json
import os
import subprocess

from . import util
from .sni_host import _python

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
    """The desktop's accessibility bus, as a desktop session starts it: at-spi2-core's
    launcher on the desktop's session bus, which answers where the bus is (org.a11y.Bus) and
    runs it. A Qt program asks there by itself; program_env() makes it put its widgets on
    the bus without a screen reader running."""

    name = "the accessibility bus"
    LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

    def __init__(self, desktop):
        super().__init__()
        self.desktop = desktop
        self.address = None

    def _start(self):
        self.workdir = util.make_workdir("quillmoor-a11y-")
        self.output_path = os.path.join(self.workdir, "launcher.log")
        # Its bus's socket goes in the runtime folder: this one's, not the user's.
        env = dict(self.desktop.env(), XDG_RUNTIME_DIR=self.workdir, HOME=self.workdir)
        with open(self.output_path, "wb") as out:
            self._proc = util.spawn([self.LAUNCHER, "--launch-immediately", "--a11y=1"], env=env, stdout=out,
                                    stderr=out)

        def address():
            done = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                                   "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=self.desktop.env(),
                                  capture_output=True, text=True, timeout=10)
            line = done.stdout.strip()
            return line if done.returncode == 0 and "guid=" in line else None

        self.address = self.wait_ready(address, 20, "its address")

    @staticmethod
    def program_env():
        """What a Qt program needs to put its widgets on the bus with no screen reader."""
        return {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    def focused_menu_labels(self, pid, move_focus, timeout=60):
        """The labels of the menu of process pid whose item takes the focus when move_focus()
        runs (a key into the open menu), separators left out."""
        reader = subprocess.Popen([_python(), "-c", _READ_FOCUSED_MENU, self.address, str(pid), str(timeout)],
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
