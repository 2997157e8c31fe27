#!/usr/bin/env python3
"""One Quillmoor at a time: a start while the program runs on the same browsing profile
brings its window back, as a left press on its tray icon does, and ends with code 0, with
no window, icon or engine of its own; a start on another profile (another HOME) is another
program; a start while the program ends runs the program itself once it has ended. The
tests of a class share one program and run in the order of their names."""

import os
import signal
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import ProgramTestCase, Quillmoor, util  # noqa: E402
from harness.launch_feedback import LaunchFeedback  # noqa: E402
from tray_cases import EXIT  # noqa: E402
from webviews import (LOGIN_TITLE, another_program_in_front, hide_to_tray, open_login_dialog,  # noqa: E402
                      our_tray_icons, start_again, wait_our_tray_icon)

# The later start says when it asks the running program to come back: from then on it has
# decided not to run the program itself.
ASKING = "asks the running Quillmoor to come back"
INSTANCE_LOG = {"QT_LOGGING_RULES": "quillmoor.instance.debug=true"}


class OneAtATimeCases:
    """What a later start does, on a desktop with a tray host."""

    def start_again_and_wait(self):
        again = start_again(self.program)
        self.addCleanup(again.stop)
        self.assertEqual(again.wait_exit(60), 0, again.stderr_text()[-2000:])
        return again

    def assert_back_in_front(self, active=None):
        window = self.window.id
        util.wait_until(lambda: self.desktop.is_viewable(window), 15, "the main window to come back")
        active = active or window
        util.wait_until(lambda: self.desktop.active_window() == active, 15,
                        "0x%x to have the focus (active: %s)" % (active, self.desktop.active_window()))
        self.assertTrue(self.desktop.taskbar_has("Quillmoor"))
        self.program.settled()
        self.assertEqual([w.id for w in self.program.windows() if w.title == "Quillmoor"], [window])
        self.assertEqual(len(our_tray_icons(self.desktop, self.program.pid)), 1)

    def test_1_while_hidden_in_the_tray_a_later_start_waits_for_the_program_and_has_nothing_of_its_own(self):
        wait_our_tray_icon(self.desktop, self.program.pid)
        hide_to_tray(self.program, self.window.id)
        # The running program does not answer for now: the later start waits for it, as it
        # does for one that is still starting, and meanwhile it has to show what it made.
        self.program.terminate(signal.SIGSTOP)
        self.addCleanup(self.program.terminate, signal.SIGCONT)
        again = start_again(self.program, env=INSTANCE_LOG)
        self.addCleanup(again.stop)
        util.wait_until(lambda: ASKING in again.stderr_text(), 60, "the later start to ask the running program")
        self.assertTrue(again.alive())
        self.assertEqual(again.helpers(), [], "the later start started an engine of its own")
        self.assertEqual(again.windows(), [])
        self.assertEqual(our_tray_icons(self.desktop, again.pid), [])

        self.program.terminate(signal.SIGCONT)
        self.assertEqual(again.wait_exit(60), 0, again.stderr_text()[-2000:])
        self.assert_back_in_front()
        self.assertEqual(util.wait_session_gone(again.pid, 15), [])

    def test_2_while_minimised(self):
        self.desktop.minimize_window(self.window.id)
        util.wait_until(lambda: not self.desktop.taskbar_has("Quillmoor"), 10, "the taskbar entry to go")
        self.start_again_and_wait()
        self.assert_back_in_front()

    def test_3_behind_the_window_of_another_program(self):
        other = another_program_in_front(self)
        self.start_again_and_wait()
        self.assert_back_in_front()
        self.assertNotEqual(self.desktop.active_window(), other)

    def test_4_while_the_login_dialog_is_open_it_comes_back_in_front(self):
        dialog = open_login_dialog(self.program, self.window)
        self.addCleanup(self.close_dialog, dialog.id)
        logins = len(self.portal.find(lambda r: "PG=LOGIN" in r["path"]))
        # With the dialog open the main window takes no close: a minimise hides both to the icon.
        self.desktop.minimize_window(self.window.id)
        util.wait_until(lambda: not self.desktop.is_viewable(self.window.id), 10, "the main window to hide")
        util.wait_until(lambda: not self.desktop.is_viewable(dialog.id), 10, "the login dialog to go with the window")
        self.start_again_and_wait()
        util.wait_until(lambda: self.desktop.is_viewable(dialog.id), 15, "the login dialog to come back")
        self.assert_back_in_front(active=dialog.id)
        self.assertEqual([w.id for w in self.program.windows() if w.title == LOGIN_TITLE], [dialog.id])
        # The same dialog, its page not loaded again.
        self.assertEqual(len(self.portal.find(lambda r: "PG=LOGIN" in r["path"])), logins)

    def close_dialog(self, dialog_id):
        if self.desktop.window_geometry(dialog_id) is not None:
            self.desktop.close_window(dialog_id)
            util.wait_until(lambda: self.desktop.window_geometry(dialog_id) is None
                            or not self.desktop.is_viewable(dialog_id), 10, "the login dialog to close")

    def test_5_a_start_on_another_profile_is_another_program(self):
        with Quillmoor(self.desktop, self.portal) as other:
            other_window = other.wait_main_window()
            wait_our_tray_icon(self.desktop, other.pid)
            self.assertTrue(self.desktop.is_viewable(other_window.id))
            self.assertNotEqual(other.home, self.program.home)
            self.assertTrue(self.program.alive())
            other.terminate()
            self.assertEqual(other.wait_exit(30), 0)
        # The first program still answers for its own profile.
        hide_to_tray(self.program, self.window.id)
        self.start_again_and_wait()
        self.assert_back_in_front()

    def test_6_the_start_hands_its_startup_id_over_and_the_launcher_hears_the_start_end(self):
        # As a launcher starts the program: a startup id with the time of the user's press,
        # while the user's last window is another program's.
        with LaunchFeedback(self.desktop.display) as launcher:
            for name, template, announced in (("launcher's id", "quillmoor-test-%d_TIME%d", True),
                                               ("a second key smuggled in", "x%d SCREEN=7 NAME=y_TIME%d", False)):
                with self.subTest(token=name):
                    if self.desktop.is_viewable(self.window.id):
                        hide_to_tray(self.program, self.window.id)
                    another_program_in_front(self)
                    token = template % (os.getpid(), launcher.server_time())
                    again = start_again(self.program, env={"DESKTOP_STARTUP_ID": token})
                    self.addCleanup(again.stop)
                    self.assertEqual(again.wait_exit(60), 0, again.stderr_text()[-2000:])
                    self.assert_back_in_front()
                    if announced:
                        util.wait_until(lambda: "remove: ID=" + token in launcher.messages(), 15,
                                        "the start's end (heard: %s)" % launcher.messages())
                    else:
                        self.assertEqual([m for m in launcher.messages() if "SCREEN=7" in m], [])

    def test_7_a_start_while_the_program_ends_runs_the_program_once_it_has_ended(self):
        # The user quits from the menu and starts the program again at once: the start finds
        # the program closing or still writing its browsing state, and must not hand over to
        # it. (The program's window log says when the exit was chosen.)
        self.desktop.tray.pick(wait_our_tray_icon(self.desktop, self.program.pid), EXIT)
        util.wait_until(lambda: "exit chosen from the tray menu" in self.program.stderr_text(), 15, "the exit")
        again = start_again(self.program, env=INSTANCE_LOG)
        self.addCleanup(again.stop)
        self.assertEqual(self.program.wait_exit(30), 0)
        window = again.wait_main_window()
        self.assertTrue(self.desktop.is_viewable(window.id))
        wait_our_tray_icon(self.desktop, again.pid)
        self.assertTrue(again.alive())


class OneAtATimeOnTint2(OneAtATimeCases, ProgramTestCase):
    tray = "tint2"


class OneAtATimeOnSni(OneAtATimeCases, ProgramTestCase):
    tray = "sni"


class WithoutSessionBus(unittest.TestCase):
    def test_without_a_session_bus_each_start_runs_on_its_own(self):
        from harness import DemoPortal, ScriptedDesktop
        no_bus = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"}
        with ScriptedDesktop(tray=True) as desktop, DemoPortal() as portal:
            with Quillmoor(desktop, portal, env=no_bus) as first:
                first.wait_main_window()
                with Quillmoor(desktop, portal, home=first.home, env=no_bus) as second:
                    second.wait_main_window()
                    self.assertTrue(first.alive())


if __name__ == "__main__":
    unittest.main(verbosity=2)
