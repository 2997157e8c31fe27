#!/usr/bin/env python3
"""The program in a Wayland session: weston's headless compositor with Xwayland, a private
session bus and the scripted StatusNotifierItem host (wayland_cases.py), a host that goes
away, and a user's own choice of platform.

One class: python3 test_wayland.py WaylandLife"""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import DemoPortal, ProgramTestCase, Quillmoor, util  # noqa: E402
from harness.wayland import WaylandDesktop  # noqa: E402
from wayland_cases import WaylandLifeCases  # noqa: E402


class WaylandLife(WaylandLifeCases, ProgramTestCase):
    seat = False


class HostGoneOnWayland(unittest.TestCase):
    def test_with_the_host_gone_close_ends_the_program_with_0(self):
        with WaylandDesktop(tray="sni") as desktop, DemoPortal() as portal:
            with Quillmoor(desktop, portal) as program:
                window = program.wait_main_window()
                desktop.tray.wait_icon(program.pid, timeout=20)
                desktop.stop_tray()
                # The watcher's name has left the bus; the program hears of it and withdraws
                # its item.
                program.wait_item_withdrawn()
                desktop.close_window(window.id)
                self.assertEqual(program.wait_exit(20), 0)


class UserChoiceOnWayland(unittest.TestCase):
    def test_a_platform_the_user_chose_stands(self):
        with WaylandDesktop() as desktop, DemoPortal() as portal:
            with Quillmoor(desktop, portal, env={"QT_QPA_PLATFORM": "wayland"}) as program:
                portal.wait_loaded("home", timeout=60)
                # A Wayland client of weston's itself, with no X window.
                view = desktop.wait_view("Quillmoor", pid=program.pid, timeout=20)
                self.assertEqual(view.pid, program.pid)
                self.assertEqual(program.windows(), [])
                program.terminate()
                self.assertEqual(program.wait_exit(30), 0)


if __name__ == "__main__":
    util.guard_signals()
    unittest.main(verbosity=2)
