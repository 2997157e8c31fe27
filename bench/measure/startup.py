"""Start-up: process start to the home page's request and load, then CPU time and memory."""

import re
import shutil
import time

from harness import util

from measure.procfs import read_proc, tree_cpu_ms, tree_memory
from measure.programs import Run


def measure_startup(subject, desktop, portal, settle):
    """A first start on a fresh home and a second one on the home the first left behind
    (its profile, cookies and cache kept, as a person's later starts find them)."""
    home = util.make_workdir("quillmoor-bench-home-")
    try:
        first = measure_start(subject, desktop, portal, settle, home)
        later = measure_start(subject, desktop, portal, settle, home)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    first.update({"later_" + key: later[key] for key in ("request_ms", "loaded_ms", "cpu_ms", "pss_kib")})
    return first


def measure_start(subject, desktop, portal, settle, home):
    """Process start to the home page's request and to its load report; then, once the
    page has settled, the CPU time and memory of the run."""
    run = Run(subject, desktop, portal, home)
    try:
        run.start()
        home = run.wait_request(portal.main_url("/?PG=HOME"), run.started)
        loaded = run.wait_loaded("home", run.started)
        time.sleep(settle)
        run.check_alive()
        memory = tree_memory(run.pid)
        detection = re.search(r"assistive technology [a-z ]+: read in (\d+) us", read_proc(run.log_path) or "")
        return {
            "accessibility_read_us": int(detection.group(1)) if detection else None,
            "request_ms": (home["time"] - run.started) * 1000,
            "loaded_ms": (loaded["time"] - run.started) * 1000,
            "cpu_ms": tree_cpu_ms(run.pid),
            "pss_kib": memory["pss_kib"],
            "kernel_pss_kib": memory["kernel_pss_kib"],
            "processes": memory["parts"],
            "user_agent": home.get("user_agent", ""),
        }
    finally:
        run.stop()
