#!/usr/bin/env python3
"""scripts/launch.py ended the way a service manager, Ctrl+C or a closed terminal ends it:
the signal reaches the program, which ends in order, and nothing the script started (the
program and its engine, the demo portal, a virtual display) outlives it; also when the
program's end stalls (QUILLMOOR_TEST_STALL_WIND_DOWN) and when the script is killed outright."""

import os
import shutil
import signal
import subprocess
import sys
import unittest
from types import SimpleNamespace

import reliability as R
from harness import ScriptedDesktop, util
from harness.program import program_environment

LAUNCH = util.REPO_ROOT / "scripts" / "launch.py"


def display_of(pid):
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            variables = f.read().split(b"\0")
    except OSError:
        return None
    return next((v[len(b"DISPLAY="):].decode() for v in variables if v.startswith(b"DISPLAY=")), None)


class LaunchScriptSignalsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = ScriptedDesktop(tray=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def launch(self, on_display, *args, stall=False):
        home = util.make_workdir("quillmoor-launch-home-")
        self.addCleanup(shutil.rmtree, home, True)
        os.makedirs(os.path.join(home, ".runtime"), mode=0o700, exist_ok=True)
        env = program_environment(self.desktop, SimpleNamespace(proxy_url=""), home,
                                  os.path.join(home, "xdg-open.log"))
        # The script points the program at the demo portal it starts itself.
        env.pop("QTWEBENGINE_CHROMIUM_FLAGS")
        if not on_display:
            env.pop("DISPLAY")
        env["QUILLMOOR_BIN"] = os.environ["QUILLMOOR_BIN"]
        if stall:
            env["QUILLMOOR_TEST_STALL_WIND_DOWN"] = "1"
        # What the script and the program say (the program names the sender of a signal it
        # ends on), for a failure's report.
        self.log = os.path.join(home, "launch.log")
        with open(self.log, "wb") as log:
            script = subprocess.Popen([sys.executable, str(LAUNCH), "--demo", *args], env=env, cwd=home,
                                      stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        self.addCleanup(lambda: util.stop_session(script, grace=1.0, sig=signal.SIGKILL))
        return script

    def program_of(self, script):
        binary = os.path.realpath(os.environ["QUILLMOOR_BIN"])

        def running():
            for pid in util.descendants(script.pid):
                try:
                    if os.path.realpath("/proc/%d/exe" % pid) == binary:
                        return pid
                except OSError:
                    pass
            return None

        return util.wait_until(running, 60, "the program started by the script")

    def said(self):
        with open(self.log, errors="replace") as log:
            return log.read()

    def assert_ends_with_everything_it_started(self, script, sig, program_pid, code=0):
        started = util.descendants(script.pid)
        R.report("%s: the script, the program and %d other processes" % (sig.name, len(started) - 1))
        os.kill(script.pid, sig)
        try:
            ended = script.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.fail("the script did not end after %s" % sig.name)
        if ended != code:
            self.fail("the script's exit code: %d, not %d; the script and the program said:\n%s"
                      % (ended, code, self.said()[-4000:]))
        self.assert_nothing_left(started, program_pid)

    def assert_nothing_left(self, started, program_pid):
        # The engine's helpers wind down a moment after the program: waited for, no more.
        util.poll(lambda: not [p for p in started if util.process_alive(p)], 30)
        left = {p: R.cmdline(p) for p in started if util.process_alive(p)}
        self.assertEqual(left, {}, "outlived the script")
        self.assertFalse(util.process_alive(program_pid))

    def test_a_signal_to_the_script_on_a_display_ends_the_program(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                script = self.launch(True)
                program_pid = self.program_of(script)
                self.desktop.find_window(title=R.MAIN_TITLE, pid=program_pid, timeout=60)
                self.assert_ends_with_everything_it_started(script, sig, program_pid)

    def test_a_signal_to_the_script_without_a_display_ends_the_program_and_the_display(self):
        # Its own virtual display, the screenshot a long way off: the signal comes first.
        script = self.launch(False, "--seconds", "600", "--screenshot", os.devnull)
        program_pid = self.program_of(script)
        # The main window on the script's own display, found through the program's DISPLAY.
        display = util.wait_until(lambda: display_of(program_pid), 60, "the program's display")
        util.wait_until(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(program_pid), "--name", "^%s$" % R.MAIN_TITLE],
            env=dict(os.environ, DISPLAY=display), capture_output=True).stdout.strip(), 60, "the main window")
        self.assert_ends_with_everything_it_started(script, signal.SIGTERM, program_pid)


    def test_a_stalled_end_is_ended_by_the_programs_limit(self):
        script = self.launch(True, stall=True)
        program_pid = self.program_of(script)
        self.desktop.find_window(title=R.MAIN_TITLE, pid=program_pid, timeout=60)
        # The program's own limit, passed on as its exit code.
        self.assert_ends_with_everything_it_started(script, signal.SIGTERM, program_pid, code=124)
        self.assertIn("after the end began: ending at once", self.said())

    def test_a_program_that_outlives_the_grace_is_killed_with_its_group(self):
        # A grace shorter than the program's own limit: the script's escalation is what ends it.
        script = self.launch(True, "--grace", "2", stall=True)
        program_pid = self.program_of(script)
        self.desktop.find_window(title=R.MAIN_TITLE, pid=program_pid, timeout=60)
        self.assert_ends_with_everything_it_started(script, signal.SIGTERM, program_pid, code=137)
        self.assertIn("launch: the program did not end within 2 s", self.said())

    def test_the_script_killed_outright_leaves_nothing_behind(self):
        # Without a display: the script's own virtual display, window manager and tray must go
        # too. The program, told by its parent's death, stalls on its way out: its limit ends it.
        script = self.launch(False, "--seconds", "600", "--screenshot", os.devnull, stall=True)
        program_pid = self.program_of(script)
        display = util.wait_until(lambda: display_of(program_pid), 60, "the program's display")
        util.wait_until(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(program_pid), "--name", "^%s$" % R.MAIN_TITLE],
            env=dict(os.environ, DISPLAY=display), capture_output=True).stdout.strip(), 60, "the main window")
        started = util.descendants(script.pid)
        os.kill(script.pid, signal.SIGKILL)
        script.wait(timeout=10)
        self.assert_nothing_left(started, program_pid)


if __name__ == "__main__":
    unittest.main(verbosity=2)
