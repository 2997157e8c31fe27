"""Printing: a 20-page order list (the demo portal's /test/print-orders) printed to a PDF
file, by the program through its print dialog and by Chromium's own --print-to-pdf of the
same page, one run each.

The program's figure is the time from the dialog's Print (Enter, "Print to File (PDF)"
chosen) to the file being there: it is written whole under its final name (renamed into
place), so the file's arrival is the print's end. Chromium's --print-to-pdf has no dialog and
starts, loads and prints in one command: its figure is that command's time, and the same
command with --dump-dom instead of printing (start, load, exit) is taken as well, so that the
print's own share is the difference."""

import os
import shutil
import subprocess
import time

from harness import util
from harness.locales import locale_environment

from measure.common import BUTTON_H, BUTTON_TOP, BUTTON_W, MAIN_TITLE, TOOLBAR, fmt, ratio
from measure.programs import Run, Subject

ORDERS = "/test/print-orders?pages=20"
ORDERS_TITLE = "订单列表 (orders)"
PRINT_DIALOG_TITLE = "打印"


def _pdf_pages(path):
    out = subprocess.run(["pdfinfo", path], capture_output=True, timeout=60).stdout.decode("utf-8", "replace")
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split(":", 1)[1])
    return None


def _ours(binary, desktop, portal, log):
    subject = Subject("quillmoor", "quillmoor", binary, MAIN_TITLE, locale_environment("zh_CN.UTF-8"))
    portal.route("/shop/", ORDERS)
    run = Run(subject, desktop, portal)
    try:
        run.start()
        run.wait_loaded("home", run.started)
        window = desktop.find_window(title=MAIN_TITLE, pid=run.pid, timeout=60)
        since = time.time()
        x, y = desktop.window_geometry(window.id)[:2]
        desktop.click(x + TOOLBAR["企业网店"] + BUTTON_W // 2, y + BUTTON_TOP + BUTTON_H // 2)
        run.wait_loaded("print-orders", since)
        desktop.key("ctrl+p")
        desktop.find_window(title=PRINT_DIALOG_TITLE, pid=run.pid, timeout=30)
        # The printer list has the keyboard; its last entry is a PDF file in the home folder.
        desktop.key("End")
        time.sleep(0.5)
        path = os.path.join(run.home, ORDERS_TITLE + ".pdf")
        began = time.time()
        desktop.key("Return")
        util.wait_until(lambda: os.path.exists(path), 120, "the printed PDF")
        ms = (time.time() - began) * 1000
        log("quillmoor printed %s in %.0f ms" % (path, ms))
        return {"ms": ms, "bytes": os.path.getsize(path), "pages": _pdf_pages(path)}
    finally:
        run.stop()
        portal.clear_routes()


def _chromium(binary, portal, what):
    home = util.make_workdir("quillmoor-bench-print-")
    try:
        out = os.path.join(home, "orders.pdf")
        argv = [binary, "--headless", "--disable-gpu", "--user-data-dir=" + os.path.join(home, "profile"),
                "--no-first-run", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--proxy-server=" + portal.proxy_url]
        if os.geteuid() == 0:
            argv.append("--no-sandbox")
        if what == "print":
            argv += ["--no-pdf-header-footer", "--print-to-pdf=" + out]
        else:
            argv.append("--dump-dom")
        argv.append(portal.main_url(ORDERS))
        began = time.time()
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300,
                       env=dict(os.environ, HOME=home), check=False)
        ms = (time.time() - began) * 1000
        if what != "print":
            return {"ms": ms}
        if not os.path.exists(out):
            return None
        return {"ms": ms, "bytes": os.path.getsize(out), "pages": _pdf_pages(out)}
    finally:
        shutil.rmtree(home, ignore_errors=True)


def measure_printing(quillmoor, chromium, desktop, portal, log):
    """{"quillmoor": {...}, "chromium": {...} or None, "chromium_load": {...} or None}."""
    log("printing: the 20-page order list to a PDF file")
    results = {"quillmoor": _ours(quillmoor, desktop, portal, log), "chromium": None, "chromium_load": None}
    if chromium:
        results["chromium"] = _chromium(chromium, portal, "print")
        results["chromium_load"] = _chromium(chromium, portal, "load")
    return results


def report_printing(printing, p):
    ours, theirs, load = printing["quillmoor"], printing.get("chromium"), printing.get("chromium_load")
    p("Printing a 20-page order list to a PDF file (one run each):")
    p()
    p("| figure | quillmoor (dialog's Print to file written) | Chromium --print-to-pdf | ours/Chromium |")
    p("|---|---|---|---|")
    t = theirs or {}
    print_only = t["ms"] - load["ms"] if theirs and load else None
    p("| time | %s | %s (whole command) | %s |" % (fmt(ours["ms"], 0, " ms"), fmt(t.get("ms"), 0, " ms"),
                                                 fmt(ratio(ours["ms"], t.get("ms")), 2, "x")))
    p("| time, less Chromium's start and load (--dump-dom: %s) | %s | %s | %s |" % (
        fmt(load and load["ms"], 0, " ms"), fmt(ours["ms"], 0, " ms"), fmt(print_only, 0, " ms"),
        fmt(ratio(ours["ms"], print_only), 2, "x")))
    p("| PDF size | %s | %s | %s |" % (fmt(ours["bytes"] / 1024.0, 0, " KiB"),
                                      fmt(t["bytes"] / 1024.0 if t.get("bytes") else None, 0, " KiB"),
                                      fmt(ratio(ours["bytes"], t.get("bytes")), 2, "x")))
    p("| pages | %s | %s | |" % (ours["pages"], t.get("pages", "n/a")))
    p()
