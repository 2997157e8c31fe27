#!/usr/bin/env python3
"""The view against a failing engine and hostile pages: the page process killed under a
shown page, pages that open windows or throw errors in a loop, new windows and the page's own
navigations to other handlers of the desktop, downloads that name where they go, a box with a
very long text, a log-in prompt asked again and again, a very large page, and servers that
never answer or drop the connection. One program runs through all of them; after each, a
toolbar command must still load its page. (Boxes in a loop, which end the program, are in
test_page_box_loops.py.)"""

import os
import shutil
import signal
import time
import unittest
from urllib.parse import urlencode

import reliability as R
from harness import DemoPortal, Quillmoor, ScriptedDesktop, util
from harness.portal import banner_colour
from webviews import PAGE_BOX_TITLE, hide_to_tray, press_button

# The error page (the engine's, or ours for a silent server or a dead page process): no portal
# banner, and its blue "Reload" button.
ERROR_PAGE_BUTTON = (0x1A, 0x73, 0xE8)
PORTAL_PAGES = ("home", "qg", "gy", "shop", "forum", "large")
# The hostile pages go where the "企业网店" command looks; "求购信息" and "供应信息" stay real.
HOSTILE_AT = "/shop/"
LARGE_PAGE_TIMEOUT = 90
# How long the program waits for a server's first answer.
NO_ANSWER_LIMIT = 30
SAVE_TITLE = "保存文件"
PROGRESS_TITLE = "下载"
LOGIN_PROMPT_TITLE = "需要登录"
# What every attachment of the demo portal holds.
ATTACHMENT = b"Zorvani attachment\r\n"
# The page's own addresses of other handlers (tests/fixtures/demo_portal.py OTHER_HANDLERS).
MAIL_ADDRESS = "mailto:sales@zorvani.com"


