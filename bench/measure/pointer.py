"""Input: synthetic pointer events through the XTEST extension."""

import ctypes
import time

from harness.x11 import VIEWABLE, XConnection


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
