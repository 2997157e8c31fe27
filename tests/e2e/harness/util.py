"""Process and polling helpers shared by the harness modules."""

import atexit
import ctypes
import glob
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parents[3]
FIXTURES_DIR = REPO_ROOT / "tests" / "fixtures"

POLL_INTERVAL = 0.05


# Every wait's limit is multiplied by this: a program run under emulation (scripts/package.sh
# --arch arm64 --check) is several times slower at everything.
WAIT_SCALE = float(os.environ.get("QUILLMOOR_WAIT_SCALE") or 1)


def scaled(timeout):
    return timeout * WAIT_SCALE


def poll(predicate, timeout, interval=POLL_INTERVAL):
    """Calls predicate until it returns something truthy; returns that, or None on timeout."""
    deadline = time.monotonic() + scaled(timeout)
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def wait_until(predicate, timeout, what):
    """Like poll(), but a timeout raises TimeoutError naming what was awaited."""
    result = poll(predicate, timeout)
    if not result:
        raise TimeoutError("timed out after %.1f s waiting for %s%s" % (scaled(timeout), what, _failure_reports()))
    return result


def _failure_reports():
    """What the running parts that keep a log for a failure (the programs under test) say."""
    with _live_lock:
        parts = list(_live)
    reports = []
    for part in parts:
        report = getattr(part, "failure_report", None)
        try:
            text = report() if callable(report) else ""
        except Exception:  # noqa: BLE001 - a report must never hide the timeout itself
            text = ""
        if text:
            reports.append(text)
    return "".join("\n" + text for text in reports)


# ---------------------------------------------------------------------------------------
# Processes

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _child_setup():
    # If the harness itself is killed outright (a CTest timeout), its children go with it
    # instead of lingering on a display that no longer has an owner.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def spawn(argv, env=None, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(), cwd=None,
          stdin=subprocess.DEVNULL):
    """Starts argv in a session of its own, so stop_session() can find everything it starts."""
    guard_signals()
    return subprocess.Popen([str(a) for a in argv], env=env, stdin=stdin, stdout=stdout, stderr=stderr,
                            pass_fds=pass_fds, cwd=cwd, start_new_session=True,
                            preexec_fn=_child_setup)


def _stat_fields(pid):
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            data = f.read().decode("latin-1")
    except OSError:
        return None
    # The command name may hold spaces and parentheses: the fields start after the last ")".
    return data[data.rindex(")") + 2:].split()


def session_members(sid):
    """Live (non-zombie) processes of session sid."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        fields = _stat_fields(int(entry))
        # fields: state, ppid, pgrp, session, ...
        if fields and fields[0] != "Z" and int(fields[3]) == sid:
            members.append(int(entry))
    return members


def wait_session_gone(sid, timeout=10):
    """Waits until no live process of session sid is left (a program's helpers take a moment
    to wind down after it has exited); returns those still there when time runs out."""
    poll(lambda: not session_members(sid), timeout)
    return session_members(sid)


def descendants(pid):
    """Live descendants of pid (children, their children, ...)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        fields = _stat_fields(int(entry))
        if fields and fields[0] != "Z":
            children.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def process_alive(pid):
    fields = _stat_fields(pid)
    return fields is not None and fields[0] != "Z"


def _signal_all(pids, sig):
    for pid in pids:
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass


def stop_session(proc, grace=5.0, sig=signal.SIGTERM):
    """Stops proc (started by spawn()) and every process left in its session.

    Sends sig first and SIGKILL to whatever is still there after grace seconds. Returns the
    exit status of proc."""
    if proc is None:
        return None
    sid = proc.pid
    if proc.poll() is None:
        _signal_all([proc.pid], sig)
        try:
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            _signal_all([proc.pid], signal.SIGKILL)
            proc.wait()
    leftovers = session_members(sid)
    if leftovers:
        _signal_all(leftovers, sig)
        if poll(lambda: not session_members(sid), grace) is None:
            _signal_all(session_members(sid), signal.SIGKILL)
            poll(lambda: not session_members(sid), grace)
    return proc.returncode


# ---------------------------------------------------------------------------------------
# Work directories

_OWNER_FILE = ".quillmoor-harness-owner"


