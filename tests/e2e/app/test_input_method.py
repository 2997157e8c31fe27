#!/usr/bin/env python3
"""Typing Chinese through an input method, on a Chinese desktop (LANG=zh_CN.UTF-8), with each
framework Chinese users run: fcitx5 and ibus, pinyin active.

"zhongguo" typed as keys, then a space, must arrive as "中国" in every field a user meets:
a page's field in the main view, the page's prompt box, the login dialog's page, the server's
log-in prompt and the save dialog's file name. While the word is composed, the pre-edit is in
the field and the candidate window stands next to it.

Nothing here would pass with the program's key handling in the way: a swallowed input-method
event leaves the field without the characters, a swallowed query (where the caret is, whether
the field takes input) turns the input method off for the field, so the keys would arrive as
the letters "zhongguo", or puts the candidate window away from the field.
"""

import os
import shutil
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import DemoPortal, Quillmoor, ScriptedDesktop, util  # noqa: E402
from harness.input_method import InputMethod  # noqa: E402
from harness.locales import locale_environment  # noqa: E402
from webviews import LOGIN_TITLE, PAGE_BOX_TITLE, close_and_wait_gone, open_login_dialog, press_button  # noqa: E402

PINYIN = "zhongguo"
WORD = "中国"
AUTH_TITLE = "需要登录"
SAVE_TITLE = "保存文件"
# How far from the field the candidate window may stand: below or above the caret's line,
# with the field's height of room either way.
NEAR = 60


def distance(a, b):
    """Gap between two rectangles (x, y, width, height) along x and along y; 0 where they overlap."""
    dx = max(b[0] - (a[0] + a[2]), a[0] - (b[0] + b[2]), 0)
    dy = max(b[1] - (a[1] + a[3]), a[1] - (b[1] + b[3]), 0)
    return dx, dy


