"""The idle cost: wakeups and CPU time over a quiet spell hidden in the tray, and the
engine floor's over the same spell."""

import time

from harness import util

from measure.common import FLOOR_TITLE
from measure.procfs import idle_delta, thread_snapshot
from measure.programs import Run


def measure_idle(run, pointer, args):
    # Away from every window and the tray: no hover, no tool tip.
    pointer.move(run.desktop.width // 2, 5)
    time.sleep(args.idle_settle)
    run.check_alive()
    before = thread_snapshot(run.pid)
    started = time.monotonic()
    time.sleep(args.idle_seconds / 2)
    middle = thread_snapshot(run.pid)
    half = time.monotonic() - started
    time.sleep(args.idle_seconds / 2)
    after = thread_snapshot(run.pid)
    seconds = time.monotonic() - started
    run.check_alive()
    result = idle_delta(before, after, run.pid, seconds)
    # Whether the wakeups come from settling in after the hide or go on for good.
    result["halves"] = [{key: d[key] for key in ("wakeups", "main_wakeups", "cpu_ms")}
                        for d in (idle_delta(before, middle, run.pid, half),
                                  idle_delta(middle, after, run.pid, seconds - half))]
    return result


def measure_floor_idle(subject, desktop, portal, pointer, args):
    """The floor's engine, its window minimised, over the same quiet spell: what the
    engine costs when nothing of ours is there."""
    run = Run(subject, desktop, portal)
    try:
        run.start()
        run.wait_loaded("home", run.started)
        window = desktop.find_window(title=FLOOR_TITLE, pid=run.pid, timeout=30)
        desktop.minimize_window(window.id)
        util.wait_until(lambda: not pointer.viewable(window.id), 10, "the floor's window to minimise")
        return measure_idle(run, pointer, args)
    finally:
        run.stop()
