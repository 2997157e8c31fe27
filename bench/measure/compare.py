"""Two builds of the program side by side: what a change costs the start.

    bench.py --quillmoor NEW --compare OLD --runs 15

Only start-ups: in each round both builds start, one right after the other, every other round
in the other order, so the machine's load falls on both alike; the figure that decides is the
median of the per-round ratios, not the ratio of two medians taken at different moments."""

from measure.common import MIB, fmt, median
from measure.startup import measure_startup

FIELDS = (("first start: process start -> home request", "request_ms", 0, " ms"),
          ("first start: process start -> home loaded", "loaded_ms", 0, " ms"),
          ("  CPU time of the run, to 2 s after loaded", "cpu_ms", 0, " ms"),
          ("later start: process start -> home request", "later_request_ms", 0, " ms"),
          ("later start: process start -> home loaded", "later_loaded_ms", 0, " ms"),
          ("memory: PSS of the run, home page loaded", "pss_kib", 1, " MiB"))


def measure_comparison(ours, theirs, desktop, portal, args, log):
    """Rounds of one start of each build; the first `args.warmup` rounds are not counted."""
    rounds = []
    for n in range(args.warmup + args.runs):
        pair = {}
        for subject in ((ours, theirs) if n % 2 == 0 else (theirs, ours)):
            log("start-up %s %d/%d%s" % (subject.label, n + 1, args.warmup + args.runs,
                                          " (warm-up)" if n < args.warmup else ""))
            pair[subject.key] = measure_startup(subject, desktop, portal, args.settle)
        if n >= args.warmup:
            rounds.append(pair)
    return rounds


def report_comparison(results, args, p):
    rounds = results["comparison"]
    p("Quillmoor start-up, two builds: %s" % args.quillmoor)
    p("                      against: %s" % args.compare)
    p("load average before / after: %s / %s" % (results["load_before"], results["load_after"]))
    p("medians of %d rounds (after %d not counted); each round starts both builds, in turn first" % (
        len(rounds), args.warmup))
    p()
    row = "%-46s %12s %12s %14s"
    p(row % ("", "this build", "compared", "ratio (rounds)"))
    p("-" * 87)
    for label, field, digits, unit in FIELDS:
        scale = MIB if field == "pss_kib" else 1.0
        ours = [r["quillmoor"][field] / scale for r in rounds if r["quillmoor"].get(field)]
        theirs = [r["compared"][field] / scale for r in rounds if r["compared"].get(field)]
        ratios = [r["quillmoor"][field] / r["compared"][field] for r in rounds
                  if r["quillmoor"].get(field) and r["compared"].get(field)]
        p(row % (label, fmt(median(ours), digits, unit), fmt(median(theirs), digits, unit),
                 fmt(median(ratios), 3, "x")))
    p()
    p("details (loaded ms, first start, per round: this build / compared)")
    p("  " + "  ".join("%.0f/%.0f" % (r["quillmoor"]["loaded_ms"], r["compared"]["loaded_ms"]) for r in rounds))
