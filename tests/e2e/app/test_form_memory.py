#!/usr/bin/env python3
"""Form entries and logins remembered: what the user typed into a portal form is offered back
under the field, in a list of the program's own that the keyboard drives; a login is kept in
the desktop's keyring on the user's word only and filled only on the user's pick."""

import hashlib
import os
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import DemoPortal, DesktopKeyring, ProgramTestCase, Quillmoor, ScriptedDesktop, util  # noqa: E402
from harness.accessibility import AccessibilityBus  # noqa: E402
from harness.input_method import InputMethod  # noqa: E402
from harness.locales import locale_environment  # noqa: E402
from harness.portal import query_of  # noqa: E402
from webviews import close_and_wait_gone, open_login_dialog, press_button  # noqa: E402

APP_NAME = "quillmoor"
LIST_NAME = "已记住的输入"
PASSWORD = "Kr-e2e-5d9a-secret"
NEW_PASSWORD = "Kr-e2e-77b1-changed"
MAIN = "http://%s" % os.environ.get("QUILLMOOR_MAIN_HOST", "www.zorvani.com")
MAIN_HOST = MAIN.split("//", 1)[1]
ACCESSIBLE = AccessibilityBus.program_env()


def suggestions(desktop):
    """The values the list under the field shows now ([] when it is not showing)."""
    tree = desktop.accessibility.tree(APP_NAME)
    for at, node in enumerate(tree):
        if node["role"] == "list" and node["name"] == LIST_NAME and node["showing"]:
            items = []
            for child in tree[at + 1:]:
                if child["depth"] <= node["depth"]:
                    break
                if child["role"] == "list item" and child["depth"] == node["depth"] + 1:
                    items.append(child["name"])
            return items
    return []


def wait_suggestions(desktop, expected, timeout=20):
    return util.wait_until(lambda: suggestions(desktop) == expected, timeout,
                           "the list to show %r (it shows %r)" % (expected, suggestions(desktop)))


def question(desktop):
    """The question of the bar above the page, as a screen reader reads it, or None."""
    for node in desktop.accessibility.tree(APP_NAME):
        if node["role"] == "label" and node["showing"] and node["name"].endswith("的密码吗？"):
            return node["name"]
    return None


def filled(portal, field_id, since):
    """The values the program put into a field of a portal page (the page reports each change;
    a fill is no key of the user's)."""
    return [query_of(r) for r in portal.requests() if r["path"].startswith("/__field?") and r["time"] >= since
            and query_of(r).get("id") == field_id and query_of(r).get("trusted") == "0"]


def files_holding(root, secret):
    """Every file under root whose bytes hold the secret (as UTF-8 or UTF-16)."""
    needles = [secret.encode("utf-8"), secret.encode("utf-16-le")]
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                continue
            if any(n in data for n in needles):
                found.append(path)
    return found


