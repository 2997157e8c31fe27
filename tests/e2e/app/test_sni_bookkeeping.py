#!/usr/bin/env python3
"""The StatusNotifierItem's bookkeeping against the scripted host's watcher: a late word of a
drop spends no try, a host announcing itself takes a refused icon back (and the close hides to
it again), and a menu opened by a host that then left the bus does not keep the icon's left
press from restoring.

One case: python3 test_sni_bookkeeping.py SniBookkeeping.test_..."""

import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import DemoPortal, Quillmoor, ScriptedDesktop, util  # noqa: E402
from harness.sni_host import _python  # noqa: E402
from webviews import hide_to_tray  # noqa: E402

REGISTERED = ("item-registered", "item-registered-again")


class SniBookkeeping(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = ScriptedDesktop(tray="sni").start()
        cls.portal = DemoPortal().start()

    @classmethod
    def tearDownClass(cls):
        cls.portal.stop()
        cls.desktop.stop()

    def setUp(self):
        self.sni = self.desktop.tray.host
        self.program = Quillmoor(self.desktop, self.portal).start()
        self.addCleanup(self.program.stop)
        self.window = self.program.wait_main_window()
        self.item = self.sni.wait_item(self.program.pid, timeout=30)

    def next_event(self, since, kinds, what, timeout=30):
        pid = self.program.pid
        return self.sni.wait_event(lambda e: e["time"] >= since and e["event"] in kinds and e.get("pid") == pid,
                                   timeout, what)

    def test_a_late_word_of_a_drop_spends_no_try(self):
        since = self.sni.now()
        self.sni.drop_item(self.item)
        self.next_event(since, REGISTERED, "the item registered again after the drop")
        util.wait_until(lambda: "(1 of 5)" in self.program.stderr_text(), 10, "the first try's line")

        # The same drop, told again: the program reads the watcher's list, which still has the
        # item, and registers nothing.
        since = self.sni.now()
        self.sni.announce_unregistered(self.item)
        first = self.next_event(since, REGISTERED + ("items-read",), "the program's answer to the late word")
        self.assertEqual(first["event"], "items-read", "the late word was taken as a drop")

        # A real drop spends the second try, not the third.
        since = self.sni.now()
        self.sni.drop_item(self.item)
        self.next_event(since, REGISTERED, "the item registered again after the second drop")
        said = self.program.stderr_text()
        self.assertIn("(2 of 5)", said)
        self.assertNotIn("(3 of 5)", said)

    def test_a_host_announcing_itself_takes_a_refused_icon_back(self):
        # Every registration refused: the icon is given up.
        self.sni.refuse_registrations(100)
        self.sni.drop_item(self.item)
        util.wait_until(lambda: "refused item" in self.program.stderr_text(), 30, "the icon to be refused")
        self.sni.refuse_registrations(0)

        since = self.sni.now()
        self.sni.announce_host()
        self.next_event(since, REGISTERED, "the refused icon registered again after the host's announcement")
        # Back in the area: the close hides to it again.
        util.wait_until(lambda: self.sni.items(self.program.pid), 10, "the item in the watcher's list")
        self.program.settled()
        hide_to_tray(self.program, self.window.id)
        self.program.settled()
        self.assertTrue(self.program.alive())

    def test_a_menu_opened_by_a_host_that_left_does_not_keep_the_left_press_from_restoring(self):
        hide_to_tray(self.program, self.window.id)
        # A second host opens the menu and leaves the bus without a word of its closing.
        opened = ("import dbus\n"
                  "bus = dbus.SessionBus()\n"
                  "menu = bus.get_object(%r, '/MenuBar')\n"
                  "menu.Event(dbus.Int32(0), 'opened', dbus.Int32(0), dbus.UInt32(0),"
                  " dbus_interface='com.canonical.dbusmenu')\n") % self.item["owner"]
        subprocess.run([_python(), "-c", opened], env=self.desktop.env(), check=True, timeout=30)
        # The program has heard whatever the bus told it by now: the host's leaving included.
        self.program.settled()
        self.sni.activate(self.item, *self.desktop.tray.icon_at)
        util.wait_until(lambda: self.desktop.is_viewable(self.window.id), 15, "Activate to restore the window")


if __name__ == "__main__":
    unittest.main(verbosity=2)
