"""Input method frameworks on a scripted desktop: fcitx5 and ibus, each with its pinyin
engine active from the start, as a Chinese user's desktop has them.

    with ScriptedDesktop() as desktop:
        home = util.make_workdir("quillmoor-home-")
        with InputMethod.create("fcitx5", desktop, home) as im:
            with Quillmoor(desktop, portal, home=home, env=im.program_env()) as program:
                ...   # desktop.type_text("zhongguo "), and the field holds "中国"

Each framework is configured from files written into the given home (the program's home:
ibus's Qt front end finds the daemon through an address file under the same
XDG_CONFIG_HOME), talks on the desktop's own session bus (fcitx5) or its own bus (ibus),
and is started here: nothing is activated on demand. Stopping it ends every process it
started; leftovers() finds any that escaped.
"""

import glob
import os
import subprocess

from . import util

FRAMEWORKS = ("fcitx5", "ibus")

FCITX5_PROFILE = """\
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
"""

# Active from the first focus with no trigger key, one state for every window (the dialogs
# and the main view alike), and no pop-up naming the input method on each focus change.
FCITX5_CONFIG = """\
[Behavior]
ActiveByDefault=True
ShareInputState=All
ShowInputMethodInformation=False
"""

# Nothing from the network: candidates come from the local dictionary only.
FCITX5_PINYIN = """\
CloudPinyinEnabled=False
"""

# Just what typing pinyin into a Qt program needs: the X connection, the session bus and
# its front end (the Qt plugin's protocol), the candidate window, the keyboard and pinyin.
FCITX5_ADDONS = "dbus,dbusfrontend,xcb,classicui,keyboard,pinyin,punctuation"

# GSettings keyfile (GSETTINGS_BACKEND=keyfile): the daemon and its panel read the engine
# list from here, so pinyin is the engine from the start.
IBUS_SETTINGS = """\
[desktop/ibus/general]
preload-engines=['libpinyin']
engines-order=['libpinyin']
"""


def home_environment(home):
    """The per-user directories of a home, as the program under test gets them
    (program.program_environment): the framework must share them with the program."""
    return {
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        "XDG_RUNTIME_DIR": os.path.join(home, ".runtime"),
    }


def _write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class InputMethod(util.HelperProcess):
    """One input method framework for a desktop and a home. Subclasses: Fcitx5, IBus."""

    name = None
    qt_im_module = None
    # WM_CLASS (instance or class, lower case) of the framework's candidate window.
    popup_classes = ()

    @staticmethod
    def create(name, desktop, home):
        return {"fcitx5": Fcitx5, "ibus": IBus}[name](desktop, home)

    def __init__(self, desktop, home):
        super().__init__()
        self.desktop = desktop
        self.home = home

    def __exit__(self, exc_type, exc, tb):
        if exc_type is not None:
            print("--- %s log (last lines) ---\n%s\n---" % (self.name, self.log_tail()), flush=True)
        self.stop()

    def environment(self):
        env = self.desktop.env()
        env.update(home_environment(self.home))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        return env

    def program_env(self):
        """What a Qt program needs to type through this framework."""
        return {"QT_IM_MODULE": self.qt_im_module, "XMODIFIERS": "@im=" + self.qt_im_module,
                "GTK_IM_MODULE": self.qt_im_module}

    def _start(self, timeout=60):
        # The log stays out of the home, where the program's file dialog would show it.
        self.workdir = util.make_workdir("quillmoor-im-")
        self.output_path = os.path.join(self.workdir, "%s.log" % self.name)
        self.configure()
        with open(self.output_path, "wb") as log:
            self._proc = util.spawn(self.command(), env=self.environment(), stdout=log, stderr=log)
        # Each look is a tool run: a few a second are enough.
        self.wait_ready(self.pinyin_active, timeout, "with pinyin active", interval=0.25)

    def leftovers(self):
        """Live processes, anywhere on the machine, that run with this framework's home:
        after stop() there must be none."""
        marker = ("HOME=%s" % self.home).encode()
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as f:
                    environ = f.read().split(b"\0")
            except OSError:
                continue
            if marker in environ and util.process_alive(int(entry)):
                found.append(int(entry))
        return found

    def popups(self):
        """The framework's windows on the screen now (the candidate window while a word is
        being composed): (x, y, width, height) in root coordinates."""
        from .x11 import VIEWABLE, XConnection
        found = []
        with XConnection(self.desktop.display) as x:
            # Unmanaged windows straight on the root: an icon docked in a tray sits elsewhere.
            for w in x.children(x.root):
                wm_class = (x.wm_class(w) or "").lower()
                if not any(c in wm_class for c in self.popup_classes):
                    continue
                geometry = x.geometry(w)
                if geometry and x.map_state(w) == VIEWABLE and geometry[2] > 1 and geometry[3] > 1:
                    found.append(geometry)
        return found

    def run_tool(self, argv):
        result = subprocess.run(argv, env=self.environment(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=20)
        return result.returncode, result.stdout.decode("utf-8", "replace").strip()

    # -- per framework ------------------------------------------------------------------

    def configure(self):
        raise NotImplementedError

    def command(self):
        raise NotImplementedError

    def pinyin_active(self):
        raise NotImplementedError


class Fcitx5(InputMethod):
    name = "fcitx5"
    qt_im_module = "fcitx"
    popup_classes = ("fcitx",)

    def configure(self):
        config = os.path.join(self.home, ".config", "fcitx5")
        _write(os.path.join(config, "profile"), FCITX5_PROFILE)
        _write(os.path.join(config, "config"), FCITX5_CONFIG)
        _write(os.path.join(config, "conf", "pinyin.conf"), FCITX5_PINYIN)

    def command(self):
        return ["fcitx5", "--disable=all", "--enable=" + FCITX5_ADDONS]

    def pinyin_active(self):
        code, current = self.run_tool(["fcitx5-remote", "-n"])
        return code == 0 and current == "pinyin"


class IBus(InputMethod):
    name = "ibus"
    qt_im_module = "ibus"
    popup_classes = ("ibus-ui-gtk3",)

    def environment(self):
        env = super().environment()
        env["GSETTINGS_BACKEND"] = "keyfile"
        return env

    def configure(self):
        _write(os.path.join(self.home, ".config", "glib-2.0", "settings", "keyfile"), IBUS_SETTINGS)

    def command(self):
        # An in-memory configuration service (the engine asks for one; dconf would need the
        # session bus to activate it), no emoji helper, and no component cache in the home.
        return ["ibus-daemon", "--config=/usr/libexec/ibus-memconf", "--emoji-extension=disable",
                "--cache=none"]

    def address_files(self):
        return glob.glob(os.path.join(self.home, ".config", "ibus", "bus", "*"))

    def pinyin_active(self):
        if not self.address_files():
            return False
        code, current = self.run_tool(["ibus", "engine"])
        return code == 0 and current == "libpinyin"
