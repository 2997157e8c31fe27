#!/usr/bin/env python3
"""The program's tray icon on the real desktop shells, each pressed the way its users press
it: GNOME Shell with its AppIndicator extension (X11 and Wayland: a press opens the menu, a
double press restores), KDE Plasma and UKUI (a press restores). One table of cases, one
shell start per class, the cases in the order of their names.

One shell's cases: python3 test_real_shells.py OnPlasma (OnUkui, OnGnomeX11, OnGnomeWayland)."""

import re
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import REPO_ROOT, ProgramTestCase, util  # noqa: E402
from harness.gnome_shell import GnomeWaylandDesktop  # noqa: E402
from tray_cases import EXIT, TIP, VISIT  # noqa: E402
from webviews import another_program_in_front, hide_to_tray, our_tray_icons, start_again  # noqa: E402

SHOW = "显示主窗口"
RESTARTS = 3


class RealShellCases:
    """One program on a real shell, taken through its states in order."""

    def icon(self):
        try:
            return self.desktop.tray.wait_icon(self.program.pid, timeout=60)
        except TimeoutError as e:
            tray = self.desktop.tray
            registered = [item["key"] for item, _ in tray.items(self.program.pid)]
            # A panel that has the item but draws no icon may say why.
            panel = getattr(tray, "panel_part", None)
            said = tray.log_tail(panel)[-1500:] if panel else ""
            raise TimeoutError("%s; registered with the watcher: %s; the program said: %s%s"
                               % (e, registered, self.program.stderr_text()[-1500:],
                                  "; %s said: %s" % (panel, said) if said else "")) from None

    def geometry(self):
        return self.desktop.window_geometry(self.window.id)

    def assert_back_in_front(self, before):
        """The window shown again, in front with the focus, where it was."""
        util.wait_until(lambda: self.desktop.is_viewable(self.window.id), 15, "the main window to come back")
        util.wait_until(lambda: self.desktop.active_window() == self.window.id, 15,
                        "the main window to have the focus (active: %s)" % self.desktop.active_window())
        util.wait_until(lambda: self.geometry() == before, 10, "the window at %s (is %s)" % (before, self.geometry()))
        self.assertTrue(self.desktop.taskbar_has("Quillmoor"))

    def restore_by_the_hosts_press(self):
        self.desktop.tray.restore(self.icon())
        self.assert_back_in_front(self.before)

    def test_1_icon_shows_with_its_tip_once(self):
        # Where the shell put the window once it has dealt with the program's first requests.
        self.program.settled()
        type(self).before = self.geometry()
        icon = self.icon()
        self.assertEqual(icon.name, TIP)
        self.program.settled()
        self.assertEqual(len(our_tray_icons(self.desktop, self.program.pid)), 1)

    def test_2_close_hides_and_the_hosts_press_restores_in_front_in_place(self):
        hide_to_tray(self.program, self.window.id)
        self.assertFalse(self.desktop.taskbar_has("Quillmoor"))
        self.restore_by_the_hosts_press()

    def test_3_menu_shows_the_items_and_each_is_picked_by_its_label(self):
        icon = self.icon()
        self.assertEqual(self.desktop.tray.menu_labels(icon), [SHOW, VISIT, EXIT])
        hide_to_tray(self.program, self.window.id)
        self.desktop.tray.pick(self.icon(), SHOW)
        self.assert_back_in_front(self.before)

    def test_4_visit_hands_the_home_page_to_the_browser(self):
        opened = len(self.program.browser_opened())
        self.desktop.tray.pick(self.icon(), VISIT)
        util.wait_until(lambda: len(self.program.browser_opened()) > opened, 15, "the system browser")
        self.assertEqual(self.program.browser_opened()[-1]["args"], ["http://%s/?PG=HOME" % self.portal.main_host])

    def test_5_the_icon_comes_back_and_works_after_each_shell_restart(self):
        for restart in range(1, RESTARTS + 1):
            with self.subTest(restart=restart):
                if self.desktop.is_viewable(self.window.id):
                    hide_to_tray(self.program, self.window.id)
                self.desktop.tray.restart()
                self.icon()
                self.program.settled()
                self.assertFalse(self.desktop.is_viewable(self.window.id))
                self.restore_by_the_hosts_press()

    def test_8_a_later_start_brings_the_hidden_window_back_in_front(self):
        # How the shell's users come back when they cannot find the icon: the menu once more.
        if self.desktop.is_viewable(self.window.id):
            hide_to_tray(self.program, self.window.id)
        another_program_in_front(self)
        again = start_again(self.program)
        self.addCleanup(again.stop)
        self.assertEqual(again.wait_exit(60), 0, again.stderr_text()[-2000:])
        self.assert_back_in_front(self.before)
        self.program.settled()
        # One item with the shell's watcher, the first program's (the window may now cover
        # where the shell draws it).
        self.assertEqual(len(self.desktop.tray.items(self.program.pid)), 1)
        self.assertEqual(self.desktop.tray.items(again.pid), [])

    def test_9_exit_from_the_menu_ends_with_code_0_and_leaves_no_process(self):
        hide_to_tray(self.program, self.window.id)
        self.desktop.tray.pick(self.icon(), EXIT)
        self.assertEqual(self.program.wait_exit(30), 0)
        self.assertEqual(util.wait_session_gone(self.program.pid, 15), [])
        self.desktop.tray.wait_no_icon(self.program.pid, 15)


