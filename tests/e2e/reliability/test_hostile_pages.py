#!/usr/bin/env python3
"""The view against a failing engine and hostile pages: the page process killed under a
shown page, pages that open windows or throw errors in a loop, new windows with schemes that
must not be handed over, a very large page, and servers that never answer or drop the
connection. One program runs through all of them; after each, a toolbar command must still
load its page."""

import os
import signal
import time
import unittest

import reliability as R
from harness import DemoPortal, Quillmoor, ScriptedDesktop, util
from harness.portal import banner_colour
from webviews import hide_to_tray, press_button

# The engine's error page: no portal banner, and its blue "Reload" button.
ERROR_PAGE_BUTTON = (0x1A, 0x73, 0xE8)
PORTAL_PAGES = ("home", "qg", "gy", "shop", "forum", "large")
# The hostile pages go where the "企业网店" command looks; "求购信息" and "供应信息" stay real.
HOSTILE_AT = "/shop/"
LARGE_PAGE_TIMEOUT = 90
# How long the program waits for a server's first answer.
NO_ANSWER_LIMIT = 30


class HostilePagesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = ScriptedDesktop(tray=True).start()
        cls.portal = DemoPortal().start()
        cls.program = Quillmoor(cls.desktop, cls.portal).start()
        cls.window = cls.program.wait_main_window()
        cls.portal.wait_loaded("home", timeout=60)

    @classmethod
    def tearDownClass(cls):
        cls.program.stop()
        cls.portal.stop()
        cls.desktop.stop()

    def setUp(self):
        self.assertTrue(self.program.alive(), "the program is gone: %s" % self.program.stderr_text()[-2000:])
        self.opened_before = len(self.program.browser_opened())
        self.windows_before = sorted(w.id for w in self.program.windows())

    def tearDown(self):
        self.portal.clear_routes()

    def open_hostile(self, page):
        """Puts a test page at the hostile destination and presses its command."""
        self.portal.route(HOSTILE_AT, page)
        since = self.portal.now()
        R.park_pointer(self.desktop)
        press_button(self.desktop, self.window, "企业网店")
        self.portal.wait_for(HOSTILE_AT, timeout=20, since=since)
        return since

    def assert_nothing_escaped(self):
        """No address reached the system's browser and no window of ours appeared."""
        self.assertEqual(self.program.browser_opened()[self.opened_before:], [])
        self.assertEqual(sorted(w.id for w in self.program.windows()), self.windows_before)
        self.assertTrue(self.program.alive())

    def assert_next_command_works(self, button="求购信息", timeout=30):
        seconds = R.show_page(self.program, self.window, button, timeout=timeout)
        R.report("%s: the next command (%s) loaded in %.2f s" % (self.id().rsplit(".", 1)[-1], button, seconds))
        return seconds

    def error_page_shown(self):
        colours = R.window_colours(self.desktop, self.window.id)
        banners = [p for p in PORTAL_PAGES if colours.get(banner_colour(p), 0) > 500]
        return not banners and colours.get(ERROR_PAGE_BUTTON, 0) > 200

    def test_page_process_killed_under_a_shown_page(self):
        R.show_page(self.program, self.window, "供应信息")
        renderers = util.wait_until(lambda: R.engine_processes(self.program, "renderer"), 10, "a page process")
        for pid in renderers:
            os.kill(pid, signal.SIGKILL)
        util.wait_until(lambda: not any(util.process_alive(p) for p in renderers), 10, "the page process to die")
        R.settle(1)
        self.assertTrue(self.program.alive(), "the program died with its page process")
        self.assertTrue(self.desktop.is_viewable(self.window.id))
        self.assert_next_command_works()
        fresh = R.engine_processes(self.program, "renderer")
        self.assertTrue(fresh and not set(fresh) & set(renderers), (renderers, fresh))
        R.report("page process killed: %s, new page process: %s" % (renderers, fresh))

    def test_windows_opened_in_a_loop_without_a_user_action_go_nowhere(self):
        since = self.open_hostile("/test/window-loop?n=50")
        self.portal.wait_for("window-loop-done", timeout=20, since=since)
        R.settle(2)
        self.assert_nothing_escaped()
        # Not even loaded in the background.
        self.assertEqual(self.portal.find("popup=", since), [])
        self.assert_next_command_works()

    def test_errors_in_a_tight_loop_show_nothing_and_leave_the_program_responsive(self):
        since = self.open_hostile("/test/error-loop")
        # The page marks once a second; a busy machine may stretch that.
        util.wait_until(lambda: len(self.portal.find("error-loop-alive", since)) >= 2, 60,
                        "the error loop to run for a while")
        alive = self.portal.find("error-loop-alive", since)[-1]
        R.report("error loop: %s errors thrown before the next command" % R.query_value(alive, "n"))
        self.assert_nothing_escaped()
        # The load time is printed, not judged: speed belongs to the benchmarks.
        self.assert_next_command_works()
        self.assert_nothing_escaped()

    def test_new_windows_with_other_schemes_are_not_handed_over(self):
        since = self.open_hostile("/test/bad-schemes?auto=1")
        self.portal.wait_loaded("bad-schemes", timeout=20, since=since)
        self.program.wait_page_shown("bad-schemes")
        # Then the same addresses with a user's press: links with a target and window.open.
        for kind in ("file", "js", "custom"):
            for element in ("link-" + kind, "open-" + kind):
                with self.subTest(element=element):
                    self.program.click_element("bad-schemes", element)
                    R.settle(0.5)
                    self.assert_nothing_escaped()
        R.settle(1.5)
        self.assert_nothing_escaped()
        self.assert_next_command_works()

    def test_a_very_large_page_leaves_the_view_responsive(self):
        since = self.open_hostile("/test/large?mb=20")
        # While the page streams in, the toolbar still works and a smaller page replaces it.
        # The page process is busy with the large page: on a loaded machine leaving it takes
        # tens of seconds (printed), which is the engine's time, not the program's.
        R.settle(1)
        self.assert_next_command_works("供应信息", timeout=LARGE_PAGE_TIMEOUT)
        # Then the whole page, loaded to its end, and another command after it. Meanwhile the
        # program's own window answers: it hides to the tray and comes back.
        since = self.open_hostile("/test/large?mb=20")
        started = time.time()
        where = self.desktop.window_geometry(self.window.id)
        hide_to_tray(self.program, self.window.id)
        R.settle(0.5)
        R.restore(self.program, self.window.id, where)
        R.report("hidden and restored while the 20 MB page loads in %.2f s" % (time.time() - started))
        self.portal.wait_loaded("large", timeout=3 * LARGE_PAGE_TIMEOUT, since=since)
        R.report("20 MB page loaded in %.1f s" % (time.time() - started))
        self.program.wait_page_shown("large", timeout=LARGE_PAGE_TIMEOUT)
        self.assert_next_command_works(timeout=LARGE_PAGE_TIMEOUT)
        self.assertTrue(self.program.alive())

    def test_a_dropped_connection_shows_the_error_page(self):
        R.show_page(self.program, self.window, "供应信息")
        self.open_hostile("/test/drop")
        util.wait_until(self.error_page_shown, 20, "the engine's error page")
        self.assert_nothing_escaped()
        self.assert_next_command_works()

    def test_a_server_that_never_answers_gives_way_to_an_error_page(self):
        R.show_page(self.program, self.window, "供应信息")
        self.open_hostile("/test/hang")
        asked = time.time()
        # The program gives a silent server NO_ANSWER_LIMIT seconds, then shows its error page
        # in place of the page before.
        util.wait_until(self.error_page_shown, NO_ANSWER_LIMIT + 30, "the error page for a server that never answers")
        R.report("a server that never answers: error page %.1f s after the request" % (time.time() - asked))
        self.assertGreaterEqual(time.time() - asked, NO_ANSWER_LIMIT - 1)
        self.assert_nothing_escaped()
        self.assert_next_command_works()

    def test_a_server_that_never_answers_does_not_hold_up_the_next_command(self):
        R.show_page(self.program, self.window, "供应信息")
        self.open_hostile("/test/hang")
        R.settle(3)
        self.assertTrue(self.program.alive())
        self.assert_next_command_works()
        # The request left hanging is dropped with the navigation that replaced it.
        R.settle(1)
        self.program.wait_page_shown("qg")


if __name__ == "__main__":
    unittest.main(verbosity=2)
