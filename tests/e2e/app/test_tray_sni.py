#!/usr/bin/env python3
"""The program's life on tray hosts that speak StatusNotifierItem: the scripted host, which
calls the item's methods and its exported menu directly, and xfce4-panel, a real panel
pressed with the mouse. Each runs the cases every tray host runs (tray_cases.py) and what
only an SNI host can see.

One host's cases: python3 test_tray_sni.py TrayLifeOnSni (or TrayLifeOnXfce4)."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import DemoPortal, ProgramTestCase, Quillmoor, ScriptedDesktop, probe, util  # noqa: E402
from tray_cases import EXIT, SHOW_WINDOW, VISIT, SniItemCases, TrayLifeCases  # noqa: E402
from webviews import hide_to_tray, our_tray_icons, popup_menus, wait_menu  # noqa: E402

# "Answers at once": a host waits for the answer before it does anything else.
ANSWER_WITHIN = 0.1


def distance_to(rect, x, y):
    """Pixels from (x, y) to the nearest point of rect (x, y, width, height); 0 inside."""
    rx, ry, width, height = rect
    dx = max(rx - x, 0, x - (rx + width))
    dy = max(ry - y, 0, y - (ry + height))
    return max(dx, dy)


class TrayLifeOnSni(TrayLifeCases, SniItemCases, ProgramTestCase):
    tray = "sni"

    def test_3_activate_and_context_menu_are_answered_at_once(self):
        item = self.item()
        hide_to_tray(self.program, self.window.id)
        answer = self.sni().activate(item, *self.desktop.tray.icon_at)
        self.assertNotIn("error", answer)
        self.assertLess(answer["elapsed"], ANSWER_WITHIN)
        util.wait_until(lambda: self.desktop.is_viewable(self.window.id), 10, "Activate to restore the window")

        # Where a host at the top left, and one at the bottom right, says its icon is.
        for x, y in ((200, 150), self.desktop.tray.icon_at):
            with self.subTest(at=(x, y)):
                answer = self.sni().context_menu(item, x, y)
                self.assertNotIn("error", answer)
                self.assertLess(answer["elapsed"], ANSWER_WITHIN)
                menu = wait_menu(self.desktop, self.program.pid)[0]
                rect = util.wait_until(lambda: self.desktop.window_geometry(menu), 5, "the menu's place")
                self.assertLessEqual(distance_to(rect, x, y), 4, "menu at %s for %s" % (rect, (x, y)))
                self.desktop.key("Escape")
                util.wait_until(lambda: not popup_menus(self.desktop, self.program.pid), 10, "the menu to close")

    def test_6_a_host_that_shows_the_menu_tells_it_opened_and_closed(self):
        item = self.item()
        before = len(self.program.browser_opened())
        for event in ("opened", "closed"):
            answer = self.sni().menu_event(item, 0, event)
            self.assertNotIn("error", answer)
            self.assertLess(answer["elapsed"], ANSWER_WITHIN)
        self.assertNotIn("error", self.sni().about_to_show(item))
        # Showing the menu is the host's business: the program neither opens its own nor acts.
        self.program.settled()
        self.assertEqual(popup_menus(self.desktop, self.program.pid), [])
        self.assertEqual(len(self.program.browser_opened()), before)
        self.assertTrue(self.program.alive())


class TrayLifeOnXfce4(TrayLifeCases, SniItemCases, ProgramTestCase):
    """On a panel that speaks both SNI and XEmbed: one icon, drawn by the panel, pressed
    with the mouse."""
    tray = "xfce4"

    def test_1d_one_icon_though_the_panel_takes_both_kinds(self):
        self.item()
        # Once the program, and then the panel, have dealt with all that came before, an
        # icon the program asked for would be docked.
        self.program.settled()
        probe.ping_processes(self.desktop.display, self.desktop.tray.panel_pids())
        self.assertEqual(len(self.desktop.tray.sni_items(self.program.pid)), 1)
        self.assertEqual(self.desktop.tray.docked(self.program.pid), [])
        self.assertEqual([i.kind for i in our_tray_icons(self.desktop, self.program.pid)], ["sni"])

    def test_3_a_real_right_click_shows_the_programs_menu(self):
        icon = self.icon()
        self.assertEqual(self.desktop.tray.menu_labels(icon), [SHOW_WINDOW, VISIT, EXIT])
        menus = self.desktop.tray.open_menu(icon)
        self.assertTrue(menus)
        # The menu is the panel's drawing of the exported one: the program draws none.
        self.assertEqual(popup_menus(self.desktop, self.program.pid), [])
        self.desktop.tray.close_menu(icon)

    def test_6_a_real_double_click_restores(self):
        if self.desktop.is_viewable(self.window.id):
            hide_to_tray(self.program, self.window.id)
        self.desktop.double_click(*self.icon().center)
        util.wait_until(lambda: self.desktop.is_viewable(self.window.id), 10, "the window to come back")
        self.program.settled()
        self.assertEqual(len([w for w in self.program.windows() if w.title == "Quillmoor"]), 1)


class SniHostGoneTest(unittest.TestCase):
    """A host that leaves: the watcher's name gone, or the watcher left with no host."""

    def test_close_ends_the_program_once_no_host_shows_the_icon(self):
        cases = {
            "watcher gone": lambda host: host.stop(),
            "host unregistered": lambda host: host.set_host_registered(False),
        }
        for name, leave in cases.items():
            with self.subTest(name), ScriptedDesktop(tray="sni") as desktop, DemoPortal() as portal, \
                    Quillmoor(desktop, portal) as program:
                window = program.wait_main_window()
                desktop.tray.host.wait_item(program.pid, timeout=20)
                leave(desktop.tray.host)
                # The program hears of it on the bus and withdraws its item.
                program.wait_item_withdrawn()
                desktop.close_window(window.id)
                self.assertEqual(program.wait_exit(30), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
