#!/usr/bin/env python3
"""The start-up's own threads (the font configuration's loading, GIO's loading) and the
process environment: nothing changes the environment while one of them may read it, and
starts on a machine whose processors are taken by others do not crash.

The environment check runs the program with tests/fixtures/environment_write_probe.c
preloaded ($QUILLMOOR_TEST_ENVIRONMENT_PROBE, built by CTest): it holds each thread's read open
for a while and reports any change of the environment made meanwhile, so an overlap is seen
on every run, not only when it falls inside the few milliseconds the reads take."""

import os
import signal
import subprocess
import sys
import time
import unittest

import reliability as R
from harness import DemoPortal, Quillmoor, ScriptedDesktop

PROBE = os.environ.get("QUILLMOOR_TEST_ENVIRONMENT_PROBE")
PROBE_PREFIX = "environment-write-probe:"
LOADED_STARTS = 20
# Each hog ends by itself after this long, should the test be killed before its cleanup.
HOG_SECONDS = 300


class StartUpThreadsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = ScriptedDesktop(tray=True).start()
        cls.portal = DemoPortal().start()

    @classmethod
    def tearDownClass(cls):
        cls.portal.stop()
        cls.desktop.stop()

    def start_and_end(self, env=None):
        """One start to the home page and an end by SIGTERM; returns what it said on stderr."""
        since = self.portal.now()
        program = Quillmoor(self.desktop, self.portal, env=env).start()
        self.addCleanup(program.stop)
        program.wait_main_window()
        self.portal.wait_loaded("home", timeout=60, since=since)
        program.terminate(signal.SIGTERM)
        R.wait_ended_cleanly(self, program)
        return program.stderr_text()

    @unittest.skipUnless(PROBE, "QUILLMOOR_TEST_ENVIRONMENT_PROBE is not set (CTest sets it)")
    def test_no_environment_change_while_a_start_up_thread_reads_it(self):
        cases = {
            # A launcher's start-up notice, which Qt takes out of the environment.
            "started by a launcher": {"DESKTOP_STARTUP_ID": "quillmoor-test_TIME%d" % int(time.time())},
            # The engine's accessibility switch, put into the environment for its start.
            "a screen reader running": {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"},
        }
        for case, extra in cases.items():
            with self.subTest(case=case):
                said = self.start_and_end(dict(extra, LD_PRELOAD=PROBE))
                overlaps = [line for line in said.splitlines() if line.startswith(PROBE_PREFIX)]
                self.assertEqual(overlaps, [])
                R.report("%s: no change of the environment while a start-up thread ran" % case)

    def test_twenty_starts_while_two_processes_take_the_processors(self):
        hog = "import time\nend = time.monotonic() + %d\nwhile time.monotonic() < end:\n    pass\n" % HOG_SECONDS
        hogs = [subprocess.Popen([sys.executable, "-c", hog]) for _ in range(2)]
        for process in hogs:
            self.addCleanup(process.wait)
            self.addCleanup(process.kill)
        for n in range(LOADED_STARTS):
            with self.subTest(start=n + 1):
                self.start_and_end()
        self.assertTrue(all(p.poll() is None for p in hogs), "a hog ended before the starts did")
        R.report("%d starts under two CPU hogs, each ended in order with code 0" % LOADED_STARTS)


if __name__ == "__main__":
    unittest.main(verbosity=2)
