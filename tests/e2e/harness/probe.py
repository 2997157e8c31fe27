"""Probes: what a test sends after an action, and waits for, to know the action has been
dealt with, so that it can then check that something did NOT follow from it.

A probe is handled in the same order as the action it follows:
- ping(): an X client message (_NET_WM_PING) to one of the program's windows; the program
  answers it from its main thread, after every X event (key, press, close) queued before it.
- wm_round_trip(): a request the window manager answers, after every request it got
  before, such as a window the program asked to map.
- dbus_get(): a property read the program's main thread answers, after every D-Bus message
  it got before (a name that left the bus, a call of its item's).
"""

import ctypes
import itertools
import os
import select
import subprocess
import time

from . import util
from .x11 import Atom, Window, XConnection, _load

_CLIENT_MESSAGE = 33
_STRUCTURE_NOTIFY = 1 << 17
_SUBSTRUCTURE_NOTIFY = 1 << 19
_SUBSTRUCTURE_REDIRECT = 1 << 20


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _xlib():
    lib = _load()
    if not getattr(lib, "_probe_ready", False):
        P, U, I = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
        lib.XSendEvent.restype = I
        lib.XSendEvent.argtypes = [P, Window, I, ctypes.c_long, ctypes.POINTER(_Event)]
        lib.XSelectInput.argtypes = [P, Window, ctypes.c_long]
        lib.XPending.restype = I
        lib.XPending.argtypes = [P]
        lib.XNextEvent.argtypes = [P, ctypes.POINTER(_Event)]
        lib.XFlush.argtypes = [P]
        lib.XConnectionNumber.restype = I
        lib.XConnectionNumber.argtypes = [P]
        lib.XCreateSimpleWindow.restype = Window
        lib.XCreateSimpleWindow.argtypes = [P, Window, I, I, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, U, U]
        lib.XDestroyWindow.argtypes = [P, Window]
        lib._probe_ready = True
    return lib


# Each ping carries a number of its own: the window manager pings windows too.
_tokens = itertools.count(int(time.time()) & 0xFFFFFF)


def send_client_message(x, destination, window, message_type, values, mask=0):
    """Sends a 32-bit client message about `window` (to `destination`, with event mask `mask`:
    0 for the window's own client) over XConnection x, and flushes it."""
    lib = _xlib()
    event = _Event()
    event.client.type = _CLIENT_MESSAGE
    event.client.window = window
    event.client.message_type = x.atom(message_type, False)
    event.client.format = 32
    for n, value in enumerate(values):
        event.client.data[n] = value
    if not lib.XSendEvent(x.dpy, destination, 0, mask, ctypes.byref(event)):
        raise RuntimeError("the %s message to 0x%x was not sent" % (message_type, destination))
    lib.XFlush(x.dpy)


def ping(display, window, timeout=10, alive=lambda: True):
    """Pings the client of `window` and waits for its answer. Raises TimeoutError when none
    comes, or as soon as alive() turns false."""
    lib = _xlib()
    with XConnection(display) as x:
        protocols, ping_atom = x.atom("WM_PROTOCOLS", False), x.atom("_NET_WM_PING", False)
        token = next(_tokens)
        # The answer goes to the root window, to whoever listens for its changes (the
        # window manager, for its own pings, listens to those of its children).
        lib.XSelectInput(x.dpy, x.root, _STRUCTURE_NOTIFY | _SUBSTRUCTURE_NOTIFY)
        send_client_message(x, window, window, "WM_PROTOCOLS", (ping_atom, token, window))
        deadline = time.monotonic() + util.scaled(timeout)
        received = _Event()
        while True:
            while lib.XPending(x.dpy):
                lib.XNextEvent(x.dpy, ctypes.byref(received))
                message = received.client
                if (received.type == _CLIENT_MESSAGE and message.message_type == protocols
                        and message.data[0] == ping_atom and message.data[1] == token):
                    return
            left = deadline - time.monotonic()
            if left <= 0 or not alive():
                raise TimeoutError("window 0x%x did not answer a ping within %.1f s" % (window, timeout))
            select.select([lib.XConnectionNumber(x.dpy)], [], [], min(left, util.POLL_INTERVAL))


def ping_processes(display, pids, timeout=10):
    """Pings a window of each of the processes that has one that takes pings (a panel and
    its plugins, say): each has then dealt with every X event it had before, a tray icon's
    dock request among them."""
    with XConnection(display) as x:
        taking = {}
        for window in x.subtree(x.root):
            pid = x.pid(window)
            if pid in pids and pid not in taking and "_NET_WM_PING" in x.atom_list(window, "WM_PROTOCOLS"):
                taking[pid] = window
    if not taking:
        raise RuntimeError("none of processes %s has a window that takes pings" % sorted(pids))
    for window in taking.values():
        ping(display, window, timeout)


def wm_round_trip(display, timeout=10):
    """Asks the window manager for the frame of a window of our own (_NET_REQUEST_FRAME_EXTENTS)
    and waits until it answers: it has then dealt with every request it had before."""
    lib = _xlib()
    with XConnection(display) as x:
        window = lib.XCreateSimpleWindow(x.dpy, x.root, 0, 0, 1, 1, 0, 0, 0)
        try:
            send_client_message(x, x.root, window, "_NET_REQUEST_FRAME_EXTENTS", (),
                                _SUBSTRUCTURE_NOTIFY | _SUBSTRUCTURE_REDIRECT)
            util.wait_until(lambda: x.property(window, "_NET_FRAME_EXTENTS"), timeout,
                            "the window manager to answer a frame request")
        finally:
            lib.XDestroyWindow(x.dpy, window)
            lib.XFlush(x.dpy)


def dbus_get(env, service, path, interface, name, timeout=10):
    """Reads a property over the desktop's bus (env); returns dbus-send's printed answer."""
    result = subprocess.run(["dbus-send", "--session", "--print-reply", "--reply-timeout=%d" % (timeout * 1000),
                             "--dest=" + service, path, "org.freedesktop.DBus.Properties.Get",
                             "string:" + interface, "string:" + name],
                            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=timeout + 5)
    if result.returncode != 0:
        raise RuntimeError("Get %s.%s on %s%s: %s" % (interface, name, service, path,
                                                      result.stderr.decode("utf-8", "replace").strip()))
    return result.stdout.decode("utf-8", "replace")


def bus_names_of(env, pid):
    """The unique names on the desktop's bus that belong to process pid."""
    def call(method, *args):
        result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                 "/org/freedesktop/DBus", "org.freedesktop.DBus." + method] + list(args),
                                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                timeout=15)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else ""
    names = [line.split('"')[1] for line in call("ListNames").splitlines() if 'string ":' in line]
    return [n for n in names if ("uint32 %d" % pid) in call("GetConnectionUnixProcessID", "string:" + n)]


def openers_running(log_path):
    """Live processes of the system-browser stand-in (tests/fixtures/bin) that write to log_path."""
    marker = ("QUILLMOOR_XDG_OPEN_LOG=%s" % log_path).encode()
    stand_ins = str(util.FIXTURES_DIR / "bin").encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                if stand_ins not in f.read():
                    continue
            with open("/proc/%s/environ" % entry, "rb") as f:
                if marker in f.read().split(b"\0") and util.process_alive(int(entry)):
                    found.append(int(entry))
        except OSError:
            continue
    return found
