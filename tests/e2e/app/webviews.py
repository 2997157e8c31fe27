"""Helpers shared by the web-view end-to-end tests."""

from harness import util
from harness.x11 import XConnection

TOOLBAR = {"用户登陆": 8, "求购信息": 71, "供应信息": 126, "企业网店": 181, "论坛": 244}
BUTTON_WIDTH, BUTTON_HEIGHT, TOOLBAR_TOP_GAP = 55, 67, 2
LOGIN_TITLE = "用户登陆"
PAGE_BOX_TITLE = "来自网页的消息"
MENU_TYPES = {"_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_MENU"}
VIEWABLE = 2


def press_button(desktop, window, name):
    x = TOOLBAR[name]
    desktop.click(window.x + x + BUTTON_WIDTH // 2, window.y + TOOLBAR_TOP_GAP + BUTTON_HEIGHT // 2)


def popup_menus(desktop, pid):
    """Menus of the process mapped on the screen (menus are unmanaged windows: not in the
    window manager's list)."""
    found = []
    with XConnection(desktop.display) as x:
        for w in x.children(x.root):
            if x.map_state(w) != VIEWABLE:
                continue
            if MENU_TYPES.intersection(x.atom_list(w, "_NET_WM_WINDOW_TYPE")) and x.pid(w) in (pid, None):
                found.append(w)
    return found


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
