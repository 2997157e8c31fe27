"""Read-only X11 queries through libX11 (ctypes): window tree, properties, geometry,
selection owners. The command-line tools cover actions (xdotool, wmctrl, import); reading
state directly is faster and exact where their output is lossy (wmctrl's geometry under
openbox, selection owners that no tool prints).

Each XConnection is short-lived: Xlib ends the process on a lost connection, so nothing
holds one open while a display may be stopped.
"""

import ctypes
import ctypes.util

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

VIEWABLE = 2  # XWindowAttributes.map_state IsViewable


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
        ("root", Window), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


@_ErrorHandler
def _ignore_errors(display, event):
    # Windows vanish between a listing and a query all the time; the default handler would
    # end the process. The calls' own return values say whether they worked.
    return 0


_lib = None


def _load():
    global _lib
    if _lib is not None:
        return _lib
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    P, U, I = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
    lib.XOpenDisplay.restype = P
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XCloseDisplay.argtypes = [P]
    lib.XDefaultRootWindow.restype = Window
    lib.XDefaultRootWindow.argtypes = [P]
    lib.XInternAtom.restype = Atom
    lib.XInternAtom.argtypes = [P, ctypes.c_char_p, I]
    lib.XGetAtomName.restype = P
    lib.XGetAtomName.argtypes = [P, Atom]
    lib.XGetSelectionOwner.restype = Window
    lib.XGetSelectionOwner.argtypes = [P, Atom]
    lib.XQueryTree.restype = I
    lib.XQueryTree.argtypes = [P, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                               ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
    lib.XGetWindowProperty.restype = I
    lib.XGetWindowProperty.argtypes = [P, Window, Atom, ctypes.c_long, ctypes.c_long, I, Atom,
                                       ctypes.POINTER(Atom), ctypes.POINTER(I), ctypes.POINTER(U),
                                       ctypes.POINTER(U), ctypes.POINTER(ctypes.c_void_p)]
    lib.XGetGeometry.restype = I
    lib.XGetGeometry.argtypes = [P, Window, ctypes.POINTER(Window), ctypes.POINTER(I), ctypes.POINTER(I),
                                 ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                                 ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]
    lib.XTranslateCoordinates.restype = I
    lib.XTranslateCoordinates.argtypes = [P, Window, Window, I, I, ctypes.POINTER(I), ctypes.POINTER(I),
                                          ctypes.POINTER(Window)]
    lib.XGetWindowAttributes.restype = I
    lib.XGetWindowAttributes.argtypes = [P, Window, ctypes.POINTER(XWindowAttributes)]
    lib.XFree.argtypes = [P]
    lib.XSetErrorHandler.restype = P
    lib.XSetErrorHandler.argtypes = [_ErrorHandler]
    lib.XSetErrorHandler(_ignore_errors)
    _lib = lib
    return lib


class XError(RuntimeError):
    pass


class XConnection:
    def __init__(self, display_name):
        self.lib = _load()
        self.dpy = self.lib.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise XError("cannot open display %s" % display_name)
        self.root = self.lib.XDefaultRootWindow(self.dpy)
        self._atoms = {}

    def close(self):
        if self.dpy:
            self.lib.XCloseDisplay(self.dpy)
            self.dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def atom(self, name, only_if_exists=True):
        key = (name, only_if_exists)
        if key not in self._atoms:
            self._atoms[key] = self.lib.XInternAtom(self.dpy, name.encode(), 1 if only_if_exists else 0)
        return self._atoms[key]

    def atom_name(self, atom):
        ptr = self.lib.XGetAtomName(self.dpy, atom)
        if not ptr:
            return None
        try:
            return ctypes.string_at(ptr).decode("utf-8", "replace")
        finally:
            self.lib.XFree(ptr)

    def selection_owner(self, selection):
        atom = self.atom(selection)
        return self.lib.XGetSelectionOwner(self.dpy, atom) if atom else 0

    def children(self, window):
        """Children in stacking order (bottom first), or None when the window is gone."""
        root, parent = Window(), Window()
        kids = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        if not self.lib.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent),
                                   ctypes.byref(kids), ctypes.byref(count)):
            return None
        try:
            return [kids[i] for i in range(count.value)]
        finally:
            if kids:
                self.lib.XFree(kids)

    def property(self, window, name):
        """(type name, format, values) of a property, or None when it is not set.

        Format 8 gives bytes; formats 16 and 32 give a list of ints (atoms and windows too)."""
        prop = self.atom(name)
        if not prop:
            return None
        actual_type, fmt = Atom(), ctypes.c_int()
        nitems, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = self.lib.XGetWindowProperty(self.dpy, window, prop, 0, 1 << 20, 0, 0,
                                             ctypes.byref(actual_type), ctypes.byref(fmt),
                                             ctypes.byref(nitems), ctypes.byref(after), ctypes.byref(data))
        if status != 0 or not actual_type.value:
            if data:
                self.lib.XFree(data)
            return None
        try:
            n = nitems.value
            if fmt.value == 8:
                values = ctypes.string_at(data, n)
            elif fmt.value == 16:
                values = list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ushort))[:n])
            else:
                # Xlib hands 32-bit items back as C longs.
                values = list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:n])
            return self.atom_name(actual_type.value), fmt.value, values
        finally:
            if data:
                self.lib.XFree(data)

    def cardinals(self, window, name):
        prop = self.property(window, name)
        return prop[2] if prop and prop[1] == 32 else []

    def atom_list(self, window, name):
        return [self.atom_name(a) for a in self.cardinals(window, name)]

    def text(self, window, name):
        prop = self.property(window, name)
        if not prop or prop[1] != 8:
            return None
        encoding = "utf-8" if prop[0] == "UTF8_STRING" else "latin-1"
        return prop[2].decode(encoding, "replace")

    def window_name(self, window):
        name = self.text(window, "_NET_WM_NAME")
        return name if name is not None else self.text(window, "WM_NAME")

    def wm_class(self, window):
        raw = self.property(window, "WM_CLASS")
        if not raw or raw[1] != 8:
            return None
        parts = raw[2].decode("latin-1").split("\0")
        return ".".join(p for p in parts if p)

    def pid(self, window):
        values = self.cardinals(window, "_NET_WM_PID")
        return values[0] if values else None

    def geometry(self, window):
        """(x, y, width, height) of the window's own area in root coordinates, or None."""
        root = Window()
        x, y = ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not self.lib.XGetGeometry(self.dpy, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                                     ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth)):
            return None
        rx, ry, child = ctypes.c_int(), ctypes.c_int(), Window()
        if not self.lib.XTranslateCoordinates(self.dpy, window, self.root, 0, 0, ctypes.byref(rx),
                                              ctypes.byref(ry), ctypes.byref(child)):
            return None
        return rx.value, ry.value, w.value, h.value

    def map_state(self, window):
        attrs = XWindowAttributes()
        if not self.lib.XGetWindowAttributes(self.dpy, window, ctypes.byref(attrs)):
            return None
        return attrs.map_state

    def subtree(self, window):
        """Every window below window, depth first."""
        found, todo = [], [window]
        while todo:
            for child in self.children(todo.pop()) or []:
                found.append(child)
                todo.append(child)
        return found