def tray_absence_grace():
    """The program's wait, in seconds, before a hidden window with no icon comes back."""
    match = re.search(r"TrayAbsenceGraceMs\s*=\s*(\d+)", (REPO_ROOT / "tray" / "DDTray.h").read_text())
    return int(match.group(1)) / 1000 if match else None


class GnomeCases:
    """What only GNOME shows: the extension is the only host, and users switch it off."""

    def test_6_host_gone_while_hidden_the_window_comes_back_after_the_grace_only(self):
        grace = tray_absence_grace()
        if grace is None:
            self.skipTest("the program has no wait for a host that is gone")
        if self.desktop.is_viewable(self.window.id):
            hide_to_tray(self.program, self.window.id)
        other = another_program_in_front(self)
        gone = time.monotonic()
        self.desktop.tray.set_extension(False)
        self.addCleanup(self.host_back)
        util.wait_until(lambda: self.desktop.taskbar_has("Quillmoor"), grace + 30, "the taskbar entry to come back")
        back = time.monotonic() - gone
        # The program's timer starts once it has heard that the host left, after `gone`.
        self.assertGreaterEqual(back, grace, "back %.2f s after the host left, before its %.1f s" % (back, grace))
        # Within reach, but not in the way of the user's work in another program: minimised as
        # the window's state says and as the shell draws it (mutter draws a window mapped
        # iconic, below the active one, while calling it minimised).
        util.wait_until(lambda: self.desktop.is_minimized(self.window.id), 15, "the window minimised")
        util.wait_until(lambda: not self.desktop.tray.draws_window(self.program.pid, "Quillmoor"), 15,
                        "the shell to stop drawing the minimised window")
        self.program.settled()
        self.assertEqual(self.desktop.active_window(), other, "the window took the focus from the user's window")

        # With the icon back, the window taken from the taskbar closes to the icon again.
        self.host_back()
        self.desktop.activate_window(self.window.id)
        self.assert_back_in_front(self.before)
        hide_to_tray(self.program, self.window.id)
        self.restore_by_the_hosts_press()

    def host_back(self):
        if not self.desktop.tray.watcher_owned():
            self.desktop.tray.set_extension(True)
            self.desktop.tray.wait_ready()
        self.icon()


class OnPlasma(RealShellCases, ProgramTestCase):
    tray = "plasma"


class OnUkui(RealShellCases, ProgramTestCase):
    tray = "ukui"


class OnGnomeX11(GnomeCases, RealShellCases, ProgramTestCase):
    tray = "gnome"


class OnGnomeWayland(GnomeCases, RealShellCases, ProgramTestCase):
    tray = "gnome"
    CYCLES = 10

    def test_7_the_window_keeps_its_place_over_ten_hides_and_restores(self):
        start = self.geometry()
        places = []
        for _ in range(self.CYCLES):
            hide_to_tray(self.program, self.window.id)
            self.desktop.tray.restore(self.icon())
            util.wait_until(lambda: self.desktop.is_viewable(self.window.id), 15, "the main window to come back")
            util.wait_until(lambda: self.desktop.active_window() == self.window.id, 15, "the main window's focus")
            self.program.settled()
            places.append(self.geometry())
        self.assertEqual(places, [start] * self.CYCLES, "from %s, cycle by cycle" % (start,))

    @classmethod
    def make_desktop(cls):
        return GnomeWaylandDesktop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
