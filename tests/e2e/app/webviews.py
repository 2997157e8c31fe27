"""Helpers shared by the web-view end-to-end tests."""

from harness import util
from harness.x11 import XConnection

TOOLBAR = {"用户登陆": 8, "求购信息": 71, "供应信息": 126, "企业网店": 181, "论坛": 244}
BUTTON_WIDTH, BUTTON_HEIGHT, TOOLBAR_TOP_GAP = 55, 67, 2
LOGIN_TITLE = "用户登陆"
PAGE_BOX_TITLE = "来自网页的消息"
VIEWABLE = 2


def press_button(desktop, window, name):
    # Where the window is now: a window manager may still have moved it after it was found.
    left, top = (desktop.window_geometry(window.id) or (window.x, window.y))[:2]
    x = TOOLBAR[name]
    desktop.click(left + x + BUTTON_WIDTH // 2, top + TOOLBAR_TOP_GAP + BUTTON_HEIGHT // 2)


def popup_menus(desktop, pid):
    """Menus of the process mapped on the screen (its unmanaged windows)."""
    return desktop.popup_windows(pid)


def window_icon(desktop, window_id):
    with XConnection(desktop.display) as x:
        return tuple(x.cardinals(window_id, "_NET_WM_ICON"))


def wait_window(program, title, timeout=20):
    return program.desktop.find_window(title=title, pid=program.pid, timeout=timeout)


def open_login_dialog(program, window):
    since = program.portal.now()
    press_button(program.desktop, window, "用户登陆")
    dialog = wait_window(program, LOGIN_TITLE)
    program.portal.wait_loaded("login", timeout=30, since=since)
    return dialog


def close_and_wait_gone(program, window_id, timeout=10):
    program.desktop.close_window(window_id)
    util.wait_until(lambda: program.desktop.window_geometry(window_id) is None
                    or not program.desktop.is_viewable(window_id), timeout, "window 0x%x to close" % window_id)


def our_tray_icons(desktop, pid):
    """The icons of process pid that the desktop's tray host shows, whichever host it is."""
    return desktop.tray_icons(pid)


def wait_our_tray_icon(desktop, pid, timeout=20):
    return util.wait_until(lambda: (our_tray_icons(desktop, pid) or [None])[0], timeout,
                           "the tray icon of pid %d (%s)" % (pid, desktop.tray_kind))


def wait_menu(desktop, pid, timeout=10):
    return util.wait_until(lambda: popup_menus(desktop, pid), timeout, "the tray menu")


def hide_to_tray(program, window_id):
    """Closes the main window with the window manager's close and waits until it is gone."""
    program.desktop.close_window(window_id)
    util.wait_until(lambda: not program.desktop.is_viewable(window_id), 10, "the main window to hide")
    util.wait_until(lambda: window_id not in [w for w, _ in program.desktop.taskbar_windows()], 10,
                    "the taskbar entry to go")


def another_program_in_front(test):
    """A window of another program, active, as the user works in it while ours is hidden;
    it ends with the test. Its id."""
    other = util.spawn(["xmessage", "-geometry", "300x200+40+40", "another program"], env=test.desktop.env())
    test.addCleanup(util.stop_session, other, 2.0)
    window = test.desktop.find_window(title="xmessage")
    test.desktop.activate_window(window.id)
    util.wait_until(lambda: test.desktop.active_window() == window.id, 10, "the other window in front")
    return window.id


def restore_from_tray(program, window_id):
    """A left press on the program's icon (Activate on an SNI host), and the wait for the
    window to come back."""
    icon = wait_our_tray_icon(program.desktop, program.pid)
    program.desktop.tray.press(icon)
    util.wait_until(lambda: program.desktop.is_viewable(window_id), 10, "the main window to come back")


def press_keys_exactly(desktop, *keysyms):
    """Holds the keys down in order, taps the last one, and lets them go in reverse: each key
    by itself, through the XTest extension. (xdotool presses the left modifier whenever it is
    asked for a right-hand one, so it cannot tell the two sides apart.)"""
    import ctypes
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    display = x11.XOpenDisplay(desktop.display.encode())
    if not display:
        raise RuntimeError("cannot open display %s" % desktop.display)
    try:
        codes = []
        for name in keysyms:
            code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
            if not code:
                raise ValueError("no key for %s" % name)
            codes.append(code)
        for code in codes:
            xtst.XTestFakeKeyEvent(display, code, 1, 0)
        for code in reversed(codes):
            xtst.XTestFakeKeyEvent(display, code, 0, 0)
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


def start_again(program, env=None):
    """Starts the program once more on the same desktop, portal and browsing profile, as
    the menu, the autostart or a terminal does; returns the start (not waited for)."""
    from harness import Quillmoor
    again = Quillmoor(program.desktop, program.portal, home=program.home, env=env)
    return again.start()
