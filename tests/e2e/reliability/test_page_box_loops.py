#!/usr/bin/env python3
"""Pages that show box after box (alerts, a server's log-in prompt): while a box is open the
tray icon's menu works and "退出程序" ends the program with 0, and the box's opt-out
("禁止此页再显示对话框") stops the loop. Each test has a program of its own, since each ends it."""

import unittest

import reliability as R
from harness import DemoPortal, Quillmoor, ScriptedDesktop, util
from webviews import PAGE_BOX_TITLE, hide_to_tray, press_button, restore_from_tray

# The hostile pages go where the "企业网店" command looks.
HOSTILE_AT = "/shop/"
LOGIN_PROMPT_TITLE = "需要登录"


class BoxLoopTest(unittest.TestCase):
    """A page that shows box after box: the tray icon's menu works meanwhile and ends the
    program, and the box's opt-out stops the loop. Each test ends its program."""

    def setUp(self):
        self.desktop = ScriptedDesktop(tray=True).start()
        self.addCleanup(self.desktop.stop)
        self.portal = DemoPortal().start()
        self.addCleanup(self.portal.stop)
        self.program = Quillmoor(self.desktop, self.portal).start()
        self.addCleanup(self.program.stop)
        self.window = self.program.wait_main_window()
        self.portal.wait_loaded("home", timeout=60)
        R.tray_icon_with_tip(self.desktop, self.program.pid)

    def open_loop(self, page):
        self.portal.route(HOSTILE_AT, page)
        since = self.portal.now()
        R.park_pointer(self.desktop)
        press_button(self.desktop, self.window, "企业网店")
        self.portal.wait_for(HOSTILE_AT, timeout=20, since=since)

    def exit_from_tray_menu(self):
        menu = R.open_tray_menu(self.program)
        self.assertTrue(menu)
        self.desktop.key("Up", "Return")  # the last item: 退出程序
        R.wait_ended_cleanly(self, self.program)

    def tray_exit_while_a_box_is_open(self, page, title):
        self.open_loop(page)
        R.wait_new_window(self.program, title)
        self.exit_from_tray_menu()

    def opt_out(self, page, title, to_opt_out, answer):
        """Opens the looping page and takes its box's opt-out. to_opt_out: keys from where the
        box starts to its opt-out; answer: the key that answers the box."""
        self.open_loop(page)
        first = R.wait_new_window(self.program, title)
        # The tray menu opens over the box, and goes again.
        self.assertTrue(R.open_tray_menu(self.program))
        self.desktop.key("Escape")
        self.desktop.activate_window(first.id)
        util.wait_until(lambda: self.desktop.active_window() == first.id, 10, "the box back in front")
        self.desktop.key(answer)
        R.wait_new_window(self.program, title, seen=(first.id,))
        self.desktop.key(*to_opt_out)
        self.desktop.key("space", answer)
        util.wait_until(lambda: not R.shown_windows(self.program, title), 10, "the box to close")

    def opt_out_stops_the_loop(self, page, title, to_opt_out, answer):
        self.opt_out(page, title, to_opt_out, answer)
        ticked = self.portal.now()
        if "auth-loop" in page:
            # The page goes on asking; no box comes.
            util.wait_until(lambda: len(self.portal.find("/test/auth-resource", ticked)) >= 3, 20,
                            "three more requests for the resource")
        else:
            # The loop asks again at once; the program has had its asks before it answers.
            self.program.settled()
        self.assertEqual(R.shown_windows(self.program, title), [], "a box after the opt-out")
        # The page's script may still spin on the boxes it no longer gets: a toolbar command
        # still leaves it.
        seconds = R.show_page(self.program, self.window, "求购信息", timeout=30)
        R.report("%s: the next command loaded in %.2f s" % (page, seconds))
        self.exit_from_tray_menu()

    def test_alert_loop_the_tray_menu_ends_the_program(self):
        self.tray_exit_while_a_box_is_open("/test/alert-loop", PAGE_BOX_TITLE)

    def test_log_in_loop_the_tray_menu_ends_the_program(self):
        self.tray_exit_while_a_box_is_open("/test/auth-loop?realm=each", LOGIN_PROMPT_TITLE)

    def test_alert_loop_the_opt_out_stops_it(self):
        self.opt_out_stops_the_loop("/test/alert-loop", PAGE_BOX_TITLE, ("shift+Tab",), "Return")

    def test_alert_loop_after_the_opt_out_waits_while_hidden(self):
        """The page's script asks on after the opt-out; hidden in the tray, the program holds
        its next answer (its process stays still) and still takes the tray's commands: back
        on the screen, a toolbar command leaves the page; hidden again, "退出程序" ends the
        program while the page waits."""
        self.opt_out("/test/alert-loop", PAGE_BOX_TITLE, ("shift+Tab",), "Return")
        for _ in range(2):
            hide_to_tray(self.program, self.window.id)
            self.program.settled()
            self.assertEqual(R.shown_windows(self.program, PAGE_BOX_TITLE), [])
            restore_from_tray(self.program, self.window.id)
        R.show_page(self.program, self.window, "求购信息", timeout=30)
        self.opt_out("/test/alert-loop", PAGE_BOX_TITLE, ("shift+Tab",), "Return")
        hide_to_tray(self.program, self.window.id)
        self.program.settled()
        self.exit_from_tray_menu()

    def test_log_in_loop_the_opt_out_stops_it(self):
        # A new realm each time: only the opt-out stops these prompts.
        self.opt_out_stops_the_loop("/test/auth-loop?realm=each", LOGIN_PROMPT_TITLE, ("Tab", "Tab"), "Escape")

if __name__ == "__main__":
    unittest.main(verbosity=2)