def colour_top(desktop, window_id, colour, x_offset):
    """The first y (root) from the window's top where column x_offset has `colour`, or None."""
    x, y, _, height = desktop.window_geometry(window_id)
    for offset, pixel in enumerate(desktop.column(x + x_offset, y, height)):
        if pixel == colour:
            return y + offset
    return None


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
        # In place of an empty view: the error page, in the program's language, with a button
        # that loads the page again.
        util.wait_until(self.error_page_shown, 20, "the error page after the page process died")
        self.assertTrue(self.program.alive(), "the program died with its page process")
        self.assertTrue(self.desktop.is_viewable(self.window.id))
        x = self.desktop.window_geometry(self.window.id)[0]
        top = util.wait_until(lambda: colour_top(self.desktop, self.window.id, ERROR_PAGE_BUTTON, 110), 10,
                              "the error page's reload button")
        since = self.portal.now()
        R.park_pointer(self.desktop)
        self.desktop.click(x + 110, top + 6)
        self.portal.wait_loaded("gy", timeout=30, since=since)
        self.program.wait_page_shown("gy")
        fresh = R.engine_processes(self.program, "renderer")
        self.assertTrue(fresh and not set(fresh) & set(renderers), (renderers, fresh))
        R.report("page process killed: %s, new page process: %s" % (renderers, fresh))
        # And once more, the next command after it.
        for pid in fresh:
            os.kill(pid, signal.SIGKILL)
        util.wait_until(self.error_page_shown, 20, "the error page after the second page process died")
        self.assert_next_command_works()

    def test_windows_opened_in_a_loop_without_a_user_action_go_nowhere(self):
        since = self.open_hostile("/test/window-loop?n=50")
        self.portal.wait_for("window-loop-done", timeout=20, since=since)
        self.program.probe_page()
        self.assert_nothing_escaped()
        # Not even loaded in the background.
        self.assertEqual(self.portal.find("popup=", since), [])
        self.assert_next_command_works()

    def test_a_burst_of_300_windows_leaves_the_next_command_working(self):
        since = self.open_hostile("/test/window-loop?n=300")
        self.portal.wait_for("window-loop-done", timeout=30, since=since)
        self.assert_nothing_escaped()
        self.assertEqual(self.portal.find("popup=", since), [])
        # A toolbar press right after the burst shows its page; how soon is printed, not judged.
        self.assert_next_command_works()

    def test_the_page_cannot_reach_other_handlers(self):
        """Scripts, redirects, a form and clicks on links to other handlers in the page's own
        frame: nothing reaches the desktop, and the page stays."""
        since = self.open_hostile("/test/schemes?auto=1")
        self.portal.wait_for("schemes-script-done", timeout=20, since=since)
        self.program.probe_page()
        self.assert_nothing_escaped()
        for element in ("link-qmx", "link-smb", "link-tel", "redirect-qmx", "redirect-smb", "redirect-mailto",
                        "form-qmx"):
            with self.subTest(element=element):
                self.program.click_element("schemes", element)
                self.program.probe_page()
                self.assert_nothing_escaped()
                # Still the same page: nothing replaced it.
                self.program.wait_page_shown("schemes", timeout=5)
        self.assert_nothing_escaped()
        self.assert_next_command_works()

    def test_a_mail_link_click_hands_over_once(self):
        self.open_hostile("/test/schemes")
        self.portal.wait_loaded("schemes", timeout=20)
        self.program.wait_page_shown("schemes")
        self.program.click_element("schemes", "link-mailto")
        util.wait_until(lambda: len(self.program.browser_opened()) > self.opened_before, 10, "the mail hand-over")
        # Nothing more after it: one click, one address.
        self.program.probe_page()
        opened = self.program.browser_opened()[self.opened_before:]
        self.assertEqual([o["args"] for o in opened], [[MAIL_ADDRESS]])
        # A press on a button whose script goes to five mail addresses: the press landed on
        # none of their links, and none is handed over.
        since = self.portal.now()
        self.program.click_element("schemes", "mail-burst")
        self.portal.wait_for("mail-burst-done", timeout=10, since=since)
        self.program.probe_page()
        self.assertEqual(self.program.browser_opened()[self.opened_before + 1:], [])
        self.assert_next_command_works()

    def test_downloads_go_to_the_download_folder(self):
        downloads = os.path.join(self.program.home, "Downloads")
        # name the server sends, a place it must not reach (relative to the home)
        cases = [
            ("absolute path", "/etc/cron.d/x", None),
            ("climb out", "../.config/autostart/x.desktop", ".config/autostart/x.desktop"),
            ("leading dot", ".bashrc", ".bashrc"),
            ("empty name", "", None),
            ("no download folder yet", "report.txt", None),
        ]
        for label, name, forbidden in cases:
            with self.subTest(label):
                if label == "no download folder yet":
                    shutil.rmtree(downloads, ignore_errors=True)
                elif os.path.isdir(downloads):
                    for entry in os.listdir(downloads):
                        os.remove(os.path.join(downloads, entry))
                before = set(os.listdir(self.program.home))
                self.open_hostile("/test/attachment?" + urlencode({"name": name}))
                dialog = R.wait_new_window(self.program, SAVE_TITLE)
                # The user takes what the dialog offers.
                self.desktop.key("Return")
                saved = util.wait_until(lambda: os.path.isdir(downloads) and [
                    e for e in os.listdir(downloads) if not e.endswith((".crdownload", ".part", ".download"))], 20,
                    "the file in the download folder")
                self.assertEqual(len(saved), 1, saved)
                self.assertFalse(saved[0].startswith("."), saved)
                with open(os.path.join(downloads, saved[0]), "rb") as f:
                    self.assertEqual(f.read(), ATTACHMENT)
                if forbidden:
                    self.assertFalse(os.path.exists(os.path.join(self.program.home, forbidden)), forbidden)
                # Nothing new beside the download folder in the home (the program's working
                # directory).
                self.assertLessEqual(set(os.listdir(self.program.home)) - before, {"Downloads"})
                R.report("download %r saved as %r" % (name, saved[0]))
                util.wait_until(lambda: dialog.id not in [w.id for w in R.shown_windows(self.program, SAVE_TITLE)],
                                10, "the save dialog to close")
                for progress in R.shown_windows(self.program, PROGRESS_TITLE):
                    R.close_and_wait_gone(self.program, progress.id)

    def test_attachments_in_many_frames_give_one_save_dialog(self):
        since = self.open_hostile("/test/attachment-frames?n=15")
        dialog = R.wait_new_window(self.program, SAVE_TITLE)
        self.desktop.key("Escape")
        util.wait_until(lambda: dialog.id not in [w.id for w in R.shown_windows(self.program, SAVE_TITLE)], 10,
                        "the save dialog to close")
        # The engine holds the other frames back while the dialog is open; they come now, and
        # ask nothing.
        util.wait_until(lambda: len(self.portal.find("/test/attachment?", since)) >= 15, 30,
                        "the 15 attachments requested")
        self.program.settled()
        self.assertEqual(R.shown_windows(self.program, SAVE_TITLE), [])
        self.assert_nothing_escaped()
        self.assert_next_command_works()

    def test_attachments_the_page_started_before_a_press_ask_nothing(self):
        """The frames' downloads come after the user's presses in the page (a slow server):
        those presses did not ask for them, and none asks where to save; a press on a link to
        a file does."""
        self.open_hostile("/test/attachment-frames?n=15&held=1")
        dialog = R.wait_new_window(self.program, SAVE_TITLE)
        self.desktop.key("Escape")
        util.wait_until(lambda: dialog.id not in [w.id for w in R.shown_windows(self.program, SAVE_TITLE)], 10,
                        "the save dialog to close")
        self.program.click_element("attachment-frames", "plain")
        self.program.probe_page()  # a press too
        since = self.portal.now()
        self.portal.release_held()
        util.wait_until(lambda: len(self.portal.find("/__released?", since)) >= 14, 30, "the 14 held attachments")
        # After the engine has had them: the page reports a press made after they came (a save
        # dialog, modal to the window, would keep the press from the page).
        try:
            self.program.probe_page()
        except TimeoutError:
            self.fail("the page took no press; windows shown: %s" % R.shown_windows(self.program, SAVE_TITLE))
        self.assertEqual(R.shown_windows(self.program, SAVE_TITLE), [])
        # The press on a link that asks for a file is the one that gets the save dialog.
        self.program.click_element("attachment-frames", "asked")
        dialog = R.wait_new_window(self.program, SAVE_TITLE)
        self.desktop.key("Escape")
        util.wait_until(lambda: dialog.id not in [w.id for w in R.shown_windows(self.program, SAVE_TITLE)], 10,
                        "the save dialog to close")
        self.assert_nothing_escaped()
        self.assert_next_command_works()

    def test_a_very_long_box_fits_on_the_screen(self):
        since = self.open_hostile("/test/long-alert")
        box = R.wait_new_window(self.program, PAGE_BOX_TITLE)
        x, y, width, height = self.desktop.window_geometry(box.id)
        R.report("a box with a very long text: %dx%d at %d,%d" % (width, height, x, y))
        self.assertTrue(x >= 0 and y >= 0 and x + width <= self.desktop.width and y + height <= self.desktop.height,
                        (x, y, width, height))
        self.desktop.key("Return")
        self.portal.wait_for("kind=long-alert", timeout=20, since=since)
        self.assert_next_command_works()

    def test_a_cancelled_log_in_prompt_is_not_asked_again_for_its_realm(self):
        since = self.open_hostile("/test/auth-loop?realm=same")
        R.wait_new_window(self.program, LOGIN_PROMPT_TITLE)
        self.desktop.key("Escape")
        util.wait_until(lambda: not R.shown_windows(self.program, LOGIN_PROMPT_TITLE), 10, "the prompt to close")
        cancelled = self.portal.now()
        # The page goes on asking for the resource; the prompt stays away.
        util.wait_until(lambda: len(self.portal.find("/test/auth-resource", cancelled)) >= 3, 20,
                        "three more requests for the resource")
        self.assertEqual(R.shown_windows(self.program, LOGIN_PROMPT_TITLE), [])
        self.assertTrue(self.portal.find("/test/auth-resource", since))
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
                    self.program.probe_page()
                    self.assert_nothing_escaped()
        self.assert_next_command_works()

    def test_a_very_large_page_leaves_the_view_responsive(self):
        since = self.open_hostile("/test/large?mb=20")
        # While the page streams in, the toolbar still works and a smaller page replaces it.
        # The page process is busy with the large page: on a loaded machine leaving it takes
        # tens of seconds (printed), which is the engine's time, not the program's. The
        # command is pressed once the page has started to come in.
        self.program.wait_page_shown("large", timeout=LARGE_PAGE_TIMEOUT)
        self.assert_next_command_works("供应信息", timeout=LARGE_PAGE_TIMEOUT)
        # Then the whole page, loaded to its end, and another command after it. Meanwhile the
        # program's own window answers: it hides to the tray and comes back.
        since = self.open_hostile("/test/large?mb=20")
        started = time.time()
        where = self.desktop.window_geometry(self.window.id)
        hide_to_tray(self.program, self.window.id)
        self.program.settled()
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
        # The user waits on the silent server a while before giving up on it.
        R.pause(3)
        self.assertTrue(self.program.alive())
        self.assert_next_command_works()
        # The request left hanging is dropped with the navigation that replaced it.
        self.program.probe_page()
        self.program.wait_page_shown("qg")


if __name__ == "__main__":
    unittest.main(verbosity=2)
