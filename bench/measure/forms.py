"""Form memory: what the program's form watcher costs a page. The engine floor loads a page of
2,000 text fields, plainly and with the watcher put into the page exactly as the program puts
it (bench/floor --form-watch: the script in the program's own world, with its web channel),
in alternating order; the figures are the page's own load time from its navigation's start
(the engine's navigation timing), the start-to-load time of the process, and its memory.
The program's own start-up and memory, with its form memory in, are those of the start-up
table: the entries' file and the keyring are not touched at start."""

import time

from harness.portal import query_of

from measure.common import FLOOR_TITLE, fmt, median, ratio, verdict
from measure.procfs import tree_cpu_ms, tree_memory
from measure.programs import Run, SoftwareFloorWithoutOpenGL

PAGE = "/test/many-fields?n=2000"
# The load of a page with the watcher, against the same page without it.
LIMIT = 1.05


class FloorOnPage(SoftwareFloorWithoutOpenGL):
    """The floor as the program draws (software, no OpenGL) on the many-fields page."""

    def __init__(self, key, label, binary, title, watch):
        super().__init__(key, label, binary, title)
        self.watch = watch

    def argv(self, home, portal):
        return [self.binary, "--software"] + (["--form-watch"] if self.watch else []) + [portal.main_url(PAGE)]


def _one(subject, desktop, portal, settle):
    run = Run(subject, desktop, portal)
    try:
        run.start()
        loaded = run.wait_loaded("many-fields", run.started)
        timing = portal.wait_for(lambda r: r["path"].startswith("/__timing?"), timeout=60, since=run.started)
        time.sleep(settle)
        run.check_alive()
        return {"start_to_load_ms": (loaded["time"] - run.started) * 1000,
                "page_load_ms": float(query_of(timing)["load_ms"]),
                "cpu_ms": tree_cpu_ms(run.pid),
                "pss_kib": tree_memory(run.pid)["pss_kib"]}
    finally:
        run.stop()


def measure_forms(floor_binary, desktop, portal, runs, settle, log):
    subjects = [FloorOnPage("plain", "floor", floor_binary, FLOOR_TITLE, False),
                FloorOnPage("watched", "floor + form watcher", floor_binary, FLOOR_TITLE, True)]
    figures = {"plain": [], "watched": []}
    for n in range(runs):
        for subject in (subjects if n % 2 == 0 else subjects[::-1]):
            log("form watcher %s %d/%d" % (subject.label, n + 1, runs))
            figures[subject.key].append(_one(subject, desktop, portal, settle))
    return figures


def report_forms(figures, out):
    def med(key, name):
        return median(f[name] for f in figures[key])

    out("")
    out("Form memory: a page of 2,000 text fields in the engine floor, without and with the")
    out("program's form watcher (medians of %d runs each)" % len(figures["plain"]))
    out("  %-28s %12s %12s %8s" % ("", "without", "with", "ratio"))
    for name, label, digits in (("page_load_ms", "page load (ms)", 1), ("start_to_load_ms", "start to load (ms)", 0),
                                ("cpu_ms", "CPU (ms)", 0), ("pss_kib", "memory, PSS (KiB)", 0)):
        plain, watched = med("plain", name), med("watched", name)
        out("  %-28s %12s %12s %8s" % (label, fmt(plain, digits), fmt(watched, digits), fmt(ratio(watched, plain), 3)))
    load = ratio(med("watched", "page_load_ms"), med("plain", "page_load_ms"))
    out("  the page loads no slower than %.2fx without the watcher: %s" % (LIMIT, verdict(None if load is None
                                                                                       else load <= LIMIT)))