class FormEntriesTest(ProgramTestCase):
    """Entries of the order form in the main window."""

    routes = {"/qg/": "/test/forms", "/gy/": "/test/forms?long=1"}
    program_env = ACCESSIBLE

    @classmethod
    def make_desktop(cls):
        return ScriptedDesktop(tray=cls.tray, accessibility="bus")

    def show_form(self):
        since = self.portal.now()
        press_button(self.desktop, self.window, "求购信息")
        self.portal.wait_loaded("forms", timeout=30, since=since)
        self.program.wait_page_shown("forms")

    def type_into(self, field, text):
        self.program.click_element("forms", field)
        self.desktop.type_text(text)

    def submit(self, values):
        """Fills the form's fields (id: text) and sends it with Enter; waits for the page back."""
        self.show_form()
        for field, text in values.items():
            self.type_into(field, text)
        since = self.portal.now()
        self.desktop.key("Return")
        self.portal.wait_for(lambda r: r["path"].startswith("/test/forms?"), timeout=20, since=since)
        self.portal.wait_loaded("forms", timeout=30, since=since)

    def store_text(self):
        files = [os.path.join(folder, "entries.json") for folder, _, names in os.walk(self.program.home)
                 if os.path.basename(folder) == "FormEntries" and "entries.json" in names]
        self.assertEqual(len(files), 1, "the entries' file under %s" % self.program.home)
        self.assertEqual(os.stat(files[0]).st_mode & 0o777, 0o600)
        self.assertEqual(os.stat(os.path.dirname(files[0])).st_mode & 0o777, 0o700)
        with open(files[0], encoding="utf-8") as f:
            return f.read()

    def test_1_submitted_entries_are_offered_picked_and_removed(self):
        self.submit({"supplier": "Huadong Machinery", "part": "P-1001", "memo": "memo-not-kept", "pin": "pin-not-kept"})
        self.submit({"supplier": "Hualian Trading", "part": "P-2002"})
        self.submit({"supplier": "Hualian Trading"})
        text = self.store_text()
        for kept in ("Huadong Machinery", "Hualian Trading", "P-1001"):
            self.assertIn(kept, text)
        for left_out in ("memo-not-kept", "pin-not-kept"):
            self.assertNotIn(left_out, text)

        # As the user types: the values that begin with it, any case, the most used first.
        self.show_form()
        self.type_into("supplier", "hua")
        wait_suggestions(self.desktop, ["Hualian Trading", "Huadong Machinery"])
        self.desktop.type_text("d")
        wait_suggestions(self.desktop, ["Huadong Machinery"])
        self.desktop.key("BackSpace")
        wait_suggestions(self.desktop, ["Hualian Trading", "Huadong Machinery"])
        # Down twice and Enter: the second fills the field; the page saw no key of it.
        since = self.portal.now()
        self.desktop.key("Down", "Down", "Return")
        util.wait_until(lambda: [f["value"] for f in filled(self.portal, "supplier", since)
                                 if f["event"] == "input"] == ["Huadong Machinery"], 20, "the pick to fill the field")
        self.program.settled()
        self.assertEqual(suggestions(self.desktop), [])
        self.assertFalse(self.portal.find(lambda r: r["path"].startswith("/test/forms?"), since=since),
                         "the Enter of the pick sent the form")

        # Escape closes the list and leaves the page be; Shift+Delete removes the highlighted
        # value for good.
        self.desktop.key("ctrl+a", "BackSpace")
        self.desktop.type_text("Hua")
        wait_suggestions(self.desktop, ["Hualian Trading", "Huadong Machinery"])
        self.desktop.key("Escape")
        wait_suggestions(self.desktop, [])
        self.desktop.key("Down")
        wait_suggestions(self.desktop, ["Hualian Trading", "Huadong Machinery"])
        self.desktop.key("Down", "shift+Delete")
        wait_suggestions(self.desktop, ["Huadong Machinery"])
        self.assertNotIn("Hualian Trading", self.store_text())

    def test_2_a_click_picks(self):
        self.show_form()
        self.program.click_element("forms", "part")
        box = self.portal.layout("forms", "part")
        # A click into the field shows every value; typing narrows them.
        wait_suggestions(self.desktop, ["P-2002", "P-1001"])
        self.desktop.type_text("p-")
        wait_suggestions(self.desktop, ["P-2002", "P-1001"])
        # Used once each: the later first. The first row sits right under the field.
        ox, oy, _ = self.program.view_origin()
        self.program.click_element("forms", "part")
        wait_suggestions(self.desktop, ["P-2002", "P-1001"])
        since = self.portal.now()
        self.desktop.click(ox + box["x"] + 30, oy + box["y"] + box["h"] + 10)
        util.wait_until(lambda: any(f["value"] == "P-2002" for f in filled(self.portal, "part", since)), 20,
                        "the click to fill the field")

    def test_3_nothing_offered_in_a_field_marked_off_or_a_password_field(self):
        self.submit({"memo": "memo-one", "pin": "pin-one"})
        self.show_form()
        for field, text in (("memo", "memo"), ("pin", "pin"), ("supplier", "zzz")):
            self.type_into(field, text)
            self.desktop.key("Down")
            self.program.settled()
            self.assertEqual(suggestions(self.desktop), [], field)

    def test_4_at_most_eight(self):
        for i in range(10):
            self.submit({"part": "Q-%02d" % i})
        self.show_form()
        self.type_into("part", "q")
        util.wait_until(lambda: len(suggestions(self.desktop)) == 8, 20, "eight values")
        self.assertEqual(suggestions(self.desktop)[0], "Q-09")

    def test_5_long_value_not_kept_and_entries_survive_a_kill(self):
        # The page puts ten thousand characters into the field; the user sends the form.
        since = self.portal.now()
        press_button(self.desktop, self.window, "供应信息")
        self.portal.wait_loaded("forms", timeout=30, since=since)
        self.program.wait_page_shown("forms")
        since = self.portal.now()
        self.program.click_element("forms", "send")
        self.portal.wait_for(lambda r: r["path"].startswith("/test/forms?supplier=LLLL"), timeout=20, since=since)
        self.submit({"supplier": "Survivor Co"})
        self.assertNotIn("L" * 201, self.store_text())

        # Killed: the next run offers what the last one kept.
        old = self.program
        old.terminate(9)
        old.wait_exit(30)
        again = Quillmoor(self.desktop, self.portal, home=old.home, env=ACCESSIBLE)
        old._own_home, again._own_home = False, old._own_home
        old.stop()
        type(self).program = again.start()
        type(self).window = again.wait_main_window()
        self.show_form()
        self.type_into("supplier", "surv")
        wait_suggestions(self.desktop, ["Survivor Co"])


