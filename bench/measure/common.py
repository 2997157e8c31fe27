"""What every part of the benchmark shares: where things are, the measured programs, the
main window's geometry, and how figures are summed up."""

import statistics
from pathlib import Path

BENCH_DIR = Path(__file__).resolve().parent.parent
REPO_ROOT = BENCH_DIR.parent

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


# Figures: medians, shares and how a table shows them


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
