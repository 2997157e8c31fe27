"""The table the benchmark prints, and what it says of the machine."""

import os
import platform
import subprocess
import sys

from measure.common import MIB, NAV_BUTTONS, PROGRAMS, SYSTEM_PYTHON, fmt, median, percentile, ratio, verdict
from measure.accessibility import report_accessibility
from measure.procfs import read_proc, wakers


def machine():
    info = {"cores": os.cpu_count(), "kernel": platform.release()}
    for line in (read_proc("/proc/cpuinfo") or "").splitlines():
        if line.startswith("model name"):
            info["cpu"] = line.split(":", 1)[1].strip()
            break
    for line in (read_proc("/proc/meminfo") or "").splitlines():
        if line.startswith("MemTotal:"):
            info["memory_gib"] = round(int(line.split()[1]) / 1024 / 1024, 1)
    info["debian"] = (read_proc("/etc/debian_version") or "?").strip()
    for key, package in (("qt", "libqt6core6"), ("qt_webengine", "libqt6webenginecore6"), ("chromium_package", "chromium"),
                         ("webkitgtk", "libwebkit2gtk-4.1-0"), ("epiphany", "epiphany-browser")):
        try:
            out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True)
            info[key] = out.stdout.strip() or "not installed"
        except OSError:
            info[key] = "?"
    return info


def webkit_view_missing():
    """Why the WebKitGTK view cannot start here, or None."""
    if not os.access(SYSTEM_PYTHON, os.X_OK):
        return "no %s" % SYSTEM_PYTHON
    check = "import gi; gi.require_version('Gtk', '3.0'); gi.require_version('WebKit2', '4.1')"
    result = subprocess.run([SYSTEM_PYTHON, "-c", check], capture_output=True, text=True)
    if result.returncode != 0:
        return "python3-gi or gir1.2-webkit2-4.1 is missing"
    return None


def chromium_version(binary):
    # Its user agent is reduced to the major version; the program itself says more.
    try:
        out = subprocess.run([binary, "--version"], capture_output=True, text=True, timeout=30).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    words = [w for w in out.split() if w[:1].isdigit() and "." in w]
    return words[0] if words else None


def engine_version(user_agent):
    for part in user_agent.split():
        if part.startswith("Chrome/"):
            return part.split("/", 1)[1]
    return None


