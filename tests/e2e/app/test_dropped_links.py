#!/usr/bin/env python3
"""Links dropped on a page from another program's window: a web address opens in the view,
a file or another scheme is refused before the page sees it, and a text stays the page's."""

import os
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import ProgramTestCase, util  # noqa: E402
from harness.drag_source import DragSource  # noqa: E402
from webviews import press_button  # noqa: E402


class DroppedLinksTest(ProgramTestCase):
    routes = {"/qg/": "/test/drop-zone"}

    def setUp(self):
        since = self.portal.now()
        press_button(self.desktop, self.window, "求购信息")
        self.portal.wait_loaded("drop-zone", timeout=20, since=since)
        self.program.wait_page_shown("drop-zone")

    def drop(self, kind, value):
        """Drags value from another program's window onto the page's drop zone; returns the
        time before the drop."""
        source = DragSource(self.desktop, kind, value)
        self.addCleanup(source.stop)
        ox, oy, _ = self.program.view_origin()
        zone = self.portal.layout("drop-zone", "zone")
        since = self.portal.now()
        source.drag_to(ox + zone["x"] + zone["w"] // 2, oy + zone["y"] + zone["h"] // 2)
        return since

    def pages_asked(self, since):
        return [r["url"] for r in self.portal.find(lambda r: not r["path"].startswith("/__"), since)]

    def test_a_dropped_web_link_opens_in_the_view(self):
        target = "http://%s/gy/" % self.portal.main_host
        since = self.drop("uri", target)
        self.portal.wait_loaded("gy", timeout=20, since=since)
        self.program.wait_page_shown("gy")
        self.assertEqual(self.pages_asked(since), [target])
        self.assertEqual(self.portal.reports("drop", since), [])
        self.assertEqual(self.program.browser_opened(), [])

    def test_a_dropped_file_or_other_scheme_is_refused_unseen(self):
        with tempfile.NamedTemporaryFile("w", suffix=".html", delete=False) as f:
            f.write("<h1>local file</h1>")
        self.addCleanup(os.unlink, f.name)
        for value in (Path(f.name).as_uri(), "qmx://open/the/door", "ftp://%s/" % self.portal.main_host):
            with self.subTest(value):
                since = self.drop("uri", value)
                self.program.probe_page()
                self.assertEqual(self.pages_asked(since), [])
                self.assertEqual(self.portal.reports("drop", since), [])
                self.program.wait_page_shown("drop-zone")
        self.assertEqual(self.program.browser_opened(), [])

    def test_a_dropped_text_is_the_page_s(self):
        # The same drag and the same zone that refuse a file give a text to the page.
        since = self.drop("text", "钢板 200 吨")
        dropped = util.wait_until(lambda: self.portal.reports("drop", since), 20, "the page's report of the drop")
        self.assertEqual(dropped[0]["text"], "钢板 200 吨")
        self.assertEqual(self.pages_asked(since), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
