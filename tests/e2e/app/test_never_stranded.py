#!/usr/bin/env python3
"""A hidden program always has a way back. An item the tray host drops (as one real host does
moments after taking an item it failed to read) is registered again; a program hidden with no
icon for the program's grace (the host gone, its registrations refused, the tries used up)
comes back as a minimised window with its taskbar entry, and without the focus; with an icon
again, closing the window hides it to the icon as before.

On the scripted SNI host, which can drop and refuse items, and on tint2, an X11 tray that can
go away. One class: python3 test_never_stranded.py NeverStrandedOnSni"""

import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import ProgramTestCase, util  # noqa: E402
from webviews import another_program_in_front, hide_to_tray, restore_from_tray, wait_our_tray_icon  # noqa: E402

# TDDTrayIcon::TrayAbsenceGraceMs.
GRACE = 15.0
# A limit that only catches a hang: a busy machine makes the program late, never early.
HANG = GRACE + 45


class StrandingCases:
    def icon(self):
        return wait_our_tray_icon(self.desktop, self.program.pid, timeout=30)

    def wait_back_minimised(self, lost_at, other):
        util.wait_until(lambda: self.desktop.taskbar_has("Quillmoor"), HANG, "the window back on the taskbar")
        self.assertGreaterEqual(time.monotonic() - lost_at, GRACE, "the window came back before the grace was over")
        self.assertTrue(self.desktop.is_minimized(self.window.id), "the window came back, but not minimised")
        self.program.settled()
        self.assertEqual(self.desktop.active_window(), other, "the window took the focus from the user's window")
        self.assertTrue(self.program.alive())

    def restore_from_the_taskbar(self):
        self.desktop.activate_window(self.window.id)
        util.wait_until(lambda: self.desktop.is_viewable(self.window.id)
                        and not self.desktop.is_minimized(self.window.id), 10, "the window restored")

    def test_5_host_gone_while_hidden_the_window_comes_back_minimised(self):
        self.icon()
        hide_to_tray(self.program, self.window.id)
        other = another_program_in_front(self)
        lost_at = time.monotonic()
        self.desktop.tray.stop()
        self.wait_back_minimised(lost_at, other)

    def test_6_host_back_the_icon_returns_and_close_hides_again(self):
        self.desktop.tray.start()
        self.icon()
        self.restore_from_the_taskbar()
        hide_to_tray(self.program, self.window.id)
        self.program.settled()
        self.assertTrue(self.program.alive())
        restore_from_tray(self.program, self.window.id)


class NeverStrandedOnSni(StrandingCases, ProgramTestCase):
    tray = "sni"

    def sni(self):
        return self.desktop.tray.host

    def registrations(self, since):
        return [e for e in self.sni().events("item-registered", since=since) if e["pid"] == self.program.pid]

    def test_1_an_item_the_host_drops_is_registered_again(self):
        item = self.sni().wait_item(self.program.pid, timeout=30)
        since = self.sni().now()
        self.sni().drop_item(item)
        util.wait_until(lambda: self.registrations(since), HANG, "the dropped item registered again")
        self.icon()
        hide_to_tray(self.program, self.window.id)
        restore_from_tray(self.program, self.window.id)

    def test_2_a_restarted_host_that_drops_new_items_shows_ours_in_the_end(self):
        # A shell restart as one real host makes it: it drops the first items it takes.
        hide_to_tray(self.program, self.window.id)
        self.sni().stop()
        since = self.sni().now()
        self.sni().start(drop_first=2)
        util.wait_until(lambda: len(self.registrations(since)) >= 3, HANG, "the item registered a third time")
        restore_from_tray(self.program, self.window.id)
        self.assertEqual(len(self.sni().items(self.program.pid)), 1)

    def test_3_a_host_that_refuses_the_item_leaves_the_window_within_reach(self):
        hide_to_tray(self.program, self.window.id)
        other = another_program_in_front(self)
        # Before the stop: the program may hear of it before stop() returns.
        lost_at = time.monotonic()
        self.sni().stop()
        self.sni().start(refuse_first=1000)
        self.wait_back_minimised(lost_at, other)
        self.assertEqual(self.sni().items(self.program.pid), [])
        self.sni().stop()
        self.sni().start()
        self.icon()
        self.restore_from_the_taskbar()

    def test_4_a_host_that_drops_the_item_every_time_leaves_the_window_within_reach(self):
        hide_to_tray(self.program, self.window.id)
        other = another_program_in_front(self)
        # Before the stop: the program may hear of it before stop() returns.
        lost_at = time.monotonic()
        self.sni().stop()
        self.sni().start(drop_first=1000)
        self.wait_back_minimised(lost_at, other)
        self.sni().stop()
        self.sni().start()
        self.icon()
        self.restore_from_the_taskbar()


class NeverStrandedOnTint2(StrandingCases, ProgramTestCase):
    tray = "tint2"


if __name__ == "__main__":
    unittest.main()
