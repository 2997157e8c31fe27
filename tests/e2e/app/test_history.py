#!/usr/bin/env python3
"""Back, forward, reload and stop in the view, by key and by the mouse's side buttons, and
the question before a form is sent again: a reload of an order's answer, or a step back onto
it, sends the order again only after "重新提交"."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import ProgramTestCase, ScriptedDesktop, util  # noqa: E402
from harness.accessibility import AccessibilityBus  # noqa: E402
from webviews import press_button, wait_window  # noqa: E402

RESUBMIT_TITLE = "重新提交表单？"
# Test pages put at the main window's destinations.
ROUTES = {"/qg/": "/test/keys", "/gy/": "/test/order", "/shop/": "/test/slow"}
BUTTON_OF = {"keys": "求购信息", "order": "供应信息", "slow": "企业网店", "forum": "论坛"}
ORDER_PATH = "/test/order"


class HistoryAndReloadTest(ProgramTestCase):
    routes = ROUTES
    # The question's names are read as a screen reader reads them.
    program_env = AccessibilityBus.program_env()

    @classmethod
    def make_desktop(cls):
        return ScriptedDesktop(tray=cls.tray, accessibility="bus")

    def show(self, page):
        since = self.portal.now()
        press_button(self.desktop, self.window, BUTTON_OF[page])
        self.portal.wait_loaded(page, timeout=20, since=since)
        self.program.wait_page_shown(page)

    def expect_page(self, page, since, action):
        """Runs action (a key, a press) and waits until `page` has loaded anew and is shown."""
        action()
        self.portal.wait_loaded(page, timeout=20, since=since)
        self.program.wait_page_shown(page)

    def restore_routes(self):
        self.portal.clear_routes()
        for path, page in ROUTES.items():
            self.portal.route(path, page)

    def page_spot(self):
        """A spot in the page where the test pages have nothing to press."""
        ox, oy, _ = self.program.view_origin()
        return ox + 500, oy + 330

    def orders_sent(self, since):
        return len(self.portal.find(lambda r: r["method"] == "POST" and r["path"].split("?")[0] == ORDER_PATH, since))

    def pages_asked(self, since):
        return [r["path"] for r in self.portal.find(lambda r: not r["path"].startswith("/__"), since)]

    def place_order(self):
        """The order form sent once; returns the time before it was sent."""
        self.show("order")
        since = self.portal.now()
        self.program.click_element("order", "place-order")
        self.portal.wait_loaded("order-done", timeout=20, since=since)
        self.program.wait_page_shown("order-done")
        self.assertEqual(self.orders_sent(since), 1)
        return since

    def answer_resubmit(self, resend):
        """Waits for the question and answers it from the keyboard: the box starts on "取消";
        Tab goes to "重新提交"."""
        box = wait_window(self.program, RESUBMIT_TITLE)
        if resend:
            self.desktop.key("Tab", "space")
        else:
            self.desktop.key("Escape")
        util.wait_until(lambda: not self.desktop.is_viewable(box.id), 10, "the question to close")

    def test_keys_and_mouse_buttons_go_back_and_forward(self):
        self.show("keys")
        self.show("forum")
        x, y = self.page_spot()
        steps = [("Alt+Left", "keys", lambda: self.desktop.key("alt+Left")),
                 ("Alt+Right", "forum", lambda: self.desktop.key("alt+Right")),
                 ("back button", "keys", lambda: self.desktop.click(x, y, button=8)),
                 ("forward button", "forum", lambda: self.desktop.click(x, y, button=9))]
        for name, page, action in steps:
            with self.subTest(name):
                self.expect_page(page, self.portal.now(), action)

    def test_reload_keys_load_the_page_again(self):
        self.show("forum")
        self.program.probe_page()
        for key in ("F5", "ctrl+r", "ctrl+F5", "shift+F5", "ctrl+shift+r"):
            with self.subTest(key):
                self.expect_page("forum", self.portal.now(), lambda: self.desktop.key(key))

    def test_backspace_outside_a_field_does_not_go_back(self):
        self.show("keys")
        self.show("forum")
        self.program.probe_page()  # the page's body has the keyboard, no field
        since = self.portal.now()
        self.desktop.key("BackSpace")
        self.program.probe_page()
        self.assertEqual(self.pages_asked(since), [])
        self.program.wait_page_shown("forum")

    def test_reload_of_an_order_sends_it_again_only_after_resubmit(self):
        since = self.place_order()
        self.desktop.key("F5")
        wait_window(self.program, RESUBMIT_TITLE)
        def names():
            read = [(n["role"], n["name"]) for n in self.desktop.accessibility.tree("quillmoor")]
            return read if ("dialog", RESUBMIT_TITLE) in read else None

        read = util.wait_until(names, 20, "the question in the accessibility tree")
        for expected in (("push button", "重新提交"), ("push button", "取消"), ("label", RESUBMIT_TITLE)):
            self.assertIn(expected, read)
        self.answer_resubmit(resend=False)
        for key in ("F5", "ctrl+r", "ctrl+shift+r"):
            with self.subTest("cancelled", key=key):
                self.desktop.key(key)
                self.answer_resubmit(resend=False)
                self.program.probe_page()
                self.assertEqual(self.orders_sent(since), 1)
                self.program.wait_page_shown("order-done")
        # The page's own reload gets no form from the engine, and asks nothing.
        self.program.click_element("order-done", "page-reload")
        self.program.probe_page()
        self.assertEqual(self.orders_sent(since), 1)
        self.assertEqual([w.title for w in self.program.windows()], ["Quillmoor"])
        before = self.portal.now()
        self.desktop.key("F5")
        self.answer_resubmit(resend=True)
        self.portal.wait_loaded("order-done", timeout=20, since=before)
        self.assertEqual(self.orders_sent(since), 2)

    def test_an_order_answered_by_a_redirect_reloads_without_a_question(self):
        # The forum's button opens an order form whose answer is a redirect to a plain page.
        self.portal.route("/", "/test/order?prg=1", host=self.portal.forum_host)
        self.addCleanup(self.restore_routes)
        since = self.portal.now()
        press_button(self.desktop, self.window, "论坛")
        self.portal.wait_loaded("order", timeout=20, since=since)
        self.program.wait_page_shown("order")
        self.program.click_element("order", "place-order")
        self.portal.wait_loaded("order-done", timeout=20, since=since)
        self.program.wait_page_shown("order-done")
        self.assertEqual(self.orders_sent(since), 1)
        # The page shown came with a plain request: its reload asks nothing and sends no order.
        self.expect_page("order-done", self.portal.now(), lambda: self.desktop.key("F5"))
        self.assertEqual(self.orders_sent(since), 1)
        self.assertEqual([w.title for w in self.program.windows()], ["Quillmoor"])

    def test_back_onto_an_order_asks_before_sending_it_again(self):
        since = self.place_order()
        self.program.click_element("order-done", "to-supply")
        self.program.wait_page_shown("order")
        x, y = self.page_spot()
        for name, action in (("Alt+Left", lambda: self.desktop.key("alt+Left")),
                             ("back button", lambda: self.desktop.click(x, y, button=8))):
            with self.subTest("cancelled", by=name):
                action()
                self.answer_resubmit(resend=False)
                self.program.probe_page()
                self.assertEqual(self.orders_sent(since), 1)
                self.program.wait_page_shown("order")
        before = self.portal.now()
        self.desktop.key("alt+Left")
        self.answer_resubmit(resend=True)
        self.portal.wait_loaded("order-done", timeout=20, since=before)
        self.program.wait_page_shown("order-done")
        self.assertEqual(self.orders_sent(since), 2)
        # Forward leaves the answer for a page asked with GET: no question.
        before = self.portal.now()
        self.expect_page("order", before, lambda: self.desktop.key("alt+Right"))
        self.assertEqual(self.orders_sent(since), 2)

    def test_escape_stops_a_loading_page_and_is_the_page_s_key_otherwise(self):
        self.show("keys")
        since = self.portal.now()
        self.desktop.key("Escape")
        util.wait_until(lambda: [k for k in self.portal.reports("key", since)
                                 if k["type"] == "keydown" and k["key"] == "Escape"], 10, "Escape to reach the page")
        since = self.portal.now()
        press_button(self.desktop, self.window, BUTTON_OF["slow"])
        self.program.wait_page_shown("slow")
        self.program.probe_page()
        self.assertEqual(self.portal.find("slow-given-up", since), [])
        self.desktop.key("Escape")
        self.portal.wait_for("slow-given-up", timeout=20, since=since)


if __name__ == "__main__":
    unittest.main(verbosity=2)
