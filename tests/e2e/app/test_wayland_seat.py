#!/usr/bin/env python3
"""The program in a Wayland session with a seat (weston's X11 backend on a private Xvfb):
the cases that need a pointer and the keyboard's focus, which the headless compositor has
not. The Wayland life (wayland_cases.py) with the focus checked too; the main window's and
the login dialog's end-to-end cases as they run on the X11 desktop.

One class: python3 test_wayland_seat.py MainWindowOnWayland"""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

import test_login  # noqa: E402
import test_main_window  # noqa: E402
from harness import ProgramTestCase, util  # noqa: E402
from harness.wayland import WaylandDesktop  # noqa: E402
from wayland_cases import WaylandLifeCases  # noqa: E402


class WaylandLifeWithSeat(WaylandLifeCases, ProgramTestCase):
    seat = True


class MainWindowOnWayland(test_main_window.MainWindowTest):
    @classmethod
    def make_desktop(cls):
        return WaylandDesktop(tray="sni", seat=True)


class LoginOnWayland(test_login.LoginTest):
    def make_desktop(self):
        return WaylandDesktop(tray="sni", seat=True)


if __name__ == "__main__":
    util.guard_signals()
    unittest.main(verbosity=2)