class InputMethodEntriesTest(unittest.TestCase):
    """Chinese typed through fcitx5's pinyin: the list follows the committed text, never the
    pre-edit."""

    def test_list_follows_the_committed_text(self):
        with ScriptedDesktop(tray=True, accessibility="bus") as desktop, DemoPortal() as portal:
            portal.route("/qg/", "/test/forms")
            home = util.make_workdir("quillmoor-forms-ime-home-")
            self.addCleanup(shutil.rmtree, home, True)
            with InputMethod.create("fcitx5", desktop, home) as im:
                env = dict(im.program_env(), **locale_environment("zh_CN.UTF-8"), **ACCESSIBLE)
                with Quillmoor(desktop, portal, home=home, env=env) as program:
                    window = program.wait_main_window()
                    portal.wait_loaded("home", timeout=60)

                    def show_form():
                        since = portal.now()
                        press_button(desktop, window, "求购信息")
                        portal.wait_loaded("forms", timeout=30, since=since)
                        program.wait_page_shown("forms")
                        program.click_element("forms", "supplier")

                    show_form()
                    desktop.type_text("zhongguo ")
                    util.wait_until(lambda: any(r["path"].startswith("/__field?") and query_of(r).get("value") == "中国"
                                                for r in portal.requests()), 20, "中国 in the field")
                    since = portal.now()
                    desktop.key("Return")
                    portal.wait_for(lambda r: r["path"].startswith("/test/forms?"), timeout=20, since=since)

                    show_form()
                    wait_suggestions(desktop, ["中国"])
                    desktop.key("Escape")
                    wait_suggestions(desktop, [])
                    # While the word is composed the field holds pinyin the page shows, and the
                    # list waits: "zhongguo" is no beginning of anything kept.
                    desktop.type_text("zhongguo")
                    util.wait_until(lambda: im.popups(), 20, "the candidate window")
                    program.settled()
                    self.assertEqual(suggestions(desktop), [])
                    desktop.key("space")
                    wait_suggestions(desktop, ["中国"])


def received(portal, since):
    """The logins the portal received since: [(user, password digest)]."""
    return [(query_of(r)["user"], query_of(r)["digest"]) for r in portal.requests()
            if r["path"].startswith("/__login-received?") and r["time"] >= since]


def digest(password):
    return hashlib.sha256(password.encode("utf-8")).hexdigest()


