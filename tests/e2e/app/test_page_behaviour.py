#!/usr/bin/env python3
"""What the view does with a page: no context menus, the Ctrl-shortcut rule, silent script
errors, new windows handed to the system's browser, and the page's boxes."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import ProgramTestCase, util  # noqa: E402
from webviews import (PAGE_BOX_TITLE, popup_menus, press_button, press_keys_exactly, window_icon,  # noqa: E402
                      wait_window)

# Test pages put at the main window's destinations.
ROUTES = {"/qg/": "/test/keys", "/gy/": "/test/script-error", "/shop/": "/test/new-window",
          "/?PG=HOME": "/test/alert"}
BUTTON_OF = {"keys": "求购信息", "script-error": "供应信息", "new-window": "企业网店"}


class PageBehaviourTest(ProgramTestCase):
    routes = ROUTES
    first_page = "alert"

    def show(self, page):
        since = self.portal.now()
        press_button(self.desktop, self.window, BUTTON_OF[page])
        self.portal.wait_loaded(page, timeout=20, since=since)
        self.program.wait_page_shown(page)
        return since

    def test_alert_is_our_box_with_the_application_icon(self):
        self.program.wait_page_shown("alert")
        self.program.click_element("alert", "alert-btn")
        box = wait_window(self.program, PAGE_BOX_TITLE)
        icon = window_icon(self.desktop, box.id)
        self.assertTrue(icon, "the page box has no icon")
        self.assertEqual(icon, window_icon(self.desktop, self.window.id))
        self.desktop.key("Return")
        answer = self.portal.wait_for(lambda r: r["path"].startswith("/__answer"), timeout=10)
        self.assertIn("kind=alert", answer["path"])

    def test_keys_ctrl_shortcut_rule(self):
        since = self.show("keys")
        self.program.click_element("keys", "field")
        # Caught: either Ctrl with N, with or without Shift, and right Ctrl with right Alt.
        # Passed on: Ctrl+M, and left Alt with Ctrl+N. A plain key last, to know all arrived.
        def chord(*keys):
            press_keys_exactly(self.desktop, *keys)
            self.program.settled()

        chord("Control_L", "n")
        chord("Control_R", "n")
        chord("Control_L", "Shift_L", "n")
        chord("Control_R", "Shift_R", "n")
        chord("Control_R", "Alt_R", "n")
        chord("Control_L", "m")
        chord("Control_L", "Alt_L", "n")
        chord("x")

        def keydowns():
            keys = sorted(self.portal.reports("key", since), key=lambda q: int(q["seq"]))
            return [(k["key"].lower(), k["ctrlKey"], k["altKey"]) for k in keys
                    if k["type"] == "keydown" and k["key"] not in ("Control", "Shift", "Alt", "AltGraph")]

        util.wait_until(lambda: ("x", "0", "0") in keydowns(), 10, "the plain key to reach the page")
        downs = keydowns()
        self.assertIn(("m", "1", "0"), downs)
        self.assertIn(("n", "1", "1"), downs)  # Ctrl+Alt+N with the left Alt is not caught
        self.assertEqual([d for d in downs if d[0] == "n"], [("n", "1", "1")], downs)
        self.assertEqual(len(self.program.windows()), 1, "a new window appeared")
        self.assertEqual(self.program.browser_opened(), [])

    def test_right_click_shows_no_menu_anywhere(self):
        self.show("keys")
        field = self.portal.layout("keys", "field")
        ox, oy, _ = self.program.view_origin()
        spots = {"form field": (ox + field["x"] + 10, oy + field["y"] + field["h"] // 2),
                 "background": (ox + 300, oy + 300),
                 "banner": (ox + 40, oy + 20)}
        for what, (x, y) in spots.items():
            with self.subTest(spot=what):
                since = self.portal.now()
                self.desktop.click(x, y, button=3)
                # A menu would be asked for once the page has had the press.
                self.portal.wait_for(lambda r: r["path"].startswith("/__click?") and "button=2" in r["path"],
                                     timeout=10, since=since)
                self.program.settled()
                self.assertEqual(popup_menus(self.desktop, self.program.pid), [])
        self.desktop.key("Escape")

    def test_script_error_shows_nothing_and_later_scripts_run(self):
        since = self.show("script-error")
        self.portal.wait_for(lambda r: "later-script-ran" in r["path"], timeout=10, since=since)
        self.program.probe_page()
        self.assertEqual([w.title for w in self.program.windows()], ["Quillmoor"])

    def test_new_window_link_goes_to_the_system_browser_and_the_view_keeps_its_page(self):
        self.show("new-window")
        since = self.portal.now()
        self.program.click_element("new-window", "link-blank")
        opened = util.wait_until(lambda: self.program.browser_opened(), 10, "the system browser")
        self.assertEqual(opened[-1]["args"], ["http://%s/gy/" % self.portal.main_host])
        self.program.probe_page()
        pages = [r["url"] for r in self.portal.find(lambda r: not r["path"].startswith("/__"), since)]
        self.assertEqual(pages, [])
        self.program.wait_page_shown("new-window")
        self.assertEqual([w.title for w in self.program.windows()], ["Quillmoor"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
