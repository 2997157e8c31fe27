"""The desktop's keyring for tests: gnome-keyring-daemon's Secret Service alone, unlocked,
on a desktop's own session bus, with a home of its own (never the program's: the keyring's
files must not be taken for the program's).

    with ScriptedDesktop() as desktop, DesktopKeyring(desktop) as keyring:
        ...   # the program stores its passwords here
        keyring.lookup(server="Quillmoor", user="http://www.zorvani.com alice")

What is in it is read back with secret-tool on the same bus. Stopping it ends the daemon.
"""

import os
import subprocess

from . import util

SERVICE_NAME = "org.freedesktop.secrets"
# The login keyring is made and opened with this password when the daemon starts: the
# keyring is unlocked from the start, as after a desktop login.
UNLOCK_PASSWORD = "keyring-e2e-unlock"


class DesktopKeyring(util.HelperProcess):
    name = "gnome-keyring-daemon"

    def __init__(self, desktop):
        super().__init__()
        self.desktop = desktop
        self.home = None

    def environment(self):
        env = self.desktop.env()
        env.update({
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, ".runtime"),
        })
        return env

    def _start(self, timeout=30):
        self.workdir = util.make_workdir("quillmoor-keyring-")
        self.home = os.path.join(self.workdir, "home")
        os.makedirs(os.path.join(self.home, ".runtime"), mode=0o700)
        self.output_path = os.path.join(self.workdir, "gnome-keyring.log")
        read_fd, write_fd = os.pipe()
        with open(self.output_path, "wb") as log:
            self._proc = util.spawn(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                                    env=self.environment(), stdout=log, stderr=log, stdin=read_fd)
        os.close(read_fd)
        os.write(write_fd, UNLOCK_PASSWORD.encode())
        os.close(write_fd)
        self.wait_ready(self.on_bus, timeout, "its name on the bus")

    def on_bus(self):
        result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                 "string:" + SERVICE_NAME],
                                env=self.environment(), capture_output=True, text=True, timeout=20)
        return result.returncode == 0 and "boolean true" in result.stdout

    def secret_tool(self, *args, stdin=None):
        return subprocess.run(["secret-tool"] + list(args), env=self.environment(), input=stdin,
                              capture_output=True, text=True, timeout=30)

    def lookup(self, **attributes):
        """The secret of the item with these attributes, or None."""
        argv = ["lookup"]
        for name, value in attributes.items():
            argv += [name, value]
        result = self.secret_tool(*argv)
        return result.stdout if result.returncode == 0 else None

    def search(self, **attributes):
        """Every item with these attributes, as secret-tool prints them (secrets included)."""
        argv = ["search", "--all", "--unlock"]
        for name, value in attributes.items():
            argv += [name, value]
        result = self.secret_tool(*argv)
        return result.stdout + result.stderr
