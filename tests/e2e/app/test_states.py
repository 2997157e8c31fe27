#!/usr/bin/env python3
"""Every state can be left and comes back whole. One table over the states the program can be
in: from each (with nothing open, the login dialog, a page's box, the server's log-in prompt,
the save dialog, a download's progress), shown and then hidden, a left press on the tray
icon brings the window back with its open dialog in front, the icon's menu opens and
"访问Zorvani" hands the home page over, and "退出程序" ends the program with code 0 and leaves
no process behind. From the states with a dialog that stays up a while, the icon's menu opens
beside it while the window is shown, and a log-off (the session manager's "die") ends the
program. Also: with no icon in the notification area a minimise keeps the taskbar entry, and
the login dialog survives every road the window manager offers."""

import os
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import DemoPortal, Quillmoor, ScriptedDesktop, util  # noqa: E402
from harness.accessibility import AccessibilityBus  # noqa: E402
from harness.session_manager import TestSessionManager  # noqa: E402
from webviews import (LOGIN_TITLE, PAGE_BOX_TITLE, our_tray_icons, press_button, wait_our_tray_icon,  # noqa: E402
                      wait_window)

PROMPT_TITLE = "需要登录"
SAVE_TITLE = "保存文件"
PROGRESS_TITLE = "下载"
# Where the dialogs' pages are put: the "企业网店" command's destination.
DIALOG_AT = "/shop/"


def open_login(test, program, window):
    since = program.portal.now()
    press_button(program.desktop, window, "用户登陆")
    dialog = wait_window(program, LOGIN_TITLE)
    program.portal.wait_loaded("login", timeout=30, since=since)
    return dialog


def open_page_dialog(route, title):
    def open_(test, program, window):
        program.portal.route(DIALOG_AT, route)
        press_button(program.desktop, window, "企业网店")
        return wait_window(program, title, timeout=30)
    return open_


def open_progress(test, program, window):
    save = open_page_dialog("/test/download", SAVE_TITLE)(test, program, window)
    program.desktop.activate_window(save.id)
    program.desktop.key("Return")  # the suggested name in the download folder
    return wait_window(program, PROGRESS_TITLE, timeout=30)


# name: how the state is entered
STATES = {
    "nothing open": None,
    "login dialog": open_login,
    "page box": open_page_dialog("/test/alert?auto=1", PAGE_BOX_TITLE),
    "log-in prompt": open_page_dialog("/test/basic-auth", PROMPT_TITLE),
    "save dialog": open_page_dialog("/test/download", SAVE_TITLE),
    "download progress": open_progress,
}
VISIT, EXIT = "访问Zorvani", "退出程序"
# A menu the tray host draws starts with the way back to the window.
SHOW_WINDOW = "显示主窗口"
# The states a log-off can meet with a dialog open.
LOG_OFF_STATES = ("login dialog", "page box", "save dialog")
# The states whose dialog the icon's menu opens beside, with the window shown.
MENU_BESIDE_STATES = ("save dialog", "download progress")