class LoginCase(unittest.TestCase):
    """A desktop with the accessibility bus, the portal and, where the class says so, the
    desktop's keyring (gnome-keyring-daemon on the desktop's bus); a home kept over restarts."""

    keyring_on_bus = True

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="quillmoor-logins-home-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.desktop = ScriptedDesktop(tray=True, accessibility="bus").start()
        self.addCleanup(self.desktop.stop)
        self.portal = DemoPortal().start()
        self.addCleanup(self.portal.stop)
        self.keyring = DesktopKeyring(self.desktop).start() if self.keyring_on_bus else None
        if self.keyring:
            self.addCleanup(self.keyring.stop)

    def run_program(self, env=None):
        program = Quillmoor(self.desktop, self.portal, home=self.home, env=dict(ACCESSIBLE, **(env or {}))).start()
        self.addCleanup(program.stop)
        window = program.wait_main_window()
        self.portal.wait_loaded("home", timeout=60)
        return program, window

    def show(self, program, window, button, page):
        """A toolbar press, then the page it leads to shown; returns when the press was made."""
        since = self.portal.now()
        press_button(self.desktop, window, button)
        self.portal.wait_loaded(page, timeout=30, since=since)
        program.wait_page_shown(page)
        return since

    def log_in(self, program, window_id, user, password, page="login"):
        """Types a login into the page's form and sends it; returns when the portal answered."""
        program.click_element(page, "username", window_id=window_id)
        self.desktop.key("ctrl+a", "BackSpace")
        self.desktop.type_text(user)
        self.desktop.key("Tab")
        self.desktop.type_text(password)
        since = self.portal.now()
        self.desktop.key("Return")
        self.portal.wait_for(lambda r: r["method"] == "POST", timeout=20, since=since)
        return since

    def answer_bar(self, expected_question, button_index):
        """Waits for the bar's question, then answers it by keyboard alone: F6 into the bar,
        Tab to the button, Space."""
        util.wait_until(lambda: question(self.desktop) == expected_question, 20,
                        "the question %r (the bar shows %r)" % (expected_question, question(self.desktop)))
        self.desktop.key("F6", *(["Tab"] * button_index), "space")
        util.wait_until(lambda: question(self.desktop) is None, 20, "the bar to go")

    def kept_password(self, user, origin=MAIN):
        return self.keyring.lookup(server="Quillmoor", user="%s %s" % (origin, user))

    def harvested(self, since):
        """What the hostile page's script read from its fields since."""
        return [query_of(r).get("seen", "") for r in self.portal.requests()
                if r["path"].startswith("/__harvest?") and r["time"] >= since]


