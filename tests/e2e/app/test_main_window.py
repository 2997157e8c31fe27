#!/usr/bin/env python3
"""The main window driven from outside: start-up, the toolbar commands, the logo, the close
rule and the end on a signal."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import ProgramTestCase, util  # noqa: E402
from webviews import press_button  # noqa: E402


class MainWindowTest(ProgramTestCase):

    def main_url(self, path):
        return "http://%s%s" % (self.portal.main_host, path)

    def test_1_start_shows_the_home_page_in_a_centred_window(self):
        home = self.portal.find(self.main_url("/?PG=HOME"))
        self.assertTrue(home, self.portal.urls())
        self.assertTrue(home[0]["absolute_form"])
        # Centred on the screen's work area (the panel takes the bottom): within a frame's size.
        # Read as it is now: a window manager on a busy machine may still be placing it when
        # the window is first seen (weston has moved it after its first map).
        screen_w = 1280

        def geometry():
            return self.desktop.window_geometry(self.window.id)

        def centred():
            x, _, width, height = geometry()
            return (width, height) == (974, 562) and abs(x + width / 2 - screen_w / 2) <= 12

        if not util.poll(centred, 10):
            self.fail("the window is at %s, not centred at 974 x 562" % (geometry(),))
        self.program.wait_page_shown("home")

    def test_1a_no_opengl_driver_is_loaded(self):
        # The program draws in software: a driver loaded only to be probed costs the start-up
        # a good part of its time (with a software driver, its compiler too) and the memory.
        self.program.wait_page_shown("home")
        with open("/proc/%d/maps" % self.program.pid, encoding="utf-8") as maps:
            drivers = sorted({line.split()[-1] for line in maps
                              if any(name in line for name in ("libGLX_mesa", "libEGL_mesa", "_dri.so"))})
        self.assertEqual(drivers, [])

    def test_2_each_toolbar_button_requests_its_address(self):
        forum_url = "http://%s/" % self.portal.forum_host
        expected = {"求购信息": self.main_url("/qg/"), "供应信息": self.main_url("/gy/"),
                    "企业网店": self.main_url("/shop/"), "论坛": forum_url}
        for name in expected:
            with self.subTest(button=name):
                since = self.portal.now()
                press_button(self.desktop, self.window, name)
                record = self.portal.wait_for(lambda r: r["url"] == expected[name] and r["method"] == "GET",
                                              timeout=20, since=since)
                self.assertEqual(record["url"], expected[name])

    def test_3_logo_opens_home_in_the_system_browser_and_leaves_the_view(self):
        since = self.portal.now()
        window_x, window_y, _, _ = self.desktop.window_geometry(self.window.id)
        logo_x, logo_y = window_x + 307 + 60, window_y + 2 + 30
        self.desktop.click(logo_x, logo_y)
        opened = util.poll(lambda: self.program.browser_opened(), 10)
        self.assertTrue(opened, "nothing reached the system browser")
        self.assertEqual(opened[-1]["args"], [self.main_url("/?PG=HOME")])
        # The view must request nothing: a navigation would have started before the page
        # reports a press that came after the logo's. The engine's fetch of the shown page's
        # icon is no navigation: on a slow run it comes after the page has loaded.
        self.program.probe_page()
        pages = [r["url"] for r in self.portal.find(
            lambda r: not r["path"].startswith("/__") and r["path"] != "/favicon.ico", since)]
        self.assertEqual(pages, [])

    def test_4_close_button_keeps_the_process_running(self):
        self.desktop.close_window(self.window.id)
        util.wait_until(lambda: not self.desktop.is_viewable(self.window.id), 10, "the window to go")
        self.program.settled()
        self.assertTrue(self.program.alive())
        self.assertFalse(self.desktop.taskbar_has("Quillmoor"))

    def test_5_sigterm_ends_with_exit_code_0_and_leaves_no_process(self):
        helpers = self.program.helpers()
        session = self.program.pid
        self.program.terminate()
        self.assertEqual(self.program.wait_exit(30), 0)
        self.assertEqual(util.wait_session_gone(session), [])
        self.assertFalse(any(util.process_alive(pid) for pid in helpers))


if __name__ == "__main__":
    unittest.main(verbosity=2)