class StatesTest(unittest.TestCase):
    """On the XEmbed tray (tint2); the same table runs on the other tray hosts below."""
    tray = "tint2"

    @classmethod
    def setUpClass(cls):
        cls.desktop = ScriptedDesktop(tray=cls.tray).start()
        cls.portal = DemoPortal().start()

    @classmethod
    def tearDownClass(cls):
        cls.portal.stop()
        cls.desktop.stop()

    def start(self, tray=True, env=None):
        home = tempfile.mkdtemp(prefix="quillmoor-states-home-")
        self.addCleanup(shutil.rmtree, home, True)
        os.makedirs(os.path.join(home, "Downloads"))
        program = Quillmoor(self.desktop, self.portal, home=home, env=env).start()
        self.addCleanup(program.stop)
        window = program.wait_main_window()
        self.portal.wait_loaded("home", timeout=60)
        icon = wait_our_tray_icon(self.desktop, program.pid) if tray else None
        return program, window, icon

    def assert_in_front(self, program, window, dialog):
        util.wait_until(lambda: self.desktop.is_viewable(window.id), 10, "the main window to come back")
        if dialog is None:
            util.wait_until(lambda: self.desktop.active_window() == window.id, 10, "the main window in front")
            return
        util.wait_until(lambda: self.desktop.is_viewable(dialog.id), 10, "the dialog to come back")
        util.wait_until(lambda: self.desktop.active_window() == dialog.id, 10,
                        "the dialog in front (active: %s)" % self.desktop.active_window())
        self.assertFalse(self.desktop.is_minimized(dialog.id))

    def hide(self, program, window, dialog):
        # With a dialog open the main window takes no close: it is minimised instead, which
        # with the icon in the area hides the program to it.
        if dialog is None:
            self.desktop.close_window(window.id)
        else:
            self.desktop.minimize_window(window.id)
        util.wait_until(lambda: not self.desktop.is_viewable(window.id), 10, "the main window to hide")
        util.wait_until(lambda: window.id not in [w for w, _ in self.desktop.taskbar_windows()], 10,
                        "the taskbar entry to go")
        if dialog is not None:
            util.wait_until(lambda: not self.desktop.is_viewable(dialog.id), 10, "the dialog to go with it")

    def left_press(self, icon):
        # The tray host leaves the double-click time between two presses of one button.
        self.desktop.run(["xdotool", "mousemove", "0", "0"])
        self.desktop.tray.press(icon)

    def test_every_state_can_be_left_and_comes_back(self):
        for name, enter in STATES.items():
            with self.subTest(state=name, tray=self.tray):
                program, window, icon = self.start()
                dialog = enter(self, program, window) if enter else None
                login_requests = len(self.portal.find(lambda r: "PG=LOGIN" in r["path"]))

                # Shown: the press keeps the window and puts the open dialog in front.
                self.left_press(icon)
                self.assert_in_front(program, window, dialog)

                # Hidden: the menu hands the home page over and leaves the program hidden.
                self.hide(program, window, dialog)
                opened = len(program.browser_opened())
                self.desktop.tray.pick(icon, VISIT)
                util.wait_until(lambda: len(program.browser_opened()) > opened, 10, "the system browser")
                self.assertEqual(program.browser_opened()[-1]["args"], ["http://%s/?PG=HOME" % self.portal.main_host])
                program.settled()
                self.assertFalse(self.desktop.is_viewable(window.id), "visiting the portal showed the window")

                # The press brings it back whole: the same dialog, its page not loaded again.
                self.left_press(icon)
                self.assert_in_front(program, window, dialog)
                self.assertEqual(len(self.portal.find(lambda r: "PG=LOGIN" in r["path"])), login_requests)

                self.hide(program, window, dialog)
                session = program.pid
                self.desktop.tray.pick(icon, EXIT)
                self.assertEqual(program.wait_exit(30), 0)
                util.wait_until(lambda: not our_tray_icons(self.desktop, session), 10, "the icon to go")
                self.assertEqual(util.wait_session_gone(session), [])
                self.portal.clear_routes()

    def assert_ended_cleanly(self, program):
        session = program.pid
        self.assertEqual(program.wait_exit(30), 0)
        util.wait_until(lambda: not our_tray_icons(self.desktop, session), 10, "the icon to go")
        self.assertEqual(util.wait_session_gone(session), [])

    def test_the_menu_opens_beside_a_dialog_while_shown(self):
        # On the XEmbed tray the menu is the program's own popup: its labels as shown are read
        # the way a screen reader reads them. A D-Bus host reads the exported menu.
        a11y = None
        if self.tray == "tint2":
            a11y = AccessibilityBus(self.desktop).start()
            self.addCleanup(a11y.stop)
        for name in MENU_BESIDE_STATES:
            with self.subTest(state=name, tray=self.tray):
                program, window, icon = self.start(env=a11y.program_env() if a11y else None)
                dialog = STATES[name](self, program, window)
                self.desktop.tray.open_menu(icon)
                if a11y:
                    labels = a11y.focused_menu_labels(program.pid, lambda: self.desktop.key("Down"))
                else:
                    labels = self.desktop.tray.menu_labels(icon)
                self.assertEqual(labels, [VISIT, EXIT] if a11y else [SHOW_WINDOW, VISIT, EXIT])
                self.desktop.tray.close_menu(icon)
                opened = len(program.browser_opened())
                self.desktop.tray.pick(icon, VISIT)
                util.wait_until(lambda: len(program.browser_opened()) > opened, 10, "the system browser")
                self.assertEqual(program.browser_opened()[-1]["args"], ["http://%s/?PG=HOME" % self.portal.main_host])
                # The menu changed nothing else: the window and its dialog stay as they were.
                program.settled()
                self.assertTrue(self.desktop.is_viewable(window.id))
                self.assertTrue(self.desktop.is_viewable(dialog.id))
                self.desktop.tray.pick(icon, EXIT)
                self.assert_ended_cleanly(program)
                self.portal.clear_routes()

    def test_log_off_ends_the_program_with_a_dialog_open(self):
        if self.tray != StatesTest.tray:
            self.skipTest("the session's end is the same whatever draws the icon")
        for name in LOG_OFF_STATES:
            with self.subTest(state=name):
                manager = TestSessionManager()
                self.addCleanup(manager.stop)
                program, window, _ = self.start(env={"SESSION_MANAGER": manager.address})
                manager.expect("registered")
                STATES[name](self, program, window)
                manager.send("shutdown")
                manager.expect("save-done success=1")
                manager.send("die")
                self.assert_ended_cleanly(program)
                # It never asked to call the log-off off.
                self.assertNotIn("interact-request", manager.said)
                self.portal.clear_routes()

    def test_login_dialog_survives_every_road_of_the_window_manager(self):
        if self.tray != StatesTest.tray:
            self.skipTest("the window manager's roads are the same whatever draws the icon")
        """Minimise of either window (title bar and taskbar take this road), the main
        window's close while the dialog is open, and the restore from the tray and from the
        taskbar."""
        roads = {
            "minimise the main window": lambda w, d: self.desktop.minimize_window(w.id),
            "minimise the dialog": lambda w, d: self.desktop.minimize_window(d.id),
        }
        program, window, icon = self.start()
        dialog = open_login(self, program, window)
        login_requests = len(self.portal.find(lambda r: "PG=LOGIN" in r["path"]))
        for road, act in roads.items():
            with self.subTest(road=road):
                act(window, dialog)
                util.wait_until(lambda: not self.desktop.is_viewable(window.id), 10, "the main window to hide")
                util.wait_until(lambda: not self.desktop.is_viewable(dialog.id), 10, "the dialog to go with it")
                self.left_press(icon)
                self.assert_in_front(program, window, dialog)

        with self.subTest(road="close the main window"):
            # The main window is blocked by its modal dialog: the close changes nothing.
            self.desktop.close_window(window.id)
            program.settled()
            self.assertTrue(program.alive())
            self.assertTrue(self.desktop.is_viewable(window.id))
            self.assertTrue(self.desktop.is_viewable(dialog.id))

        self.assertEqual(len(self.portal.find(lambda r: "PG=LOGIN" in r["path"])), login_requests)
        self.assertEqual(len([w for w in program.windows() if w.title == LOGIN_TITLE]), 1)

    def test_without_an_icon_a_minimise_keeps_the_taskbar_entry(self):
        if self.tray != StatesTest.tray:
            self.skipTest("run once, on the XEmbed tray")
        for host in ("none", "gone"):
            with self.subTest(tray_host=host):
                if host == "gone":
                    program, window, _ = self.start()
                    self.desktop.stop_tray()
                    self.addCleanup(self.restart_tray)
                    util.wait_until(lambda: not self.desktop.tray_running(), 10, "the tray host to go")
                else:
                    if self.desktop.tray_running():
                        self.desktop.stop_tray()
                        self.addCleanup(self.restart_tray)
                    program, window, _ = self.start(tray=False)
                self.desktop.minimize_window(window.id)
                util.wait_until(lambda: self.desktop.is_minimized(window.id), 10, "the window to be iconic")
                program.settled()
                self.assertTrue(self.desktop.is_minimized(window.id), "the window left the taskbar")
                self.assertIn(window.id, [w for w, _ in self.desktop.taskbar_windows()])
                self.desktop.activate_window(window.id)  # back from the taskbar
                util.wait_until(lambda: self.desktop.is_viewable(window.id), 10, "the window to come back")
                self.desktop.close_window(window.id)
                self.assertEqual(program.wait_exit(30), 0)
                self.restart_tray()

    def restart_tray(self):
        if not self.desktop.tray_running():
            self.desktop.start_tray()


class StatesOnXfcePanel(StatesTest):
    """The panel that shows StatusNotifierItems (and XEmbed icons), clicked for real."""
    tray = "xfce4"


class StatesOnScriptedSniHost(StatesTest):
    tray = "sni"


if __name__ == "__main__":
    unittest.main(verbosity=2)
