#!/usr/bin/env python3
"""Benchmark suite for ybasic.

Measures the console `ybasic` side by side with two other BASIC interpreters
(brandy, a tokenizing BBC BASIC, and bwbasic, a classic line interpreter) and
with Lua 5.4 and Python 3 as reference points, then adds scale figures of
ybasic alone: load throughput, peak memory on a large program and the cost of a
GOTO in a program with many labels. A second ybasic console, built with its
token cache off (build-nocache/), runs the same programs for the cache's gain.

Time per iteration is the slope between two loop counts, so start-up and
loading cancel out; each point is the median of several runs, and the runs of
all interpreters are interleaved round by round so that drift of the machine
hits them alike. Every program prints check values that depend on the work
done; a run whose values are wrong counts as a failure, never as a time.

Only the Python standard library is used; the chart is drawn with gnuplot.
This script reads the options and writes the results; measure.py measures,
report.py writes the tables and charts.py draws the chart.
Run `python3 bench/run.py --help` for the options.
"""

import argparse
import datetime
import json
import os
import platform
import shutil
import signal
import subprocess
import sys
import tempfile

from charts import draw_chart
from measure import (ALL_INTERPRETERS, BENCH_DIR, BENCHMARKS, REPO_DIR, Failure, Workspace, apt_install,
                     describe_failure, make_interpreters, run_comparison, scale_goto, scale_joins, scale_load,
                     scale_rss, summarize)
from report import RATIO_TARGETS, markdown, targets, text_table


def source_revision():
    """The commit of the working tree the harness runs in, marked when it has local changes."""
    try:
        head = subprocess.run(["git", "-C", REPO_DIR, "rev-parse", "--short", "HEAD"],
                              capture_output=True, text=True, timeout=30).stdout.strip()
        dirty = subprocess.run(["git", "-C", REPO_DIR, "status", "--porcelain", "--untracked-files=no"],
                               capture_output=True, text=True, timeout=30).stdout.strip()
    except (subprocess.SubprocessError, OSError):
        return ""
    return head + (" with local changes" if head and dirty else "")


def cpu_name():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--quick", action="store_true",
                   help="smoke mode: 3 runs per point, short loops, small scale programs")
    p.add_argument("--runs", type=int, help="runs per point (default 5, quick 3)")
    p.add_argument("--target", type=float,
                   help="seconds of loop time at the larger loop count (default 1.0, quick 0.15)")
    p.add_argument("--clock", choices=("cpu", "wall"), default="cpu",
                   help="cpu: user + system time of the process (default); wall: elapsed time")
    p.add_argument("--ybasic", help="the ybasic console to measure (default: build/ybasic, built as Release)")
    p.add_argument("--ybasic-nocache",
                   help="the ybasic console with both caches off to measure (default: build-nocache/ybasic, "
                        "built as Release with -DYBASIC_TOKEN_CACHE_DEFAULT=0 "
                        "-DYBASIC_STATEMENT_CACHE_DEFAULT=0; with --ybasic and without this option it is "
                        "left out)")
    p.add_argument("--ybasic-tokenonly",
                   help="the ybasic console with the token cache only to measure (default: "
                        "build-tokencache/ybasic, built as Release with -DYBASIC_STATEMENT_CACHE_DEFAULT=0; "
                        "with --ybasic and without this option it is left out)")
    p.add_argument("--no-build", action="store_true",
                   help="do not configure or build the ybasic consoles")
    p.add_argument("--no-install", action="store_true", help="do not apt-get install missing peers")
    p.add_argument("--bench", help="comma-separated benchmarks (default all: %s)"
                   % ",".join(b.name for b in BENCHMARKS))
    p.add_argument("--interp", help="comma-separated interpreters (default all: "
                   + ",".join(ALL_INTERPRETERS) + ")")
    p.add_argument("--no-scale", action="store_true", help="skip the scale figures")
    p.add_argument("--scale-only", action="store_true", help="only the scale figures")
    p.add_argument("--out", help="result folder (default bench/results, quick: bench/results/quick)")
    p.add_argument("--timeout", type=float, default=600.0, help="seconds before one run is killed")
    p.add_argument("--keep", action="store_true", help="keep the generated programs (their folder is printed)")
    return p.parse_args(argv)


class Config:
    def __init__(self, args):
        self.quick = args.quick
        self.runs = args.runs or (3 if args.quick else 5)
        self.target = args.target or (0.15 if args.quick else 1.0)
        self.clock = args.clock
        self.timeout = args.timeout
        self.load_mb = 5 if args.quick else 50
        self.rss_small_mb = 2
        self.rss_big_mb = 20 if args.quick else 200
        self.scale_runs = 1 if args.quick else 3
        self.joins = 5000


