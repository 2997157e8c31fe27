#!/usr/bin/env python3
"""Figures of the tray icon that the tests wait for but never judge: how soon the icon comes
back after its host restarts, how soon the D-Bus item registers after the start, and how soon
the item answers a host's Activate and ContextMenu. Runs on the test harness's desktop (one
per tray host) against the demo portal, and prints the median of each.

    QUILLMOOR_BIN=build/bin/quillmoor bench/tray_figures.py [--restarts 5] [--calls 10] [--hosts sni,tint2,xfce4]

On a quiet machine the icon is expected back within 2 s and the calls answered within 0.1 s."""

import argparse
import os
import statistics
import sys
import time
from pathlib import Path

_E2E = Path(__file__).resolve().parent.parent / "tests" / "e2e"
for _path in (_E2E, _E2E / "app", _E2E / "reliability"):
    sys.path.insert(0, str(_path))

import reliability as R  # noqa: E402
from harness import DemoPortal, Quillmoor, ScriptedDesktop, util  # noqa: E402
from webviews import hide_to_tray, popup_menus  # noqa: E402


def median_ms(values):
    return "%.0f ms (median of %d)" % (statistics.median(values) * 1000, len(values)) if values else "n/a"


def host_figures(kind, restarts, calls):
    figures = {}
    with ScriptedDesktop(tray=kind) as desktop, DemoPortal() as portal, Quillmoor(desktop, portal) as program:
        window = program.wait_main_window()
        R.tray_icon_with_tip(desktop, program.pid)
        if kind == "sni":
            host = desktop.tray.host
            registered = host.wait_event(lambda e: e["event"] == "item-registered" and e["pid"] == program.pid,
                                         60, "the item's registration")
            started = time.monotonic() - (time.time() - program.started_at)
            figures["item registered after the start"] = "%.0f ms" % ((registered["time"] - started) * 1000)
            item = host.wait_item(program.pid, timeout=20)
            hide_to_tray(program, window.id)
            activate, context_menu = [], []
            for _ in range(calls):
                answer = host.activate(item, *desktop.tray.icon_at)
                activate.append(answer["elapsed"])
                util.wait_until(lambda: desktop.is_viewable(window.id), 20, "Activate to restore the window")
                hide_to_tray(program, window.id)
                answer = host.context_menu(item, *desktop.tray.icon_at)
                context_menu.append(answer["elapsed"])
                util.wait_until(lambda: popup_menus(desktop, program.pid), 20, "the menu")
                desktop.key("Escape")
                util.wait_until(lambda: not popup_menus(desktop, program.pid), 20, "the menu to close")
            figures["Activate answered"] = median_ms(activate)
            figures["ContextMenu answered"] = median_ms(context_menu)
        back = []
        for _ in range(restarts):
            desktop.stop_tray()
            desktop.tray.wait_no_icon(program.pid)
            desktop.start_tray()
            ready = time.monotonic()
            R.tray_icon_with_tip(desktop, program.pid, timeout=60)
            back.append(time.monotonic() - ready)
        figures["icon back after the host restarts"] = median_ms(back)
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--restarts", type=int, default=5)
    parser.add_argument("--calls", type=int, default=10)
    parser.add_argument("--hosts", default="sni,tint2,xfce4")
    args = parser.parse_args()
    if not os.environ.get("QUILLMOOR_BIN"):
        sys.exit("QUILLMOOR_BIN: the path of the built quillmoor program")
    print("| tray host | figure | value |\n|---|---|---|")
    for kind in args.hosts.split(","):
        for name, value in host_figures(kind, args.restarts, args.calls).items():
            print("| %s | %s | %s |" % (kind, name, value), flush=True)


if __name__ == "__main__":
    main()
