#!/usr/bin/env python3
"""Find in page: Ctrl+F opens a bar under the page, the text is searched as it is typed, Enter
and Shift+Enter go from match to match and the page scrolls to each, the count is read by a
screen reader, Escape closes the bar and gives the keys back to the page, F3 opens it again.
The login dialog's page has the same bar, and Escape there closes the bar, not the dialog.
Chinese typed through fcitx5 finds a Chinese word.

The test page (demo portal /test/find) is a long list with "needle" once at its top and twice
far down, and "中国" once far down; it reports which of these lines are in view after each
scroll, and every key it gets."""

import re
import shutil
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import DemoPortal, ProgramTestCase, Quillmoor, ScriptedDesktop, util  # noqa: E402
from harness.input_method import InputMethod  # noqa: E402
from harness.locales import locale_environment  # noqa: E402
from webviews import close_and_wait_gone, open_login_dialog  # noqa: E402

APP_NAME = "quillmoor"
BUTTONS = ["上一个", "下一个", "关闭"]


def shown_after(portal, since, mark, timeout=20):
    """Waits until the page reports, after `since`, a scroll that brought line `mark` into view."""
    def found():
        return [q for q in portal.reports("scroll", since) if mark in q["shown"].split(",")]
    try:
        return util.wait_until(found, timeout, "line %r scrolled into view" % mark)
    except TimeoutError:
        raise AssertionError("line %r never scrolled into view; the page reported %r"
                             % (mark, portal.reports("scroll", since))) from None


class FindInPage(ProgramTestCase):
    routes = {"/?PG=HOME": "/test/find"}
    first_page = "find"

    @classmethod
    def make_desktop(cls):
        return ScriptedDesktop(tray=cls.tray, accessibility="screen reader")

    def tree_with(self, wanted, what, timeout=60):
        """Waits until the program's accessibility tree holds every (role, name) of wanted (a
        name may be a compiled pattern); returns the tree."""
        seen = {}

        def matches(node, role, name):
            return node["role"] == role and (name.fullmatch(node["name"]) if hasattr(name, "fullmatch")
                                             else node["name"] == name)

        def holds():
            seen["tree"] = self.desktop.accessibility.tree(APP_NAME)
            return all(any(matches(n, role, name) for n in seen["tree"]) for role, name in wanted)
        if not util.poll(holds, timeout, interval=1.0):
            # The program's own widgets, without the page's many lines.
            shown = ["%s%s: %s" % ("  " * n["depth"], n["role"], n["name"]) for n in seen.get("tree", [])
                     if n["role"] not in ("paragraph", "section", "static") and "supply line" not in n["name"]]
            self.fail("%s: not all of %s in the tree:\n%s" % (what, wanted, "\n".join(shown)))
        return seen["tree"]

    def test_1_typed_text_is_found_counted_and_followed(self):
        # No press in the page first: the search starts where the user last pressed.
        self.desktop.activate_window(self.window.id)
        self.program.settled()
        since = self.portal.now()
        self.desktop.key("ctrl+f")
        self.desktop.type_text("needle")
        tree = self.tree_with([("label", "第 1 个，共 3 个")], "the count of the first match")
        names = {(n["role"], n["name"]) for n in tree}
        for button in BUTTONS:
            self.assertIn(("push button", button), names)
        self.assertTrue([n for n in tree if n["name"] == "查找" and n["role"] in ("text", "entry")],
                        "no field named 查找 in the tree")
        # The bar had the keys: none of them reached the page (Ctrl did, before F).
        self.program.settled()
        self.assertEqual([k["key"] for k in self.portal.reports("key", since) if k["key"] != "Control"], [])

        since = self.portal.now()
        self.desktop.key("Return")
        shown_after(self.portal, since, "far-1")
        self.tree_with([("label", "第 2 个，共 3 个")], "the count of the second match")

        since = self.portal.now()
        self.desktop.key("shift+Return")
        shown_after(self.portal, since, "near")
        self.tree_with([("label", "第 1 个，共 3 个")], "the count back at the first match")

        since = self.portal.now()
        self.desktop.key("F3", "F3")
        shown_after(self.portal, since, "far-2")
        self.tree_with([("label", "第 3 个，共 3 个")], "the count at the third match")
        self.desktop.key("Escape")

    def test_2_escape_closes_the_bar_and_gives_the_keys_back_to_the_page(self):
        self.desktop.activate_window(self.window.id)
        self.program.probe_page()
        self.desktop.key("ctrl+f")
        self.desktop.type_text("supply line 7")
        self.tree_with([("label", re.compile(r"第 1 个，共 \d+ 个"))], "a count")
        since = self.portal.now()
        self.desktop.key("Escape")
        self.desktop.type_text("q")
        util.wait_until(lambda: [k for k in self.portal.reports("key", since) if k["key"] == "q"], 20,
                        "the key q in the page")
        # The count went with the bar; F3 brings both back, on the same text.
        self.assertFalse([n for n in self.desktop.accessibility.tree(APP_NAME)
                          if n["role"] == "label" and n["name"].startswith("第 ")])
        since = self.portal.now()
        self.desktop.key("F3")
        self.tree_with([("label", re.compile(r"第 \d+ 个，共 \d+ 个"))], "the count after F3")
        self.program.settled()
        self.assertFalse([k for k in self.portal.reports("key", since) if k["key"] == "F3"], "F3 reached the page")
        self.desktop.key("Escape")

    def test_3_the_login_dialog_has_the_same_bar(self):
        dialog = open_login_dialog(self.program, self.window)
        try:
            self.program.settled()
            self.desktop.key("ctrl+f")
            self.desktop.type_text("password")
            self.tree_with([("label", re.compile(r"第 1 个，共 \d+ 个"))], "the count in the login dialog")
            self.desktop.key("Escape")
            self.program.settled()
            # Escape closed the bar, not the dialog.
            self.assertTrue(self.desktop.is_viewable(dialog.id), "Escape closed the login dialog")
            util.wait_until(lambda: not [n for n in self.desktop.accessibility.tree(APP_NAME)
                                         if n["role"] == "label" and n["name"].startswith("第 ")], 30,
                            "the count to go with the bar")
        finally:
            close_and_wait_gone(self.program, dialog.id)


