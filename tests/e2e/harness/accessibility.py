"""The program's widgets as assistive tools see them: a private AT-SPI bus, and the labels of
a menu the program shows, read from it. On an XEmbed tray the icon's menu is the program's
own popup, which nothing else on the desktop can read; through the accessibility bus the test
reads the labels actually shown, as a screen reader would.

    with AccessibilityBus() as a11y:
        program = Quillmoor(desktop, portal, env=a11y.program_env())
        ...
        a11y.shown_menu_labels(program.pid)   # ["访问Zorvani", "退出程序"]
"""

import json
import os
import subprocess

from . import util
from .sni_host import _python

ACCESSIBILITY_CONF = "/usr/share/defaults/at-spi2/accessibility.conf"

# Run by the system's python3 (python3-dbus): the popup menus among the top-level windows of
# the process, each with its items' roles and names.
_READ_MENUS = r"""
import dbus, json, sys
bus = dbus.bus.BusConnection(sys.argv[1])
pid = int(sys.argv[2])
ACC = "org.a11y.atspi.Accessible"
daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
def node(name, path):
    obj = bus.get_object(name, path, introspect=False)
    props = dbus.Interface(obj, "org.freedesktop.DBus.Properties")
    return obj, str(obj.GetRoleName(dbus_interface=ACC)), str(props.Get(ACC, "Name"))
menus = []
for name in daemon.ListNames(dbus_interface="org.freedesktop.DBus"):
    if not name.startswith(":"):
        continue
    try:
        if int(daemon.GetConnectionUnixProcessID(name, dbus_interface="org.freedesktop.DBus")) != pid:
            continue
        root, _, _ = node(name, "/org/a11y/atspi/accessible/root")
        for child_name, child_path in root.GetChildren(dbus_interface=ACC):
            window, role, _ = node(child_name, child_path)
            if "menu" not in role:
                continue
            items = []
            for item_name, item_path in window.GetChildren(dbus_interface=ACC):
                _, item_role, label = node(item_name, item_path)
                items.append([item_role, label])
            menus.append(items)
    except dbus.DBusException:
        continue
print(json.dumps(menus))
"""


class AccessibilityBus(util.HelperProcess):
    name = "the accessibility bus"

    def __init__(self):
        super().__init__()
        self.address = None

    def _start(self):
        self.workdir = util.make_workdir("quillmoor-a11y-")
        self.output_path = os.path.join(self.workdir, "bus.log")
        address_file = os.path.join(self.workdir, "address")
        with open(address_file, "wb") as address, open(self.output_path, "wb") as out:
            self._proc = util.spawn(["dbus-daemon", "--config-file=" + ACCESSIBILITY_CONF, "--nofork",
                                     "--print-address=1"], stdout=address, stderr=out)

        def written():
            with open(address_file) as f:
                line = f.readline().strip()
            return line if "guid=" in line else None

        self.address = self.wait_ready(written, 15, "its address")

    def program_env(self):
        """What a Qt program needs to put its widgets on this bus."""
        return {"AT_SPI_BUS_ADDRESS": self.address, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                "QT_ACCESSIBILITY": "1"}

    def shown_menus(self, pid):
        """The popup menus process pid shows, each a list of [role, name] of its items."""
        done = subprocess.run([_python(), "-c", _READ_MENUS, self.address, str(pid)], capture_output=True,
                              text=True, timeout=60)
        if done.returncode != 0:
            raise RuntimeError("reading the accessibility bus: %s" % done.stderr[-2000:])
        return json.loads(done.stdout)

    def shown_menu_labels(self, pid, timeout=20):
        """The labels of the one menu process pid shows, separators left out."""
        menus = util.wait_until(lambda: self.shown_menus(pid), timeout, "a menu of pid %s on the accessibility bus"
                                % pid)
        if len(menus) != 1:
            raise AssertionError("%d menus shown: %s" % (len(menus), menus))
        return [name for role, name in menus[0] if role != "separator"]
