"""What a launcher sees of the starts it makes on X11 (startup notification): the X server's
time of a user's action, which a startup id carries ("..._TIME<time>"), and the startup
messages programs send to the root window ("remove: ID=..." when a start is over).

    with LaunchFeedback(desktop.display) as launcher:
        startup_id = "test-1_TIME%d" % launcher.server_time()
        ...
        util.wait_until(lambda: "remove: ID=" + startup_id in launcher.messages(), 10, "the end")

Its own connection, read from the calling thread only (Xlib's connections are not shared)."""

import ctypes
import ctypes.util
import time

from .x11 import Atom, Window

PROPERTY_NOTIFY, CLIENT_MESSAGE = 28, 33
PROPERTY_CHANGE_MASK = 1 << 22
PROP_MODE_APPEND = 2
XA_STRING = 31


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


class _XPropertyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("atom", Atom), ("time", ctypes.c_ulong),
                ("state", ctypes.c_int)]


class _XClientMessageEvent(ctypes.Structure):
    # The data union holds longs: it starts on a long's boundary.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


def _load():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    P, I = ctypes.c_void_p, ctypes.c_int
    lib.XOpenDisplay.restype = P
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XCloseDisplay.argtypes = [P]
    lib.XDefaultRootWindow.restype = Window
    lib.XDefaultRootWindow.argtypes = [P]
    lib.XInternAtom.restype = Atom
    lib.XInternAtom.argtypes = [P, ctypes.c_char_p, I]
    lib.XSelectInput.argtypes = [P, Window, ctypes.c_long]
    lib.XPending.argtypes = [P]
    lib.XNextEvent.argtypes = [P, ctypes.POINTER(_XEvent)]
    lib.XChangeProperty.argtypes = [P, Window, Atom, Atom, I, I, ctypes.c_char_p, I]
    lib.XFlush.argtypes = [P]
    return lib


class LaunchFeedback:
    def __init__(self, display_name):
        self.lib = _load()
        self.dpy = self.lib.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display %s" % display_name)
        self.root = self.lib.XDefaultRootWindow(self.dpy)
        self.begin = self.lib.XInternAtom(self.dpy, b"_NET_STARTUP_INFO_BEGIN", 0)
        self.more = self.lib.XInternAtom(self.dpy, b"_NET_STARTUP_INFO", 0)
        self.clock = self.lib.XInternAtom(self.dpy, b"_QUILLMOOR_TEST_CLOCK", 0)
        self.lib.XSelectInput(self.dpy, self.root, PROPERTY_CHANGE_MASK)
        self.lib.XFlush(self.dpy)
        self._messages = []
        self._partial = {}  # the message being put together, by the sender's window
        self._times = []

    def close(self):
        if self.dpy:
            self.lib.XCloseDisplay(self.dpy)
            self.dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _read(self):
        event = _XEvent()
        while self.lib.XPending(self.dpy):
            self.lib.XNextEvent(self.dpy, ctypes.byref(event))
            if event.type == PROPERTY_NOTIFY:
                notice = ctypes.cast(ctypes.byref(event), ctypes.POINTER(_XPropertyEvent)).contents
                if notice.window == self.root and notice.atom == self.clock:
                    self._times.append(notice.time)
            elif event.type == CLIENT_MESSAGE:
                message = ctypes.cast(ctypes.byref(event), ctypes.POINTER(_XClientMessageEvent)).contents
                if message.message_type not in (self.begin, self.more) or message.format != 8:
                    continue
                chunk = bytes(message.data)[:20]
                text = b"" if message.message_type == self.begin else self._partial.get(message.window, b"")
                text += chunk
                if b"\0" in chunk:
                    self._partial.pop(message.window, None)
                    self._messages.append(text.split(b"\0", 1)[0].decode("utf-8", "replace"))
                else:
                    self._partial[message.window] = text

    def messages(self):
        """The whole startup messages sent to the root window since this was made."""
        self._read()
        return list(self._messages)

    def server_time(self, timeout=10):
        """The X server's time now, as a launcher takes it from the user's press."""
        seen = len(self._times)
        self.lib.XChangeProperty(self.dpy, self.root, self.clock, XA_STRING, 8, PROP_MODE_APPEND, b"", 0)
        self.lib.XFlush(self.dpy)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self._read()
            if len(self._times) > seen:
                return self._times[-1]
            time.sleep(0.01)
        raise TimeoutError("no answer from the X server for its time")
