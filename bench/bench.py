#!/usr/bin/env python3
"""Quillmoor's benchmark: start-up, memory, responsiveness and idle cost, all against the
demo portal on loopback, on a scripted desktop (Xvfb, openbox, tint2).

    python3 bench/bench.py --quillmoor BIN --floor BIN [--chromium BIN] [--epiphany BIN] [--json FILE]
    python3 bench/bench.py --quillmoor NEW --compare OLD [--runs N]   (two builds' start-ups)

bench/run.sh builds what this needs and runs it; see bench/README.md for what each figure
means. Python 3's standard library only, plus the end-to-end test harness of tests/e2e.

Five programs are measured the same way where they can be, two of each engine family:
  quillmoor      the program
  engine floor   bench/floor: one engine view on the home page and nothing else
  chromium       the system's Chromium in app mode with a fresh profile
  webkitgtk view bench/webkit_view.py: one WebKitGTK view on the home page and nothing else
  GNOME Web      the system's GNOME Web (epiphany), a private instance with a fresh profile
Each program starts first on a fresh home directory (profile, cache, cookies), then once
more on the home the first start left; every run gets the same environment.
"""

import argparse
import json
import os
import shutil
import signal
import sys
import time

from measure.common import FLOOR_TITLE, MAIN_TITLE, WEBKIT_VIEW
from measure.accessibility import measure_accessibility, report_accessibility
from measure.compare import measure_comparison, report_comparison
from measure.idle import measure_floor_idle
from measure.pointer import Pointer
from measure.programs import (Chromium, Epiphany, Floor, SessionBus, SoftwareFloor, SoftwareFloorWithoutOpenGL,
                              Subject, WebKitView)
from measure.report import chromium_version, engine_version, loadavg, machine, report, webkit_view_missing
from measure.forms import measure_forms, report_forms
from measure.printing import measure_printing, report_printing
from measure.session import measure_session
from measure.single_instance import measure_single_instance, report_single_instance
from measure.startup import measure_startup
# after the package, which puts the harness on the path
from harness import DemoPortal, ScriptedDesktop, util  # noqa: E402