class FindChineseThroughInputMethod(unittest.TestCase):
    """"zhongguo" and a space typed into the bar through fcitx5 with pinyin, on a Chinese
    desktop, search for "中国"."""

    def test_fcitx5(self):
        with ScriptedDesktop() as desktop, DemoPortal() as portal:
            portal.route("/?PG=HOME", "/test/find")
            home = util.make_workdir("quillmoor-find-home-")
            self.addCleanup(shutil.rmtree, home, True)
            with InputMethod.create("fcitx5", desktop, home) as im:
                env = dict(im.program_env(), **locale_environment("zh_CN.UTF-8"))
                with Quillmoor(desktop, portal, home=home, env=env) as program:
                    window = program.wait_main_window()
                    portal.wait_loaded("find", timeout=60)
                    desktop.activate_window(window.id)
                    program.probe_page()
                    desktop.key("ctrl+f")
                    program.settled()
                    since = portal.now()
                    self.compose(desktop, im, "zhongguo")
                    shown_after(portal, since, "cn")
                    # The letters went to the input method, not into the search.
                    self.assertFalse([q for q in portal.reports("scroll", since) if "near" in q["shown"]])

    @staticmethod
    def compose(desktop, im, pinyin, within=60):
        """Types the first letter until it starts a word (a field just focused takes a moment
        to get its input context: a key sooner arrives as the letter, and is taken back), the
        rest of the pinyin, and takes the first candidate."""
        deadline = time.monotonic() + within
        while True:
            desktop.type_text(pinyin[0])
            if util.poll(im.popups, 5):
                break
            desktop.key("BackSpace")
            if time.monotonic() > deadline:
                raise AssertionError("the first letter never started a word in %d s" % within)
        desktop.type_text(pinyin[1:])
        util.wait_until(im.popups, 15, "the candidate window")
        desktop.key("space")
        util.wait_until(lambda: not im.popups(), 10, "the candidate window to close")


if __name__ == "__main__":
    unittest.main(verbosity=2)
