#!/usr/bin/env python3
"""Starts the built Quillmoor.

    launch.py [--demo] [--screenshot FILE] [--seconds N]

--demo         start the demo portal on this machine and point the program at it, so the
               program can be tried without the real portal (or any network).
--screenshot   where to save the screenshot taken when there is no display.

With a display ($DISPLAY set) the program runs there until it ends. Without one it runs on a
virtual display of its own (Xvfb, a window manager and a tray), a screenshot is saved once
the window shows its page, and the program is ended.

SIGTERM, SIGINT and SIGHUP (a service manager's stop, Ctrl+C, a closed terminal) are passed on
to the program, which ends in order; this script waits for it, then stops what it started
itself (the demo portal, the virtual display), so nothing it started outlives it.
"""

import argparse
import ctypes
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness import DemoPortal, ScriptedDesktop, util  # noqa: E402


def program_environment(portal):
    env = dict(os.environ)
    if os.geteuid() == 0:
        # The web engine refuses to start as root with its sandbox on.
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    if portal:
        flags = env.get("QTWEBENGINE_CHROMIUM_FLAGS", "")
        env["QTWEBENGINE_CHROMIUM_FLAGS"] = (flags + " --proxy-server=" + portal.proxy_url).strip()
    return env


class Stop(BaseException):
    """A signal that asks this script to end: raised wherever the script is, so that each
    with-block and finally stops what it started."""

    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


STOP_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)


def _raise_stop(signum, _frame):
    raise Stop(signum)


def _end_with_this_script():
    # Should this script be killed outright (SIGKILL), the program still ends in order.
    ctypes.CDLL(None).prctl(1, signal.SIGTERM, 0, 0, 0)  # PR_SET_PDEATHSIG


def start_program(binary, env, **kwargs):
    # A session of its own: a terminal's Ctrl+C or hang-up reaches it once, passed on by this script.
    return subprocess.Popen([str(binary)], env=env, start_new_session=True, preexec_fn=_end_with_this_script,
                            **kwargs)


def end_program(proc, signum):
    """Passes the signal on and waits for the program to end; a further signal while it winds
    down is passed on too. Returns its exit code."""
    while True:
        try:
            if proc.poll() is None:
                proc.send_signal(signum)
            return proc.wait()
        except Stop as again:
            signum = again.signum


def run_on_display(binary, portal):
    proc = start_program(binary, program_environment(portal))
    try:
        return proc.wait()
    except Stop as stop:
        return end_program(proc, stop.signum)


def run_headless(binary, portal, screenshot, seconds):
    with ScriptedDesktop(tray=True) as desktop:
        env = program_environment(portal)
        env.update(desktop.env())
        proc = start_program(binary, env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        signum = signal.SIGTERM
        try:
            window = util.poll(lambda: next((w for w in desktop.windows()
                                             if w.pid == proc.pid and w.title == "Quillmoor"), None), 60)
            if window is None:
                print("launch: the main window did not appear", file=sys.stderr)
                return 1
            if portal:
                portal.wait_loaded("home", timeout=60)
            time.sleep(seconds)
            desktop.screenshot(str(screenshot))
            print("launch: Quillmoor ran on a virtual display; screenshot saved to %s" % screenshot)
        except Stop as stop:
            signum = stop.signum
        finally:
            code = end_program(proc, signum)
        return code


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--demo", action="store_true", help="run against the demo portal on this machine")
    parser.add_argument("--screenshot", default="quillmoor-screenshot.png", help="screenshot file without a display")
    parser.add_argument("--seconds", type=float, default=2.0, help="wait before the screenshot")
    parser.add_argument("--binary", default=os.environ.get("QUILLMOOR_BIN", str(ROOT / "build" / "bin" / "quillmoor")))
    args = parser.parse_args()

    for sig in STOP_SIGNALS:
        signal.signal(sig, _raise_stop)
    portal = None
    try:
        portal = DemoPortal().start() if args.demo else None
        if portal:
            print("launch: demo portal at %s (the program reaches it as its proxy)" % portal.proxy_url)
        if os.environ.get("DISPLAY"):
            return run_on_display(args.binary, portal)
        return run_headless(args.binary, portal, Path(args.screenshot).resolve(), args.seconds)
    finally:
        if portal:
            portal.stop()


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Stop as stop:
        # Stopped before the program was started: what was started is already stopped.
        sys.exit(128 + stop.signum)
