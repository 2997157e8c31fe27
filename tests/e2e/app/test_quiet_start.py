#!/usr/bin/env python3
"""A normal run says nothing on standard error: start, hide to the icon, restore with the
icon, end from the icon's menu, on each of our desktops: tint2 (X11 tray), xfce4-panel, the
scripted StatusNotifierItem host, weston, and the real GNOME and KDE shells.

What the test harness itself asks for is not counted: the window log it turns on
(quillmoor.window*), and, as root, the engine's notice that the harness turned its sandbox off.

One desktop: python3 test_quiet_start.py QuietOnTint2 (QuietOnXfce4, QuietOnSni, QuietOnWeston,
QuietOnPlasma, QuietOnGnomeX11)."""

import os
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import ProgramTestCase, util  # noqa: E402
from harness.wayland import WaylandDesktop  # noqa: E402
from tray_cases import EXIT, TIP  # noqa: E402

# Lines the harness's own requests make the program print.
HARNESS_LINE_PREFIXES = ("quillmoor.window",)
SANDBOX_OFF = "Sandboxing disabled by user."


def unexpected_lines(stderr_text):
    lines = [line for line in stderr_text.splitlines() if line.strip()]
    lines = [line for line in lines if not line.startswith(HARNESS_LINE_PREFIXES)]
    if os.geteuid() == 0:
        lines = [line for line in lines if line != SANDBOX_OFF]
    return lines


class QuietRunCases:
    """One program through a user's normal run; then what it printed on standard error."""

    def icon(self):
        return self.desktop.tray.wait_icon(self.program.pid, timeout=60, name=TIP)

    def test_a_normal_run_prints_nothing_on_standard_error(self):
        self.icon()
        self.program.settled()
        self.desktop.close_window(self.window.id)
        util.wait_until(lambda: not self.desktop.is_viewable(self.window.id), 15, "the window to hide")
        # The real shells' own press that restores (on GNOME a double press); a press elsewhere.
        restore = getattr(self.desktop.tray, "restore", self.desktop.tray.press)
        restore(self.icon())
        util.wait_until(lambda: self.desktop.is_viewable(self.window.id), 15, "the window to come back")
        self.desktop.tray.pick(self.icon(), EXIT)
        self.assertEqual(self.program.wait_exit(30), 0)
        self.assertEqual(unexpected_lines(self.program.stderr_text()), [])


class QuietOnTint2(QuietRunCases, ProgramTestCase):
    tray = "tint2"


class QuietOnXfce4(QuietRunCases, ProgramTestCase):
    tray = "xfce4"


class QuietOnSni(QuietRunCases, ProgramTestCase):
    tray = "sni"


class QuietOnWeston(QuietRunCases, ProgramTestCase):
    tray = "sni"

    @classmethod
    def make_desktop(cls):
        return WaylandDesktop(tray=cls.tray)


class QuietOnPlasma(QuietRunCases, ProgramTestCase):
    tray = "plasma"


class QuietOnGnomeX11(QuietRunCases, ProgramTestCase):
    tray = "gnome"


if __name__ == "__main__":
    unittest.main(verbosity=2)
