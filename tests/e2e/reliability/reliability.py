"""Helpers shared by the reliability scripts: the harness and the web-view helpers of
tests/e2e/app on the import path, logging in through the dialog, the engine's processes and
the memory of a whole run."""

import array
import os
import sys
import time
from pathlib import Path

_E2E = Path(__file__).resolve().parent.parent
for _path in (_E2E, _E2E / "app"):
    if str(_path) not in sys.path:
        sys.path.insert(0, str(_path))

from harness import util  # noqa: E402
from webviews import (close_and_wait_gone, open_login_dialog, our_tray_icons, press_button, restore_from_tray,  # noqa: E402
                      wait_our_tray_icon)

TIP = "Zorvani Quillmoor"
MAIN_TITLE = "Quillmoor"
SESSION_COOKIE = "ZVSESSION"
# The page each toolbar command shows, by the portal's page name.
PAGE_OF = {"求购信息": "qg", "供应信息": "gy", "企业网店": "shop", "论坛": "forum"}


def show_page(program, window, button, timeout=30):
    """Presses a toolbar command and waits until its page has loaded and is painted.
    Returns the seconds from the press to the page's load report."""
    since = program.portal.now()
    park_pointer(program.desktop)
    press_button(program.desktop, window, button)
    record = program.portal.wait_loaded(PAGE_OF[button], timeout=timeout, since=since)
    program.wait_page_shown(PAGE_OF[button], timeout=timeout)
    return record["time"] - since


def log_in(program, window, user, password, close_dialog=True):
    """Logs in through the login dialog; returns the session token the portal handed out
    (read from the next request that carries it)."""
    portal, desktop = program.portal, program.desktop
    for _ in range(3):
        park_pointer(desktop)
        dialog = open_login_dialog(program, window)
        since = portal.now()
        program.click_element("login", "username", window_id=dialog.id)
        # Two presses reach the page: the one that finds the view's origin, then the field's.
        clicks = util.wait_until(lambda: (lambda found: found if len(found) >= 2 else None)(
            portal.find(lambda r: r["path"].startswith("/__click?"), since)), 10, "the press on the field")
        targets = [query_value(r, "target") for r in clicks]
        if targets and targets[-1] == "username":
            break
        # The field's place is reported once, at load; the page may have scrolled since.
        report("login field missed (pressed %r); opening the dialog again" % targets[-1:])
        close_and_wait_gone(program, dialog.id)
    else:
        raise AssertionError("could not press the login form's user name field")
    desktop.type_text(user)
    desktop.key("Tab")
    desktop.type_text(password)
    since = portal.now()
    desktop.key("Return")
    portal.wait_loaded("login-done", timeout=30, since=since)
    done = portal.find(lambda r: r["path"].startswith("/__loaded") and "login-done" in r["path"], since)
    token = done[0]["cookies"].get(SESSION_COOKIE)
    if close_dialog:
        close_and_wait_gone(program, dialog.id)
    return token, dialog


def session_token_of(record):
    return record["cookies"].get(SESSION_COOKIE)


def cmdline(pid):
    """The command line of pid as one string. The engine's helpers rewrite their argument
    area into a single space-separated string, so it is not split here."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
    except OSError:
        return ""


def engine_processes(program, kind):
    """The engine's helper processes of the given --type (renderer, gpu-process, zygote...)."""
    flag = "--type=" + kind
    return [pid for pid in program.helpers() if flag in cmdline(pid).split()]


def pss_kib(pid):
    """Proportional set size of one process in KiB, 0 when it is gone."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def kernel_pss_kib(program):
    """The kernel's PSS of the program and its helpers together, in KiB. The kernel shares
    a page among every process on the machine that maps it, so this swings with whatever
    else runs the same libraries (tens of MiB on a shared machine)."""
    return sum(pss_kib(pid) for pid in [program.pid] + program.helpers())


_PAGE = os.sysconf("SC_PAGE_SIZE")
_PRESENT = 1 << 63
_PFN_MASK = (1 << 55) - 1


def _resident_frames(pid):
    """Physical frames of pid's resident pages, or None when they cannot be read (they read
    as 0 without root)."""
    frames = set()
    try:
        with open("/proc/%d/smaps" % pid) as f:
            smaps = f.read()
        ranges, current = [], None
        for line in smaps.splitlines():
            head = line.split(None, 1)[0] if line.strip() else ""
            if "-" in head and not head.endswith(":"):
                start, end = (int(x, 16) for x in head.split("-"))
                current = None if line.rstrip().endswith("[vsyscall]") else (start, end)
            elif head == "Rss:" and current is not None and int(line.split()[1]) > 0:
                ranges.append(current)
        with open("/proc/%d/pagemap" % pid, "rb") as pagemap:
            for start, end in ranges:
                pagemap.seek(start // _PAGE * 8)
                entries = array.array("Q")
                entries.frombytes(pagemap.read((end - start) // _PAGE * 8))
                frames.update(e & _PFN_MASK for e in entries if e & _PRESENT)
    except (OSError, ValueError):
        return set()  # gone meanwhile
    if frames and frames == {0}:
        return None
    return frames


def run_pss_kib(program):
    """Memory of the run in KiB: the PSS of the program and its helpers with each page
    shared among the run's own processes only, which comes to the run's distinct resident
    pages. Falls back to the kernel's PSS when the frames cannot be read."""
    frames = set()
    for pid in [program.pid] + program.helpers():
        found = _resident_frames(pid)
        if found is None:
            return kernel_pss_kib(program)
        frames |= found
    return len(frames) * _PAGE // 1024