def main(argv=None):
    parser = argparse.ArgumentParser(description="Quillmoor's benchmark (figures, not tests).")
    parser.add_argument("--quillmoor", required=True, help="the built program")
    parser.add_argument("--floor", help="the built engine-floor program (bench/floor); "
                                          "not needed with --print-only or --compare")
    parser.add_argument("--compare", metavar="BIN",
                        help="only start-ups, of --quillmoor and of this other build of the program, "
                             "in alternating rounds: what a change costs the start")
    parser.add_argument("--chromium", default=shutil.which("chromium"), help="the system's Chromium (omit: none)")
    parser.add_argument("--epiphany", default=shutil.which("epiphany"), help="the system's GNOME Web (omit: none)")
    parser.add_argument("--no-webkit-view", action="store_true", help="leave out the WebKitGTK view")
    parser.add_argument("--runs", type=int, default=5, help="start-ups of each program (median)")
    parser.add_argument("--warmup", type=int, default=1, help="start-ups of each program not counted")
    parser.add_argument("--sessions", type=int, default=2, help="long runs of the program (dialogs, presses, idle)")
    parser.add_argument("--dialogs", type=int, default=50, help="login dialogs opened and closed per session")
    parser.add_argument("--presses", type=int, default=5, help="rounds over the four navigating buttons per session")
    parser.add_argument("--tray-presses", type=int, default=8, help="restores from the tray icon per session")
    parser.add_argument("--idle-seconds", type=int, default=60, help="length of the quiet spell (0: none)")
    parser.add_argument("--idle-settle", type=float, default=5.0, help="seconds hidden before the quiet spell counts")
    parser.add_argument("--no-floor-idle", action="store_true", help="skip the floor's quiet spell")
    parser.add_argument("--settle", type=float, default=2.0, help="seconds after the load before memory is read")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="extra environment for both engine programs (quillmoor and the floor), "
                             "to compare a setting; may be repeated")
    parser.add_argument("--accessibility-runs", type=int, default=3,
                        help="first starts of the program per accessibility case (0: none)")
    parser.add_argument("--accessibility-only", action="store_true",
                        help="only the program's start-up and memory with accessibility on and off")
    parser.add_argument("--no-print", action="store_true", help="leave out the print figure")
    parser.add_argument("--print-only", action="store_true",
                        help="only the print figure: a 20-page order list printed to PDF, ours and Chromium's")
    parser.add_argument("--single-instance-runs", type=int, default=2,
                        help="first starts of the program followed by second starts (0: none)")
    parser.add_argument("--second-starts", type=int, default=5,
                        help="second starts per first start, the program hidden in the tray")
    parser.add_argument("--single-instance-only", action="store_true",
                        help="only the second starts and what the single-instance check costs")
    parser.add_argument("--forms-runs", type=int, default=5,
                        help="loads of the 2,000-field page with and without the form watcher (0: none)")
    parser.add_argument("--forms-only", action="store_true", help="only the form watcher's figure")
    parser.add_argument("--json", help="also write every figure here")
    parser.add_argument("--screen", type=int, nargs=2, default=[1280, 800], metavar=("W", "H"))
    args = parser.parse_args(argv)

    if not args.floor and not (args.print_only or args.compare):
        parser.error("--floor is needed but for --print-only and --compare")
    # Each program runs in its own fresh home: relative paths would not reach it.
    args.quillmoor = os.path.abspath(args.quillmoor)
    args.floor = os.path.abspath(args.floor) if args.floor else None
    args.compare = os.path.abspath(args.compare) if args.compare else None
    for path in filter(None, (args.quillmoor, args.floor, args.compare)):
        if not os.access(path, os.X_OK):
            parser.error("not an executable: %s" % path)

    extra_env = {}
    for item in args.env:
        name, sep, value = item.partition("=")
        if not sep or not name:
            parser.error("--env takes NAME=VALUE: %r" % item)
        extra_env[name] = value

    def log(line):
        print(line, file=sys.stderr, flush=True)

    subjects = [Subject("quillmoor", "quillmoor", args.quillmoor, MAIN_TITLE, extra_env),
                Floor("floor", "engine floor", args.floor, FLOOR_TITLE, extra_env),
                SoftwareFloor("floor_sw", "floor, software", args.floor, FLOOR_TITLE, extra_env),
                SoftwareFloorWithoutOpenGL("floor_sw_nogl", "floor no GL", args.floor, FLOOR_TITLE, extra_env)]
    if args.chromium:
        subjects.append(Chromium("chromium", "chromium", args.chromium))
    else:
        log("chromium not found: its column stays empty")
    if args.no_webkit_view:
        pass
    elif webkit_view_missing():
        log("the WebKitGTK view cannot run (%s): its column stays empty" % webkit_view_missing())
    else:
        subjects.append(WebKitView("webkit", "webkitgtk view", str(WEBKIT_VIEW)))
    if args.epiphany and not shutil.which("dbus-daemon"):
        log("dbus-daemon not found (package dbus-daemon): GNOME Web's column stays empty")
        args.epiphany = None
    elif not args.epiphany:
        log("GNOME Web (epiphany) not found: its column stays empty")

    util.guard_signals()
    began = time.monotonic()
    results = {"machine": machine(), "load_before": loadavg(), "startup": {}, "sessions": []}
    if args.compare:
        with ScriptedDesktop(tray=True, width=args.screen[0], height=args.screen[1]) as desktop, \
                DemoPortal() as portal:
            results["comparison"] = measure_comparison(
                subjects[0], Subject("compared", "compared build", args.compare, MAIN_TITLE, extra_env),
                desktop, portal, args, log)
        results["load_after"] = loadavg()
        report_comparison(results, args, print)
        print("(benchmark took %.0f s)" % (time.monotonic() - began))
        if args.json:
            with open(args.json, "w") as f:
                json.dump(results, f, indent=1, ensure_ascii=False)
        return 0
    with ScriptedDesktop(tray=True, width=args.screen[0], height=args.screen[1]) as desktop, \
            DemoPortal() as portal:
        pointer = Pointer(desktop.display)
        bus = None
        try:
            if args.epiphany and not (args.accessibility_only or args.single_instance_only):
                bus = SessionBus(desktop)
                subjects.append(Epiphany("epiphany", "GNOME Web", args.epiphany, bus))
            if args.accessibility_only or args.print_only or args.single_instance_only or args.forms_only:
                subjects = subjects[:1]
                args.warmup = args.runs = args.sessions = 0
            if args.print_only or args.single_instance_only or args.forms_only:
                args.accessibility_runs = args.idle_seconds = 0
            if args.forms_only:
                args.no_print = True
                args.single_instance_runs = 0
            # Rounds over all programs, so a change in the machine's load falls on each alike;
            # every other round in reverse, so that no program always follows the same one: with
            # a fixed order, two builds 6 ms apart measured 20-50 ms apart.
            for n in range(args.warmup + args.runs):
                for subject in (subjects if n % 2 == 0 else subjects[::-1]):
                    log("start-up %s %d/%d%s" % (subject.label, n + 1, args.warmup + args.runs,
                                                  " (warm-up)" if n < args.warmup else ""))
                    figures = measure_startup(subject, desktop, portal, args.settle)
                    if n >= args.warmup:
                        results["startup"].setdefault(subject.key, []).append(figures)
            for n in range(args.sessions):
                log("session %d/%d" % (n + 1, args.sessions))
                results["sessions"].append(measure_session(subjects[0], desktop, portal, pointer, args, log))
            if args.accessibility_runs > 0:
                results["accessibility"] = measure_accessibility(subjects[0], desktop, portal, args, log)
            if args.single_instance_runs > 0 and not (args.accessibility_only or args.print_only):
                results["single_instance"] = measure_single_instance(subjects[0], desktop, portal, pointer, args, log)
            if args.idle_seconds > 0 and not args.no_floor_idle and not args.accessibility_only:
                log("engine floor idle %d s" % args.idle_seconds)
                results["floor_idle"] = measure_floor_idle(subjects[1], desktop, portal, pointer, args)
            if not args.no_print and not (args.accessibility_only or args.single_instance_only):
                results["printing"] = measure_printing(args.quillmoor, args.chromium, desktop, portal, log)
            if args.forms_runs > 0 and args.floor and not (args.accessibility_only or args.print_only
                                                           or args.single_instance_only):
                results["forms"] = measure_forms(args.floor, desktop, portal, args.forms_runs, args.settle, log)
        finally:
            if bus is not None:
                bus.stop()
            pointer.close()
    results["load_after"] = loadavg()
    results["seconds"] = time.monotonic() - began
    ours = results["startup"].get("quillmoor") or []
    results["engine_version"] = engine_version(ours[0]["user_agent"]) if ours else None
    results["chromium_version"] = chromium_version(args.chromium) if args.chromium else None

    if args.accessibility_only:
        report_accessibility(results, args, print)
    elif args.single_instance_only:
        report_single_instance(results, args, print)
    elif not args.print_only and not args.forms_only:
        report(results, args)
        report_single_instance(results, args, print)
    if "printing" in results:
        report_printing(results["printing"], print)
    if "forms" in results:
        report_forms(results["forms"], print)
    print("(benchmark took %.0f s)" % results["seconds"])
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(128 + signal.SIGINT)
