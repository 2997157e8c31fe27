"""One Quillmoor at a time: a second start while the program is hidden in the tray, from its
exec to the first program's window shown and to its own end; what the check costs every
start (the program's own figure for asking the session bus for its name); and the first
start's start-up and memory beside them, measured as startup.py measures them."""

import re
import threading
import time

from measure.common import MAIN_TITLE, MIB, fmt, median
from measure.procfs import read_proc, tree_memory
from measure.programs import Run, Subject
from measure.session import hide_to_tray

CLAIM = re.compile(r"the session's name asked for in (\d+) us: ([a-z ]+)")
CONNECT = re.compile(r"the session bus connected in (\d+) us")


def claim_us(run):
    """What asking for the name took, and the part of it that the connection to the session
    bus took (the program's shared connection, which it made later, for the desktop's
    accessibility, before it asked for the name)."""
    log = read_proc(run.log_path) or ""
    claim, connect = CLAIM.search(log), CONNECT.search(log)
    return (int(claim.group(1)) if claim else None, int(connect.group(1)) if connect else None)


def measure_single_instance(subject, desktop, portal, pointer, args, log):
    """First starts on a fresh home, each followed by second starts on the same home while
    the program is hidden in the tray."""
    subject = Subject(subject.key, subject.label, subject.binary, subject.window_title,
                      dict(subject.extra_env, QT_LOGGING_RULES="quillmoor.instance.debug=true"))
    results = {"first": [], "second": []}
    for n in range(args.single_instance_runs):
        log("single instance %d/%d" % (n + 1, args.single_instance_runs))
        first = Run(subject, desktop, portal)
        try:
            first.start()
            request = first.wait_request(portal.main_url("/?PG=HOME"), first.started)
            loaded = first.wait_loaded("home", first.started)
            time.sleep(args.settle)
            first.check_alive()
            results["first"].append({
                "request_ms": (request["time"] - first.started) * 1000,
                "loaded_ms": (loaded["time"] - first.started) * 1000,
                "pss_kib": tree_memory(first.pid)["pss_kib"],
                "claim_us": claim_us(first)[0],
                "connect_us": claim_us(first)[1],
            })
            window = desktop.find_window(title=MAIN_TITLE, pid=first.pid, timeout=30)
            desktop.wait_tray_icon(first.pid, timeout=30)
            for _ in range(args.second_starts):
                hide_to_tray(desktop, pointer, window)
                results["second"].append(second_start(subject, desktop, portal, pointer, first, window))
        finally:
            first.stop()
    return results


def second_start(subject, desktop, portal, pointer, first, window):
    again = Run(subject, desktop, portal, home=first.home)
    ended = []
    try:
        again.start()
        waiter = threading.Thread(target=lambda: ended.append((again.proc.wait(), time.time())))
        waiter.start()
        shown = pointer.wait_viewable(window.id, 60)
        waiter.join(60)
        if shown is None or not ended or ended[0][0] != 0:
            raise RuntimeError("second start: window %s, exit %s: %s" % (shown, ended, again.output_tail()))
        return {"shown_ms": (shown - again.started) * 1000, "ended_ms": (ended[0][1] - again.started) * 1000,
                "claim_us": claim_us(again)[0], "connect_us": claim_us(again)[1]}
    finally:
        again.stop()


def report_single_instance(results, args, p):
    runs = results.get("single_instance")
    if not runs or not runs["second"]:
        return
    first, second = runs["first"], runs["second"]

    def line(label, values, digits, unit, scale=1.0):
        values = [v * scale for v in values if v is not None]
        spread = " (%s to %s)" % (fmt(min(values), digits), fmt(max(values), digits, unit)) if values else ""
        p("%-52s %12s%s" % (label, fmt(median(values), digits, unit), spread))

    p("one at a time (quillmoor)")
    p("-" * 66)
    line("second start: exec -> the first's window shown", [r["shown_ms"] for r in second], 0, " ms")
    line("second start: exec -> its own end (code 0)", [r["ended_ms"] for r in second], 0, " ms")
    line("the check at a first start (the name taken)", [r["claim_us"] for r in first], 0, " us")
    line("  of which the session bus's connection", [r["connect_us"] for r in first], 0, " us")
    line("the check at a second start (the name held)", [r["claim_us"] for r in second], 0, " us")
    line("  of which the session bus's connection", [r["connect_us"] for r in second], 0, " us")
    line("first start: exec -> home request", [r["request_ms"] for r in first], 0, " ms")
    line("first start: exec -> home loaded", [r["loaded_ms"] for r in first], 0, " ms")
    line("first start: memory, PSS of the run", [r["pss_kib"] for r in first], 1, " MiB", 1 / MIB)
    p("(medians of %d first starts and %d second starts, the window hidden in the tray before each)"
      % (len(first), len(second)))
    p()
