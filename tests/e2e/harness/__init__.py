"""Test harness for Quillmoor's end-to-end and GUI tests.

- `ScriptedDesktop` (desktop.py): Xvfb + a private session bus + openbox (+ a tray host),
  input, screenshots and window inspection.
- tray_hosts.py: the tray hosts a desktop can run (tint2, xfce4-panel, the scripted SNI
  host) behind one interface: find the program's icon, press it, open its menu, pick an item.
- real_shell.py, plasma.py, ukui.py, gnome_shell.py: KDE Plasma, UKUI and GNOME Shell (on X11,
  and GnomeWaylandDesktop, its Wayland session) as tray hosts with the same interface.
- `ScriptedSniHost` (sni_host.py): a StatusNotifierWatcher and host of our own, run as a
  process of its own, that records registrations and calls items and their menus.
- `DemoPortal` (portal.py): the demo portal (tests/fixtures/demo_portal.py) as the
  engine's proxy, with its request log.
- `Quillmoor` (program.py): the built program on a desktop against a portal.
- probe.py: what a test waits for after an action before it checks that something did
  NOT follow (program.settled(), program.probe_page()): a ping the program answers, the
  window manager's answer, a read of the program's tray item.
- with_desktop.py: runs one command on a fresh desktop (how CTest runs GUI tests).
- keyring.py: `DesktopKeyring`, the desktop's Secret Service (gnome-keyring-daemon, unlocked)
  on a desktop's bus with a home of its own, read back with secret-tool.
- input_method.py: fcitx5 or ibus with pinyin active, for a desktop and a home.
- locales.py: the environment of a desktop language (zh_CN.UTF-8), compiled if missing.

Everything these start is stopped by their context managers, by stop(), and as a last
resort when the interpreter exits, so a failing or interrupted test leaves nothing behind.
"""

from .util import REPO_ROOT, FIXTURES_DIR, poll, wait_until  # noqa: F401
from .desktop import ScriptedDesktop, Window, TrayIcon  # noqa: F401
from .tray_hosts import SniIcon, TrayHost  # noqa: F401
from .sni_host import ScriptedSniHost, SniHostError  # noqa: F401
from .portal import DemoPortal  # noqa: F401
from .program import Quillmoor  # noqa: F401
from .cases import ProgramTestCase  # noqa: F401
from .keyring import DesktopKeyring  # noqa: F401
