#!/usr/bin/env python3
"""Quillmoor's benchmark: start-up, memory, responsiveness and idle cost, all against the
demo portal on loopback, on a scripted desktop (Xvfb, openbox, tint2).

    python3 bench/bench.py --quillmoor BIN --floor BIN [--chromium BIN] [--epiphany BIN] [--json FILE]

bench/run.sh builds what this needs and runs it; see bench/README.md for what each figure
means. Python 3's standard library only, plus the end-to-end test harness of tests/e2e.

Five programs are measured the same way where they can be, two of each engine family:
  quillmoor      the program
  engine floor   bench/floor: one engine view on the home page and nothing else
  chromium       the system's Chromium in app mode with a fresh profile
  webkitgtk view bench/webkit_view.py: one WebKitGTK view on the home page and nothing else
  GNOME Web      the system's GNOME Web (epiphany), a private instance with a fresh profile
Each program starts first on a fresh home directory (profile, cache, cookies), then once
more on the home the first start left; every run gets the same environment.
"""

import argparse
import array
import collections
import ctypes
import json
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path
from urllib.parse import urlsplit

BENCH_DIR = Path(__file__).resolve().parent
REPO_ROOT = BENCH_DIR.parent
sys.path.insert(0, str(REPO_ROOT / "tests" / "e2e"))

from harness import DemoPortal, ScriptedDesktop, util  # noqa: E402
from harness.accessibility import AccessibilityBus  # noqa: E402
from harness.portal import fixture, query_of  # noqa: E402
from harness.program import program_environment  # noqa: E402
from harness.x11 import VIEWABLE, XConnection  # noqa: E402

MAIN_TITLE = "Quillmoor"
LOGIN_TITLE = "用户登陆"
TRAY_TIP = "Zorvani Quillmoor"
FLOOR_TITLE = "engine floor"
# Debian's interpreter: python3-gi is installed for it, not for one found first on PATH.
SYSTEM_PYTHON = "/usr/bin/python3"
WEBKIT_VIEW = BENCH_DIR / "webkit_view.py"

# The measured programs in the order of the table's columns: key, column heading, and the
# heading of quillmoor's ratio to it.
PROGRAMS = (("quillmoor", "quillmoor", None), ("floor", "engine floor", "ours/floor"),
            ("chromium", "chromium", "ours/chromium"), ("webkit", "webkitgtk view", "ours/webkitgtk"),
            ("epiphany", "GNOME Web", "ours/GNOME Web"), ("floor_sw", "floor, software", "ours/floor sw"),
            ("floor_sw_nogl", "floor no GL", "ours/no GL"))
WINDOW_SIZE = (974, 562)

# Toolbar buttons in the main window's client area: left edge x; all at y 2, 55 x 67.
TOOLBAR = {"用户登陆": 8, "求购信息": 71, "供应信息": 126, "企业网店": 181, "论坛": 244}
BUTTON_W, BUTTON_H, BUTTON_TOP = 55, 67, 2
# The navigating buttons and the destination each one requests.
NAV_BUTTONS = [("求购信息", "qg"), ("供应信息", "gy"), ("企业网店", "shop"), ("论坛", "forum")]

MIB = 1024.0


# ---------------------------------------------------------------------------------------
# /proc: process trees, memory, CPU time, context switches

def _read(path, mode="r"):
    try:
        with open(path, mode) as f:
            return f.read()
    except OSError:
        return None


def process_tree(root):
    """The live processes of a run: root, its descendants, and anything left in its
    session (a helper that detached from its parent still belongs to the run)."""
    pids = set(util.session_members(root)) | set(util.descendants(root))
    if util.process_alive(root):
        pids.add(root)
    return sorted(pids)


def process_kind(pid, root):
    """A stable name for a process of a run: "main", or the engine's helper type
    ("renderer", "gpu-process", "zygote", "utility:network", ...)."""
    if pid == root:
        return "main"
    raw = (_read("/proc/%d/cmdline" % pid, "rb") or b"").decode("utf-8", "replace")
    # The engine's helpers rewrite their command line as one space-separated string.
    args = raw.replace("\0", " ").split()
    kind = next((a.split("=", 1)[1] for a in args if a.startswith("--type=")), None)
    if kind is None:
        return (_read("/proc/%d/comm" % pid) or "?").strip()
    if kind == "utility":
        sub = next((a.split("=", 1)[1] for a in args if a.startswith("--utility-sub-type=")), "")
        # network.mojom.NetworkService -> network
        sub = sub.split(".")[0] if sub else ""
        return "utility:" + sub if sub else kind
    return kind


def pss_kib(pid):
    """The kernel's PSS: each shared page divided among every process on the machine that
    maps it, this run's or not."""
    text = _read("/proc/%d/smaps_rollup" % pid)
    if not text:
        return 0
    for line in text.splitlines():
        if line.startswith("Pss:"):
            return int(line.split()[1])
    return 0


PAGE = os.sysconf("SC_PAGE_SIZE")
_PRESENT = 1 << 63
_PFN_MASK = (1 << 55) - 1


def _resident_ranges(pid):
    """(start, end) of every mapping of pid that has resident pages (from smaps: the
    engine reserves many gigabytes of address space that hold nothing)."""
    text = _read("/proc/%d/smaps" % pid)
    if text is None:
        return []
    ranges, current = [], None
    for line in text.splitlines():
        head = line.split(None, 1)[0]
        if "-" in head and not head.endswith(":"):
            start, end = (int(x, 16) for x in head.split("-"))
            current = None if line.rstrip().endswith("[vsyscall]") else (start, end)
        elif head == "Rss:" and current is not None and int(line.split()[1]) > 0:
            ranges.append(current)
    return ranges