def settled_run_pss_kib(program, samples=4, interval=0.5):
    """The lowest of a few readings of run_pss_kib(): what a leak leaves behind stays in
    every reading, a passing peak does not."""
    readings = []
    for n in range(samples):
        if n:
            time.sleep(interval)
        readings.append(run_pss_kib(program))
    return min(readings)


def wait_ended_cleanly(test, program, timeout=30):
    """Waits for the program to end; checks exit code 0, its icon gone from the tray and
    nothing of its session left running."""
    session = program.pid
    test.assertEqual(program.wait_exit(timeout), 0)
    util.wait_until(lambda: not our_tray_icons(program.desktop, session), 10, "the icon of %d to go" % session)
    leftovers = util.poll(lambda: not util.session_members(session), 10)
    test.assertTrue(leftovers, "processes of ours left: %s" % [cmdline(p)[:80] for p in util.session_members(session)])


def soak_full():
    return os.environ.get("QUILLMOOR_SOAK", "").lower() == "full"


def report(line):
    """A figure for the run's log (CTest shows it with --output-on-failure or -V)."""
    print("[reliability] " + line, flush=True)


def tray_icon_with_tip(desktop, pid, timeout=20):
    icon = wait_our_tray_icon(desktop, pid, timeout)
    util.wait_until(lambda: any(i.name == TIP for i in our_tray_icons(desktop, pid)), 10,
                    "the icon's tip %r" % TIP)
    return icon


def pause(seconds):
    """A pause that is part of the scenario (a user's pace, a host that comes late). To see
    that something does NOT happen, a test waits for a probe instead (program.settled())."""
    time.sleep(seconds)


def window_colours(desktop, window_id):
    """{(r, g, b): pixel count} over the window's client area as it is on the screen."""
    import re
    x, y, width, height = desktop.window_geometry(window_id)
    out = desktop.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                       "-depth", "8", "-format", "%c", "histogram:info:-"])
    colours = {}
    for match in re.finditer(r"^\s*(\d+):.*?#([0-9A-Fa-f]{6})", out, re.MULTILINE):
        value = int(match.group(2), 16)
        colours[(value >> 16, (value >> 8) & 0xFF, value & 0xFF)] = int(match.group(1))
    return colours


def query_value(record, name):
    from harness.portal import query_of
    return query_of(record).get(name)


def park_pointer(desktop):
    """Moves the pointer out of the way without waiting for the move. A synchronous move
    onto the spot where the pointer already is (the tray icon, pressed again and again)
    waits many seconds for motion that never comes."""
    desktop.run(["xdotool", "mousemove", "0", "0"])


def restore(program, window_id, where):
    """Restores from the tray icon and waits until the window is back where it was before it
    was hidden: the window manager animates the way back from the taskbar, moving the window
    meanwhile."""
    desktop = program.desktop
    park_pointer(desktop)
    try:
        restore_from_tray(program, window_id)
    except TimeoutError as error:
        raise TimeoutError("%s; window state %s, iconic %s, icons %s, alive %s" % (
            error, desktop.window_state(window_id), desktop.is_minimized(window_id),
            our_tray_icons(desktop, program.pid), program.alive())) from None
    util.wait_until(lambda: program.desktop.window_geometry(window_id) == where, 10,
                    "the window back at %s (is at %s)" % (where, program.desktop.window_geometry(window_id)))


def open_tray_menu(program):
    """Opens the icon's menu, whoever draws it, and returns its windows."""
    icon = wait_our_tray_icon(program.desktop, program.pid)
    park_pointer(program.desktop)
    menus = program.desktop.tray.open_menu(icon)
    # A menu the program draws takes the keyboard once the program has seen it mapped: keys
    # sent before then go to the window that had the focus. A program busy with a page
    # (a box loop) can see it late.
    program.settled()
    return menus


def bring_to_front(program, window):
    """Raises and activates the window: two instances open their windows at the same spot."""
    program.desktop.activate_window(window.id)
    util.wait_until(lambda: program.desktop.active_window() == window.id, 10, "window 0x%x to be active" % window.id)


def shown_windows(program, title):
    """The program's windows with this title that are on the screen."""
    return [w for w in program.windows() if w.title == title and program.desktop.is_viewable(w.id)]


def wait_new_window(program, title, seen=(), timeout=20):
    """Waits for a window of the program with this title that is not one of `seen` (ids), and
    for it to have the keyboard; returns it."""
    window = util.wait_until(lambda: next((w for w in shown_windows(program, title) if w.id not in seen), None),
                             timeout, "a new window %r" % title)
    util.wait_until(lambda: program.desktop.active_window() == window.id, 10, "window %r to be active" % title)
    return window
