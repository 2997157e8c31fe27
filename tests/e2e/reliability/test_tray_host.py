#!/usr/bin/env python3
"""The program against its tray host: the host killed and restarted again and again, and a
host that only appears after the program has started."""

import signal
import time
import unittest

import reliability as R
from harness import DemoPortal, Quillmoor, ScriptedDesktop, util
from webviews import hide_to_tray, our_tray_icons, popup_menus

HOST_RESTARTS = 5


class TrayHostTest(unittest.TestCase):
    def test_tray_host_killed_and_restarted_again_and_again(self):
        with ScriptedDesktop(tray=True) as desktop, DemoPortal() as portal, Quillmoor(desktop, portal) as program:
            window = program.wait_main_window()
            R.tray_icon_with_tip(desktop, program.pid)
            for round_ in range(1, HOST_RESTARTS + 1):
                with self.subTest(round=round_):
                    desktop.stop_tray(sig=signal.SIGKILL)
                    self.assertEqual(our_tray_icons(desktop, program.pid), [])
                    desktop.start_tray()
                    started = time.time()
                    R.tray_icon_with_tip(desktop, program.pid)
                    R.report("tray host restart %d: icon back after %.2f s" % (round_, time.time() - started))
                    self.assertEqual(len(our_tray_icons(desktop, program.pid)), 1)

                    where = desktop.window_geometry(window.id)
                    hide_to_tray(program, window.id)
                    R.restore(program, window.id, where)

                    R.open_tray_menu(program)
                    desktop.key("Escape")
                    util.wait_until(lambda: not popup_menus(desktop, program.pid), 10, "the menu to close")
            self.assertTrue(program.alive())
            self.assertEqual(len([w for w in program.windows() if w.title == R.MAIN_TITLE]), 1)

    def test_started_without_a_tray_host_a_later_host_gets_no_icon_and_close_ends(self):
        with ScriptedDesktop(tray=False) as desktop, DemoPortal() as portal, Quillmoor(desktop, portal) as program:
            window = program.wait_main_window()
            portal.wait_loaded("home", timeout=60)
            desktop.start_tray()
            # The icon was refused at start-up, and a host that appears later does not bring it.
            R.settle(3)
            self.assertEqual(our_tray_icons(desktop, program.pid), [])
            desktop.close_window(window.id)
            R.wait_ended_cleanly(self, program)


if __name__ == "__main__":
    unittest.main(verbosity=2)
