#!/usr/bin/env python3
"""The login and the program's end under stress: two instances on one browsing profile (as
runs without a session bus, where a second start cannot hand over to the first), a signal right
after a login, every ending signal in every state, no secret in the program's
output, and the end of the desktop session told by a real XSMP session manager."""

import os
import shutil
import signal
import sqlite3
import tempfile
import time
import unittest

import reliability as R
from harness import DemoPortal, Quillmoor, ScriptedDesktop, util
from harness.session_manager import TestSessionManager
from webviews import LOGIN_TITLE, hide_to_tray, open_login_dialog, restore_from_tray, wait_window

# How long the engine gathers cookies before it writes them by itself.
COOKIE_BATCH_SECONDS = 30
PASSWORDS = {"alice": "Pw-alice-3f9a-secret", "bob": "Pw-bob-81c2-secret"}


def cookie_databases(home):
    found = []
    for root, _, files in os.walk(os.path.join(home, ".local", "share")):
        found += [os.path.join(root, f) for f in files if f == "Cookies"]
    return found


class LifecycleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = ScriptedDesktop(tray=True).start()
        cls.portal = DemoPortal().start()

    @classmethod
    def tearDownClass(cls):
        cls.portal.stop()
        cls.desktop.stop()

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="quillmoor-reliability-home-")
        self.addCleanup(shutil.rmtree, self.home, True)

    def start(self, env=None):
        program = Quillmoor(self.desktop, self.portal, home=self.home, env=env).start()
        self.addCleanup(program.stop)
        window = program.wait_main_window()
        return program, window

    def assert_no_secret_in_output(self, program, *secrets):
        output = program.stdout_text() + program.stderr_text()
        for secret in secrets:
            self.assertTrue(secret)
            self.assertNotIn(secret, output)

    def user_of_a_new_instance(self):
        """The portal user a freshly started instance browses as (None: logged out)."""
        since = self.portal.now()
        program, _ = self.start()
        record = self.portal.wait_for("/?PG=HOME", timeout=60, since=since)
        self.portal.wait_loaded("home", timeout=60, since=since)
        program.terminate()
        R.wait_ended_cleanly(self, program)
        return record["user"], R.session_token_of(record)

    def test_signal_right_after_a_login_keeps_the_login(self):
        program, window = self.start()
        self.portal.wait_loaded("home", timeout=60)
        token, _ = R.log_in(program, window, "alice", PASSWORDS["alice"], close_dialog=False)
        # The dialog is still open on the page that set the cookie: end at once.
        program.terminate(signal.SIGTERM)
        posted = self.portal.find(lambda r: r["method"] == "POST")[-1]
        gap = time.time() - posted["time"]
        R.report("SIGTERM %.2f s after the login was answered" % gap)
        # The case's premise, not the program's speed: the signal comes before the engine's
        # own batched write of the cookies (every 30 s or so) could have saved the login.
        self.assertLess(gap, COOKIE_BATCH_SECONDS / 2, "the signal came after the engine's own write")
        R.wait_ended_cleanly(self, program)
        self.assert_no_secret_in_output(program, PASSWORDS["alice"], token)
        self.assertEqual(self.user_of_a_new_instance(), ("alice", token))

    def test_two_instances_on_one_profile(self):
        # With the session bus a second start hands over to the first and ends; without one
        # each start runs on its own, and both write the one profile.
        no_bus = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"}
        first, first_window = self.start(no_bus)
        second, second_window = self.start(no_bus)
        self.portal.wait_loaded("home", timeout=60)
        tokens = {}
        for user, program, window in (("alice", first, first_window), ("bob", second, second_window)):
            R.bring_to_front(program, window)
            tokens[user], _ = R.log_in(program, window, user, PASSWORDS[user])
        # Both browse, each with its own login.
        for _ in range(3):
            for user, program, window in (("alice", first, first_window), ("bob", second, second_window)):
                R.bring_to_front(program, window)
                for button in ("求购信息", "供应信息", "企业网店"):
                    since = self.portal.now()
                    R.show_page(program, window, button)
                    record = self.portal.wait_for("/%s/" % R.PAGE_OF[button], timeout=20, since=since)
                    self.assertEqual(record["user"], user, "instance of %s browsed as %s" % (user, record["user"]))
        for program, user in ((first, "alice"), (second, "bob")):
            self.assertTrue(program.alive())
            program.terminate()
            R.wait_ended_cleanly(self, program)
            self.assert_no_secret_in_output(program, PASSWORDS[user], tokens[user])

        databases = cookie_databases(self.home)
        self.assertTrue(databases, "no cookie store was written")
        for path in databases:
            with sqlite3.connect("file:%s?mode=ro" % path, uri=True) as db:
                self.assertEqual(db.execute("PRAGMA integrity_check").fetchone(), ("ok",), path)
        user, token = self.user_of_a_new_instance()
        R.report("two instances: after both ended a new instance browses as %s" % user)
        # Each instance keeps its cookies in memory and writes them to the shared store as it
        # goes and when it ends; the session cookie of the two logins has one name, path and
        # domain, so the store keeps the one written first. Either login is a sound outcome.
        self.assertIn(user, tokens)
        self.assertEqual(token, tokens[user])

    def test_each_ending_signal_in_each_state(self):
        states = {
            "shown": lambda program, window: None,
            "hidden": lambda program, window: hide_to_tray(program, window.id),
            "login open": lambda program, window: open_login_dialog(program, window),
        }
        for state, enter in states.items():
            for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                with self.subTest(state=state, signal=sig.name):
                    program, window = self.start()
                    R.tray_icon_with_tip(self.desktop, program.pid)
                    enter(program, window)
                    if state == "login open":
                        self.assertTrue(wait_window(program, LOGIN_TITLE))
                    program.terminate(sig)
                    R.wait_ended_cleanly(self, program)
                    self.assertEqual(program.windows(), [])
                    R.report("%s while %s: exit code %s, icon gone, no process left"
                             % (sig.name, state, program.exit_code))

    def test_a_stalled_end_ends_on_a_second_signal_or_by_its_limit(self):
        """The wind-down made to stall for ever (a test hook): a second signal ends the program
        at once, and without one the limit does; each says so and leaves nothing behind."""
        roads = {
            # how the end is forced, the exit code, what the program says
            "second SIGTERM": (signal.SIGTERM, 128 + signal.SIGTERM, "while ending: ending at once"),
            "second SIGINT": (signal.SIGINT, 128 + signal.SIGINT, "while ending: ending at once"),
            "the limit": (None, 124, "after the end began: ending at once"),
        }
        for road, (second, code, said) in roads.items():
            with self.subTest(road=road):
                program = Quillmoor(self.desktop, self.portal, home=self.home,
                                    env={"QUILLMOOR_TEST_STALL_WIND_DOWN": "1"}).start()
                self.addCleanup(program.stop)
                program.wait_main_window()
                program.terminate(signal.SIGTERM)
                # Stalled: the window is gone, the process is not.
                util.wait_until(lambda: "the wind-down stalls" in program.stderr_text(), 30, "the stalled wind-down")
                self.assertTrue(program.alive())
                if second is not None:
                    program.terminate(second)
                self.assertEqual(program.wait_exit(30), code)
                self.assertIn(said, program.stderr_text())
                leftovers = util.poll(lambda: not util.session_members(program.pid), 10)
                self.assertTrue(leftovers, "processes of ours left: %s"
                                % [R.cmdline(p)[:80] for p in util.session_members(program.pid)])
                R.report("a stalled end, %s: exit code %d" % (road, code))


