#!/usr/bin/env python3
"""The Debian package of another architecture, installed with apt into a fresh system of that
architecture and run there under qemu-user: the program on a scripted desktop with an XEmbed
tray host (tint2), against the demo portal. scripts/package.sh --arch arm64 --check sets the
system up and starts this with:

    QUILLMOOR_BIN              a command that starts the installed program in that system
    QUILLMOOR_PACKAGE_ARCH     the package's architecture, which the program must be built for
    QUILLMOOR_WAIT_SCALE       how much longer every wait may take under emulation
    QUILLMOOR_SCREENSHOT_DIR   where the screenshots go

The tests share one program and run in the order of their names: the home page, then the tray
cases every tray host runs (a toolbar press requests its destination, close hides to the icon
and a press on the icon restores, the menu's exit ends the program with exit code 0).
"""

import os
import struct
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "app"))

from harness import ProgramTestCase  # noqa: E402
from tray_cases import TrayLifeCases  # noqa: E402

SHOTS = Path(os.environ.get("QUILLMOOR_SCREENSHOT_DIR") or tempfile.gettempdir())
# ELF e_machine of each Debian architecture the package may be built for.
ELF_MACHINES = {"amd64": 62, "arm64": 183}


def elf_machine(path):
    with open(path, "rb") as f:
        head = f.read(20)
    if head[:4] != b"\x7fELF":
        raise AssertionError("%s is not an ELF file" % path)
    return struct.unpack("<H", head[18:20])[0]


class EmulatedProgramOnTint2(TrayLifeCases, ProgramTestCase):
    tray = "tint2"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The menu the program draws takes the keyboard once the program has seen it mapped,
        # which an emulated program may do long after the map: keys sent before then are lost.
        open_menu = cls.desktop.tray.open_menu

        def open_menu_and_settle(icon, timeout=10):
            menus = open_menu(icon, timeout)
            cls.program.settled()
            return menus
        cls.desktop.tray.open_menu = open_menu_and_settle

    def test_0_home_page_is_shown_in_the_window(self):
        # The program under test is the package's, of the package's architecture.
        arch = os.environ.get("QUILLMOOR_PACKAGE_ARCH")
        if arch:
            program = "/proc/%d/root/usr/bin/quillmoor" % self.program.pid
            self.assertEqual(elf_machine(program), ELF_MACHINES[arch])
        # ProgramTestCase waited for the page to report that it loaded; painted is more.
        self.program.wait_page_shown("home")
        self.assertTrue(self.desktop.is_viewable(self.window.id))
        self.assertTrue(self.desktop.taskbar_has("Quillmoor"))
        SHOTS.mkdir(parents=True, exist_ok=True)
        self.desktop.screenshot(str(SHOTS / "home.png"))


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() and result.testsRun else 1)
