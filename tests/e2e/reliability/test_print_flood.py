#!/usr/bin/env python3
"""Pages that ask to print again and again (window.print() from a timer, and in a loop): one
print dialog at a time, the dialog's opt-out ("禁止此页再显示对话框") from the page's second
request on stops them, the user's Ctrl+P still prints, hidden in the tray the page's request
waits for the window, and the tray menu's "退出程序" ends the program while they go on. A
long print goes on while the window is hidden, and the program ends in order during one. Each
test has a program of its own, since each ends it."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "app"))

import reliability as R  # noqa: E402
from harness import DemoPortal, Quillmoor, ScriptedDesktop, util  # noqa: E402
from harness.cups import PrintServer, pdf_info  # noqa: E402
from harness.locales import locale_environment  # noqa: E402
from webviews import hide_to_tray, press_button, restore_from_tray  # noqa: E402

PRINT_DIALOG_TITLE = "打印"
FLOOD_AT = "/shop/"
WHY_NOT = PrintServer.available()


@unittest.skipIf(WHY_NOT, WHY_NOT)
class PrintFloodTest(unittest.TestCase):

    def setUp(self):
        self.desktop = ScriptedDesktop(tray=True).start()
        self.addCleanup(self.desktop.stop)
        self.printers = PrintServer().start()
        self.addCleanup(self.printers.stop)
        self.portal = DemoPortal().start()
        self.addCleanup(self.portal.stop)
        env = dict(locale_environment("zh_CN.UTF-8"), **self.printers.env())
        self.program = Quillmoor(self.desktop, self.portal, env=env).start()
        self.addCleanup(self.program.stop)
        self.window = self.program.wait_main_window()
        self.portal.wait_loaded("home", timeout=60)
        R.tray_icon_with_tip(self.desktop, self.program.pid)

    def dialogs(self):
        return R.shown_windows(self.program, PRINT_DIALOG_TITLE)

    def open_flood(self, page):
        self.portal.route(FLOOD_AT, page)
        since = self.portal.now()
        R.park_pointer(self.desktop)
        press_button(self.desktop, self.window, "企业网店")
        self.portal.wait_for(FLOOD_AT, timeout=20, since=since)

    def assert_one_dialog_while_the_page_asks(self, page):
        """The page goes on asking while the dialog is open: still one dialog."""
        if page == "/test/print-timer":
            asked = self.portal.now()
            util.wait_until(lambda: len(self.portal.reports("print-call", asked)) >= 3, 20,
                            "three more requests of the page's")
        self.program.settled()
        self.assertEqual(len(self.dialogs()), 1)

    def exit_from_tray_menu(self):
        self.assertTrue(R.open_tray_menu(self.program))
        self.desktop.key("Up", "Return")  # the last item: 退出程序
        R.wait_ended_cleanly(self, self.program)

    def cancel(self, dialog):
        self.desktop.activate_window(dialog.id)
        util.wait_until(lambda: self.desktop.active_window() == dialog.id, 10, "the dialog in front")
        self.desktop.key("Escape")
        util.wait_until(lambda: dialog.id not in [w.id for w in self.dialogs()], 10, "the dialog to close")

    def opt_out(self, page):
        self.open_flood(page)
        first = R.wait_new_window(self.program, PRINT_DIALOG_TITLE)
        self.assert_one_dialog_while_the_page_asks(page)
        self.cancel(first)
        # The page's second request: the dialog offers the opt-out, last in its tab order.
        second = R.wait_new_window(self.program, PRINT_DIALOG_TITLE, seen=(first.id,))
        self.desktop.key("shift+Tab", "space", "Escape")
        util.wait_until(lambda: not self.dialogs(), 10, "the dialog to close")
        ticked = self.portal.now()
        if page == "/test/print-timer":
            util.wait_until(lambda: len(self.portal.reports("print-call", ticked)) >= 3, 20,
                            "three more requests of the page's")
        self.program.settled()
        self.assertEqual(self.dialogs(), [], "a print dialog after the opt-out")
        return second

    def tray_exit_while_the_page_asks(self, page):
        self.open_flood(page)
        R.wait_new_window(self.program, PRINT_DIALOG_TITLE)
        self.assert_one_dialog_while_the_page_asks(page)
        self.exit_from_tray_menu()

    def opt_out_then_ctrl_p(self, page):
        self.opt_out(page)
        # The user's own command is no request of the page's.
        self.desktop.activate_window(self.window.id)
        util.wait_until(lambda: self.desktop.active_window() == self.window.id, 10, "the main window in front")
        self.desktop.key("ctrl+p")
        dialog = R.wait_new_window(self.program, PRINT_DIALOG_TITLE)
        self.cancel(dialog)
        self.exit_from_tray_menu()

    def test_timer_the_tray_menu_ends_the_program(self):
        self.tray_exit_while_the_page_asks("/test/print-timer")

    def test_loop_the_tray_menu_ends_the_program(self):
        self.tray_exit_while_the_page_asks("/test/print-loop")

    def test_timer_the_opt_out_stops_it_and_ctrl_p_still_opens_the_dialog(self):
        self.opt_out_then_ctrl_p("/test/print-timer")

    def test_loop_the_opt_out_stops_it_and_ctrl_p_still_opens_the_dialog(self):
        self.opt_out_then_ctrl_p("/test/print-loop")

    def test_timer_no_dialog_over_the_preview_and_the_tray_menu_ends_the_program(self):
        """The preview holds the dialog's place: the page's requests meanwhile are dropped."""
        self.open_flood("/test/print-timer")
        R.wait_new_window(self.program, PRINT_DIALOG_TITLE)
        self.desktop.key("shift+Tab", "shift+Tab", "space")  # 打印预览
        R.wait_new_window(self.program, "打印预览", timeout=60)
        asked = self.portal.now()
        util.wait_until(lambda: len(self.portal.reports("print-call", asked)) >= 3, 20,
                        "three more requests of the page's")
        self.program.settled()
        self.assertEqual(self.dialogs(), [])
        self.exit_from_tray_menu()

    def test_hidden_in_the_tray_the_request_waits_for_the_window(self):
        self.open_flood("/test/print-timer")
        first = R.wait_new_window(self.program, PRINT_DIALOG_TITLE)
        self.cancel(first)
        second = R.wait_new_window(self.program, PRINT_DIALOG_TITLE, seen=(first.id,))
        self.cancel(second)
        hide_to_tray(self.program, self.window.id)
        asked = self.portal.now()
        util.wait_until(lambda: len(self.portal.reports("print-call", asked)) >= 3, 30,
                        "three requests of the page's while hidden")
        self.program.settled()
        self.assertEqual(self.dialogs(), [])
        restore_from_tray(self.program, self.window.id)
        R.wait_new_window(self.program, PRINT_DIALOG_TITLE, seen=(first.id, second.id))
        self.assert_one_dialog_while_the_page_asks("/test/print-timer")
        self.exit_from_tray_menu()

    def test_a_long_print_goes_on_hidden_and_the_program_ends_during_the_next(self):
        """A 20-page order list: printed while the window is hidden to the tray; the next print
        is under way when "退出程序" ends the program, which ends with 0 all the same."""
        self.portal.route(FLOOD_AT, "/test/print-orders?pages=20")
        since = self.portal.now()
        press_button(self.desktop, self.window, "企业网店")
        self.portal.wait_loaded("print-orders", timeout=30, since=since)
        self.program.wait_page_shown("print-orders")
        for _ in range(2):
            self.desktop.activate_window(self.window.id)
            util.wait_until(lambda: self.desktop.active_window() == self.window.id, 10, "the main window in front")
            self.desktop.key("ctrl+p")
            R.wait_new_window(self.program, PRINT_DIALOG_TITLE)
            self.desktop.key("Return")
            util.wait_until(lambda: not self.dialogs(), 20, "the dialog to close")
            if not self.printers.printed():
                hide_to_tray(self.program, self.window.id)
                printed = self.printers.wait_printed(timeout=180)
                # Every page of it: about 20 on A4 (the Chinese desktop's paper).
                self.assertGreaterEqual(int(pdf_info(printed[0])["Pages"]), 18)
                restore_from_tray(self.program, self.window.id)
        self.exit_from_tray_menu()

if __name__ == "__main__":
    unittest.main(verbosity=2)