def _start_time(pid):
    fields = _stat_fields(pid)
    return fields[18] if fields else None  # field 22 of /proc/PID/stat: start time


def make_workdir(prefix):
    """A fresh temporary directory marked with the process that owns it.

    A harness killed outright (SIGKILL at a CTest timeout) cannot remove its directories;
    the next harness that makes one with the same prefix removes those whose owner is gone."""
    for stale in glob.glob(os.path.join(tempfile.gettempdir(), prefix + "*")):
        try:
            with open(os.path.join(stale, _OWNER_FILE)) as f:
                pid, started = f.read().split()
        except (OSError, ValueError):
            continue  # not made by make_workdir: not ours to remove
        if _start_time(int(pid)) != started:
            shutil.rmtree(stale, ignore_errors=True)
    path = tempfile.mkdtemp(prefix=prefix)
    with open(os.path.join(path, _OWNER_FILE), "w") as f:
        f.write("%d %s\n" % (os.getpid(), _start_time(os.getpid())))
    return path


# ---------------------------------------------------------------------------------------
# A helper process of the harness

class HelperProcess:
    """One process the harness starts (self._proc, from spawn()) with a work directory of
    its own (self.workdir) and its output in self.output_path:

        with Helper() as helper:   # or helper.start() ... helper.stop()

    start() registers it for the last-resort clean-up, calls _start() and, should that fail,
    stops whatever part of it had started. `name` names it in errors."""

    name = "helper"
    stop_grace = 5.0

    def __init__(self):
        self._proc = None
        self.workdir = None
        self.output_path = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self, *args, **kwargs):
        register(self)
        try:
            self._start(*args, **kwargs)
        except BaseException:
            self.stop()
            raise
        return self

    def _start(self):
        raise NotImplementedError

    def stop(self):
        if self._proc is not None:
            stop_session(self._proc, grace=self.stop_grace)
            self._proc = None
        if self.workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)
            self.workdir = None
        unregister(self)

    def log_tail(self):
        """The end of what the process wrote, for error messages."""
        try:
            with open(self.output_path, "rb") as f:
                return f.read()[-3000:].decode("utf-8", "replace")
        except (OSError, TypeError):
            return ""

    def wait_ready(self, ready, timeout, what, interval=POLL_INTERVAL):
        """Waits until ready() returns something truthy and returns it; raises at once if
        the process exits first."""
        def check():
            if self._proc.poll() is not None:
                raise RuntimeError("%s exited: %s" % (self.name, self.log_tail()))
            return ready()
        result = poll(check, timeout, interval)
        if not result:
            raise TimeoutError("%s did not come up (%s) within %d s: %s" % (self.name, what, timeout, self.log_tail()))
        return result


# ---------------------------------------------------------------------------------------
# Last-resort clean-up

_live = []
_live_lock = threading.Lock()


def register(obj):
    """Remembers obj (anything with stop()) so it is stopped when the interpreter exits."""
    with _live_lock:
        _live.append(obj)


def unregister(obj):
    with _live_lock:
        if obj in _live:
            _live.remove(obj)


@atexit.register
def _stop_all():
    while True:
        with _live_lock:
            if not _live:
                return
            obj = _live.pop()
        try:
            obj.stop()
        except Exception:  # noqa: BLE001 - clean-up goes on for the rest
            pass


_guarded = False


def _raise_exit(signum, frame):
    raise SystemExit(128 + signum)


def guard_signals():
    """Turns SIGTERM and SIGHUP into SystemExit, so with-blocks unwind and stop what they
    started; SIGINT already raises KeyboardInterrupt."""
    global _guarded
    if _guarded or threading.current_thread() is not threading.main_thread():
        return
    for sig in (signal.SIGTERM, signal.SIGHUP):
        if signal.getsignal(sig) == signal.SIG_DFL:
            signal.signal(sig, _raise_exit)
    _guarded = True


def remove_display_files(display):
    """Removes the socket and lock file an X server on display (":N") leaves behind when it
    was killed rather than ended in order."""
    number = display.lstrip(":")
    for path in ("/tmp/.X11-unix/X%s" % number, "/tmp/.X%s-lock" % number):
        try:
            os.unlink(path)
        except OSError:
            pass
