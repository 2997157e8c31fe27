"""The program's start-up and memory with the desktop's accessibility absent, idle and on."""

import shutil

from harness import util
from harness.accessibility import AccessibilityBus

from measure.common import MIB, fmt, median, ratio
from measure.programs import Subject
from measure.startup import measure_start


# The desktops the program's accessibility figures are taken on: no accessibility bus (most
# desktops without a screen reader that do not start one), the bus with nothing reading it
# (a GNOME session), and a screen reader marked as running (the engine's accessibility on).
ACCESSIBILITY_CASES = (("no bus", None), ("bus, no reader", "bus"), ("screen reader", "screen reader"))


def measure_accessibility(subject, desktop, portal, args, log):
    """First starts of the program with the desktop's accessibility bus absent, idle and
    with a screen reader marked as running, in rounds; the bus and its registry are the
    desktop's (a session of their own), not counted in the run. No screen reader walks the
    tree meanwhile: what is measured is what the program and the engine pay to offer it."""
    # The program reports what its own look-up at start-up cost.
    subject = Subject(subject.key, subject.label, subject.binary, subject.window_title,
                      dict(subject.extra_env, QT_LOGGING_RULES="quillmoor.accessibility.debug=true"))
    results = {}
    for n in range(args.accessibility_runs):
        for key, kind in ACCESSIBILITY_CASES:
            log("accessibility %s %d/%d" % (key, n + 1, args.accessibility_runs))
            bus = None
            home = util.make_workdir("quillmoor-bench-home-")
            try:
                if kind:
                    bus = AccessibilityBus(desktop).start()
                    if kind == "screen reader":
                        bus.set_screen_reader(True)
                results.setdefault(key, []).append(measure_start(subject, desktop, portal, args.settle, home))
            finally:
                shutil.rmtree(home, ignore_errors=True)
                if bus is not None:
                    bus.stop()
    return results


def report_accessibility(results, args, p):
    runs = results.get("accessibility")
    if not runs:
        return
    row = "%-44s" + " %14s" * len(ACCESSIBILITY_CASES)
    p(row % (("accessibility (quillmoor, first start)",) + tuple(key for key, _ in ACCESSIBILITY_CASES)))
    p("-" * (44 + 15 * len(ACCESSIBILITY_CASES)))

    def value(key, field, scale=1.0):
        values = [r[field] for r in runs.get(key, []) if r.get(field) is not None]
        return median(values) * scale if values else None

    for label, field, digits, unit, scale in (("the program's look-up at start-up", "accessibility_read_us", 0,
                                               " us", 1.0),
                                              ("process start -> home request", "request_ms", 0, " ms", 1.0),
                                              ("process start -> home loaded", "loaded_ms", 0, " ms", 1.0),
                                              ("  CPU time of the run, to %.0f s after loaded" % args.settle,
                                               "cpu_ms", 0, " ms", 1.0),
                                              ("memory: PSS of the run, home page loaded", "pss_kib", 1, " MiB",
                                               1 / MIB)):
        values = [value(key, field, scale) for key, _ in ACCESSIBILITY_CASES]
        p(row % ((label,) + tuple(fmt(v, digits, unit) for v in values)))
    off = value("no bus", "pss_kib", 1 / MIB)
    on = value("screen reader", "pss_kib", 1 / MIB)
    p(row % (("  screen reader's / no bus's memory", "", "", fmt(ratio(on, off), 2, "x"))))
    p("(medians of %d first starts each; the engine's accessibility is on in the last column only)"
      % args.accessibility_runs)
    for key, _ in ACCESSIBILITY_CASES:
        p("  %-16s loaded ms: %s; PSS MiB: %s" % (key, " ".join("%.0f" % r["loaded_ms"] for r in runs.get(key, [])),
                                                  " ".join("%.1f" % (r["pss_kib"] / MIB) for r in runs.get(key, []))))
    p()