class LoginMemoryTest(LoginCase):
    """Logins kept in the desktop's keyring."""

    def reopen_login_dialog(self, program, window, dialog):
        close_and_wait_gone(program, dialog.id)
        util.wait_until(lambda: self.desktop.active_window() == window.id, 10, "the main window to be active again")
        return open_login_dialog(program, window)

    def test_remembered_in_the_dialog_and_filled_on_the_pick_after_a_restart(self):
        program, window = self.run_program()
        dialog = open_login_dialog(program, window)
        self.log_in(program, dialog.id, "alice", PASSWORD)
        self.answer_bar("要让 Quillmoor 记住 %s 上 alice 的密码吗？" % MAIN_HOST, 0)
        util.wait_until(lambda: self.kept_password("alice") == PASSWORD, 20, "the password in the keyring")
        close_and_wait_gone(program, dialog.id)
        program.terminate()
        self.assertEqual(program.wait_exit(30), 0)
        self.assertNotIn(PASSWORD, program.stdout_text() + program.stderr_text())
        self.assertEqual(files_holding(self.home, PASSWORD), [])

        # Another run: the user name is offered on the login page; the pick fills the password.
        program, window = self.run_program()
        dialog = open_login_dialog(program, window)
        since = self.portal.now()
        program.click_element("login", "username", window_id=dialog.id)
        wait_suggestions(self.desktop, ["alice"])
        self.desktop.key("Down", "Return")
        util.wait_until(lambda: any(f["length"] == str(len(PASSWORD)) for f in filled(self.portal, "password", since)),
                        20, "the password field filled")
        since = self.portal.now()
        self.desktop.key("Return")
        util.wait_until(lambda: received(self.portal, since), 20, "the login at the portal")
        self.assertEqual(received(self.portal, since), [("alice", digest(PASSWORD))])
        # The same password again: nothing to ask.
        program.probe_page(window_id=dialog.id)
        self.assertIsNone(question(self.desktop))

        # A changed password asks to update it.
        dialog = self.reopen_login_dialog(program, window, dialog)
        self.log_in(program, dialog.id, "alice", NEW_PASSWORD)
        self.answer_bar("要更新 %s 上 alice 的密码吗？" % MAIN_HOST, 0)
        util.wait_until(lambda: self.kept_password("alice") == NEW_PASSWORD, 20, "the new password in the keyring")
        close_and_wait_gone(program, dialog.id)
        program.terminate()
        self.assertEqual(program.wait_exit(30), 0)
        for secret in (PASSWORD, NEW_PASSWORD):
            self.assertNotIn(secret, program.stdout_text() + program.stderr_text())
            self.assertEqual(files_holding(self.home, secret), [])

    def test_main_view_other_origins_a_hostile_page_and_the_answers_that_keep_nothing(self):
        forum = os.environ.get("QUILLMOOR_FORUM_HOST", "bbs.zorvani.com")
        self.portal.route("/qg/", "/?PG=LOGIN2")
        self.portal.route("/gy/", "/test/hostile-login?swap=1")
        self.portal.route("/shop/", "/test/hostile-login")
        program, window = self.run_program()

        def show(button, page):
            return self.show(program, window, button, page)

        show("求购信息", "login")
        self.log_in(program, window.id, "alice", PASSWORD)
        self.answer_bar("要让 Quillmoor 记住 %s 上 alice 的密码吗？" % MAIN_HOST, 0)
        util.wait_until(lambda: self.kept_password("alice") == PASSWORD, 20, "the password in the keyring")

        # Another origin (the forum host), and the main site's login in a frame of the forum.
        self.portal.route("/", "/?PG=LOGIN2", host=forum)
        show("论坛", "login")
        program.click_element("login", "username")
        self.desktop.key("Down")
        program.settled()
        self.assertEqual(suggestions(self.desktop), [])
        self.portal.route("/", "/test/framed-login", host=forum)
        since = show("论坛", "framed-login")
        self.portal.wait_loaded("login", timeout=30, since=since)
        ox, oy, _ = program.view_origin()
        frame = self.portal.layout("framed-login", "frame")
        field = self.portal.layout("login", "username", since=since)
        self.desktop.click(ox + frame["x"] + 2 + field["x"] + 20, oy + frame["y"] + 2 + field["y"] + field["h"] // 2)
        self.desktop.type_text("a")
        self.desktop.key("Down")
        program.settled()
        self.assertEqual(suggestions(self.desktop), [])

        # A hostile page of the same origin: an invisible login form it focuses, and a script
        # that reads every field. Nothing is filled until the user picks, and then only what
        # the user picked, where it is shown.
        since = show("企业网店", "hostile-login")
        program.click_element("hostile-login", "username")
        wait_suggestions(self.desktop, ["alice"])
        program.probe_page()
        self.assertEqual([r for r in self.harvested(since) if r], [])
        # The probe's press took the focus from the field: back into it for the pick.
        program.click_element("hostile-login", "username")
        wait_suggestions(self.desktop, ["alice"])
        self.desktop.key("Down", "Return")
        util.wait_until(lambda: "password=" + PASSWORD in " ".join(self.harvested(since)), 20,
                        "the page to see the picked login")
        self.assertFalse([r for r in self.harvested(since) if "hidden-" in r])
        # One that turns its password field into a text field once the user name is clicked.
        since = show("供应信息", "hostile-login")
        program.click_element("hostile-login", "username")
        self.portal.wait_for(lambda r: r["path"].startswith("/__swapped"), timeout=20, since=since)
        util.wait_until(lambda: suggestions(self.desktop), 20, "the list")
        self.desktop.key("Down", "Return")
        program.probe_page()
        after = self.portal.now()
        self.portal.wait_for(lambda r: r["path"].startswith("/__harvest?"), timeout=20, since=after)
        self.assertFalse([r for r in self.harvested(since) if PASSWORD in r])

        # "本次不" and "此网站永不" keep nothing; "此网站永不" is remembered.
        show("求购信息", "login")
        self.log_in(program, window.id, "bob", "bob-pw-1")
        self.answer_bar("要让 Quillmoor 记住 %s 上 bob 的密码吗？" % MAIN_HOST, 1)
        show("求购信息", "login")
        self.log_in(program, window.id, "carol", "carol-pw-1")
        self.answer_bar("要让 Quillmoor 记住 %s 上 carol 的密码吗？" % MAIN_HOST, 2)
        show("求购信息", "login")
        self.log_in(program, window.id, "dave", "dave-pw-1")
        program.probe_page()
        self.assertIsNone(question(self.desktop))
        for user in ("bob", "carol", "dave"):
            self.assertIsNone(self.kept_password(user), user)
        self.assertNotIn("pw-1", self.keyring.search(server="Quillmoor"))
        program.terminate()
        self.assertEqual(program.wait_exit(30), 0)
        program, window = self.run_program()
        show("求购信息", "login")
        self.log_in(program, window.id, "erin", "erin-pw-1")
        program.probe_page()
        self.assertIsNone(question(self.desktop))

class SchemeTest(LoginCase):
    """The portal's https site and its http pages are two origins: a login kept on https is
    never offered where it would travel in the clear."""

    def test_an_https_login_is_not_offered_on_an_http_page(self):
        secure = "https://" + MAIN_HOST
        self.portal.route("/qg/", "/test/redirect?to=%s/?PG=LOGIN2" % secure)
        self.portal.route("/gy/", "/?PG=LOGIN2")
        # The demo portal's https certificate is made for the run and signed by nobody.
        flags = "--proxy-server=%s --ignore-certificate-errors" % self.portal.proxy_url
        program, window = self.run_program(env={"QTWEBENGINE_CHROMIUM_FLAGS": flags})

        since = self.show(program, window, "求购信息", "login")
        self.assertTrue(self.portal.find(lambda r: r["url"] == secure + "/?PG=LOGIN2", since=since),
                        "the login page came over https")
        self.log_in(program, window.id, "alice", PASSWORD)
        self.answer_bar("要让 Quillmoor 记住 %s 上 alice 的密码吗？" % MAIN_HOST, 0)
        util.wait_until(lambda: self.kept_password("alice", secure) == PASSWORD, 20, "the password in the keyring")
        self.assertIsNone(self.kept_password("alice"))

        # The same host's login page over http: no list, by a click, Down or typing.
        since = self.show(program, window, "供应信息", "login")
        self.assertTrue(self.portal.find(lambda r: r["url"] == MAIN + "/gy/", since=since),
                        "the login page came over http")
        program.click_element("login", "username")
        self.desktop.key("Down")
        self.desktop.type_text("a")
        program.settled()
        self.assertEqual(suggestions(self.desktop), [])
        self.desktop.key("Down", "Return")
        program.probe_page()
        self.assertEqual([f for f in filled(self.portal, "password", since) if f["length"] != "0"], [])

        # Back on https the login is offered: what kept it from the http page was the scheme.
        self.show(program, window, "求购信息", "login")
        program.click_element("login", "username")
        wait_suggestions(self.desktop, ["alice"])
        program.terminate()
        self.assertEqual(program.wait_exit(30), 0)
        self.assertNotIn(PASSWORD, program.stdout_text() + program.stderr_text())
        self.assertEqual(files_holding(self.home, PASSWORD), [])


class WithoutKeyringTest(LoginCase):
    """No Secret Service on the bus: no question, nothing kept anywhere."""

    keyring_on_bus = False

    def test_no_question_and_nothing_kept(self):
        program, window = self.run_program()
        dialog = open_login_dialog(program, window)
        self.log_in(program, dialog.id, "alice", PASSWORD)
        self.portal.wait_loaded("login-done", timeout=20)
        program.probe_page(window_id=dialog.id)
        self.assertIsNone(question(self.desktop))
        close_and_wait_gone(program, dialog.id)
        program.terminate()
        self.assertEqual(program.wait_exit(30), 0)
        self.assertNotIn(PASSWORD, program.stdout_text() + program.stderr_text())
        self.assertEqual(files_holding(self.home, PASSWORD), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
