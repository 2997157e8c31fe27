"""UKUI 3 as a tray host: sni-daemon (the StatusNotifierWatcher) and ukui-panel, whose
"statusnotifier" plugin draws the items, under openbox (the desktop's own window manager).
qt5-ukui-platformtheme must be installed or the panel's taskbar plugin crashes. A left
press on an icon calls Activate, a right press shows the exported menu.

The panel runs in a zh_CN session, as in the offices that use it. There its calendar plugin
crashes the panel unless ukui-control-center's GSettings schemas are installed; rather than
that package and its hundred dependencies, its schemas are taken from its .deb (apt-get
download, once per machine) and compiled into a private folder the panel finds through
GSETTINGS_SCHEMA_DIR.

restart() restarts ukui-panel: the watcher stays.
"""

import glob
import os
import shutil
import subprocess
import tempfile

from . import util
from .locales import locale_environment
from .real_shell import PanelShellTray


_SCHEMAS = os.path.join(tempfile.gettempdir(), "quillmoor-ukui-schemas-%d" % os.getuid())


def control_center_schemas():
    """The folder of ukui-control-center's compiled GSettings schemas, made on first use."""
    if os.path.isfile(os.path.join(_SCHEMAS, "gschemas.compiled")):
        return _SCHEMAS
    os.makedirs(os.path.dirname(_SCHEMAS), exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="quillmoor-ukui-deb-")
    try:
        subprocess.run(["apt-get", "download", "ukui-control-center"], cwd=scratch, capture_output=True,
                       timeout=300, check=True)
        deb = glob.glob(os.path.join(scratch, "ukui-control-center_*.deb"))[0]
        subprocess.run(["dpkg-deb", "-x", deb, os.path.join(scratch, "root")], check=True, timeout=120)
        schemas = os.path.join(scratch, "schemas")
        os.mkdir(schemas)
        for xml in glob.glob(os.path.join(scratch, "root", "usr", "share", "glib-2.0", "schemas", "*.gschema.xml")):
            shutil.copy(xml, schemas)
        subprocess.run(["glib-compile-schemas", schemas], check=True, timeout=60)
        try:
            os.rename(schemas, _SCHEMAS)  # whole or not at all, for a test running beside
        except OSError:
            util.wait_until(lambda: os.path.isfile(os.path.join(_SCHEMAS, "gschemas.compiled")), 30,
                            "ukui-control-center's schemas")
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired, IndexError) as e:
        raise RuntimeError("cannot get ukui-control-center's GSettings schemas: %s" % e) from e
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return _SCHEMAS


class UkuiTray(PanelShellTray):
    panel_part = "ukui-panel"

    kind = "ukui"

    def environment(self):
        env = super().environment()
        env.update({"XDG_CURRENT_DESKTOP": "UKUI", "XDG_SESSION_TYPE": "x11",
                    "GSETTINGS_SCHEMA_DIR": control_center_schemas()})
        env.update(locale_environment("zh_CN.UTF-8"))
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