class InputMethodTest(unittest.TestCase):

    def test_fcitx5(self):
        self.type_chinese_everywhere("fcitx5")

    def test_ibus(self):
        self.type_chinese_everywhere("ibus")

    # -- the walk through every field ---------------------------------------------------

    def type_chinese_everywhere(self, framework):
        with ScriptedDesktop() as desktop, DemoPortal() as portal:
            self.desktop, self.portal = desktop, portal
            portal.route("/?PG=HOME", "/test/ime")
            portal.route("/qg/", "/test/ime-auth")
            portal.route("/gy/", "/test/download")
            home = util.make_workdir("quillmoor-ime-home-")
            self.addCleanup(shutil.rmtree, home, True)
            with InputMethod.create(framework, desktop, home) as im:
                self.im = im
                env = dict(im.program_env(), **locale_environment("zh_CN.UTF-8"))
                with Quillmoor(desktop, portal, home=home, env=env) as program:
                    self.program = program
                    window = program.wait_main_window()
                    portal.wait_loaded("ime", timeout=60)
                    with self.subTest("a page's field in the main view"):
                        self.page_field(window)
                    with self.subTest("the page's prompt box"):
                        self.prompt_box()
                    with self.subTest("the login dialog's page"):
                        self.login_dialog(window)
                    with self.subTest("the server's log-in prompt"):
                        self.server_login_prompt(window)
                    with self.subTest("the save dialog's file name"):
                        self.save_dialog_file_name(window, home)
                    self.assertTrue(program.alive())
            self.assertEqual(im.leftovers(), [], "processes of %s left running" % framework)

    def page_field(self, window):
        field = self.field_on_screen("ime", "ime-field", window.id)
        self.desktop.click(*self.centre(field))
        since = self.portal.now()
        self.type_word(field)
        self.wait_ime(lambda q: q["type"] == "input" and q["value"] == WORD, since, "the word in the field")
        composed = [q["data"] for q in self.portal.reports("ime", since) if q["type"] == "compositionupdate"]
        self.assertTrue(any(composed), "no pre-edit reached the field")
        self.assertFalse([q for q in self.portal.reports("ime", since)
                          if q["type"] == "input" and PINYIN in q["value"] and q["composing"] == "0"],
                         "the keys arrived as letters")
        # The Ctrl-shortcut rule still holds with the input method on: Ctrl+N is kept from
        # the page, other Ctrl keys reach it.
        since = self.portal.now()
        self.desktop.key("ctrl+n", "ctrl+b")

        def ctrl_keys():
            return [q["key"].lower() for q in self.portal.reports("ime", since) if q["type"] == "keydown"]
        util.wait_until(lambda: "b" in ctrl_keys(), 10, "Ctrl+B in the page")
        self.assertIsNone(util.poll(lambda: "n" in ctrl_keys(), 1), "Ctrl+N reached the page")

    def prompt_box(self):
        since = self.portal.now()
        self.program.click_element("ime", "ime-prompt")
        box = self.desktop.find_window(title=PAGE_BOX_TITLE, pid=self.program.pid, timeout=20)
        self.type_word(box)
        self.desktop.key("Return")
        answer = self.wait_ime(lambda q: q["type"] == "prompt", since, "the prompt box's answer")
        self.assertEqual((answer["answered"], answer["value"]), ("1", WORD))

    def login_dialog(self, window):
        dialog = open_login_dialog(self.program, window)
        field = self.field_on_screen("login", "username", dialog.id)
        self.desktop.click(*self.centre(field))
        self.type_word(field)
        self.desktop.key("Tab")
        self.desktop.type_text("pw-e2e")
        since = self.portal.now()
        self.desktop.key("Return")
        self.portal.wait_loaded("login-done", timeout=20, since=since)
        # The portal names the member logged in on every request that carries the session.
        self.portal.wait_for(lambda r: r["user"] == WORD, timeout=20, since=since)
        close_and_wait_gone(self.program, dialog.id)
        self.assertEqual([w for w in self.program.windows() if w.title == LOGIN_TITLE], [])

    def server_login_prompt(self, window):
        press_button(self.desktop, window, "求购信息")
        prompt = self.desktop.find_window(title=AUTH_TITLE, pid=self.program.pid, timeout=20)
        since = self.portal.now()
        self.type_word(prompt)
        self.desktop.key("Tab")
        self.desktop.type_text("demo")
        self.desktop.key("Return")
        self.wait_ime(lambda q: q["type"] == "auth" and q["user"] == WORD, since, "the user name at the server")

    def save_dialog_file_name(self, window, home):
        press_button(self.desktop, window, "供应信息")
        dialog = self.desktop.find_window(title=SAVE_TITLE, pid=self.program.pid, timeout=20)
        # The file name field has the focus, holding the server's name: type over it.
        self.desktop.key("ctrl+a")
        self.type_word(dialog)
        self.desktop.key("Return")

        def saved():
            for folder, _, files in os.walk(home):
                if WORD in files:
                    return os.path.join(folder, WORD)
            return None
        path = util.wait_until(saved, 20, "a file named %s" % WORD)
        with open(path, "rb") as f:
            self.assertIn(b"Zorvani demo report", f.read())

    # -- helpers ------------------------------------------------------------------------

    def type_word(self, near):
        """Types the pinyin into the focused field, waits for the candidate window next to
        `near` (the field, or the dialog holding it: x, y, width, height on the screen), and
        takes the first candidate with a space."""
        self.start_composing()
        self.desktop.type_text(PINYIN[1:])
        target = (near.x, near.y, near.width, near.height) if hasattr(near, "width") else near

        def candidates_near():
            for popup in self.im.popups():
                dx, dy = distance(popup, target)
                if dx == 0 and dy <= NEAR:
                    return popup
            return None
        try:
            util.wait_until(candidates_near, 15, "the candidate window next to %r" % (target,))
        except TimeoutError:
            raise AssertionError("no candidate window next to %r; the framework's windows: %r"
                                 % (target, self.im.popups())) from None
        self.desktop.key("space")
        # The framework has taken the word once its window closes; keys sent sooner may reach
        # the program ahead of the characters.
        util.wait_until(lambda: not self.im.popups(), 10, "the candidate window to close")

    def start_composing(self, within=60):
        """Types the first letter until it starts a word. A window just shown takes a moment
        to get its input context from the framework (longer on a busy machine): a key that
        comes sooner arrives as the letter itself, as it would for a user that quick, and is
        taken back. The limit only catches a framework that never answers."""
        deadline = time.monotonic() + within
        while time.monotonic() < deadline:
            self.desktop.type_text(PINYIN[0])
            if util.poll(self.im.popups, 5):
                return
            self.desktop.key("BackSpace")
        raise AssertionError("the first letter never started a word in %d s: no candidate window" % within)

    def field_on_screen(self, page, element_id, window_id):
        ox, oy, _ = self.program.view_origin(window_id)
        box = self.portal.layout(page, element_id)
        return ox + box["x"], oy + box["y"], box["w"], box["h"]

    @staticmethod
    def centre(rect):
        return rect[0] + rect[2] // 2, rect[1] + rect[3] // 2

    def wait_ime(self, match, since, what):
        def found():
            for q in self.portal.reports("ime", since):
                if match(q):
                    return q
            return None
        try:
            return util.wait_until(found, 20, what)
        except TimeoutError:
            raise AssertionError("%s did not arrive; the page saw: %r"
                                 % (what, self.portal.reports("ime", since)[-12:])) from None


if __name__ == "__main__":
    unittest.main(verbosity=2)
