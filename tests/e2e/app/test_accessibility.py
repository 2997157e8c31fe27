#!/usr/bin/env python3
"""The program with the desktop's accessibility bus, as a screen reader finds it, and the
toolbar from the keyboard alone.

With a screen reader marked as running when the program starts, the web engine's
accessibility is on: the pages' headings, links and text are in the tree a screen reader
reads, the login dialog's page too. Without one the engine runs as always, its switch off.
Keyboard alone: F6 goes from the page to the toolbar, Tab through its five commands and the
logo in the order they stand, Enter presses each; a press with the mouse leaves the keyboard
in the page's field."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import ProgramTestCase, ScriptedDesktop, util  # noqa: E402
from webviews import LOGIN_TITLE, press_button, wait_window  # noqa: E402

ENGINE_SWITCH = "--force-renderer-accessibility"
APP_NAME = "quillmoor"
# The engine reports the switches it starts with.
# The program keeps that report out of a normal start (it is no warning); the test asks for it.
ENGINE_REPORT = {"QT_LOGGING_RULES": "qt.webenginecontext.debug=true;qt.webenginecontext.info=true"}
HOME_LINKS = ["首页 (home)", "会员登录 (login)", "求购信息 (buy requests)", "供应信息 (supply information)",
              "企业网店 (enterprise shops)", "论坛 (forum)"]


def command_line(pid):
    """The process's arguments. The engine's processes rewrite their title as one line with
    blanks between the arguments, so both are taken as separators."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().decode("utf-8", "replace").replace("\0", " ").split()
    except OSError:
        return []


def engine_flags(program):
    """The engine's own command line as it reports it when it starts (its "Init Parameters",
    logged with qt.webenginecontext.debug): the switches of its browser process, which keeps
    them to itself rather than handing them to the page processes."""
    text = program.stderr_text()
    if "Init Parameters:" not in text:
        return None
    part = text.split("Init Parameters:", 1)[1]
    return [line.strip().lstrip("*").split()[0] for line in part.splitlines() if line.strip().startswith("*")]


def engine_processes(program):
    """The command lines of the engine's processes (QtWebEngineProcess) the program started."""
    lines = [command_line(pid) for pid in program.helpers()]
    return [line for line in lines if line and line[0].endswith("QtWebEngineProcess")]


def nodes(tree, role=None):
    return [n["name"] for n in tree if role is None or n["role"] == role]


class ScreenReaderRunning(ProgramTestCase):
    program_env = ENGINE_REPORT

    @classmethod
    def make_desktop(cls):
        return ScriptedDesktop(tray=cls.tray, accessibility="screen reader")

    def tree_with(self, wanted, what, timeout=60):
        """Waits until the program's tree holds every (role, name) in wanted; returns it."""
        seen = {}

        def holds():
            seen["tree"] = self.desktop.accessibility.tree(APP_NAME)
            names = {(n["role"], n["name"]) for n in seen["tree"]}
            return all(w in names for w in wanted)
        if not util.poll(holds, timeout, interval=1.0):
            shown = ["%s%s: %s" % ("  " * n["depth"], n["role"], n["name"]) for n in seen.get("tree", [])][:300]
            self.fail("%s: not all of %s in the tree:\n%s" % (what, wanted, "\n".join(shown)))
        return seen["tree"]

    def test_1_the_engine_runs_with_its_accessibility_on(self):
        flags = util.poll(lambda: engine_flags(self.program), 30)
        self.assertTrue(flags, "the engine did not report its parameters")
        self.assertIn(ENGINE_SWITCH.lstrip("-"), flags)
        # The user's own flags are kept: the portal is still the proxy.
        self.assertIn("proxy-server", flags)
        self.assertTrue(self.portal.find(self.portal.main_url()))

    def test_2_the_home_page_is_in_the_tree(self):
        wanted = [("heading", "Zorvani 首页 (home)")] + [("link", name) for name in HOME_LINKS]
        tree = self.tree_with(wanted, "the home page")
        self.assertIn("Quillmoor", nodes(tree, "frame"))
        self.assertTrue(any("欢迎来到 Zorvani 采购门户" in n["name"] for n in tree) or any(
            n["role"] == "paragraph" for n in tree), "the page's paragraph")
        # The toolbar too, with its captions and the logo as a button.
        for caption in ("用户登陆", "求购信息", "供应信息", "企业网店", "论坛", "访问Zorvani"):
            self.assertIn(caption, nodes(tree, "push button"))

    def test_3_the_login_dialogs_page_is_in_the_tree(self):
        since = self.portal.now()
        press_button(self.desktop, self.window, "用户登陆")
        dialog = wait_window(self.program, LOGIN_TITLE)
        try:
            self.portal.wait_loaded("login", timeout=30, since=since)
            tree = self.tree_with([("heading", "Zorvani 会员登录 (login)"), ("push button", "登录 (log in)")],
                                  "the login dialog's page")
            self.assertIn(LOGIN_TITLE, nodes(tree, "dialog"))
        finally:
            self.desktop.close_window(dialog.id)
            util.wait_until(lambda: not self.desktop.is_viewable(dialog.id), 10, "the login dialog to go")


