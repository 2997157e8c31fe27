"""/proc: process trees, memory, CPU time, context switches, the threads that woke."""

import array
import collections
import os

from harness import util


def read_proc(path, mode="r"):
    try:
        with open(path, mode) as f:
            return f.read()
    except OSError:
        return None


def process_tree(root):
    """The live processes of a run: root, its descendants, and anything left in its
    session (a helper that detached from its parent still belongs to the run)."""
    pids = set(util.session_members(root)) | set(util.descendants(root))
    if util.process_alive(root):
        pids.add(root)
    return sorted(pids)


def process_kind(pid, root):
    """A stable name for a process of a run: "main", or the engine's helper type
    ("renderer", "gpu-process", "zygote", "utility:network", ...)."""
    if pid == root:
        return "main"
    raw = (read_proc("/proc/%d/cmdline" % pid, "rb") or b"").decode("utf-8", "replace")
    # The engine's helpers rewrite their command line as one space-separated string.
    args = raw.replace("\0", " ").split()
    kind = next((a.split("=", 1)[1] for a in args if a.startswith("--type=")), None)
    if kind is None:
        return (read_proc("/proc/%d/comm" % pid) or "?").strip()
    if kind == "utility":
        sub = next((a.split("=", 1)[1] for a in args if a.startswith("--utility-sub-type=")), "")
        # network.mojom.NetworkService -> network
        sub = sub.split(".")[0] if sub else ""
        return "utility:" + sub if sub else kind
    return kind


def pss_kib(pid):
    """The kernel's PSS: each shared page divided among every process on the machine that
    maps it, this run's or not."""
    text = read_proc("/proc/%d/smaps_rollup" % pid)
    if not text:
        return 0
    for line in text.splitlines():
        if line.startswith("Pss:"):
            return int(line.split()[1])
    return 0


PAGE = os.sysconf("SC_PAGE_SIZE")
_PRESENT = 1 << 63
_PFN_MASK = (1 << 55) - 1


def _resident_ranges(pid):
    """(start, end) of every mapping of pid that has resident pages (from smaps: the
    engine reserves many gigabytes of address space that hold nothing)."""
    text = read_proc("/proc/%d/smaps" % pid)
    if text is None:
        return []
    ranges, current = [], None
    for line in text.splitlines():
        head = line.split(None, 1)[0]
        if "-" in head and not head.endswith(":"):
            start, end = (int(x, 16) for x in head.split("-"))
            current = None if line.rstrip().endswith("[vsyscall]") else (start, end)
        elif head == "Rss:" and current is not None and int(line.split()[1]) > 0:
            ranges.append(current)
    return ranges