def main(argv):
    args = parse_args(argv)
    # a plain kill still removes the generated programs and stops the running child
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))
    source = source_revision()      # the tree as the measured build saw it
    cfg = Config(args)

    def log(msg):
        print("[bench] " + msg, file=sys.stderr, flush=True)

    out_dir = os.path.abspath(args.out or os.path.join(BENCH_DIR, "results", "quick" if cfg.quick else ""))
    os.makedirs(out_dir, exist_ok=True)
    interps = make_interpreters(args, log)
    notes = []
    for i in interps:
        if not i.shown:
            log("%s: %s" % (i.name, i.note))
            notes.append("%s: %s." % (i.label, i.note))
        elif not i.available and i.note != "not selected":
            log("%s unavailable: %s" % (i.name, i.note))
            notes.append("%s was not measured: %s." % (i.label, i.note))
        elif i.note:
            log("%s: %s" % (i.name, i.note))
            notes.append("%s: %s." % (i.label, i.note))
    if not args.no_install:
        note = apt_install(["gnuplot", "time"], log)
        if note:
            notes.append(note)
    benches = BENCHMARKS
    if args.bench:
        names = args.bench.split(",")
        unknown = [n for n in names if n not in {b.name for b in BENCHMARKS}]
        if unknown:
            sys.exit("unknown benchmark: %s" % ", ".join(unknown))
        benches = [b for b in BENCHMARKS if b.name in names]
    shown = [i for i in interps if i.note != "not selected" and i.shown]

    root = tempfile.mkdtemp(prefix="ybasic-bench-")
    ws = Workspace(root)
    try:
        results, failures = {}, {}
        if not args.scale_only:
            results, failures = run_comparison(ws, benches, shown, cfg, log)
        rows, geo = summarize(benches, shown, results)
        scale = None
        ybasic = next(i for i in interps if i.name == "ybasic")
        if not args.no_scale and ybasic.available:
            scale = {"errors": {}}
            for key, fn in (("load", scale_load), ("rss", scale_rss), ("goto", scale_goto),
                             ("joins", scale_joins)):
                try:
                    scale[key] = fn(ws, ybasic, cfg, log)
                except Failure as f:
                    scale["errors"][key] = f.what
                    failures[(key, "ybasic")] = describe_failure(f)
                    log("scale figure %s FAILED: %s" % (key, f.what))
            g = scale.get("goto")
            if g:
                if g.get("noisy"):
                    scale["errors"]["goto"] = "slope lost in jitter for %s" % ", ".join(g["noisy"])
                for k, v in g.pop("failures").items():
                    failures[k] = v
                    scale["errors"]["goto (%s)" % k[0]] = v["what"]
        elif not args.no_scale:
            notes.append("scale figures skipped: ybasic is unavailable.")

        meta = {
            "mode": "quick" if cfg.quick else "full",
            "date": datetime.datetime.now().strftime("%Y-%m-%d %H:%M"),
            "clock": cfg.clock, "runs": cfg.runs, "target_seconds": cfg.target,
            "cpu": cpu_name(), "cores": os.cpu_count() or 0,
            "system": "%s %s" % (platform.system(), platform.release()),
            "source": source,
        }
        if not args.scale_only:
            print(text_table(benches, shown, rows, geo, results, failures))
            chart_note = draw_chart(os.path.join(out_dir, "chart.png"), shown, rows, root, log)
            if chart_note:
                notes.append(chart_note)
        nocache = next(i for i in interps if i.name == "ybasic-nocache")
        md = markdown(meta, benches, shown, rows, geo, results, failures, scale, notes,
                      with_times=not args.scale_only, cache_note=nocache.note)
        with open(os.path.join(out_dir, "results.md"), "w") as f:
            f.write(md)
        raw = {
            "meta": meta,
            "interpreters": {i.name: {"label": i.label, "available": i.available, "note": i.note,
                                      "version": i.version, "command": i.argv} for i in interps},
            "benchmarks": {"%s/%s" % k: v for k, v in results.items()},
            "summary": {"rows": rows, "geomean": geo},
            "scale": scale,
            "failures": {"%s/%s" % k: v for k, v in failures.items()},
            "notes": notes,
        }
        with open(os.path.join(out_dir, "results.json"), "w") as f:
            json.dump(raw, f, indent=1, default=str)
        if scale is not None or not args.scale_only:
            for name, wanted, got, ok in targets(geo, scale)[RATIO_TARGETS if args.scale_only else 0:]:
                print("%-76s %12s  (%s, %s)" % (name, got, wanted, ok))
        for (b, i), f in sorted(failures.items()):
            print("FAILED %s on %s: %s (program and output in results.md)" % (b, i, f["what"]))
        log("results written to %s" % out_dir)
    finally:
        if args.keep:
            log("generated programs kept in %s" % root)
        else:
            shutil.rmtree(root, ignore_errors=True)
    # a wrong answer anywhere is an error of the run, not just a line in the report
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
