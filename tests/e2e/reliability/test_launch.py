#!/usr/bin/env python3
"""scripts/launch.py ended the way a service manager, Ctrl+C or a closed terminal ends it:
the signal reaches the program, which ends in order, and nothing the script started (the
program and its engine, the demo portal, a virtual display) outlives it."""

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

    def launch(self, on_display, *args):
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

    def assert_ends_with_everything_it_started(self, script, sig, program_pid):
        started = util.descendants(script.pid)
        R.report("%s: the script, the program and %d other processes" % (sig.name, len(started) - 1))
        os.kill(script.pid, sig)
        try:
            code = script.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.fail("the script did not end after %s" % sig.name)
        if code != 0:
            with open(self.log, errors="replace") as log:
                said = log.read()[-4000:]
            self.fail("the program's exit code, passed on: %d; the script and the program said:\n%s" % (code, said))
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


if __name__ == "__main__":
    unittest.main(verbosity=2)
