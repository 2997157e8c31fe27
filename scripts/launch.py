#!/usr/bin/env python3
"""Starts the built Quillmoor.

    launch.py [--demo] [--screenshot FILE] [--seconds N] [--grace SECONDS]

--demo         start the demo portal on this machine and point the program at it, so the
               program can be tried without the real portal (or any network).
--screenshot   where to save the screenshot taken when there is no display.
--grace        how long the program is given to end after it was asked to (default 15 s).

With a display ($DISPLAY set) the program runs there until it ends. Without one it runs on a
virtual display of its own (Xvfb, a window manager and a tray), a screenshot is saved once
the window shows its page, and the program is ended.

SIGTERM, SIGINT and SIGHUP (a service manager's stop, Ctrl+C, a closed terminal) are passed on
to the program, which ends in order; this script waits for it, then stops what it started
itself (the demo portal, the virtual display), so nothing it started outlives it. A program
that has not ended within the grace after it was asked to is killed (SIGKILL) with what is
left of its process group, and the script exits with 137 (128 + SIGKILL); what is left of the
group once the program has ended (the engine's helpers) is killed after a short wait too.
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
# Longer than the program's own limit on its wind-down (10 s, see README "Closing from another
# program"), so that a stuck program says itself why it ended; then it is killed.
GRACE_SECONDS = 15.0
# How long the engine's helper processes get to follow the program out.
HELPERS_SECONDS = 5.0
# What this script exits with when it had to kill the program.
KILLED_EXIT_CODE = 128 + signal.SIGKILL


def _raise_stop(signum, _frame):
    raise Stop(signum)


def _end_with_this_script():
    # Should this script be killed outright (SIGKILL), the program still ends in order.
    ctypes.CDLL(None).prctl(1, signal.SIGTERM, 0, 0, 0)  # PR_SET_PDEATHSIG


def start_program(binary, env, **kwargs):
    # A session of its own: a terminal's Ctrl+C or hang-up reaches it once, passed on by this script.
    return subprocess.Popen([str(binary)], env=env, start_new_session=True, preexec_fn=_end_with_this_script,
                            **kwargs)


def _group_members(pgid):
    """Live (non-zombie) processes of process group pgid."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, "rb") as f:
                fields = f.read().decode("latin-1").rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        # fields: state, ppid, pgrp, ...
        if fields[0] != "Z" and int(fields[2]) == pgid:
            members.append(int(entry))
    return members


def _ended(proc):
    """Whether the program has ended; it is left unreaped, so that its process group's number
    cannot be taken by another process while the group is killed."""
    return os.waitid(os.P_PID, proc.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None


def _wait_ended(proc, seconds):
    deadline = time.monotonic() + seconds
    while not _ended(proc):
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.05)
    return True


def _kill_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def finish_program(proc):
    """Once the program has ended: its helpers are given a moment to follow, then whatever is
    left of its process group is killed. Returns the program's exit code."""
    deadline = time.monotonic() + HELPERS_SECONDS
    # The program itself is a zombie member of its group until it is reaped below.
    while [p for p in _group_members(proc.pid) if p != proc.pid] and time.monotonic() < deadline:
        time.sleep(0.05)
    _kill_group(proc)
    return proc.wait()


def end_program(proc, signum, grace=GRACE_SECONDS):
    """Passes the signal on and waits for the program to end; a further signal while it winds
    down is passed on too. A program still there after grace seconds is killed with its process
    group. Returns its exit code, or KILLED_EXIT_CODE when it had to be killed."""
    deadline = None
    while True:
        try:
            if not _ended(proc):
                proc.send_signal(signum)
            if deadline is None:
                deadline = time.monotonic() + grace
            if _wait_ended(proc, deadline - time.monotonic()):
                return finish_program(proc)
            print("launch: the program did not end within %g s of being asked to; killing it" % grace,
                  file=sys.stderr, flush=True)
            _kill_group(proc)
            proc.wait()
            return KILLED_EXIT_CODE
        except Stop as again:
            signum = again.signum


def run_on_display(binary, portal, grace):
    proc = start_program(binary, program_environment(portal))
    try:
        while not _ended(proc):
            time.sleep(0.2)
        return finish_program(proc)
    except Stop as stop:
        return end_program(proc, stop.signum, grace)


def run_headless(binary, portal, screenshot, seconds, grace):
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
            code = end_program(proc, signum, grace)
        return code


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--demo", action="store_true", help="run against the demo portal on this machine")
    parser.add_argument("--screenshot", default="quillmoor-screenshot.png", help="screenshot file without a display")
    parser.add_argument("--seconds", type=float, default=2.0, help="wait before the screenshot")
    parser.add_argument("--grace", type=float, default=GRACE_SECONDS,
                        help="seconds the program gets to end once asked, before it is killed")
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
            return run_on_display(args.binary, portal, args.grace)
        return run_headless(args.binary, portal, Path(args.screenshot).resolve(), args.seconds, args.grace)
    finally:
        if portal:
            portal.stop()


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Stop as stop:
        # Stopped before the program was started: what was started is already stopped.
        sys.exit(128 + stop.signum)