def report(results, args, out=sys.stdout):
    """The table. Its rows, columns and number formats stay fixed from run to run, so two
    outputs can be laid side by side or diffed."""
    def p(line=""):
        print(line, file=out)

    m = results["machine"]
    startup = results["startup"]
    sessions = results.get("sessions") or []
    keys = [key for key, _, _ in PROGRAMS]
    headings = [heading for _, heading, _ in PROGRAMS]

    p("Quillmoor benchmark: demo portal on loopback, scripted desktop (Xvfb %dx%d)" % tuple(args.screen))
    p("machine: %s cores, %s GiB, %s; Debian %s, kernel %s" % (m["cores"], m["memory_gib"], m.get("cpu", "?"),
                                                              m["debian"], m["kernel"]))
    p("Qt %s, Qt WebEngine %s (engine Chrome/%s); Chromium %s" % (
        m["qt"], m["qt_webengine"], results.get("engine_version") or "?", results.get("chromium_version") or "n/a"))
    p("WebKitGTK %s; GNOME Web %s" % (m.get("webkitgtk", "?"), m.get("epiphany", "?")))
    p("load average before / after: %s / %s" % (results["load_before"], results["load_after"]))
    if args.env:
        p("extra environment of quillmoor and the floor: %s" % " ".join(args.env))
    p("medians of %d start-ups each (after %d not counted) and of %d sessions of the program"
      % (args.runs, args.warmup, len(sessions)))
    p()

    def startup_median(key, field, scale=1.0):
        runs = startup.get(key) or []
        values = [r[field] for r in runs if r.get(field) is not None]
        return median(values) * scale if values else None

    rows = (("first start: process start -> home request", "request_ms", "ms", 0, 1.0),
            ("first start: process start -> home loaded", "loaded_ms", "ms", 0, 1.0),
            ("  CPU time of the run, to %.0f s after loaded" % args.settle, "cpu_ms", "ms", 0, 1.0),
            ("later start: process start -> home request", "later_request_ms", "ms", 0, 1.0),
            ("later start: process start -> home loaded", "later_loaded_ms", "ms", 0, 1.0),
            ("  CPU time of the run, to %.0f s after loaded" % args.settle, "later_cpu_ms", "ms", 0, 1.0),
            ("memory: PSS of the run, home page loaded", "pss_kib", "MiB", 1, 1 / MIB),
            ("  the kernel's PSS (shared with all programs)", "kernel_pss_kib", "MiB", 1, 1 / MIB))
    figures = {field: [startup_median(key, field, scale) for key in keys] for _, field, _, _, scale in rows}
    before = median([s["pss_home_kib"] / MIB for s in sessions])
    after = median([s["pss_after_dialogs_kib"] / MIB for s in sessions])
    dialogs_label = "memory: PSS after %d login dialogs" % args.dialogs

    row = "%-44s" + " %14s" * len(keys)
    p(row % (("start-up and memory",) + tuple(headings)))
    p("-" * (44 + 15 * len(keys)))
    for label, field, unit, digits, _ in rows:
        p(row % ((label,) + tuple(fmt(v, digits, " " + unit) for v in figures[field])))
    p(row % ((dialogs_label, fmt(after, 1, " MiB")) + ("",) * (len(keys) - 1)))
    p(row % (("  the same sessions before the dialogs", fmt(before, 1, " MiB")) + ("",) * (len(keys) - 1)))
    p()

    # The others open no dialog: that row holds ours after the dialogs to their home page.
    row = "%-44s" + " %14s" * (len(keys) - 1)
    p(row % (("quillmoor's figure / theirs",) + tuple(ours for _, _, ours in PROGRAMS[1:])))
    p("-" * (44 + 15 * (len(keys) - 1)))
    for label, field, _, _, _ in rows:
        values = figures[field]
        p(row % ((label,) + tuple(fmt(ratio(values[0], v), 2, "x") for v in values[1:])))
    p(row % ((dialogs_label,) + tuple(fmt(ratio(after, v), 2, "x") for v in figures["pss_kib"][1:])))
    p()

    def pooled(field):
        return [v for s in sessions for v in s.get(field, [])]

    presses = pooled("press_request_ms")
    row = "%-44s %5s %11s %11s %11s"
    p(row % ("responsiveness", "n", "median", "p90", "max"))
    p("-" * 86)
    for label, values in (("toolbar press -> its request", presses),
                          ("toolbar press -> its page loaded", pooled("press_loaded_ms")),
                          ("tray icon press -> main window shown", pooled("tray_shown_ms")),
                          ("login press -> login page loaded", pooled("dialog_open_ms"))):
        p(row % (label, len(values), fmt(median(values), 1, " ms"), fmt(percentile(values, 0.9), 1, " ms"),
                 fmt(max(values) if values else None, 1, " ms")))
    p(row % ("toolbar presses with no request (of %d)" % (args.presses * len(NAV_BUTTONS) * len(sessions)),
             sum(s.get("press_missed", 0) for s in sessions), "", "", ""))
    p(row % ("tray presses that did not restore (of %d)" % (args.tray_presses * len(sessions)),
             sum(s.get("tray_missed", 0) for s in sessions), "", "", ""))
    p()

    idles = [s["idle"] for s in sessions if "idle" in s]
    floor_idle = results.get("floor_idle")
    row = "%-44s %14s %14s"
    p(row % ("idle, %d s" % args.idle_seconds, "quillmoor", "engine floor"))
    p("-" * 74)

    def idle_median(field, runs=None):
        values = [i[field] for i in (idles if runs is None else runs) if i.get(field) is not None]
        return median(values) if values else None

    second_halves = [i["halves"][1] for i in idles if i.get("halves")]

    for label, field, digits, unit in (("CPU time, whole run", "cpu_ms", 1, " ms"),
                                       ("CPU, whole run (share of one core)", "cpu_percent", 3, " %"),
                                       ("wakeups (context switches), whole run", "wakeups", 0, ""),
                                       ("wakeups of the main (GUI) thread", "main_wakeups", 0, ""),
                                       ("CPU time of the main (GUI) thread", "main_cpu_ms", 1, " ms"),
                                       ("processes", "processes", 0, "")):
        p(row % (label, fmt(idle_median(field), digits, unit),
                 fmt(floor_idle.get(field) if floor_idle else None, digits, unit)))
    floor_second = [floor_idle["halves"][1]] if floor_idle and floor_idle.get("halves") else []
    for label, field in (("  second half: wakeups, whole run", "wakeups"),
                         ("  second half: wakeups of the main thread", "main_wakeups")):
        p(row % (label, fmt(idle_median(field, second_halves), 0), fmt(idle_median(field, floor_second), 0)))
    p("(quillmoor hidden in the tray; the floor minimised)")
    p()

    loaded, later, pss = figures["loaded_ms"], figures["later_loaded_ms"], figures["pss_kib"]

    def per_round_ratio(field, key):
        """The median of quillmoor's figure over key's in each round: the two started one
        right after the other, on the same load."""
        ours, theirs = startup.get("quillmoor") or [], startup.get(key) or []
        return median([a[field] / b[field] for a, b in zip(ours, theirs) if a.get(field) and b.get(field)])

    sw_first, sw_later = per_round_ratio("loaded_ms", "floor_sw"), per_round_ratio("later_loaded_ms", "floor_sw")
    p("start to home loaded over the floor drawing in software, median of per-round ratios: first %s, later %s"
      % (fmt(sw_first, 2, "x"), fmt(sw_later, 2, "x")))
    p("  and over the same floor asked for no OpenGL, as the program asks: first %s, later %s"
      % (fmt(per_round_ratio("loaded_ms", "floor_sw_nogl"), 2, "x"),
         fmt(per_round_ratio("later_loaded_ms", "floor_sw_nogl"), 2, "x")))
    p()
    p("targets (for the program to reach; reported, not asserted)")
    for label, value, test, digits, unit in (
            ("first start to home loaded <= 1.1x the floor", ratio(loaded[0], loaded[1]), lambda r: r <= 1.1, 2, "x"),
            ("first start <= 1.05x the floor in software", sw_first, lambda r: r <= 1.05, 2, "x"),
            ("first start to home loaded < 0.75x chromium", ratio(loaded[0], loaded[2]), lambda r: r < 0.75, 2, "x"),
            ("later start to home loaded <= 1.1x the floor", ratio(later[0], later[1]), lambda r: r <= 1.1, 2, "x"),
            ("later start to home loaded < 0.75x chromium", ratio(later[0], later[2]), lambda r: r < 0.75, 2, "x"),
            ("memory <= 1.15x the floor", ratio(pss[0], pss[1]), lambda r: r <= 1.15, 2, "x"),
            ("memory < 0.7x chromium", ratio(pss[0], pss[2]), lambda r: r < 0.7, 2, "x"),
            ("toolbar press -> request < 20 ms (median)", median(presses), lambda v: v < 20, 1, " ms"),
            ("idle: no wakeups of the main thread", idle_median("main_wakeups"), lambda v: v == 0, 0, ""),
            ("idle: CPU < 0.1 %", idle_median("cpu_percent"), lambda v: v < 0.1, 3, " %")):
        p("  %-46s %10s  %s" % (label, fmt(value, digits, unit), verdict(test(value) if value is not None else None)))
    p()

    p("details")
    for key, label, _ in PROGRAMS:
        runs = startup.get(key)
        if not runs:
            continue
        p("  %-14s request ms: %s" % (label, " ".join("%.0f" % r["request_ms"] for r in runs)))
        p("  %-14s loaded ms:  %s" % ("", " ".join("%.0f" % r["loaded_ms"] for r in runs)))
        p("  %-14s CPU ms:     %s" % ("", " ".join("%.0f" % r["cpu_ms"] for r in runs)))
        p("  %-14s later start, loaded ms: %s" % ("", " ".join("%.0f" % r["later_loaded_ms"] for r in runs)))
        p("  %-14s PSS MiB:    %s" % ("", " ".join("%.1f" % (r["pss_kib"] / MIB) for r in runs)))
        p("  %-14s by process (last run, PSS MiB): %s" % ("", process_list(runs[-1]["processes"])))
    for n, s in enumerate(sessions, 1):
        steps = "".join(" -> %.1f (%d)" % (kib / MIB, count) for count, kib in s.get("pss_during_dialogs", []))
        p("  session %d: PSS MiB (after n dialogs) %.1f (0)%s -> %.1f (%d, %.0f s later)"
          % (n, s["pss_home_kib"] / MIB, steps, s["pss_after_dialogs_kib"] / MIB, args.dialogs, args.settle))
        p("             after the dialogs: %s" % process_list(s["processes_after_dialogs"]))
    for n, idle in enumerate(idles, 1):
        print_wakers(p, "quillmoor idle %d" % n, idle)
    if floor_idle:
        print_wakers(p, "engine floor idle", floor_idle)
    p()
    report_accessibility(results, args, p)