def resident_frames(pid):
    """The physical frame of every resident page of pid (one entry per mapping of a page),
    from /proc/PID/pagemap; None when the frames cannot be read (they read as 0 unless
    root)."""
    frames = array.array("Q")
    try:
        with open("/proc/%d/pagemap" % pid, "rb") as pagemap:
            for start, end in _resident_ranges(pid):
                pagemap.seek(start // PAGE * 8)
                entries = array.array("Q")
                entries.frombytes(pagemap.read((end - start) // PAGE * 8))
                frames.extend(e & _PFN_MASK for e in entries if e & _PRESENT)
    except OSError:
        return array.array("Q")  # gone meanwhile
    if frames and not any(frames[:64]):
        return None
    return frames


def tree_memory(root):
    """Memory of a run: {"pss_kib": ..., "kernel_pss_kib": ..., "exact": ..., "parts": [...]}.

    pss_kib shares each resident page among the run's own processes that map it, and no
    others: the kernel's PSS (kernel_pss_kib) also divides pages among unrelated programs
    that map the same libraries, so on a shared machine it swings with whatever else runs
    (seen: 70 MiB between two runs of the same program). Without access to the frame
    numbers (not root) pss_kib falls back to the kernel's figure and exact is False."""
    pids = process_tree(root)
    frames = {pid: resident_frames(pid) for pid in pids}
    kernel = {pid: pss_kib(pid) for pid in pids}
    exact = all(f is not None for f in frames.values())
    counts = collections.Counter()
    if exact:
        for f in frames.values():
            counts.update(f)
    parts = []
    for pid in pids:
        if exact:
            pss = sum(1.0 / counts[n] for n in frames[pid]) * PAGE / 1024
        else:
            pss = kernel[pid]
        parts.append({"kind": process_kind(pid, root), "pid": pid, "pss_kib": pss, "kernel_pss_kib": kernel[pid]})
    return {
        "pss_kib": sum(p["pss_kib"] for p in parts),
        "kernel_pss_kib": sum(p["kernel_pss_kib"] for p in parts),
        "exact": exact,
        "parts": parts,
    }


def _stat_after_comm(text):
    # The command name may hold spaces and parentheses: fields start after the last ")".
    return text[text.rindex(")") + 2:].split()


def tree_cpu_ms(root):
    """CPU time the run's live processes have used so far (utime+stime of every thread,
    ended ones included, and of children they reaped). Unlike elapsed time it hardly
    moves with the machine's load."""
    tick = os.sysconf("SC_CLK_TCK")
    total = 0
    for pid in process_tree(root):
        stat = _read("/proc/%d/stat" % pid)
        if stat:
            after = _stat_after_comm(stat)
            # stat fields 14-17: utime, stime, cutime, cstime
            total += sum(int(x) for x in after[11:15])
    return total * 1000.0 / tick


def thread_snapshot(root):
    """{(pid, tid): {...}} for every thread of the run's processes: name, context switches,
    CPU ticks (utime+stime) and, where the kernel keeps it, run time in nanoseconds."""
    tick = os.sysconf("SC_CLK_TCK")
    snap = {}
    for pid in process_tree(root):
        kind = process_kind(pid, root)
        try:
            tids = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for tid in tids:
            base = "/proc/%d/task/%s/" % (pid, tid)
            status, stat = _read(base + "status"), _read(base + "stat")
            if not status or not stat:
                continue
            fields = dict(line.split(":", 1) for line in status.splitlines() if ":" in line)
            after = _stat_after_comm(stat)
            schedstat = (_read(base + "schedstat") or "").split()
            snap[(pid, int(tid))] = {
                "kind": kind,
                "comm": (_read(base + "comm") or "?").strip(),
                "switches": int(fields.get("voluntary_ctxt_switches", 0))
                + int(fields.get("nonvoluntary_ctxt_switches", 0)),
                # stat fields 14 and 15 (utime, stime) are 11 and 12 after the command name.
                "cpu_s": (int(after[11]) + int(after[12])) / tick,
                "run_ns": int(schedstat[0]) if schedstat else None,
            }
    return snap


def idle_delta(before, after, root, seconds):
    """What the run's threads did between two snapshots."""
    threads = []
    for key, now in after.items():
        then = before.get(key)
        new = then is None
        then = then or {"switches": 0, "cpu_s": 0.0, "run_ns": 0}
        run_ns = None
        if now["run_ns"] is not None and then["run_ns"] is not None:
            run_ns = now["run_ns"] - then["run_ns"]
        threads.append({
            "pid": key[0], "tid": key[1], "kind": now["kind"], "comm": now["comm"], "new": new,
            "main_thread": key[0] == root and key[1] == root,
            "switches": now["switches"] - then["switches"],
            "cpu_s": now["cpu_s"] - then["cpu_s"],
            "run_ms": run_ns / 1e6 if run_ns is not None else None,
        })
    gone = [k for k in before if k not in after]
    have_run = all(t["run_ms"] is not None for t in threads)
    cpu_ms = sum(t["run_ms"] for t in threads) if have_run else sum(t["cpu_s"] for t in threads) * 1000
    main = [t for t in threads if t["main_thread"]]
    return {
        "seconds": seconds,
        "cpu_ms": cpu_ms,
        "cpu_ticks_ms": sum(t["cpu_s"] for t in threads) * 1000,
        "cpu_percent": cpu_ms / (seconds * 1000) * 100,
        "wakeups": sum(t["switches"] for t in threads),
        "main_wakeups": main[0]["switches"] if main else None,
        "main_cpu_ms": (main[0]["run_ms"] if main and main[0]["run_ms"] is not None
                        else (main[0]["cpu_s"] * 1000 if main else None)),
        "threads_started": sum(1 for t in threads if t["new"]),
        "threads_ended": len(gone),
        "processes": len({t["pid"] for t in threads}),
        "threads": threads,
    }


def wakers(delta, limit=12):
    """The threads that woke, summed by (process kind, thread name), busiest first."""
    groups = {}
    for t in delta["threads"]:
        name = "%s: %s%s" % (t["kind"], t["comm"], " (main thread)" if t["main_thread"] else "")
        g = groups.setdefault(name, {"switches": 0, "cpu_ms": 0.0, "threads": 0})
        g["switches"] += t["switches"]
        g["cpu_ms"] += t["run_ms"] if t["run_ms"] is not None else t["cpu_s"] * 1000
        g["threads"] += 1
    ranked = sorted(groups.items(), key=lambda kv: (-kv[1]["switches"], kv[0]))
    return [(name, g) for name, g in ranked if g["switches"] > 0][:limit]


# ---------------------------------------------------------------------------------------
# Input: synthetic pointer events through the XTEST extension

class Pointer:
    """Presses through XTEST on one open connection, so a press's time stamp is taken
    microseconds before the X server gets it (a tool such as xdotool would add its own
    start-up to every figure)."""

    def __init__(self, display):
        self.x = XConnection(display)
        lib = self.x.lib
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        self.tst = ctypes.CDLL("libXtst.so.6")
        self.tst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                  ctypes.c_ulong]
        self.tst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    def close(self):
        self.x.close()

    def move(self, x, y):
        self.tst.XTestFakeMotionEvent(self.x.dpy, -1, int(x), int(y), 0)
        self.x.lib.XSync(self.x.dpy, 0)

    def click(self, x, y, settle=0.15):
        """Moves to (x, y), lets hover effects settle, then presses and releases the left
        button at once. Returns the time stamp of the press."""
        self.move(x, y)
        time.sleep(settle)
        pressed = time.time()
        self.tst.XTestFakeButtonEvent(self.x.dpy, 1, 1, 0)
        self.x.lib.XFlush(self.x.dpy)
        self.tst.XTestFakeButtonEvent(self.x.dpy, 1, 0, 0)
        self.x.lib.XSync(self.x.dpy, 0)
        return pressed

    def viewable(self, window):
        return self.x.map_state(window) == VIEWABLE

    def wait_viewable(self, window, timeout, interval=0.001):
        """Polls the X server until the window is viewable; returns the time it was seen."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.viewable(window):
                return time.time()
            time.sleep(interval)
        return None

    def find_client(self, pid, title):
        """A viewable managed window of pid with the given title, or None."""
        for w in self.x.cardinals(self.x.root, "_NET_CLIENT_LIST"):
            if self.x.pid(w) == pid and self.x.window_name(w) == title and self.viewable(w):
                return w
        return None


# ---------------------------------------------------------------------------------------
# The programs

class Subject:
    """How to start one of the measured programs."""

    def __init__(self, key, label, binary, window_title=None, extra_env=None):
        self.key, self.label, self.binary, self.window_title = key, label, binary, window_title
        self.extra_env = dict(extra_env or {})

    def argv(self, home, portal):
        return [self.binary]

    def environment(self, desktop, portal, home):
        return program_environment(desktop, portal, home, os.path.join(home, "xdg-open.jsonl"), self.extra_env)


class Floor(Subject):
    def argv(self, home, portal):
        return [self.binary, portal.main_url("/?PG=HOME")]


class SoftwareFloor(Floor):
    """The same engine floor drawing in software, as quillmoor does: the limit of its start."""

    def argv(self, home, portal):
        return [self.binary, "--software", portal.main_url("/?PG=HOME")]


class SoftwareFloorWithoutOpenGL(SoftwareFloor):
    """The floor drawing in software with the X11 platform asked for no OpenGL, as quillmoor
    asks for it: the limit of the program's start-up as the program now starts."""

    def environment(self, desktop, portal, home):
        env = super().environment(desktop, portal, home)
        env["QT_XCB_GL_INTEGRATION"] = "none"
        return env


class Chromium(Subject):
    def argv(self, home, portal):
        argv = [self.binary]
        if os.geteuid() == 0:
            argv.append("--no-sandbox")
        argv += [
            "--user-data-dir=" + os.path.join(home, "chromium-profile"),
            "--no-first-run", "--no-default-browser-check", "--password-store=basic",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--proxy-server=" + portal.proxy_url,
            "--window-size=%d,%d" % WINDOW_SIZE,
            "--app=" + portal.main_url("/?PG=HOME"),
        ]
        return argv


class WebKitView(Subject):
    """bench/webkit_view.py: WebKitGTK's floor, with the portal as its proxy (WebKit's own
    proxy setting, as a wrapper program would set it)."""

    def argv(self, home, portal):
        return [SYSTEM_PYTHON, self.binary, "--proxy", portal.proxy_url, portal.main_url("/?PG=HOME")]


class Epiphany(Subject):
    """GNOME Web as a private instance (no other instance is asked to open the page) on a
    profile of its own in the run's home, so the later start finds what the first left."""

    def __init__(self, key, label, binary, bus):
        super().__init__(key, label, binary)
        self.bus = bus

    def argv(self, home, portal):
        return [self.binary, "--private-instance", "--profile=" + os.path.join(home, "epiphany-profile"),
                portal.main_url("/?PG=HOME")]

    def environment(self, desktop, portal, home):
        env = super().environment(desktop, portal, home)
        env.update({
            # WebKitGTK asks GLib's proxy resolver, which reads these outside a GNOME session.
            "http_proxy": portal.proxy_url, "HTTP_PROXY": portal.proxy_url,
            "https_proxy": portal.proxy_url, "HTTPS_PROXY": portal.proxy_url,
            "no_proxy": "", "NO_PROXY": "",
            # Settings in memory: every run starts from the defaults and leaves nothing behind.
            "GSETTINGS_BACKEND": "memory",
            # It stops at once without a session bus; the bus is the desktop's, not the run's.
            "DBUS_SESSION_BUS_ADDRESS": self.bus.address,
        })
        return env


class SessionBus:
    """A private D-Bus session bus for the whole benchmark, as a desktop session has one.
    It and the services it starts on request (the desktop portals) run in a session of
    their own, so they are not counted in any program's run."""

    def __init__(self, desktop):
        self.home = util.make_workdir("quillmoor-bench-bus-")
        env = desktop.env()
        env.update({"HOME": self.home, "XDG_RUNTIME_DIR": self.home})
        self.proc = util.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                               stdout=subprocess.PIPE)
        util.register(self)
        self.address = self.proc.stdout.readline().decode().strip()
        if not self.address:
            self.stop()
            raise RuntimeError("dbus-daemon gave no bus address")

    def stop(self):
        if self.proc is not None:
            util.stop_session(self.proc)
            self.proc.stdout.close()
            self.proc = None
        shutil.rmtree(self.home, ignore_errors=True)
        util.unregister(self)


class Run:
    """One start of a subject on a fresh home: spawned as close as possible to the time
    stamp taken for it, stopped with everything it started."""

    def __init__(self, subject, desktop, portal, home=None):
        """home: the home directory of an earlier run to start on again (kept, not removed,
        by stop()); without one a fresh home is made and removed afterwards."""
        self.subject, self.desktop, self.portal = subject, desktop, portal
        self.own_home = home is None
        self.home = home or util.make_workdir("quillmoor-bench-home-")
        os.makedirs(os.path.join(self.home, ".runtime"), mode=0o700, exist_ok=True)
        self.proc = None
        self.started = None
        self.log_path = os.path.join(self.home, "output.log")

    def start(self):
        util.register(self)
        argv = self.subject.argv(self.home, self.portal)
        env = self.subject.environment(self.desktop, self.portal, self.home)
        log = open(self.log_path, "wb")
        try:
            self.started = time.time()
            self.proc = util.spawn(argv, env=env, stdout=log, stderr=log, cwd=self.home)
        finally:
            log.close()
        return self

    @property
    def pid(self):
        return self.proc.pid

    def check_alive(self):
        if self.proc.poll() is not None:
            raise RuntimeError("%s exited with %s: %s" % (self.subject.label, self.proc.returncode,
                                                          self.output_tail()))

    def output_tail(self):
        return (_read(self.log_path, "rb") or b"")[-2000:].decode("utf-8", "replace")

    def stop(self):
        if self.proc is not None:
            util.stop_session(self.proc, grace=15.0)
            self.proc = None
        if self.home and self.own_home:
            shutil.rmtree(self.home, ignore_errors=True)
        self.home = None
        util.unregister(self)

    # -- what the portal saw ------------------------------------------------------------

    def wait_request(self, url, since, timeout=60):
        def match(r):
            return r["url"] == url and r["method"] == "GET"
        return self._wait(match, since, timeout, "a request for %s" % url)

    def wait_loaded(self, page, since, timeout=60):
        def match(r):
            return urlsplit(r["path"]).path == "/__loaded" and query_of(r).get("page") == page
        return self._wait(match, since, timeout, "page %r to load" % page)

    def _wait(self, match, since, timeout, what):
        deadline = time.time() + timeout
        while True:
            hits = self.portal.find(match, since)
            if hits:
                return hits[0]
            self.check_alive()
            if time.time() > deadline:
                raise TimeoutError("%s: no %s within %.0f s" % (self.subject.label, what, timeout))
            time.sleep(0.02)


# ---------------------------------------------------------------------------------------
# Measurements

def measure_startup(subject, desktop, portal, settle):
    """A first start on a fresh home and a second one on the home the first left behind
    (its profile, cookies and cache kept, as a person's later starts find them)."""
    home = util.make_workdir("quillmoor-bench-home-")
    try:
        first = measure_start(subject, desktop, portal, settle, home)
        later = measure_start(subject, desktop, portal, settle, home)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    first.update({"later_" + key: later[key] for key in ("request_ms", "loaded_ms", "cpu_ms", "pss_kib")})
    return first


def measure_start(subject, desktop, portal, settle, home):
    """Process start to the home page's request and to its load report; then, once the
    page has settled, the CPU time and memory of the run."""
    run = Run(subject, desktop, portal, home)
    try:
        run.start()
        home = run.wait_request(portal.main_url("/?PG=HOME"), run.started)
        loaded = run.wait_loaded("home", run.started)
        time.sleep(settle)
        run.check_alive()
        memory = tree_memory(run.pid)
        detection = re.search(r"assistive technology [a-z ]+: read in (\d+) us", _read(run.log_path) or "")
        return {
            "accessibility_read_us": int(detection.group(1)) if detection else None,
            "request_ms": (home["time"] - run.started) * 1000,
            "loaded_ms": (loaded["time"] - run.started) * 1000,
            "cpu_ms": tree_cpu_ms(run.pid),
            "pss_kib": memory["pss_kib"],
            "kernel_pss_kib": memory["kernel_pss_kib"],
            "processes": memory["parts"],
            "user_agent": home.get("user_agent", ""),
        }
    finally:
        run.stop()


# The desktops the program's accessibility figures are taken on: no accessibility bus (most
# desktops without a screen reader that do not start one), the bus with nothing reading it
# (a GNOME session), and a screen reader marked as running (the engine's accessibility on).
ACCESSIBILITY_CASES = (("no bus", None), ("bus, no reader", "bus"), ("screen reader", "screen reader"))


def measure_accessibility(subject, desktop, portal, args, log):
    """First starts of the program with the desktop's accessibility bus absent, idle and
    with a screen reader marked as running, in rounds; the bus and its registry are the
    desktop's (a session of their own), not counted in the run. No screen reader walks the
    tree meanwhile: what is measured is what the program and the engine pay to offer it."""
    # The program reports what its own look-up at start-up cost.
    subject = Subject(subject.key, subject.label, subject.binary, subject.window_title,
                      dict(subject.extra_env, QT_LOGGING_RULES="quillmoor.accessibility.debug=true"))
    results = {}
    for n in range(args.accessibility_runs):
        for key, kind in ACCESSIBILITY_CASES:
            log("accessibility %s %d/%d" % (key, n + 1, args.accessibility_runs))
            bus = None
            home = util.make_workdir("quillmoor-bench-home-")
            try:
                if kind:
                    bus = AccessibilityBus(desktop).start()
                    if kind == "screen reader":
                        bus.set_screen_reader(True)
                results.setdefault(key, []).append(measure_start(subject, desktop, portal, args.settle, home))
            finally:
                shutil.rmtree(home, ignore_errors=True)
                if bus is not None:
                    bus.stop()
    return results


def report_accessibility(results, args, p):
    runs = results.get("accessibility")
    if not runs:
        return
    row = "%-44s" + " %14s" * len(ACCESSIBILITY_CASES)
    p(row % (("accessibility (quillmoor, first start)",) + tuple(key for key, _ in ACCESSIBILITY_CASES)))
    p("-" * (44 + 15 * len(ACCESSIBILITY_CASES)))

    def value(key, field, scale=1.0):
        values = [r[field] for r in runs.get(key, []) if r.get(field) is not None]
        return median(values) * scale if values else None

    for label, field, digits, unit, scale in (("the program's look-up at start-up", "accessibility_read_us", 0,
                                               " us", 1.0),
                                              ("process start -> home request", "request_ms", 0, " ms", 1.0),
                                              ("process start -> home loaded", "loaded_ms", 0, " ms", 1.0),
                                              ("  CPU time of the run, to %.0f s after loaded" % args.settle,
                                               "cpu_ms", 0, " ms", 1.0),
                                              ("memory: PSS of the run, home page loaded", "pss_kib", 1, " MiB",
                                               1 / MIB)):
        values = [value(key, field, scale) for key, _ in ACCESSIBILITY_CASES]
        p(row % ((label,) + tuple(fmt(v, digits, unit) for v in values)))
    off = value("no bus", "pss_kib", 1 / MIB)
    on = value("screen reader", "pss_kib", 1 / MIB)
    p(row % (("  screen reader's / no bus's memory", "", "", fmt(ratio(on, off), 2, "x"))))
    p("(medians of %d first starts each; the engine's accessibility is on in the last column only)"
      % args.accessibility_runs)
    for key, _ in ACCESSIBILITY_CASES:
        p("  %-16s loaded ms: %s; PSS MiB: %s" % (key, " ".join("%.0f" % r["loaded_ms"] for r in runs.get(key, [])),
                                                  " ".join("%.1f" % (r["pss_kib"] / MIB) for r in runs.get(key, []))))
    p()


def button_centre(window, name):
    return window.x + TOOLBAR[name] + BUTTON_W // 2, window.y + BUTTON_TOP + BUTTON_H // 2


def measure_session(subject, desktop, portal, pointer, args, log):
    """One long run of the program: memory before and after the login dialog's comings
    and goings, toolbar presses, tray restores, and a quiet spell hidden in the tray."""
    result = {}
    run = Run(subject, desktop, portal)
    try:
        run.start()
        run.wait_loaded("home", run.started)
        window = desktop.find_window(title=MAIN_TITLE, pid=run.pid, timeout=30)
        time.sleep(args.settle)
        result["pss_home_kib"] = tree_memory(run.pid)["pss_kib"]

        # -- the login dialog, opened and closed over and over
        log("  login dialog x%d" % args.dialogs)
        opens, retries, growth = [], 0, []
        for count in range(1, args.dialogs + 1):
            dialog, pressed = None, None
            for _attempt in range(3):
                pressed = pointer.click(*button_centre(window, LOGIN_TITLE))
                dialog = util.poll(lambda: pointer.find_client(run.pid, LOGIN_TITLE), 5, 0.005)
                if dialog:
                    break
                retries += 1
                run.check_alive()
            if not dialog:
                raise RuntimeError("the login dialog did not open")
            loaded = run.wait_loaded("login", pressed, timeout=30)
            opens.append((loaded["time"] - pressed) * 1000)
            desktop.close_window(dialog)
            util.wait_until(lambda: desktop.window_geometry(dialog) is None or not pointer.viewable(dialog),
                            10, "the login dialog to close")
            time.sleep(0.1)
            if count % 10 == 0 and count < args.dialogs:
                # Whether memory keeps growing with every dialog or levels off.
                growth.append([count, tree_memory(run.pid)["pss_kib"]])
        time.sleep(args.settle)
        run.check_alive()
        memory = tree_memory(run.pid)
        result["pss_after_dialogs_kib"] = memory["pss_kib"]
        result["processes_after_dialogs"] = memory["parts"]
        result["pss_during_dialogs"] = growth
        result["dialog_open_ms"] = opens
        result["dialog_retries"] = retries

        # -- toolbar buttons: press to the request at the portal
        log("  toolbar presses x%d" % (args.presses * len(NAV_BUTTONS)))
        window = desktop.find_window(title=MAIN_TITLE, pid=run.pid, timeout=10)
        pages = {name: path for name, role, path, _ in fixture.DESTINATIONS}
        roles = {name: role for name, role, _, _ in fixture.DESTINATIONS}
        presses, press_loads, missed = [], [], 0
        for _ in range(args.presses):
            for button, page in NAV_BUTTONS:
                url = (portal.main_url if roles[page] == "main" else portal.forum_url)(pages[page])
                pressed = pointer.click(*button_centre(window, button))
                try:
                    request = run.wait_request(url, pressed, timeout=10)
                    loaded = run.wait_loaded(page, pressed, timeout=20)
                except TimeoutError:
                    missed += 1
                    continue
                presses.append((request["time"] - pressed) * 1000)
                press_loads.append((loaded["time"] - pressed) * 1000)
                time.sleep(0.3)
        result["press_request_ms"] = presses
        result["press_loaded_ms"] = press_loads
        result["press_missed"] = missed

        # -- the tray icon: left press to the window shown
        log("  tray restores x%d" % args.tray_presses)
        icon = desktop.wait_tray_icon(pid=run.pid, timeout=20)
        if icon.name != TRAY_TIP:
            log("  note: the tray icon's name is %r" % icon.name)
        restores, missed = [], 0
        for _ in range(args.tray_presses):
            # From elsewhere on the screen, as a person comes to the icon: no tool tip is up.
            pointer.move(desktop.width // 2, 5)
            hide_to_tray(desktop, pointer, window)
            time.sleep(0.5)
            pressed = pointer.click(*icon.center)
            shown = pointer.wait_viewable(window.id, 3)
            if shown is None:
                # Counted, not timed; further presses bring the window back for what follows.
                missed += 1
                if not any(restore(pointer, icon, window) for _ in range(3)):
                    raise RuntimeError("three more presses on the tray icon did not bring the window back")
                continue
            restores.append((shown - pressed) * 1000)
            time.sleep(0.3)
        result["tray_shown_ms"] = restores
        result["tray_missed"] = missed

        # -- idle, hidden in the tray
        if args.idle_seconds > 0:
            log("  idle in the tray %d s" % args.idle_seconds)
            hide_to_tray(desktop, pointer, window)
            result["idle"] = measure_idle(run, pointer, args)
        return result
    finally:
        run.stop()


def restore(pointer, icon, window):
    pointer.click(*icon.center)
    return pointer.wait_viewable(window.id, 3)


def hide_to_tray(desktop, pointer, window):
    if not pointer.viewable(window.id):
        return
    desktop.close_window(window.id)
    util.wait_until(lambda: not pointer.viewable(window.id), 10, "the main window to hide")


def measure_idle(run, pointer, args):
    # Away from every window and the tray: no hover, no tool tip.
    pointer.move(run.desktop.width // 2, 5)
    time.sleep(args.idle_settle)
    run.check_alive()
    before = thread_snapshot(run.pid)
    started = time.monotonic()
    time.sleep(args.idle_seconds / 2)
    middle = thread_snapshot(run.pid)
    half = time.monotonic() - started
    time.sleep(args.idle_seconds / 2)
    after = thread_snapshot(run.pid)
    seconds = time.monotonic() - started
    run.check_alive()
    result = idle_delta(before, after, run.pid, seconds)
    # Whether the wakeups come from settling in after the hide or go on for good.
    result["halves"] = [{key: d[key] for key in ("wakeups", "main_wakeups", "cpu_ms")}
                        for d in (idle_delta(before, middle, run.pid, half),
                                  idle_delta(middle, after, run.pid, seconds - half))]
    return result


def measure_floor_idle(subject, desktop, portal, pointer, args):
    """The floor's engine, its window minimised, over the same quiet spell: what the
    engine costs when nothing of ours is there."""
    run = Run(subject, desktop, portal)
    try:
        run.start()
        run.wait_loaded("home", run.started)
        window = desktop.find_window(title=FLOOR_TITLE, pid=run.pid, timeout=30)
        desktop.minimize_window(window.id)
        util.wait_until(lambda: not pointer.viewable(window.id), 10, "the floor's window to minimise")
        return measure_idle(run, pointer, args)
    finally:
        run.stop()


# ---------------------------------------------------------------------------------------
# Report

def median(values):
    values = list(values)
    return statistics.median(values) if values else None


def percentile(values, fraction):
    if not values:
        return None
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def fmt(value, digits=0, unit=""):
    if value is None:
        return "n/a"
    return ("%.*f%s" % (digits, value, unit))


def ratio(a, b):
    return a / b if a is not None and b else None


def verdict(ok):
    return "n/a" if ok is None else ("met" if ok else "MISSED")


def machine():
    info = {"cores": os.cpu_count(), "kernel": platform.release()}
    for line in (_read("/proc/cpuinfo") or "").splitlines():
        if line.startswith("model name"):
            info["cpu"] = line.split(":", 1)[1].strip()
            break
    for line in (_read("/proc/meminfo") or "").splitlines():
        if line.startswith("MemTotal:"):
            info["memory_gib"] = round(int(line.split()[1]) / 1024 / 1024, 1)
    info["debian"] = (_read("/etc/debian_version") or "?").strip()
    for key, package in (("qt", "libqt6core6"), ("qt_webengine", "libqt6webenginecore6"), ("chromium_package", "chromium"),
                         ("webkitgtk", "libwebkit2gtk-4.1-0"), ("epiphany", "epiphany-browser")):
        try:
            out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True)
            info[key] = out.stdout.strip() or "not installed"
        except OSError:
            info[key] = "?"
    return info


def webkit_view_missing():
    """Why the WebKitGTK view cannot start here, or None."""
    if not os.access(SYSTEM_PYTHON, os.X_OK):
        return "no %s" % SYSTEM_PYTHON
    check = "import gi; gi.require_version('Gtk', '3.0'); gi.require_version('WebKit2', '4.1')"
    result = subprocess.run([SYSTEM_PYTHON, "-c", check], capture_output=True, text=True)
    if result.returncode != 0:
        return "python3-gi or gir1.2-webkit2-4.1 is missing"
    return None


def chromium_version(binary):
    # Its user agent is reduced to the major version; the program itself says more.
    try:
        out = subprocess.run([binary, "--version"], capture_output=True, text=True, timeout=30).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    words = [w for w in out.split() if w[:1].isdigit() and "." in w]
    return words[0] if words else None


def engine_version(user_agent):
    for part in user_agent.split():
        if part.startswith("Chrome/"):
            return part.split("/", 1)[1]
    return None


def report(results, args, out=sys.stdout):
    """The table. Its rows, columns and number formats stay fixed from run to run, so two
    outputs can be laid side by side or diffed."""
    def p(line=""):
        print(line, file=out)

    m = results["machine"]
    startup = results["startup"]
    sessions = results.get("sessions") or []
    keys = [key for key, _, _ in PROGRAMS]
    headings = [heading for _, heading, _ in PROGRAMS]

    p("Quillmoor benchmark: demo portal on loopback, scripted desktop (Xvfb %dx%d)" % tuple(args.screen))
    p("machine: %s cores, %s GiB, %s; Debian %s, kernel %s" % (m["cores"], m["memory_gib"], m.get("cpu", "?"),
                                                              m["debian"], m["kernel"]))
    p("Qt %s, Qt WebEngine %s (engine Chrome/%s); Chromium %s" % (
        m["qt"], m["qt_webengine"], results.get("engine_version") or "?", results.get("chromium_version") or "n/a"))
    p("WebKitGTK %s; GNOME Web %s" % (m.get("webkitgtk", "?"), m.get("epiphany", "?")))
    p("load average before / after: %s / %s" % (results["load_before"], results["load_after"]))
    if args.env:
        p("extra environment of quillmoor and the floor: %s" % " ".join(args.env))
    p("medians of %d start-ups each (after %d not counted) and of %d sessions of the program"
      % (args.runs, args.warmup, len(sessions)))
    p()

    def startup_median(key, field, scale=1.0):
        runs = startup.get(key) or []
        values = [r[field] for r in runs if r.get(field) is not None]
        return median(values) * scale if values else None

    rows = (("first start: process start -> home request", "request_ms", "ms", 0, 1.0),
            ("first start: process start -> home loaded", "loaded_ms", "ms", 0, 1.0),
            ("  CPU time of the run, to %.0f s after loaded" % args.settle, "cpu_ms", "ms", 0, 1.0),
            ("later start: process start -> home request", "later_request_ms", "ms", 0, 1.0),
            ("later start: process start -> home loaded", "later_loaded_ms", "ms", 0, 1.0),
            ("  CPU time of the run, to %.0f s after loaded" % args.settle, "later_cpu_ms", "ms", 0, 1.0),
            ("memory: PSS of the run, home page loaded", "pss_kib", "MiB", 1, 1 / MIB),
            ("  the kernel's PSS (shared with all programs)", "kernel_pss_kib", "MiB", 1, 1 / MIB))
    figures = {field: [startup_median(key, field, scale) for key in keys] for _, field, _, _, scale in rows}
    before = median([s["pss_home_kib"] / MIB for s in sessions])
    after = median([s["pss_after_dialogs_kib"] / MIB for s in sessions])
    dialogs_label = "memory: PSS after %d login dialogs" % args.dialogs

    row = "%-44s" + " %14s" * len(keys)
    p(row % (("start-up and memory",) + tuple(headings)))
    p("-" * (44 + 15 * len(keys)))
    for label, field, unit, digits, _ in rows:
        p(row % ((label,) + tuple(fmt(v, digits, " " + unit) for v in figures[field])))
    p(row % ((dialogs_label, fmt(after, 1, " MiB")) + ("",) * (len(keys) - 1)))
    p(row % (("  the same sessions before the dialogs", fmt(before, 1, " MiB")) + ("",) * (len(keys) - 1)))
    p()

    # The others open no dialog: that row holds ours after the dialogs to their home page.
    row = "%-44s" + " %14s" * (len(keys) - 1)
    p(row % (("quillmoor's figure / theirs",) + tuple(ours for _, _, ours in PROGRAMS[1:])))
    p("-" * (44 + 15 * (len(keys) - 1)))
    for label, field, _, _, _ in rows:
        values = figures[field]
        p(row % ((label,) + tuple(fmt(ratio(values[0], v), 2, "x") for v in values[1:])))
    p(row % ((dialogs_label,) + tuple(fmt(ratio(after, v), 2, "x") for v in figures["pss_kib"][1:])))
    p()

    def pooled(field):
        return [v for s in sessions for v in s.get(field, [])]

    presses = pooled("press_request_ms")
    row = "%-44s %5s %11s %11s %11s"
    p(row % ("responsiveness", "n", "median", "p90", "max"))
    p("-" * 86)
    for label, values in (("toolbar press -> its request", presses),
                          ("toolbar press -> its page loaded", pooled("press_loaded_ms")),
                          ("tray icon press -> main window shown", pooled("tray_shown_ms")),
                          ("login press -> login page loaded", pooled("dialog_open_ms"))):
        p(row % (label, len(values), fmt(median(values), 1, " ms"), fmt(percentile(values, 0.9), 1, " ms"),
                 fmt(max(values) if values else None, 1, " ms")))
    p(row % ("toolbar presses with no request (of %d)" % (args.presses * len(NAV_BUTTONS) * len(sessions)),
             sum(s.get("press_missed", 0) for s in sessions), "", "", ""))
    p(row % ("tray presses that did not restore (of %d)" % (args.tray_presses * len(sessions)),
             sum(s.get("tray_missed", 0) for s in sessions), "", "", ""))
    p()

    idles = [s["idle"] for s in sessions if "idle" in s]
    floor_idle = results.get("floor_idle")
    row = "%-44s %14s %14s"
    p(row % ("idle, %d s" % args.idle_seconds, "quillmoor", "engine floor"))
    p("-" * 74)

    def idle_median(field, runs=None):
        values = [i[field] for i in (idles if runs is None else runs) if i.get(field) is not None]
        return median(values) if values else None

    second_halves = [i["halves"][1] for i in idles if i.get("halves")]

    for label, field, digits, unit in (("CPU time, whole run", "cpu_ms", 1, " ms"),
                                       ("CPU, whole run (share of one core)", "cpu_percent", 3, " %"),
                                       ("wakeups (context switches), whole run", "wakeups", 0, ""),
                                       ("wakeups of the main (GUI) thread", "main_wakeups", 0, ""),
                                       ("CPU time of the main (GUI) thread", "main_cpu_ms", 1, " ms"),
                                       ("processes", "processes", 0, "")):
        p(row % (label, fmt(idle_median(field), digits, unit),
                 fmt(floor_idle.get(field) if floor_idle else None, digits, unit)))
    floor_second = [floor_idle["halves"][1]] if floor_idle and floor_idle.get("halves") else []
    for label, field in (("  second half: wakeups, whole run", "wakeups"),
                         ("  second half: wakeups of the main thread", "main_wakeups")):
        p(row % (label, fmt(idle_median(field, second_halves), 0), fmt(idle_median(field, floor_second), 0)))
    p("(quillmoor hidden in the tray; the floor minimised)")
    p()

    loaded, later, pss = figures["loaded_ms"], figures["later_loaded_ms"], figures["pss_kib"]

    def per_round_ratio(field, key):
        """The median of quillmoor's figure over key's in each round: the two started one
        right after the other, on the same load."""
        ours, theirs = startup.get("quillmoor") or [], startup.get(key) or []
        return median([a[field] / b[field] for a, b in zip(ours, theirs) if a.get(field) and b.get(field)])

    sw_first, sw_later = per_round_ratio("loaded_ms", "floor_sw"), per_round_ratio("later_loaded_ms", "floor_sw")
    p("start to home loaded over the floor drawing in software, median of per-round ratios: first %s, later %s"
      % (fmt(sw_first, 2, "x"), fmt(sw_later, 2, "x")))
    p("  and over the same floor asked for no OpenGL, as the program asks: first %s, later %s"
      % (fmt(per_round_ratio("loaded_ms", "floor_sw_nogl"), 2, "x"),
         fmt(per_round_ratio("later_loaded_ms", "floor_sw_nogl"), 2, "x")))
    p()
    p("targets (for the program to reach; reported, not asserted)")
    for label, value, test, digits, unit in (
            ("first start to home loaded <= 1.1x the floor", ratio(loaded[0], loaded[1]), lambda r: r <= 1.1, 2, "x"),
            ("first start <= 1.05x the floor in software", sw_first, lambda r: r <= 1.05, 2, "x"),
            ("first start to home loaded < 0.75x chromium", ratio(loaded[0], loaded[2]), lambda r: r < 0.75, 2, "x"),
            ("later start to home loaded <= 1.1x the floor", ratio(later[0], later[1]), lambda r: r <= 1.1, 2, "x"),
            ("later start to home loaded < 0.75x chromium", ratio(later[0], later[2]), lambda r: r < 0.75, 2, "x"),
            ("memory <= 1.15x the floor", ratio(pss[0], pss[1]), lambda r: r <= 1.15, 2, "x"),
            ("memory < 0.7x chromium", ratio(pss[0], pss[2]), lambda r: r < 0.7, 2, "x"),
            ("toolbar press -> request < 20 ms (median)", median(presses), lambda v: v < 20, 1, " ms"),
            ("idle: no wakeups of the main thread", idle_median("main_wakeups"), lambda v: v == 0, 0, ""),
            ("idle: CPU < 0.1 %", idle_median("cpu_percent"), lambda v: v < 0.1, 3, " %")):
        p("  %-46s %10s  %s" % (label, fmt(value, digits, unit), verdict(test(value) if value is not None else None)))
    p()

    p("details")
    for key, label, _ in PROGRAMS:
        runs = startup.get(key)
        if not runs:
            continue
        p("  %-14s request ms: %s" % (label, " ".join("%.0f" % r["request_ms"] for r in runs)))
        p("  %-14s loaded ms:  %s" % ("", " ".join("%.0f" % r["loaded_ms"] for r in runs)))
        p("  %-14s CPU ms:     %s" % ("", " ".join("%.0f" % r["cpu_ms"] for r in runs)))
        p("  %-14s later start, loaded ms: %s" % ("", " ".join("%.0f" % r["later_loaded_ms"] for r in runs)))
        p("  %-14s PSS MiB:    %s" % ("", " ".join("%.1f" % (r["pss_kib"] / MIB) for r in runs)))
        p("  %-14s by process (last run, PSS MiB): %s" % ("", process_list(runs[-1]["processes"])))
    for n, s in enumerate(sessions, 1):
        steps = "".join(" -> %.1f (%d)" % (kib / MIB, count) for count, kib in s.get("pss_during_dialogs", []))
        p("  session %d: PSS MiB (after n dialogs) %.1f (0)%s -> %.1f (%d, %.0f s later)"
          % (n, s["pss_home_kib"] / MIB, steps, s["pss_after_dialogs_kib"] / MIB, args.dialogs, args.settle))
        p("             after the dialogs: %s" % process_list(s["processes_after_dialogs"]))
    for n, idle in enumerate(idles, 1):
        print_wakers(p, "quillmoor idle %d" % n, idle)
    if floor_idle:
        print_wakers(p, "engine floor idle", floor_idle)
    p()
    report_accessibility(results, args, p)


def print_wakers(p, title, idle):
    p("  %s (%.1f s): threads started %d, ended %d; CPU by ticks %.0f ms" % (
        title, idle["seconds"], idle["threads_started"], idle["threads_ended"], idle["cpu_ticks_ms"]))
    halves = idle.get("halves")
    if halves:
        p("    wakeups in the first / second half: whole run %d / %d, main thread %s / %s" % (
            halves[0]["wakeups"], halves[1]["wakeups"], halves[0]["main_wakeups"], halves[1]["main_wakeups"]))
    p("    threads that woke:")
    for name, g in wakers(idle):
        p("    %8d wakeups %8.1f ms  %s%s" % (g["switches"], g["cpu_ms"], name,
                                              " (%d threads)" % g["threads"] if g["threads"] > 1 else ""))


def process_list(parts):
    """"main 109.6, renderer 33.6, zygote x2 24.5": PSS by process kind, largest first."""
    totals = {}
    for part in parts:
        entry = totals.setdefault(part["kind"], [0, 0.0])
        entry[0] += 1
        entry[1] += part["pss_kib"]
    return ", ".join("%s%s %.1f" % (kind, " x%d" % count if count > 1 else "", kib / MIB)
                     for kind, (count, kib) in sorted(totals.items(), key=lambda kv: (-kv[1][1], kv[0])))


def loadavg():
    return " ".join((_read("/proc/loadavg") or "? ? ?").split()[:3])


# ---------------------------------------------------------------------------------------

def main(argv=None):
    parser = argparse.ArgumentParser(description="Quillmoor's benchmark (figures, not tests).")
    parser.add_argument("--quillmoor", required=True, help="the built program")
    parser.add_argument("--floor", required=True, help="the built engine-floor program (bench/floor)")
    parser.add_argument("--chromium", default=shutil.which("chromium"), help="the system's Chromium (omit: none)")
    parser.add_argument("--epiphany", default=shutil.which("epiphany"), help="the system's GNOME Web (omit: none)")
    parser.add_argument("--no-webkit-view", action="store_true", help="leave out the WebKitGTK view")
    parser.add_argument("--runs", type=int, default=5, help="start-ups of each program (median)")
    parser.add_argument("--warmup", type=int, default=1, help="start-ups of each program not counted")
    parser.add_argument("--sessions", type=int, default=2, help="long runs of the program (dialogs, presses, idle)")
    parser.add_argument("--dialogs", type=int, default=50, help="login dialogs opened and closed per session")
    parser.add_argument("--presses", type=int, default=5, help="rounds over the four navigating buttons per session")
    parser.add_argument("--tray-presses", type=int, default=8, help="restores from the tray icon per session")
    parser.add_argument("--idle-seconds", type=int, default=60, help="length of the quiet spell (0: none)")
    parser.add_argument("--idle-settle", type=float, default=5.0, help="seconds hidden before the quiet spell counts")
    parser.add_argument("--no-floor-idle", action="store_true", help="skip the floor's quiet spell")
    parser.add_argument("--settle", type=float, default=2.0, help="seconds after the load before memory is read")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="extra environment for both engine programs (quillmoor and the floor), "
                             "to compare a setting; may be repeated")
    parser.add_argument("--accessibility-runs", type=int, default=3,
                        help="first starts of the program per accessibility case (0: none)")
    parser.add_argument("--accessibility-only", action="store_true",
                        help="only the program's start-up and memory with accessibility on and off")
    parser.add_argument("--json", help="also write every figure here")
    parser.add_argument("--screen", type=int, nargs=2, default=[1280, 800], metavar=("W", "H"))
    args = parser.parse_args(argv)

    # Each program runs in its own fresh home: relative paths would not reach it.
    args.quillmoor, args.floor = os.path.abspath(args.quillmoor), os.path.abspath(args.floor)
    for path in (args.quillmoor, args.floor):
        if not os.access(path, os.X_OK):
            parser.error("not an executable: %s" % path)

    extra_env = {}
    for item in args.env:
        name, sep, value = item.partition("=")
        if not sep or not name:
            parser.error("--env takes NAME=VALUE: %r" % item)
        extra_env[name] = value

    def log(line):
        print(line, file=sys.stderr, flush=True)

    subjects = [Subject("quillmoor", "quillmoor", args.quillmoor, MAIN_TITLE, extra_env),
                Floor("floor", "engine floor", args.floor, FLOOR_TITLE, extra_env),
                SoftwareFloor("floor_sw", "floor, software", args.floor, FLOOR_TITLE, extra_env),
                SoftwareFloorWithoutOpenGL("floor_sw_nogl", "floor no GL", args.floor, FLOOR_TITLE, extra_env)]
    if args.chromium:
        subjects.append(Chromium("chromium", "chromium", args.chromium))
    else:
        log("chromium not found: its column stays empty")
    if args.no_webkit_view:
        pass
    elif webkit_view_missing():
        log("the WebKitGTK view cannot run (%s): its column stays empty" % webkit_view_missing())
    else:
        subjects.append(WebKitView("webkit", "webkitgtk view", str(WEBKIT_VIEW)))
    if args.epiphany and not shutil.which("dbus-daemon"):
        log("dbus-daemon not found (package dbus-daemon): GNOME Web's column stays empty")
        args.epiphany = None
    elif not args.epiphany:
        log("GNOME Web (epiphany) not found: its column stays empty")

    util.guard_signals()
    began = time.monotonic()
    results = {"machine": machine(), "load_before": loadavg(), "startup": {}, "sessions": []}
    with ScriptedDesktop(tray=True, width=args.screen[0], height=args.screen[1]) as desktop, \
            DemoPortal() as portal:
        pointer = Pointer(desktop.display)
        bus = None
        try:
            if args.epiphany and not args.accessibility_only:
                bus = SessionBus(desktop)
                subjects.append(Epiphany("epiphany", "GNOME Web", args.epiphany, bus))
            if args.accessibility_only:
                subjects = subjects[:1]
                args.warmup = args.runs = args.sessions = 0
            # Rounds over all programs, so a change in the machine's load falls on each alike;
            # every other round in reverse, so that no program always follows the same one: with
            # a fixed order, two builds 6 ms apart measured 20-50 ms apart.
            for n in range(args.warmup + args.runs):
                for subject in (subjects if n % 2 == 0 else subjects[::-1]):
                    log("start-up %s %d/%d%s" % (subject.label, n + 1, args.warmup + args.runs,
                                                  " (warm-up)" if n < args.warmup else ""))
                    figures = measure_startup(subject, desktop, portal, args.settle)
                    if n >= args.warmup:
                        results["startup"].setdefault(subject.key, []).append(figures)
            for n in range(args.sessions):
                log("session %d/%d" % (n + 1, args.sessions))
                results["sessions"].append(measure_session(subjects[0], desktop, portal, pointer, args, log))
            if args.accessibility_runs > 0:
                results["accessibility"] = measure_accessibility(subjects[0], desktop, portal, args, log)
            if args.idle_seconds > 0 and not args.no_floor_idle and not args.accessibility_only:
                log("engine floor idle %d s" % args.idle_seconds)
                results["floor_idle"] = measure_floor_idle(subjects[1], desktop, portal, pointer, args)
        finally:
            if bus is not None:
                bus.stop()
            pointer.close()
    results["load_after"] = loadavg()
    results["seconds"] = time.monotonic() - began
    ours = results["startup"].get("quillmoor") or []
    results["engine_version"] = engine_version(ours[0]["user_agent"]) if ours else None
    results["chromium_version"] = chromium_version(args.chromium) if args.chromium else None

    if args.accessibility_only:
        report_accessibility(results, args, print)
    else:
        report(results, args)
    print("(benchmark took %.0f s)" % results["seconds"])
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(128 + signal.SIGINT)
