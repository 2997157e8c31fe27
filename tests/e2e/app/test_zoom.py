#!/usr/bin/env python3
"""Zoom: Ctrl+=, Ctrl++ and Ctrl+wheel zoom in, Ctrl+- out, through the browsers' steps; the
level shows for a moment ("110%", read as a screen reader reads it) and goes by itself; it is
kept for the host across its pages and across a restart, another host's pages keep their
size, and Ctrl+0 goes back to 100 % and forgets the host.

What the test reads is the width of the view as the page sees it (window.innerWidth, reported
by the demo portal's /test/zoom at load and at each resize): zooming to 125 % leaves the page
100/125 of the CSS pixels it had."""

import json
import os
import shutil
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import DemoPortal, Quillmoor, ScriptedDesktop, util  # noqa: E402
from harness.accessibility import AccessibilityBus  # noqa: E402
from webviews import press_button  # noqa: E402

# innerWidth is in whole CSS pixels.
TOLERANCE = 3


class ZoomKeptPerHost(unittest.TestCase):

    def test_zoom_by_keys_and_wheel_kept_per_host_and_across_restarts(self):
        with ScriptedDesktop(tray=True, accessibility="bus") as desktop, DemoPortal() as portal:
            self.desktop, self.portal = desktop, portal
            for path in ("/?PG=HOME", "/qg/"):
                portal.route(path, "/test/zoom")
            portal.route("/", "/test/zoom", host=portal.forum_host)
            home = util.make_workdir("quillmoor-zoom-home-")
            self.addCleanup(shutil.rmtree, home, True)

            with Quillmoor(desktop, portal, home=home, env=AccessibilityBus.program_env()) as program:
                self.program = program
                self.window = program.wait_main_window()
                portal.wait_loaded("zoom", timeout=60)
                program.probe_page()
                self.normal = self.latest_width()

                with self.subTest("the level shows for a moment"):
                    desktop.key("ctrl+equal")
                    util.wait_until(lambda: self.indication_showing() == ["110%"], 30, "110% shown")
                    util.wait_until(lambda: self.indication_showing() == [], 30, "110% gone")
                    since = portal.now()
                    desktop.key("ctrl+0")
                    self.wait_level(100, since)

                for keys, level in (("ctrl+equal", 110), ("ctrl+plus", 125), ("ctrl+minus", 110),
                                    ("ctrl+minus", 100), ("ctrl+minus", 90)):
                    with self.subTest(keys=keys):
                        since = portal.now()
                        desktop.key(keys)
                        self.wait_level(level, since)
                for button, level in ((4, 100), (4, 110), (4, 125), (5, 110), (4, 125)):
                    with self.subTest(wheel=button):
                        self.ctrl_wheel(button, level)

                with self.subTest("another page of the host"):
                    self.show("求购信息", 125, portal.main_host)
                with self.subTest("the forum's host is untouched"):
                    self.show("论坛", 100, portal.forum_host)
                with self.subTest("the host again after another"):
                    self.show("求购信息", 125, portal.main_host)
                self.assertEqual(self.stored(home), {portal.main_host: 125})

            started = portal.now()
            with Quillmoor(desktop, portal, home=home) as program:
                self.program = program
                self.window = program.wait_main_window()
                with self.subTest("after a restart"):
                    self.wait_level(125, started, host=portal.main_host, timeout=60)
                program.probe_page()
                since = portal.now()
                desktop.key("ctrl+0")
                self.wait_level(100, since)
                self.assertEqual(self.stored(home), {})

            with self.subTest("Ctrl+0 forgot the host"):
                started = portal.now()
                with Quillmoor(desktop, portal, home=home) as program:
                    self.program = program
                    self.window = program.wait_main_window()
                    portal.wait_loaded("zoom", timeout=60, since=started)
                    program.probe_page()
                    # The page loads while the window is still being sized: the last width
                    # is the one shown, and none on the way was the old level's.
                    widths = [int(q["w"]) for q in portal.reports("width", started)]
                    self.assertTrue(widths, "the page reported no width")
                    self.assertAlmostEqual(widths[-1], self.normal, delta=TOLERANCE)
                    self.assertFalse([w for w in widths if abs(w - self.normal * 100 / 125) <= TOLERANCE], widths)

    # -- helpers ------------------------------------------------------------------------

    def indication_showing(self):
        """The zoom levels ("125%") the program shows on the screen, read as a screen reader does."""
        return [n["name"] for n in self.desktop.accessibility.tree("quillmoor")
                if n["role"] == "label" and n["showing"] and n["name"].endswith("%") and n["name"][:-1].isdigit()]

    def latest_width(self, since=None):
        reports = self.portal.reports("width", since)
        self.assertTrue(reports, "the page reported no width")
        return int(reports[-1]["w"])

    def wait_level(self, level, since, host=None, timeout=20):
        """Waits for the page to report, after since, the width it has at level percent."""
        expected = self.normal * 100 / level

        def reached():
            for q in self.portal.reports("width", since):
                if abs(int(q["w"]) - expected) <= TOLERANCE and (host is None or q["host"] == host):
                    return q
            return None
        if not util.poll(reached, timeout):
            self.fail("the page never had the width of %d %% (%d); it reported %r"
                      % (level, expected, [(q["host"], q["w"]) for q in self.portal.reports("width", since)]))

    def ctrl_wheel(self, button, level):
        """One notch of the wheel (4 up, 5 down) over the page with Ctrl held."""
        x, y, width, height = self.desktop.window_geometry(self.window.id)
        self.desktop.move(x + width // 2, y + height // 2)
        since = self.portal.now()
        self.desktop.run(["xdotool", "keydown", "ctrl", "click", button, "keyup", "ctrl"])
        self.wait_level(level, since)

    def show(self, button, level, host):
        since = self.portal.now()
        press_button(self.desktop, self.window, button)
        self.portal.wait_loaded("zoom", timeout=30, since=since)
        self.program.probe_page()
        # Whatever the page saw last is what it is shown at.
        reports = [q for q in self.portal.reports("width", since) if q["host"] == host]
        self.assertTrue(reports, "no width from %s" % host)
        self.assertAlmostEqual(int(reports[-1]["w"]), self.normal * 100 / level, delta=TOLERANCE)

    @staticmethod
    def stored(home):
        """The levels kept in the profile: {host: percent}; {} when the file is absent."""
        for folder, _, files in os.walk(home):
            if "zoom-levels.json" in files:
                with open(os.path.join(folder, "zoom-levels.json"), encoding="utf-8") as f:
                    return json.load(f)
        return {}


if __name__ == "__main__":
    unittest.main(verbosity=2)
