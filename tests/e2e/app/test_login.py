#!/usr/bin/env python3
"""The login dialog: a login made there holds for the main window and survives a restart."""

import os
import sqlite3
import sys
import tempfile
import shutil
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import DemoPortal, Quillmoor, ScriptedDesktop, util  # noqa: E402
from webviews import (LOGIN_TITLE, close_and_wait_gone, open_login_dialog, press_button)  # noqa: E402

PASSWORD = "Pw-e2e-7c1d-secret"
SESSION_COOKIE = "ZVSESSION"


class LoginTest(unittest.TestCase):
    def make_desktop(self):
        """The desktop the tests run on; a class for another desktop replaces this."""
        return ScriptedDesktop(tray=True)

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="quillmoor-login-home-")
        self.addCleanup(shutil.rmtree, self.home, True)

    def test_login_in_the_dialog_holds_for_the_main_window_and_after_a_restart(self):
        with self.make_desktop() as desktop, DemoPortal() as portal:
            with Quillmoor(desktop, portal, home=self.home) as program:
                window = program.wait_main_window()
                portal.wait_loaded("home", timeout=60)
                home_shown_at = portal.now()

                dialog = open_login_dialog(program, window)
                self.assertEqual((dialog.width, dialog.height), (610, 401))
                program.click_element("login", "username", window_id=dialog.id)
                desktop.type_text("alice")
                desktop.key("Tab")
                desktop.type_text(PASSWORD)
                since = portal.now()
                desktop.key("Return")
                posted = portal.wait_for(lambda r: r["method"] == "POST", timeout=20, since=since)
                self.assertNotIn(PASSWORD, str(posted))
                portal.wait_loaded("login-done", timeout=20, since=since)

                close_and_wait_gone(program, dialog.id)
                self.assertTrue(program.alive())
                # A press before the main window has the focus back may go unanswered (weston).
                util.wait_until(lambda: desktop.active_window() == window.id, 10, "the main window to be active again")

                since = portal.now()
                press_button(desktop, window, "供应信息")
                record = portal.wait_for("/gy/", timeout=20, since=since)
                # The main view is neither reloaded nor navigated when the dialog closes: a
                # load it started then would have been asked for before this command's.
                self.assertFalse(portal.find(lambda r: r["url"].endswith("/?PG=HOME"), since=home_shown_at))
                token = record["cookies"].get(SESSION_COOKIE)
                self.assertTrue(token, record)

                program.terminate()
                self.assertEqual(program.wait_exit(30), 0)
                self.assertNotIn(PASSWORD, program.stdout_text() + program.stderr_text())
                self.assertNotIn(token, program.stdout_text() + program.stderr_text())

            since = portal.now()
            with Quillmoor(desktop, portal, home=self.home) as again:
                again.wait_main_window()
                record = portal.wait_for("/?PG=HOME", timeout=60, since=since)
                self.assertEqual(record["cookies"].get(SESSION_COOKIE), token, self.stored_cookies())

    def stored_cookies(self):
        """The session cookies in the profile on disk, to tell a login never written from one
        written and not sent."""
        rows = []
        databases = [os.path.join(folder, "Cookies") for folder, _, files in os.walk(self.home) if "Cookies" in files]
        for db in databases:
            with sqlite3.connect("file:%s?mode=ro" % db, uri=True) as connection:
                rows += connection.execute("SELECT host_key, name, value, is_persistent FROM cookies WHERE name = ?",
                                           (SESSION_COOKIE,)).fetchall()
        return "session cookies on disk: %r" % rows

    def test_each_opening_is_a_new_dialog_on_the_login_page_and_escape_keeps_it(self):
        with self.make_desktop() as desktop, DemoPortal() as portal:
            with Quillmoor(desktop, portal, home=self.home) as program:
                window = program.wait_main_window()
                portal.wait_loaded("home", timeout=60)
                first = open_login_dialog(program, window)
                desktop.key("Escape")
                program.settled()
                self.assertTrue(desktop.is_viewable(first.id), "Escape closed the login dialog")
                # The main window takes no input meanwhile: its buttons do nothing.
                since = portal.now()
                press_button(desktop, window, "求购信息")
                program.probe_page(window_id=first.id)
                self.assertFalse(portal.find("/qg/", since=since))
                close_and_wait_gone(program, first.id)

                since = portal.now()
                second = open_login_dialog(program, window)
                self.assertNotEqual(second.id, first.id)
                self.assertTrue(portal.find("/?PG=LOGIN2", since=since))
                close_and_wait_gone(program, second.id)
                self.assertEqual([w.title for w in program.windows() if w.title == LOGIN_TITLE], [])
                self.assertTrue(program.alive())


if __name__ == "__main__":
    unittest.main(verbosity=2)
