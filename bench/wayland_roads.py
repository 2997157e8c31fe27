#!/usr/bin/env python3
"""The two ways to run Quillmoor in a Wayland session, side by side on the test harness's
Wayland desktop (weston with Xwayland and a seat, the scripted StatusNotifierItem host):

  xwayland   the program's own choice in a Wayland session (an X client of Xwayland)
  native     QT_QPA_PLATFORM=wayland (Qt's Wayland platform, qt6-wayland)

    python3 bench/wayland_roads.py --quillmoor build/bin/quillmoor [--runs 3] [--cycles 3]

For each: the time from the process's start to the home page's request and load report at
the demo portal, the memory of the run's processes 2 s later (as bench.py measures them, measure/procfs.py),
where weston shows the window (its centre against the screen's), and over hide/restore
cycles (close button, then Activate from the host, with another window in front
meanwhile) whether the window comes back at the same place and size, and in front.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

BENCH_DIR = Path(__file__).resolve().parent
sys.path.insert(0, str(BENCH_DIR.parent / "tests" / "e2e"))
sys.path.insert(0, str(BENCH_DIR))

from measure.procfs import tree_memory  # noqa: E402
from harness import DemoPortal, Quillmoor, util  # noqa: E402
from harness.wayland import WaylandDesktop  # noqa: E402

TITLE = "Quillmoor"
MIB = 1024.0
# Qt's own decoration on Wayland: its close button, from the surface's top right corner.
NATIVE_CLOSE_FROM_TOP_RIGHT = (-18, 15)


def surface(desktop, program, road):
    """Where weston shows the main window: the client area (Xwayland) or the whole surface
    with Qt's decoration (native)."""
    if road == "xwayland":
        window = program.wait_main_window()
        return desktop.screen_rect(window.id)
    view = desktop.find_view(TITLE, program.pid)
    return (view.x, view.y, view.width, view.height) if view else None


def shown(desktop, program, road):
    if road == "xwayland":
        return program.main_window_id is not None and desktop.is_viewable(program.main_window_id)
    return desktop.find_view(TITLE, program.pid) is not None


def in_front(desktop, program, road):
    views = desktop.views()
    if not views:
        return False
    pid = None if road == "xwayland" else program.pid
    return views[0].title == TITLE and (pid is None or views[0].pid == pid)


def in_front_title(desktop, title):
    views = desktop.views()
    return bool(views) and views[0].title == title


def close(desktop, program, road):
    if road == "xwayland":
        desktop.close_window(program.main_window_id)
        return
    view = desktop.find_view(TITLE, program.pid)
    dx, dy = NATIVE_CLOSE_FROM_TOP_RIGHT
    subprocess.run(["xdotool", "mousemove", "--sync", str(view.x + view.width + dx), str(view.y + dy),
                    "click", "1"], env=dict(desktop.env(), DISPLAY=desktop.outer_display), check=True)


def one_run(road, args, portal):
    extra = {"QT_QPA_PLATFORM": "wayland"} if road == "native" else {}
    result = {}
    with WaylandDesktop(tray="sni", seat=True) as desktop:
        started_wall = time.time()
        with Quillmoor(desktop, portal, binary=args.quillmoor, env=extra) as program:
            home_url = portal.main_url("/?PG=HOME")
            home = portal.wait_for(lambda r: r["url"] == home_url and r["method"] == "GET", 60, started_wall)
            loaded = portal.wait_loaded("home", timeout=60, since=started_wall)
            result["request_ms"] = (home["time"] - program.started_at) * 1000
            result["loaded_ms"] = (loaded["time"] - program.started_at) * 1000
            time.sleep(2)
            result["pss_mib"] = tree_memory(program.pid)["pss_kib"] / MIB
            icon = desktop.tray.wait_icon(program.pid, timeout=20)
            rect = util.wait_until(lambda: surface(desktop, program, road), 20, "the window on the screen")
            result["start_rect"] = rect
            cx, cy = rect[0] + rect[2] / 2, rect[1] + rect[3] / 2
            result["centre_offset"] = (round(cx - desktop.width / 2), round(cy - desktop.height / 2))
            result["cycles"] = []
            for _ in range(args.cycles):
                close(desktop, program, road)
                util.wait_until(lambda: not shown(desktop, program, road), 10, "the window to hide")
                # Another window in front meanwhile, with the focus.
                other = util.spawn(["xmessage", "-geometry", "600x400+300+200", "in front"], env=desktop.env())
                try:
                    desktop.find_window(title="xmessage", timeout=10)
                    util.wait_until(lambda: in_front_title(desktop, "xmessage"), 10, "the other window in front")
                    desktop.tray.press(icon)
                    util.wait_until(lambda: shown(desktop, program, road), 10, "the window to come back")
                    time.sleep(1)
                    after = surface(desktop, program, road)
                    front = in_front(desktop, program, road)
                    active = (desktop.active_window() == program.main_window_id) if road == "xwayland" else None
                finally:
                    util.stop_session(other, grace=2)
                    # weston keeps a closed window's view while it fades out.
                    util.wait_until(lambda: not desktop.find_view("xmessage"), 10, "the other window to go")
                result["cycles"].append({"rect": after, "front": front, "focus": active})
            desktop.tray.pick(icon, "退出程序")
            result["exit"] = program.wait_exit(30)
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quillmoor", default=os.environ.get("QUILLMOOR_BIN"), required="QUILLMOOR_BIN" not in os.environ)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cycles", type=int, default=3)
    args = parser.parse_args()
    util.guard_signals()
    runs = {"xwayland": [], "native": []}
    with DemoPortal() as portal:
        for _ in range(args.runs):
            for road in runs:  # in rounds, so a change in the machine's load falls on both
                runs[road].append(one_run(road, args, portal))
    print("%-10s %12s %12s %10s %14s  %s" % ("road", "request ms", "loaded ms", "PSS MiB", "centre offset",
                                             "hide/restore: rect, in front, focus"))
    for road, results in runs.items():
        med = lambda key: statistics.median(r[key] for r in results)  # noqa: E731
        first = results[0]
        cycles = "; ".join("%s %s %s" % (c["rect"], c["front"], c["focus"]) for c in first["cycles"])
        print("%-10s %12.0f %12.0f %10.1f %14s  start %s; %s" % (road, med("request_ms"), med("loaded_ms"),
                                                                  med("pss_mib"), first["centre_offset"],
                                                                  first["start_rect"], cycles))
        for r in results[1:]:
            print("%-10s %12s %12s %10s %14s  start %s; %s" % (
                "", "%.0f" % r["request_ms"], "%.0f" % r["loaded_ms"], "%.1f" % r["pss_mib"], r["centre_offset"],
                r["start_rect"], "; ".join("%s %s %s" % (c["rect"], c["front"], c["focus"]) for c in r["cycles"])))
        print("%-10s exit codes %s" % ("", [r["exit"] for r in results]))


if __name__ == "__main__":
    main()