class SessionEndTest(unittest.TestCase):
    """The program as a client of a real session manager: a checkpoint and a cancelled log-out
    leave the close rule standing, "die" ends the program, and it never asks the manager to
    call the end off."""

    def test_checkpoint_cancelled_log_out_and_die(self):
        manager = TestSessionManager()
        self.addCleanup(manager.stop)
        with ScriptedDesktop(tray=True) as desktop, DemoPortal() as portal, \
                Quillmoor(desktop, portal, env={"SESSION_MANAGER": manager.address}) as program:
            window = program.wait_main_window()
            R.tray_icon_with_tip(desktop, program.pid)
            manager.expect("registered")

            for step, commands in (("checkpoint", ["checkpoint", "complete"]),
                                   ("cancelled log-out", ["shutdown", "cancel"])):
                with self.subTest(step=step):
                    manager.send(commands[0])
                    manager.expect("save-done success=1")
                    manager.send(commands[1])
                    # The close rule stands: the close button hides to the icon.
                    hide_to_tray(program, window.id)
                    program.settled()
                    self.assertTrue(program.alive(), "closing after the %s ended the program" % step)
                    restore_from_tray(program, window.id)
                    R.report("after the %s the close button hides the window" % step)

            hide_to_tray(program, window.id)
            manager.send("shutdown")
            manager.expect("save-done success=1")
            manager.send("die")
            R.wait_ended_cleanly(self, program)
            self.assertEqual(program.windows(), [])
            R.report("die while hidden: exit code %s, icon gone, no process left" % program.exit_code)

        # Never a request to interact (the road to a cancel) nor a cancel.
        self.assertNotIn("interact-request", manager.said)
        self.assertNotIn("interact-done cancel=1", manager.said)
        self.assertEqual([line for line in manager.said if line.startswith("save-done")], ["save-done success=1"] * 3)


if __name__ == "__main__":
    unittest.main(verbosity=2)
