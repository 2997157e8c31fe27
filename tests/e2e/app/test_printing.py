#!/usr/bin/env python3
"""Printing a page for real: the page's print button (window.print()) and Ctrl+P open the
print dialog in the desktop's language; the dialog prints to the test desktop's CUPS printer
(a private cupsd with cups-pdf), to a PDF file, and through its preview. What comes out is the page's text, portrait,
with 19.05 mm margins and no header or footer line (no address, no date)."""

import os
import re
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import ProgramTestCase, util  # noqa: E402
from harness.cups import POINTS_PER_MM, PrintServer, page_size_points, pdf_words, wait_file  # noqa: E402
from harness.locales import locale_environment  # noqa: E402
from webviews import close_and_wait_gone, open_login_dialog, press_button  # noqa: E402

PRINT_DIALOG_TITLE = "打印"
PREVIEW_TITLE = "打印预览"
PRINT_AT = "/shop/"
MARGIN_MM = 19.05
# A date as a header or footer line shows it: 2026-12-18, 2026/12/18, 18/12/2026, 12/18/26.
DATE = re.compile(r"\b\d{4}[-/.]\d{1,2}[-/.]\d{1,2}\b|\b\d{1,2}/\d{1,2}/\d{2,4}\b")
WHY_NOT = PrintServer.available()


def open_print_dialog(program):
    return util.wait_until(lambda: next((w for w in program.windows() if w.title == PRINT_DIALOG_TITLE
                                         and program.desktop.is_viewable(w.id)), None), 30, "the print dialog")


@unittest.skipIf(WHY_NOT, WHY_NOT)
class PrintingTest(ProgramTestCase):
    routes = {PRINT_AT: "/test/print"}

    @classmethod
    def setUpClass(cls):
        cls.printers = PrintServer().start()
        cls.program_env = dict(locale_environment("zh_CN.UTF-8"), **cls.printers.env())
        try:
            super().setUpClass()
        except BaseException:
            cls.printers.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.printers.stop()

    def setUp(self):
        self.show_print_page()

    def show_print_page(self):
        since = self.portal.now()
        press_button(self.desktop, self.window, "企业网店")
        self.portal.wait_loaded("print", timeout=30, since=since)
        self.program.wait_page_shown("print")

    def wait_dialog_gone(self):
        util.wait_until(lambda: not [w for w in self.program.windows() if w.title == PRINT_DIALOG_TITLE
                                     and self.desktop.is_viewable(w.id)], 20, "the print dialog to close")

    def assert_printed_page(self, pdf, exact_margin=MARGIN_MM):
        words = pdf_words(pdf)
        text = " ".join(w[1] for w in words)
        for known in ("订单号", "ZV-PRINT-7731", "钢板", "steel", "plate", "order"):
            self.assertIn(known, text)
        width, height = page_size_points(pdf)
        self.assertGreater(height, width, "not portrait")
        first_page = [w for w in words if w[0] == 1]
        left_mm = min(w[2] for w in first_page) / POINTS_PER_MM
        top_mm = min(w[3] for w in first_page) / POINTS_PER_MM
        self.assertAlmostEqual(left_mm, exact_margin, delta=3, msg="left margin")
        # The first line's box starts a little below the margin (the line's leading).
        self.assertGreaterEqual(top_mm, MARGIN_MM - 3, "a line above the top margin (a header)")
        bottom_mm = (height - max(w[5] for w in first_page)) / POINTS_PER_MM
        self.assertGreaterEqual(bottom_mm, MARGIN_MM - 3, "a line below the bottom margin (a footer)")
        lines = self.lines_of(words)
        for line in lines:
            self.assertNotIn(self.portal.main_host, line)
            self.assertNotIn("http", line)
            self.assertIsNone(DATE.search(line), "a date printed: %r" % line)

    @staticmethod
    def lines_of(words):
        lines = {}
        for page, text, _x0, y0, _x1, _y1 in words:
            lines.setdefault((page, round(y0)), []).append(text)
        return [" ".join(ws) for ws in lines.values()]

    def test_the_page_prints_on_the_desktop_printer(self):
        """From the page's button (window.print()) and from Ctrl+P: the dialog, Enter (its
        Print, to the desktop's default printer), and the printer's PDF."""
        ways = {
            "window.print()": lambda: self.program.click_element("print", "print-btn"),
            "Ctrl+P": lambda: (self.program.click_element("print", "field"), self.desktop.key("ctrl+p")),
        }
        for way, ask in ways.items():
            with self.subTest(way=way):
                self.printers.clear()
                ask()
                open_print_dialog(self.program)
                self.desktop.key("Return")
                self.wait_dialog_gone()
                pdf = self.printers.wait_printed()[-1]
                self.assert_printed_page(pdf)
                self.program.probe_page()

    def test_the_page_prints_to_a_pdf_file(self):
        """The dialog's last printer is a PDF file; its name comes from the page's title and
        the file is where the dialog said, in the home folder."""
        self.program.click_element("print", "field")
        self.desktop.key("ctrl+p")
        open_print_dialog(self.program)
        # The printer list has the keyboard: its last entry is the PDF file.
        self.desktop.key("End")
        self.program.settled()
        self.desktop.key("Return")
        self.wait_dialog_gone()
        pdf = wait_file(os.path.join(self.program.home, "打印测试 (print).pdf"))
        # The engine's own PDF: the margin is exactly the dialog's.
        self.assert_printed_page(pdf)
        self.assertEqual(self.printers.pending_jobs(), "")

    def test_the_preview_shows_the_pages_and_prints_them(self):
        """The dialog's "打印预览" (after Print in the tab order): the laid-out pages are
        shown and nothing is printed yet; the preview's Print (Enter) prints them."""
        self.printers.clear()
        self.program.click_element("print", "field")
        self.desktop.key("ctrl+p")
        open_print_dialog(self.program)
        self.desktop.key("shift+Tab", "shift+Tab", "space")
        preview = util.wait_until(lambda: next((w for w in self.program.windows() if w.title == PREVIEW_TITLE
                                                and self.desktop.is_viewable(w.id)), None), 60, "the preview")
        self.program.settled()
        self.assertEqual((self.printers.printed(), self.printers.pending_jobs()), ([], ""))
        util.wait_until(lambda: self.desktop.active_window() == preview.id, 10, "the preview in front")
        self.desktop.key("Return")
        self.assert_printed_page(self.printers.wait_printed()[-1])

    def test_ctrl_p_in_the_login_dialog_prints_its_page(self):
        self.printers.clear()
        dialog = open_login_dialog(self.program, self.window)
        self.program.click_element("login", "username", window_id=dialog.id)
        self.desktop.key("ctrl+p")
        open_print_dialog(self.program)
        self.desktop.key("Return")
        self.wait_dialog_gone()
        words = [w[1] for w in pdf_words(self.printers.wait_printed()[-1])]
        self.assertIn("(user", words)
        close_and_wait_gone(self.program, dialog.id)

    def test_a_page_that_prints_on_load_shows_its_dialog(self):
        since = self.portal.now()
        self.program.click_element("print", "print-link")
        self.portal.wait_loaded("print-on-load", timeout=30, since=since)
        open_print_dialog(self.program)
        self.desktop.key("Escape")
        self.wait_dialog_gone()
        self.program.probe_page()


if __name__ == "__main__":
    unittest.main(verbosity=2)