def print_wakers(p, title, idle):
    p("  %s (%.1f s): threads started %d, ended %d; CPU by ticks %.0f ms" % (
        title, idle["seconds"], idle["threads_started"], idle["threads_ended"], idle["cpu_ticks_ms"]))
    halves = idle.get("halves")
    if halves:
        p("    wakeups in the first / second half: whole run %d / %d, main thread %s / %s" % (
            halves[0]["wakeups"], halves[1]["wakeups"], halves[0]["main_wakeups"], halves[1]["main_wakeups"]))
    p("    threads that woke:")
    for name, g in wakers(idle):
        p("    %8d wakeups %8.1f ms  %s%s" % (g["switches"], g["cpu_ms"], name,
                                              " (%d threads)" % g["threads"] if g["threads"] > 1 else ""))


def process_list(parts):
    """"main 109.6, renderer 33.6, zygote x2 24.5": PSS by process kind, largest first."""
    totals = {}
    for part in parts:
        entry = totals.setdefault(part["kind"], [0, 0.0])
        entry[0] += 1
        entry[1] += part["pss_kib"]
    return ", ".join("%s%s %.1f" % (kind, " x%d" % count if count > 1 else "", kib / MIB)
                     for kind, (count, kib) in sorted(totals.items(), key=lambda kv: (-kv[1][1], kv[0])))


def loadavg():
    return " ".join((read_proc("/proc/loadavg") or "? ? ?").split()[:3])
