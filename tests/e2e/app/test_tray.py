#!/usr/bin/env python3
"""The program's life in the notification area: hide to the icon, restore, the icon's menu,
the end of the program in every state, a second instance, the tray host's restart, and a
desktop without a tray host."""

import os
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import DemoPortal, ProgramTestCase, Quillmoor, ScriptedDesktop, util  # noqa: E402
from tray_cases import TIP, TrayLifeCases  # noqa: E402
from webviews import (hide_to_tray, open_login_dialog, our_tray_icons, restore_from_tray, wait_menu,  # noqa: E402
                      wait_our_tray_icon)

SHOTS = Path(os.environ.get("QUILLMOOR_SCREENSHOT_DIR") or tempfile.gettempdir()) / "quillmoor-tray-states"


def shoot(desktop, name):
    SHOTS.mkdir(parents=True, exist_ok=True)
    desktop.screenshot(str(SHOTS / ("%s.png" % name)))


class TrayLifeOnTint2(TrayLifeCases, ProgramTestCase):
    """One program on a desktop with an XEmbed tray (tint2), taken through its states in
    order: the cases every tray host runs (tray_cases.py), and what only a tray whose icon is
    a window of the program's shows."""
    tray = "tint2"

    def test_1_icon_shows_with_its_tip_and_only_once(self):
        super().test_1_icon_shows_with_its_tip_and_only_once()
        shoot(self.desktop, "1-shown")

    def test_3_a_maximised_window_comes_back_maximised(self):
        self.desktop.maximize_window(self.window.id)
        util.wait_until(lambda: {"maximized_vert", "maximized_horz"} <= self.desktop.window_state(self.window.id),
                        10, "the window to maximise")
        # The window manager resizes and moves the window in separate steps: the maximised
        # geometry is the one that is wide and lies wholly on the screen.
        maximised = util.wait_until(lambda: self._maximised_geometry(), 10, "the maximised geometry")
        hide_to_tray(self.program, self.window.id)
        shoot(self.desktop, "2-hidden")
        restore_from_tray(self.program, self.window.id)
        util.wait_until(lambda: {"maximized_vert", "maximized_horz"} <= self.desktop.window_state(self.window.id),
                        10, "the window to be maximised again")
        util.wait_until(lambda: self.geometry() == maximised, 5, "the maximised geometry %s" % (maximised,))
        self.desktop.run(["wmctrl", "-ir", "0x%x" % self.window.id, "-b", "remove,maximized_vert,maximized_horz"])
        util.wait_until(lambda: self.geometry()[2] == 974, 10, "the normal size again")

    def _maximised_geometry(self):
        geometry = self.geometry()
        if geometry is None:
            return None
        x, y, width, height = geometry
        on_screen = x >= 0 and y >= 0 and x + width <= self.desktop.width and y + height <= self.desktop.height
        return geometry if width > 974 and on_screen else None

    def test_5a_menu_is_up_before_the_right_button_is_released(self):
        icon = wait_our_tray_icon(self.desktop, self.program.pid)
        # Not within the double-click time of the last right press, as a user's press is not.
        self.desktop.tray.wait_out_double_click(3)
        self.desktop.mouse_down(*icon.center, button=3)
        self.desktop.tray.note_press(3)
        wait_menu(self.desktop, self.program.pid)
        shoot(self.desktop, "5-menu")
        self.desktop.mouse_up(*icon.center, button=3)
        self.desktop.tray.close_menu(icon)

    def test_6_double_click_restores(self):
        if self.desktop.is_viewable(self.window.id):
            hide_to_tray(self.program, self.window.id)
        icon = wait_our_tray_icon(self.desktop, self.program.pid)
        self.desktop.double_click(*icon.center)
        util.wait_until(lambda: self.desktop.is_viewable(self.window.id), 10, "the window to come back")
        self.program.settled()
        self.assertTrue(self.desktop.is_viewable(self.window.id))
        self.assertEqual(len([w for w in self.program.windows() if w.title == "Quillmoor"]), 1)


class TrayEndingsTest(unittest.TestCase):
    """Each case on a program of its own."""

    def test_exit_while_the_login_dialog_is_open_ends_the_dialog_and_the_program(self):
        with ScriptedDesktop(tray=True) as desktop, DemoPortal() as portal, Quillmoor(desktop, portal) as program:
            window = program.wait_main_window()
            portal.wait_loaded("home", timeout=60)
            dialog = open_login_dialog(program, window)
            shoot(desktop, "login-open")
            icon = wait_our_tray_icon(desktop, program.pid)
            desktop.click(*icon.center, button=3)
            wait_menu(desktop, program.pid)
            desktop.key("Up", "Return")
            self.assertEqual(program.wait_exit(30), 0)
            self.assertIsNone(desktop.window_geometry(dialog.id))
            util.wait_until(lambda: not our_tray_icons(desktop, program.pid), 10, "the icon to go")

    def test_sigterm_while_hidden_ends_with_code_0_and_removes_the_icon(self):
        with ScriptedDesktop(tray=True) as desktop, DemoPortal() as portal, Quillmoor(desktop, portal) as program:
            window = program.wait_main_window()
            wait_our_tray_icon(desktop, program.pid)
            hide_to_tray(program, window.id)
            session = program.pid
            program.terminate()
            self.assertEqual(program.wait_exit(30), 0)
            util.wait_until(lambda: not our_tray_icons(desktop, session), 10, "the icon to go")
            self.assertEqual(util.wait_session_gone(session), [])

    def test_second_instance_has_an_icon_of_its_own_and_runs_on_its_own(self):
        with ScriptedDesktop(tray=True) as desktop, DemoPortal() as portal:
            with Quillmoor(desktop, portal) as first, Quillmoor(desktop, portal) as second:
                first_window = first.wait_main_window()
                second.wait_main_window()
                wait_our_tray_icon(desktop, first.pid)
                wait_our_tray_icon(desktop, second.pid)
                hide_to_tray(first, first_window.id)
                self.assertTrue(desktop.is_viewable(second.main_window_id))
                second.terminate()
                self.assertEqual(second.wait_exit(30), 0)
                self.assertTrue(first.alive())
                restore_from_tray(first, first_window.id)

    def test_tray_host_restart_brings_the_icon_back_with_its_tip(self):
        with ScriptedDesktop(tray=True) as desktop, DemoPortal() as portal, Quillmoor(desktop, portal) as program:
            window = program.wait_main_window()
            wait_our_tray_icon(desktop, program.pid)
            desktop.stop_tray()
            desktop.start_tray()
            icon = wait_our_tray_icon(desktop, program.pid)
            self.assertEqual(icon.name, TIP)
            hide_to_tray(program, window.id)
            restore_from_tray(program, window.id)

    def test_without_a_tray_host_the_close_button_ends_the_program(self):
        with ScriptedDesktop(tray=False) as desktop, DemoPortal() as portal, Quillmoor(desktop, portal) as program:
            window = program.wait_main_window()
            shoot(desktop, "no-tray-host")
            desktop.close_window(window.id)
            self.assertEqual(program.wait_exit(30), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