def resident_frames(pid):
    """The physical frame of every resident page of pid (one entry per mapping of a page),
    from /proc/PID/pagemap; None when the frames cannot be read (they read as 0 unless
    root)."""
    frames = array.array("Q")
    try:
        with open("/proc/%d/pagemap" % pid, "rb") as pagemap:
            for start, end in _resident_ranges(pid):
                pagemap.seek(start // PAGE * 8)
                entries = array.array("Q")
                entries.frombytes(pagemap.read((end - start) // PAGE * 8))
                frames.extend(e & _PFN_MASK for e in entries if e & _PRESENT)
    except OSError:
        return array.array("Q")  # gone meanwhile
    if frames and not any(frames[:64]):
        return None
    return frames


def tree_memory(root):
    """Memory of a run: {"pss_kib": ..., "kernel_pss_kib": ..., "exact": ..., "parts": [...]}.

    pss_kib shares each resident page among the run's own processes that map it, and no
    others: the kernel's PSS (kernel_pss_kib) also divides pages among unrelated programs
    that map the same libraries, so on a shared machine it swings with whatever else runs
    (seen: 70 MiB between two runs of the same program). Without access to the frame
    numbers (not root) pss_kib falls back to the kernel's figure and exact is False."""
    pids = process_tree(root)
    frames = {pid: resident_frames(pid) for pid in pids}
    kernel = {pid: pss_kib(pid) for pid in pids}
    exact = all(f is not None for f in frames.values())
    counts = collections.Counter()
    if exact:
        for f in frames.values():
            counts.update(f)
    parts = []
    for pid in pids:
        if exact:
            pss = sum(1.0 / counts[n] for n in frames[pid]) * PAGE / 1024
        else:
            pss = kernel[pid]
        parts.append({"kind": process_kind(pid, root), "pid": pid, "pss_kib": pss, "kernel_pss_kib": kernel[pid]})
    return {
        "pss_kib": sum(p["pss_kib"] for p in parts),
        "kernel_pss_kib": sum(p["kernel_pss_kib"] for p in parts),
        "exact": exact,
        "parts": parts,
    }


def _stat_after_comm(text):
    # The command name may hold spaces and parentheses: fields start after the last ")".
    return text[text.rindex(")") + 2:].split()


def tree_cpu_ms(root):
    """CPU time the run's live processes have used so far (utime+stime of every thread,
    ended ones included, and of children they reaped). Unlike elapsed time it hardly
    moves with the machine's load."""
    tick = os.sysconf("SC_CLK_TCK")
    total = 0
    for pid in process_tree(root):
        stat = read_proc("/proc/%d/stat" % pid)
        if stat:
            after = _stat_after_comm(stat)
            # stat fields 14-17: utime, stime, cutime, cstime
            total += sum(int(x) for x in after[11:15])
    return total * 1000.0 / tick


def thread_snapshot(root):
    """{(pid, tid): {...}} for every thread of the run's processes: name, context switches,
    CPU ticks (utime+stime) and, where the kernel keeps it, run time in nanoseconds."""
    tick = os.sysconf("SC_CLK_TCK")
    snap = {}
    for pid in process_tree(root):
        kind = process_kind(pid, root)
        try:
            tids = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for tid in tids:
            base = "/proc/%d/task/%s/" % (pid, tid)
            status, stat = read_proc(base + "status"), read_proc(base + "stat")
            if not status or not stat:
                continue
            fields = dict(line.split(":", 1) for line in status.splitlines() if ":" in line)
            after = _stat_after_comm(stat)
            schedstat = (read_proc(base + "schedstat") or "").split()
            snap[(pid, int(tid))] = {
                "kind": kind,
                "comm": (read_proc(base + "comm") or "?").strip(),
                "switches": int(fields.get("voluntary_ctxt_switches", 0))
                + int(fields.get("nonvoluntary_ctxt_switches", 0)),
                # stat fields 14 and 15 (utime, stime) are 11 and 12 after the command name.
                "cpu_s": (int(after[11]) + int(after[12])) / tick,
                "run_ns": int(schedstat[0]) if schedstat else None,
            }
    return snap


def idle_delta(before, after, root, seconds):
    """What the run's threads did between two snapshots."""
    threads = []
    for key, now in after.items():
        then = before.get(key)
        new = then is None
        then = then or {"switches": 0, "cpu_s": 0.0, "run_ns": 0}
        run_ns = None
        if now["run_ns"] is not None and then["run_ns"] is not None:
            run_ns = now["run_ns"] - then["run_ns"]
        threads.append({
            "pid": key[0], "tid": key[1], "kind": now["kind"], "comm": now["comm"], "new": new,
            "main_thread": key[0] == root and key[1] == root,
            "switches": now["switches"] - then["switches"],
            "cpu_s": now["cpu_s"] - then["cpu_s"],
            "run_ms": run_ns / 1e6 if run_ns is not None else None,
        })
    gone = [k for k in before if k not in after]
    have_run = all(t["run_ms"] is not None for t in threads)
    cpu_ms = sum(t["run_ms"] for t in threads) if have_run else sum(t["cpu_s"] for t in threads) * 1000
    main = [t for t in threads if t["main_thread"]]
    return {
        "seconds": seconds,
        "cpu_ms": cpu_ms,
        "cpu_ticks_ms": sum(t["cpu_s"] for t in threads) * 1000,
        "cpu_percent": cpu_ms / (seconds * 1000) * 100,
        "wakeups": sum(t["switches"] for t in threads),
        "main_wakeups": main[0]["switches"] if main else None,
        "main_cpu_ms": (main[0]["run_ms"] if main and main[0]["run_ms"] is not None
                        else (main[0]["cpu_s"] * 1000 if main else None)),
        "threads_started": sum(1 for t in threads if t["new"]),
        "threads_ended": len(gone),
        "processes": len({t["pid"] for t in threads}),
        "threads": threads,
    }


def wakers(delta, limit=12):
    """The threads that woke, summed by (process kind, thread name), busiest first."""
    groups = {}
    for t in delta["threads"]:
        name = "%s: %s%s" % (t["kind"], t["comm"], " (main thread)" if t["main_thread"] else "")
        g = groups.setdefault(name, {"switches": 0, "cpu_ms": 0.0, "threads": 0})
        g["switches"] += t["switches"]
        g["cpu_ms"] += t["run_ms"] if t["run_ms"] is not None else t["cpu_s"] * 1000
        g["threads"] += 1
    ranked = sorted(groups.items(), key=lambda kv: (-kv[1]["switches"], kv[0]))
    return [(name, g) for name, g in ranked if g["switches"] > 0][:limit]
