#!/usr/bin/env python3
"""Soak: the program hidden to the tray and restored many times, through the close button
and the icon, and the login dialog opened and closed many times. Nothing may crash or be
left behind, and the memory of the whole run (the program and the engine's processes) must
not keep growing.

QUILLMOOR_SOAK=full runs 500 cycles and 100 openings; the default is a short form for CI."""

import time
import unittest

import reliability as R
from harness import DemoPortal, Quillmoor, ScriptedDesktop
from webviews import LOGIN_TITLE, close_and_wait_gone, hide_to_tray, open_login_dialog, our_tray_icons

FULL = R.soak_full()
CYCLES = 500 if FULL else 40
OPENINGS = 100 if FULL else 10
WARM_UP = 10  # cycles before the first memory figure: caches and pools fill up on the first ones
# Growth allowed between the figure after the first cycles and the one after the soak.
MEMORY_GROWTH_LIMIT = 0.10
DOUBLE_CLICK_GAP = 0.5  # beyond Qt's default double-click interval of 400 ms


class SoakTest(unittest.TestCase):
    def test_hide_restore_and_login_openings(self):
        with ScriptedDesktop(tray=True) as desktop, DemoPortal() as portal, Quillmoor(desktop, portal) as program:
            window = program.wait_main_window()
            portal.wait_loaded("home", timeout=60)
            R.tray_icon_with_tip(desktop, program.pid)

            last_press = [0.0]

            where = desktop.window_geometry(window.id)

            def cycle():
                hide_to_tray(program, window.id)
                # Two presses on the icon within the double-click time make a double click,
                # which does not restore (the first press already did): a user's pair of
                # presses with the close button between them never comes that fast.
                R.pause(max(0.0, last_press[0] + DOUBLE_CLICK_GAP - time.monotonic()))
                R.restore(program, window.id, where)
                last_press[0] = time.monotonic()

            for _ in range(WARM_UP):
                cycle()
            # A dialog opened once before the first figure, so its first-use costs are in it.
            dialog = open_login_dialog(program, window)
            close_and_wait_gone(program, dialog.id)
            program.wait_page_shown("home")
            first = R.settled_run_pss_kib(program)
            first_kernel = R.kernel_pss_kib(program)

            for n in range(WARM_UP, CYCLES):
                cycle()
                if n % 50 == 49:
                    R.report("cycle %d: %d KiB" % (n + 1, R.run_pss_kib(program)))
            for n in range(OPENINGS):
                R.park_pointer(desktop)
                dialog = open_login_dialog(program, window)
                close_and_wait_gone(program, dialog.id)
                if n % 20 == 19:
                    R.report("opening %d: %d KiB" % (n + 1, R.run_pss_kib(program)))

            self.assertTrue(program.alive(), program.stderr_text()[-2000:])
            self.assertTrue(desktop.is_viewable(window.id))
            self.assertEqual([w.title for w in program.windows()], [R.MAIN_TITLE])
            self.assertEqual([w.title for w in program.windows() if w.title == LOGIN_TITLE], [])
            self.assertEqual(len(our_tray_icons(desktop, program.pid)), 1)
            program.wait_page_shown("home")

            after = R.settled_run_pss_kib(program)
            R.report("memory (PSS of the program and the engine's processes, pages shared among them only) "
                     "after %d cycles: %d KiB; after %d cycles and %d login openings: %d KiB (%+.1f%%); "
                     "the kernel's PSS: %d KiB, then %d KiB"
                     % (WARM_UP, first, CYCLES, OPENINGS, after, 100.0 * (after - first) / first,
                        first_kernel, R.kernel_pss_kib(program)))
            self.assertLessEqual(after, first * (1 + MEMORY_GROWTH_LIMIT), "memory keeps growing")

            program.terminate()
            R.wait_ended_cleanly(self, program)


if __name__ == "__main__":
    unittest.main(verbosity=2)