class NoScreenReader(ProgramTestCase):
    """The accessibility bus is there (as on most desktops) but nothing reads it."""
    program_env = ENGINE_REPORT

    @classmethod
    def make_desktop(cls):
        return ScriptedDesktop(tray=cls.tray, accessibility="bus")

    def test_the_engine_runs_with_its_accessibility_off(self):
        self.assertEqual(self.desktop.accessibility.status(), {"IsEnabled": False, "ScreenReaderEnabled": False})
        flags = util.poll(lambda: engine_flags(self.program), 30)
        self.assertTrue(flags, "the engine did not report its parameters")
        self.assertIn("proxy-server", flags)
        self.assertNotIn(ENGINE_SWITCH.lstrip("-"), flags)
        # Nor does a page process carry it.
        renderers = util.poll(lambda: [p for p in engine_processes(self.program) if "--type=renderer" in p], 30)
        self.assertTrue(renderers, "no page process")
        for line in renderers:
            self.assertNotIn(ENGINE_SWITCH, line)


class KeyboardOnly(ProgramTestCase):
    # The page with a text field whose every key reaches the portal, at home and at 求购信息.
    routes = {"/?PG=HOME": "/test/keys", "/qg/": "/test/keys"}
    first_page = "keys"

    def main_url(self, path):
        return "http://%s%s" % (self.portal.main_host, path)

    def typed_reaches_the_field(self, text):
        since = self.portal.now()
        self.desktop.type_text(text)
        record = self.portal.wait_for(lambda r: r["path"].startswith("/__input"), timeout=20, since=since)
        self.assertIn("value=", record["path"])
        return record

    def test_1_the_keys_reach_every_toolbar_command_in_order(self):
        self.desktop.activate_window(self.window.id)
        self.program.settled()
        self.desktop.key("F6")
        # 用户登陆 opens the login dialog; Escape is no way out of it, its close button is.
        since = self.portal.now()
        self.desktop.key("Return")
        dialog = wait_window(self.program, LOGIN_TITLE)
        self.portal.wait_loaded("login", timeout=30, since=since)
        self.desktop.close_window(dialog.id)
        util.wait_until(lambda: not self.desktop.is_viewable(dialog.id), 10, "the login dialog to go")
        self.program.settled()

        forum = "http://%s/" % self.portal.forum_host
        for destination in (self.main_url("/qg/"), self.main_url("/gy/"), self.main_url("/shop/"), forum):
            with self.subTest(destination=destination):
                since = self.portal.now()
                self.desktop.key("Tab", "Return")
                self.portal.wait_for(lambda r: r["url"] == destination and r["method"] == "GET", timeout=20,
                                     since=since)
        # The logo hands the home page to the browser.
        self.desktop.key("Tab", "Return")
        opened = util.poll(lambda: self.program.browser_opened(), 10)
        self.assertTrue(opened, "nothing reached the system browser")
        self.assertEqual(opened[-1]["args"], [self.main_url("/?PG=HOME")])

    def test_2_a_mouse_press_on_the_toolbar_leaves_the_keyboard_in_the_page(self):
        since = self.portal.now()
        press_button(self.desktop, self.window, "求购信息")
        self.portal.wait_loaded("keys", timeout=30, since=since)
        # The user is typing in the page's field.
        self.program.click_element("keys", "field")
        self.typed_reaches_the_field("x")
        # The logo: the page stays, and so does the keyboard, in its field.
        handed = len(self.program.browser_opened())
        self.desktop.click(self.window.x + 307 + 60, self.window.y + 2 + 30)
        self.assertTrue(util.poll(lambda: len(self.program.browser_opened()) > handed, 10), "the logo's hand-over")
        self.typed_reaches_the_field("b")
        # A command: the new page's field has the keyboard, not the toolbar's button.
        since = self.portal.now()
        press_button(self.desktop, self.window, "求购信息")
        self.portal.wait_loaded("keys", timeout=30, since=since)
        self.typed_reaches_the_field("a")


if __name__ == "__main__":
    unittest.main(verbosity=2)
