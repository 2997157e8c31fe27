#!/usr/bin/env python3
"""The program against its tray host, on each kind of host: the host restarted again and
again (killed, ended, and on the scripted SNI host once owning its name before its object),
a host gone for good, and a host that only appears after the program has started.

One host's cases: python3 test_tray_host.py TrayHostOnSni (OnTint2, OnXfce4)."""

import signal
import time
import unittest

import reliability as R
from harness import DemoPortal, Quillmoor, ScriptedDesktop
from webviews import hide_to_tray, our_tray_icons, restore_from_tray

LATE_BY = 3.0


class TrayHostCases:
    tray = None
    # Each restart: how the host ends, and whether the new one races (its name before its object).
    restarts = [(signal.SIGKILL, False)] * 5

    def wait_icon_back(self, desktop, program, ready_at, what):
        # The icon comes back by itself; how soon is a figure of bench/tray_figures.py, printed
        # here and never judged: a busy machine stretches it.
        R.tray_icon_with_tip(desktop, program.pid)
        R.report("%s on %s: icon after %.2f s" % (what, self.tray, time.monotonic() - ready_at))
        self.assertEqual(len(our_tray_icons(desktop, program.pid)), 1)

    def test_host_restarted_again_and_again_brings_the_icon_back_each_time(self):
        with ScriptedDesktop(tray=self.tray) as desktop, DemoPortal() as portal, Quillmoor(desktop, portal) as program:
            window = program.wait_main_window()
            R.tray_icon_with_tip(desktop, program.pid)
            for round_, (sig, race) in enumerate(self.restarts, 1):
                with self.subTest(round=round_, signal=sig.name, race=race):
                    desktop.stop_tray(sig=sig)
                    desktop.tray.wait_no_icon(program.pid)
                    desktop.start_tray(race=race)
                    self.wait_icon_back(desktop, program, time.monotonic(), "restart %d" % round_)

                    where = desktop.window_geometry(window.id)
                    hide_to_tray(program, window.id)
                    R.restore(program, window.id, where)

                    icon = desktop.tray.wait_icon(program.pid)
                    R.open_tray_menu(program)
                    desktop.tray.close_menu(icon)
            self.assertTrue(program.alive())
            self.assertEqual(len([w for w in program.windows() if w.title == R.MAIN_TITLE]), 1)

    def test_host_gone_the_close_button_ends_the_program(self):
        with ScriptedDesktop(tray=self.tray) as desktop, DemoPortal() as portal, Quillmoor(desktop, portal) as program:
            window = program.wait_main_window()
            R.tray_icon_with_tip(desktop, program.pid)
            desktop.stop_tray()
            # The program hears of it through a signal: the X tray's end, before it answers a
            # later ping; the watcher's leaving the bus, and it withdraws its item.
            if self.tray == "tint2":
                program.settled()
            else:
                program.wait_item_withdrawn()
            desktop.close_window(window.id)
            R.wait_ended_cleanly(self, program)

    def test_host_that_appears_after_the_program_gets_the_icon_and_close_then_hides(self):
        with ScriptedDesktop(tray=None) as desktop, DemoPortal() as portal, Quillmoor(desktop, portal) as program:
            window = program.wait_main_window()
            portal.wait_loaded("home", timeout=60)
            R.pause(max(0.0, LATE_BY - (time.time() - program.started_at)))
            desktop.start_tray(self.tray)
            self.wait_icon_back(desktop, program, time.monotonic(), "a late host")
            hide_to_tray(program, window.id)
            program.settled()
            self.assertTrue(program.alive())
            restore_from_tray(program, window.id)


class TrayHostOnTint2(TrayHostCases, unittest.TestCase):
    tray = "tint2"


class TrayHostOnXfce4(TrayHostCases, unittest.TestCase):
    tray = "xfce4"
    restarts = [(signal.SIGTERM, False), (signal.SIGKILL, False)] * 2 + [(signal.SIGTERM, False)]


class TrayHostOnSni(TrayHostCases, unittest.TestCase):
    tray = "sni"
    restarts = [(signal.SIGTERM, False), (signal.SIGKILL, False), (signal.SIGTERM, True),
                (signal.SIGKILL, False), (signal.SIGTERM, False)]


if __name__ == "__main__":
    unittest.main(verbosity=2)
