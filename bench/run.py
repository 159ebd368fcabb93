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
Run `python3 bench/run.py --help` for the options.
"""

import argparse
import datetime
import json
import math
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
REPO_DIR = os.path.dirname(BENCH_DIR)
PROGRAM_DIR = os.path.join(BENCH_DIR, "programs")

CHECK_RE = re.compile(r"^\s*CHECK\s+(\S+)", re.MULTILINE)


def ybasic_program_output(text):
    """The part of the console's output that the program printed: after the banner,
    before the stop report (which quotes program lines)."""
    banner = text.find("SN=101\n")
    if banner >= 0:
        text = text[banner + len("SN=101\n"):]
    stop = text.rfind("\nStop by ")
    return text if stop < 0 else text[:stop]


# Floats in ybasic are single precision: its loop counts stay below 2^23 so that
# the counters and 1.5 N - 1 are exact. The others count in doubles or integers.
FLOAT_LOOP_CAP = 8_000_000
LOOP_CAP = 100_000_000

# the two ybasic consoles: the default build and the one whose token cache is off
YBASIC_NAMES = ("ybasic", "ybasic-nocache")
ALL_INTERPRETERS = ("ybasic", "ybasic-nocache", "brandy", "bwbasic", "lua", "python")
TOKEN_CACHE_MB = 1.048576       # the default token cache, 1 MiB, in MB of 10^6 bytes


# ----------------------------------------------------------------------------
# Benchmarks and their check values


class Check:
    """One expected check value with its tolerance (absolute or relative)."""

    def __init__(self, value, abs_tol=0.0, rel_tol=0.0):
        self.value = value
        self.abs_tol = abs_tol
        self.rel_tol = rel_tol

    def accepts(self, text):
        try:
            got = float(text)
        except ValueError:
            return False
        if math.isnan(got):
            return False
        return abs(got - self.value) <= max(self.abs_tol, self.rel_tol * abs(self.value))

    def __repr__(self):
        if self.abs_tol or self.rel_tol:
            return "%r (+-%g abs, %g rel)" % (self.value, self.abs_tol, self.rel_tol)
        return repr(self.value)


def exact(v):
    return Check(v)


def _matmul_checks(n):
    c = [[sum((i + k) * (k - j) for k in range(1, 11)) for j in range(11)] for i in range(11)]
    total = sum(c[i][j] for i in range(1, 11) for j in range(1, 11))
    return [exact(total), exact(c[3][7]), exact(c[10][1]), exact(n + 1)]


class Benchmark:
    """A program template with its loop-count rules and expected check values."""

    def __init__(self, name, title, checks, small_n, start_n, max_n, quantum,
                 in_geomean=True, ybasic_max_n=None):
        self.name = name
        self.title = title
        self.checks = checks        # n -> list of Check
        self.small_n = small_n      # tiny run that measures start-up while calibrating
        self.start_n = start_n      # first guess of the calibration
        self.max_n = max_n
        self.ybasic_max_n = ybasic_max_n or max_n
        self.quantum = quantum      # loop counts are multiples of this
        self.in_geomean = in_geomean

    def template(self, interp):
        return os.path.join(PROGRAM_DIR, "%s.%s" % (self.name, interp.ext))

    def limit(self, interp):
        return self.ybasic_max_n if interp.name in YBASIC_NAMES else self.max_n


def _bm_a(n):
    return 1.5 * n - 1


def rugg_feldman(name, title, checks):
    return Benchmark(name, title, checks, 10, 10_000, LOOP_CAP, 10, ybasic_max_n=FLOAT_LOOP_CAP)



BENCHMARKS = [
    rugg_feldman("bm1", "BM1 empty FOR loop", lambda n: [exact(n + 1)]),
    rugg_feldman("bm2", "BM2 K = K + 1, IF back-jump", lambda n: [exact(n)]),
    rugg_feldman("bm3", "BM3 + A = K / K * K + K - K", lambda n: [exact(n), exact(n)]),
    rugg_feldman("bm4", "BM4 + A = K / 2 * 3 + 4 - 5", lambda n: [exact(n), exact(_bm_a(n))]),
    rugg_feldman("bm5", "BM5 + GOSUB to RETURN", lambda n: [exact(n), exact(_bm_a(n))]),
    rugg_feldman("bm6", "BM6 + inner FOR L = 1 TO 5", lambda n: [exact(n), exact(_bm_a(n))]),
    rugg_feldman("bm7", "BM7 + M(L) = A in the inner loop",
                 lambda n: [exact(n), exact(_bm_a(n)), exact(_bm_a(n))]),
    rugg_feldman("bm8", "BM8 K ^ 2, LOG(K), SIN(K)",
                 lambda n: [exact(n), Check(float(n) ** 2, rel_tol=1e-5),
                            Check(math.log(n), rel_tol=1e-5), Check(math.sin(n), abs_tol=1e-4)]),
    Benchmark("sieve", "Sieve, 8191 flags (one pass)", lambda n: [exact(1899), exact(n + 1)],
              1, 2, 100_000, 1),
    Benchmark("strings", "Strings: join, compare, LEN%", lambda n: [exact(14 * n)],
              10, 10_000, LOOP_CAP, 10, in_geomean=False),
    Benchmark("matmul", "Matrix product 10x10 (one pass)", _matmul_checks,
              1, 10, 10_000_000, 1, in_geomean=False),
]


# ----------------------------------------------------------------------------
# Interpreters


class Interpreter:
    def __init__(self, name, label, ext, argv, env=None, output_file=False, program_output=None):
        self.name = name
        self.label = label
        self.ext = ext
        self.argv = argv            # command before the program's path
        self.env = env or {}
        self.output_file = output_file  # checks are written to a file, not stdout
        self.program_output = program_output or (lambda text: text)
        self.available = True
        self.shown = True           # has a column in the tables (even when unavailable)
        self.note = ""
        self.version = ""


APT_PACKAGES = {"brandy": "brandy", "bwbasic": "bwbasic", "lua5.4": "lua5.4", "gnuplot": "gnuplot-nox",
                "time": "time"}


def apt_install(commands, log):
    """Installs the Debian packages of the missing commands; returns a note on failure."""
    missing = [c for c in commands if shutil.which(c) is None]
    if not missing:
        return ""
    packages = [APT_PACKAGES[c] for c in missing]
    prefix = [] if os.geteuid() == 0 else (["sudo", "-n"] if shutil.which("sudo") else None)
    if prefix is None or shutil.which("apt-get") is None:
        return "cannot install %s (no apt-get or no root)" % " ".join(packages)
    log("installing %s with apt-get" % " ".join(packages))
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    try:
        for cmd in (prefix + ["apt-get", "update", "-qq"],
                    prefix + ["apt-get", "install", "-y", "-qq"] + packages):
            subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True, timeout=900)
    except (subprocess.SubprocessError, OSError) as exc:
        return "apt-get install %s failed (%s)" % (" ".join(packages), exc)
    return ""


def cmake_cache_value(build_dir, name):
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith(name + ":"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return None


def cmake_build_type(build_dir):
    return cmake_cache_value(build_dir, "CMAKE_BUILD_TYPE") or ""


# The cache-off console: a Release build whose engines all start with the token cache off.
NOCACHE_OPTION = ("YBASIC_TOKEN_CACHE_DEFAULT", "0")


def build_console(build_dir, defines, what, log):
    """Configures build_dir as a Release build if needed and builds ybasic_console there;
    returns (path or None, note). The defines are passed on every run, so an existing
    folder gets them too."""
    path = os.path.join(build_dir, "ybasic")
    flags = ["-D%s=%s" % d for d in defines]
    try:
        if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
            log("configuring the Release build in %s" % build_dir)
            gen = ["-G", "Ninja"] if shutil.which("ninja") else []
            subprocess.run(["cmake", "-S", REPO_DIR, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release"]
                           + flags + gen, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT, check=True)
        elif flags:
            subprocess.run(["cmake", "-S", REPO_DIR, "-B", build_dir] + flags,
                           stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT, check=True)
        log("building ybasic_console in %s" % build_dir)
        subprocess.run(["cmake", "--build", build_dir, "--target", "ybasic_console"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT, check=True)
    except (subprocess.SubprocessError, OSError) as exc:
        return None, "the build of %s failed (%s)" % (what, exc)
    return path, ""


def check_console(path, build_dir, defines=()):
    """(path or None, note) for a built console: warns about a build that is not Release
    or lacks the wanted options."""
    if not os.access(path, os.X_OK):
        return None, "%s does not exist" % path
    warnings = []
    build_type = cmake_build_type(build_dir)
    if build_type != "Release":
        warnings.append("%s is a %s build, not Release" % (path, build_type or "unknown"))
    for name, value in defines:
        got = cmake_cache_value(build_dir, name)
        if got != value:
            warnings.append("%s was built with %s=%s, not %s" % (path, name, got or "(unset)", value))
    return path, ("warning: " + "; ".join(warnings)) if warnings else ""


def prepare_ybasic(args, log):
    """Finds or builds the Release console; returns (path or None, note)."""
    if args.ybasic:
        path = os.path.abspath(args.ybasic)
        return (path, "") if os.access(path, os.X_OK) else (None, "%s is not an executable" % path)
    build_dir = os.path.join(REPO_DIR, "build")
    if not args.no_build:
        path, note = build_console(build_dir, [], "ybasic", log)
        if path is None:
            return None, note
    return check_console(os.path.join(build_dir, "ybasic"), build_dir)


def prepare_ybasic_nocache(args, log):
    """Finds or builds the cache-off console in build-nocache/; returns (path or None, note,
    shown). With --ybasic but no --ybasic-nocache it is left out of the tables (shown False)."""
    if args.ybasic_nocache:
        path = os.path.abspath(args.ybasic_nocache)
        if os.access(path, os.X_OK):
            return path, "", True
        return None, "%s is not an executable" % path, True
    if args.ybasic:
        return None, ("no --ybasic-nocache was given with --ybasic, so its column is left out"), False
    build_dir = os.path.join(REPO_DIR, "build-nocache")
    if not args.no_build:
        path, note = build_console(build_dir, [NOCACHE_OPTION], "the cache-off ybasic", log)
        if path is None:
            return None, note, True
    path, note = check_console(os.path.join(build_dir, "ybasic"), build_dir, [NOCACHE_OPTION])
    return path, note, True


def make_interpreters(args, log):
    interps = [
        Interpreter("ybasic", "ybasic", "bas", [], program_output=ybasic_program_output),
        Interpreter("ybasic-nocache", "ybasic, cache off", "bas", [], program_output=ybasic_program_output),
        Interpreter("brandy", "brandy", "bbc", ["brandy", "-quit"],
                    env={"SDL_VIDEODRIVER": "dummy"}, output_file=True),
        Interpreter("bwbasic", "bwbasic", "bwb", ["bwbasic"]),
        Interpreter("lua", "Lua 5.4", "lua", ["lua5.4"]),
        # -I -S: no site packages to import, so start-up is short and steady
        Interpreter("python", "Python 3", "py", [sys.executable, "-I", "-S"]),
    ]
    wanted = set(args.interp.split(",")) if args.interp else None
    unknown = sorted(wanted - set(ALL_INTERPRETERS)) if wanted else []
    if unknown:
        sys.exit("unknown interpreter: %s (known: %s)" % (", ".join(unknown), ",".join(ALL_INTERPRETERS)))
    install_note = ""
    if not args.no_install:
        needed = [i.argv[0] for i in interps
                  if i.argv and i.argv[0] in APT_PACKAGES and (wanted is None or i.name in wanted)]
        install_note = apt_install(needed, log)
    for it in interps:
        if wanted is not None and it.name not in wanted:
            it.available = False
            it.note = "not selected"
            continue
        if it.name == "ybasic":
            path, note = prepare_ybasic(args, log)
            it.note = note
            if path is None:
                it.available = False
            else:
                it.argv = [path]
            continue
        if it.name == "ybasic-nocache" and args.scale_only:
            it.available = False        # the scale figures are of the default console only
            it.note = "not selected"
            continue
        if it.name == "ybasic-nocache":
            path, note, shown = prepare_ybasic_nocache(args, log)
            it.note = note
            it.shown = shown
            if path is None:
                it.available = False
            else:
                it.argv = [path]
            continue
        exe = shutil.which(it.argv[0])
        if exe is None:
            it.available = False
            it.note = "%s not installed%s" % (it.argv[0], "; " + install_note if install_note else "")
        else:
            it.argv[0] = exe
    versions = {
        "ybasic": ([], r"\n(\S*ybasic[^\n]*)"),
        "ybasic-nocache": ([], r"\n(\S*ybasic[^\n]*)"),
        "brandy": (["-version"], r"(Matrix Brandy[^\n]*?\d[\d.]+)"),
        "bwbasic": (None, r"(version [^\n]+)"),
        "lua": (["-v"], r"(Lua [\d.]+)"),
        "python": (["--version"], r"(Python [\d.]+)"),
    }
    for it in interps:
        if not it.available or it.name not in versions:
            continue
        opts, pattern = versions[it.name]
        try:
            cmd = it.argv[:1] + (opts if opts is not None else [os.devnull])
            done = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, timeout=20,
                                  env=dict(os.environ, **it.env))
            out = (done.stdout + done.stderr).decode(errors="replace")
            m = re.search(pattern, out)
            it.version = m.group(1).strip() if m else ""
        except (subprocess.SubprocessError, OSError):
            pass
    return interps


# ----------------------------------------------------------------------------
# Running programs


class RunResult:
    def __init__(self, wall, cpu, status, timed_out, output, stderr):
        self.wall = wall
        self.cpu = cpu
        self.status = status
        self.timed_out = timed_out
        self.output = output
        self.stderr = stderr


def run_process(argv, cwd, env_extra=None, timeout=600.0, output_file=None):
    """Runs one program; times it and takes its CPU time from wait4 (its own, not the harness's)."""
    env = dict(os.environ)
    env.update(env_extra or {})
    out_path = os.path.join(cwd, "stdout.txt")
    err_path = os.path.join(cwd, "stderr.txt")
    if output_file and os.path.exists(output_file):
        os.remove(output_file)
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        timed_out = []

        def kill():
            timed_out.append(True)
            proc.kill()

        timer = threading.Timer(timeout, kill)
        timer.start()
        try:
            _, status, usage = os.wait4(proc.pid, 0)
        except BaseException:
            proc.kill()
            proc.wait()
            raise
        finally:
            timer.cancel()
        wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if output_file:
        try:
            with open(output_file, "rb") as f:
                output = f.read()
        except OSError:
            output = b""
    else:
        with open(out_path, "rb") as f:
            output = f.read()
    with open(err_path, "rb") as f:
        stderr = f.read()
    return RunResult(wall, usage.ru_utime + usage.ru_stime, proc.returncode,
                     bool(timed_out), output.decode(errors="replace"), stderr.decode(errors="replace"))


class Failure(Exception):
    def __init__(self, what, program, result, expected):
        super().__init__(what)
        self.what = what
        self.program = program
        self.result = result
        self.expected = expected


def verify(result, expected, program, program_output=ybasic_program_output):
    """Raises Failure unless the run ended cleanly with exactly the expected check values."""
    if result.timed_out:
        raise Failure("timed out", program, result, expected)
    if result.status != 0:
        raise Failure("exit status %d" % result.status, program, result, expected)
    if "Stop by YB exception" in result.output or "Stop by USER exception" in result.output:
        raise Failure("stopped by an error", program, result, expected)
    got = CHECK_RE.findall(program_output(result.output))
    if len(got) != len(expected) or not all(c.accepts(v) for c, v in zip(expected, got)):
        raise Failure("wrong check values %s" % got, program, result, expected)


class Workspace:
    """Generated programs and run directories under one temporary directory."""

    def __init__(self, root):
        self.root = root
        self.programs = {}

    def program(self, bench, interp, n):
        key = (bench.name, interp.name, n)
        if key not in self.programs:
            rundir = os.path.join(self.root, "%s-%s" % (bench.name, interp.name))
            os.makedirs(rundir, exist_ok=True)
            out = os.path.join(rundir, "check-%d.txt" % n)
            with open(bench.template(interp)) as f:
                text = f.read()
            text = text.replace("@N@", str(n)).replace("@OUT@", out)
            path = os.path.join(rundir, "%s-%d.%s" % (bench.name, n, interp.ext))
            with open(path, "w") as f:
                f.write(text)
            self.programs[key] = (path, rundir, out if interp.output_file else None)
        return self.programs[key]

    def run(self, bench, interp, n, clock, timeout):
        path, rundir, out = self.program(bench, interp, n)
        # relative: the ybasic console reads an argument starting with "/" as a switch
        result = run_process(interp.argv + [os.path.basename(path)], rundir, interp.env, timeout, out)
        verify(result, bench.checks(n), path, interp.program_output)
        return result.cpu if clock == "cpu" else result.wall


def round_count(x, quantum, minimum):
    """Rounds a loop count to two significant digits and a multiple of quantum."""
    x = max(float(x), minimum)
    digits = int(math.floor(math.log10(x))) - 1
    step = max(quantum, 10 ** max(digits, 0))
    step = int(math.ceil(step / quantum) * quantum)
    return max(int(round(x / step)) * step, minimum)


def calibrate(ws, bench, interp, target, clock, timeout):
    """Chooses the two loop counts: the larger one's loop takes about `target` seconds.

    The loop count grows until its loop time stands well clear of the start-up
    time and its jitter; the time per iteration seen there sets the counts."""
    limit = bench.limit(interp)
    base = min(ws.run(bench, interp, bench.small_n, clock, timeout) for _ in range(2))
    n = bench.start_n
    while True:
        t = ws.run(bench, interp, n, clock, timeout)
        dt = t - base
        if dt >= max(0.3 * target, 0.5 * base) or n >= limit:
            break
        factor = 16.0 if dt <= 0.002 else min(16.0, max(2.0, 0.5 * target / dt))
        n = min(limit, round_count(n * factor, bench.quantum, bench.quantum))
    per_iter = max(dt, 1e-6) / max(n - bench.small_n, 1)
    n2 = round_count(min(target / per_iter, limit), bench.quantum, 2 * bench.quantum)
    n2 = min(n2, limit)
    n1 = round_count(n2 / 4.0, bench.quantum, bench.quantum)
    if n1 >= n2:
        n1 = max(bench.quantum, n2 // 2 // bench.quantum * bench.quantum)
    return n1, n2


def slope_ns(times1, times2, n1, n2):
    return (statistics.median(times2) - statistics.median(times1)) / (n2 - n1) * 1e9


# ----------------------------------------------------------------------------
# Comparison benchmarks


def describe_failure(f):
    """The failed run as text for the report; a huge generated program is cut to its ends."""
    try:
        with open(f.program, "rb") as src:
            program = src.read()
        if len(program) > 20_000:
            program = (program[:8_000] + b"\n... (%d bytes left out) ...\n" % (len(program) - 12_000)
                       + program[-4_000:])
        program = program.decode(errors="replace")
    except OSError:
        program = "(unreadable)"
    res = f.result
    return {
        "what": f.what,
        "program_path": f.program,
        "program": program,
        "expected": [repr(c) for c in f.expected],
        "status": res.status if res else None,
        "output": res.output[-4000:] if res else "",
        "stderr": res.stderr[-2000:] if res else "",
    }


def run_comparison(ws, benches, interps, cfg, log):
    pairs = [(b, i) for b in benches for i in interps if i.available]
    counts, times, failures = {}, {}, {}
    for b, i in pairs:
        log("calibrating %-8s %s" % (b.name, i.name))
        try:
            counts[(b.name, i.name)] = calibrate(ws, b, i, cfg.target, cfg.clock, cfg.timeout)
            times[(b.name, i.name)] = ([], [])
        except Failure as f:
            failures[(b.name, i.name)] = describe_failure(f)
            log("  FAILED: %s" % f.what)
    for r in range(cfg.runs):
        log("round %d of %d" % (r + 1, cfg.runs))
        for b, i in pairs:
            key = (b.name, i.name)
            if key not in counts or key in failures:
                continue
            try:
                for n, series in zip(counts[key], times[key]):
                    series.append(ws.run(b, i, n, cfg.clock, cfg.timeout))
            except Failure as f:
                failures[key] = describe_failure(f)
                log("  %s %s FAILED: %s" % (b.name, i.name, f.what))
    results = {}
    for key, (t1, t2) in times.items():
        if key in failures or not t1:
            continue
        n1, n2 = counts[key]
        slope = slope_ns(t1, t2, n1, n2)
        results[key] = {
            # a slope that is not positive is lost in jitter: no figure rather than a wrong one
            "ns_per_iter": slope if slope > 0 else None,
            "noisy": slope <= 0,
            "n1": n1, "n2": n2,
            "times_n1": t1, "times_n2": t2,
        }
    return results, failures


def geomean(values):
    values = [v for v in values if v is not None and v > 0]
    if not values:
        return None
    return math.exp(sum(math.log(v) for v in values) / len(values))


def ratio(a, b):
    if a is None or b is None or b <= 0 or a <= 0:
        return None
    return a / b


# the per-benchmark ratios, each with its geometric mean
RATIOS = ("ybasic_over_brandy", "bwbasic_over_ybasic", "ybasic_over_python", "nocache_over_ybasic")


def summarize(benches, interps, results):
    def ns(b, i):
        r = results.get((b, i))
        return r["ns_per_iter"] if r else None

    rows = []
    for b in benches:
        row = {"name": b.name, "title": b.title, "in_geomean": b.in_geomean,
               "ns": {i.name: ns(b.name, i.name) for i in interps}}
        row["ybasic_over_brandy"] = ratio(row["ns"].get("ybasic"), row["ns"].get("brandy"))
        row["bwbasic_over_ybasic"] = ratio(row["ns"].get("bwbasic"), row["ns"].get("ybasic"))
        row["ybasic_over_python"] = ratio(row["ns"].get("ybasic"), row["ns"].get("python"))
        row["nocache_over_ybasic"] = ratio(row["ns"].get("ybasic-nocache"), row["ns"].get("ybasic"))
        rows.append(row)
    core = [r for r in rows if r["in_geomean"]]
    geo = {"ns": {}, "partial": len(core) < sum(1 for b in BENCHMARKS if b.in_geomean)}
    for i in interps:
        vals = [r["ns"][i.name] for r in core]
        geo["ns"][i.name] = geomean(vals) if core and all(v is not None and v > 0 for v in vals) else None
    for k in RATIOS:
        vals = [r[k] for r in core]
        geo[k] = geomean(vals) if core and all(v is not None for v in vals) else None
    return rows, geo


# ----------------------------------------------------------------------------
# Scale figures of ybasic


FILLER_LINES = [
    "A = A + 1 * 2 - B / 3",
    "B$ = \"some text\" + 'more text'",
    "IF A < 10 THEN PRINT A; B$",
    "FOR I% = 1 TO 10 STEP 2",
    "C(3, I%) = I% * 2.5 - 0x1F",
    "NEXT I%",
    "PRINT \"result\", A / 3, LEN%(B$)",
    "X = SIN(A) + LOG(2) ^ 2",
]


def write_loadable(path, size):
    """Writes a program of about `size` bytes that jumps from its first line to its last."""
    head = "GOTO 9\n"
    tail = "9 PRINT \"CHECK \"; 9\n"
    block = ("\n".join(FILLER_LINES) + "\n").encode()
    chunk = block * max(1, (1 << 20) // len(block))
    with open(path, "wb") as f:
        f.write(head.encode())
        written = len(head)
        while written + len(chunk) <= size - len(tail):
            f.write(chunk)
            written += len(chunk)
        rest = size - len(tail) - written
        if rest > 0:
            f.write(block * (rest // len(block)))
        f.write(tail.encode())
    return os.path.getsize(path)


def scale_load(ws, ybasic, cfg, log):
    d = os.path.join(ws.root, "scale-load")
    os.makedirs(d, exist_ok=True)
    big, small = os.path.join(d, "big.bas"), os.path.join(d, "small.bas")
    big_size = write_loadable(big, cfg.load_mb * 1_000_000)
    small_size = write_loadable(small, 0)
    expected = [exact(9)]
    tb, ts = [], []
    for r in range(cfg.scale_runs):
        log("load throughput, run %d of %d" % (r + 1, cfg.scale_runs))
        for path, series in ((small, ts), (big, tb)):
            res = run_process(ybasic.argv + [os.path.basename(path)], d, timeout=cfg.timeout)
            verify(res, expected, path)
            series.append(res.wall)
    seconds = statistics.median(tb) - statistics.median(ts)
    mb = (big_size - small_size) / 1e6
    os.remove(big)
    return {"program_mb": mb, "seconds": seconds,
            "mb_per_s": mb / seconds if seconds > 0 else None,
            "wall_big": tb, "wall_small": ts}


def peak_rss_kb(argv, cwd, timeout):
    """Runs argv under /usr/bin/time and returns (result, peak resident KB).

    The peak that wait4 reports for a child of this harness is useless here: Linux
    carries the peak across execve, so it includes the forked Python process. time
    forks the program from its own small process instead."""
    time_exe = shutil.which("time") or "/usr/bin/time"
    report = os.path.join(cwd, "time.txt")
    res = run_process([time_exe, "-f", "%M", "-o", report] + argv, cwd, timeout=timeout)
    with open(report) as f:
        return res, int(f.read().split()[-1])


def scale_rss(ws, ybasic, cfg, log):
    d = os.path.join(ws.root, "scale-rss")
    os.makedirs(d, exist_ok=True)
    if not os.access(shutil.which("time") or "/usr/bin/time", os.X_OK):
        raise Failure("/usr/bin/time is missing (Debian package time)", "", None, [])
    out = {}
    for key, mb in (("small", cfg.rss_small_mb), ("big", cfg.rss_big_mb)):
        path = os.path.join(d, "%s.bas" % key)
        size = write_loadable(path, mb * 1_000_000)
        log("peak memory, %d MB program" % mb)
        res, rss_kb = peak_rss_kb(ybasic.argv + [os.path.basename(path)], d, cfg.timeout)
        verify(res, [exact(9)], path)
        out[key] = {"program_mb": size / 1e6, "peak_rss_mb": rss_kb * 1024 / 1e6,
                    "wall": res.wall}
        os.remove(path)
    out["difference_mb"] = out["big"]["peak_rss_mb"] - out["small"]["peak_rss_mb"]
    return out


JOIN_TEXT_CHARS = 4000   # the length of A$ in programs/joins.bas


def scale_joins(ws, ybasic, cfg, log):
    """programs/joins.bas with its statement of cfg.joins joins of A$, against the same
    program with none (B$ = A$): the difference is the time of the joins."""
    d = os.path.join(ws.root, "scale-joins")
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(PROGRAM_DIR, "joins.bas")) as f:
        template = f.read()
    paths = {}
    for key, joins in (("many", cfg.joins), ("none", 0)):
        paths[key] = os.path.join(d, "%s.bas" % key)
        with open(paths[key], "w") as f:
            f.write(template.replace("@JOINS@", " + A$" * joins))
    # a variable gives at most 4095 characters when it is read
    expected = {"many": [exact(JOIN_TEXT_CHARS), exact(4095)],
                "none": [exact(JOIN_TEXT_CHARS), exact(JOIN_TEXT_CHARS)]}
    walls = {"many": [], "none": []}
    for r in range(cfg.scale_runs):
        log("joins, run %d of %d" % (r + 1, cfg.scale_runs))
        for key in ("none", "many"):
            res = run_process(ybasic.argv + [os.path.basename(paths[key])], d, timeout=cfg.timeout)
            verify(res, expected[key], paths[key])
            walls[key].append(res.wall)
    return {"joins": cfg.joins, "text_chars": JOIN_TEXT_CHARS,
            "seconds": statistics.median(walls["many"]) - statistics.median(walls["none"]),
            "wall_many": walls["many"], "wall_none": walls["none"]}


GOTO_CHAIN = 5        # GOTO statements per loop pass in programs/goto.bas
GOTO_BIG_LINES = 10_000


class GotoBenchmark(Benchmark):
    """programs/goto.bas with its chain of lines either jumping or empty, and numbered
    filler lines after the END.

    The loop body is the chain of label lines 21 to 25: with GOTO each one jumps to
    the next, without it each is a bare label, so the difference of the two loops is
    exactly the GOTO statements."""

    def __init__(self, name, title, jump, fillers, root):
        super().__init__(name, title, lambda n: [exact(n + 1)], 10, 10_000, FLOAT_LOOP_CAP, 10,
                         in_geomean=False)
        with open(os.path.join(PROGRAM_DIR, "goto.bas")) as f:
            text = f.read()
        filler = "".join("%d A = %d\n" % (100 + k, k) for k in range(fillers))
        # "21 @GOTO@22" becomes "21 GOTO 22", or the bare label "21"
        text = re.sub(r" @GOTO@(\d+)", (lambda m: " GOTO " + m.group(1)) if jump else "", text)
        text = text.replace("@FILLER@\n", filler)
        self.path = os.path.join(root, "%s.bas" % name)
        with open(self.path, "w") as f:
            f.write(text)
        with open(self.path) as f:
            lines = f.read().splitlines()
        self.lines = len(lines)
        self.numbered = sum(1 for line in lines if re.match(r"\s*\d", line))

    def template(self, interp):
        return self.path


def scale_goto(ws, ybasic, cfg, log):
    d = os.path.join(ws.root, "goto-templates")
    os.makedirs(d, exist_ok=True)
    fillers = GOTO_BIG_LINES - GOTO_CHAIN - 1      # the chain's labels and the NEXT's
    variants = {
        "goto_small": GotoBenchmark("goto_small", "small program, GOTO", True, 0, d),
        "base_small": GotoBenchmark("base_small", "small program, no GOTO", False, 0, d),
        "goto_big": GotoBenchmark("goto_big", "many labels, GOTO", True, fillers, d),
        "base_big": GotoBenchmark("base_big", "many labels, no GOTO", False, fillers, d),
    }
    # one GOTO is small next to the loop around it: twice the runs against jitter
    goto_cfg = Config.__new__(Config)
    goto_cfg.__dict__.update(cfg.__dict__)
    goto_cfg.runs = 2 * cfg.runs
    results, failures = run_comparison(ws, list(variants.values()), [ybasic], goto_cfg, log)
    out = {"lines_small": variants["goto_small"].lines,
           "numbered_lines_big": variants["goto_big"].numbered,
           "gotos_per_pass": GOTO_CHAIN, "runs": goto_cfg.runs,
           "failures": failures, "loops": {}}
    for name in variants:
        out["loops"][name] = results.get((name, "ybasic"))
    noisy = [n for n in variants if out["loops"][n] and out["loops"][n]["ns_per_iter"] is None]
    if noisy:
        out["noisy"] = noisy
    elif all(out["loops"][n] for n in variants):
        loops = out["loops"]
        small = (loops["goto_small"]["ns_per_iter"] - loops["base_small"]["ns_per_iter"]) / GOTO_CHAIN
        big = (loops["goto_big"]["ns_per_iter"] - loops["base_big"]["ns_per_iter"]) / GOTO_CHAIN
        out["goto_ns_small"] = small
        out["goto_ns_big"] = big
        if small > 0 and big > 0:
            out["ratio"] = big / small
        else:
            out["noisy"] = ["the GOTO cost itself"]
    return out


# ----------------------------------------------------------------------------
# Report


def fmt_ns(v):
    if v is None:
        return "-"
    if v < 100:
        return "%.1f" % v
    return "{:,}".format(int(round(v)))


def cell(bench, interp, value, results, failures):
    if (bench, interp) in failures:
        return "FAIL"
    r = results.get((bench, interp))
    if r and r.get("noisy"):
        return "noisy"
    return fmt_ns(value)


def fmt_ratio(v):
    return "-" if v is None else "%.2f" % v


def verdict(ok):
    if ok is None:
        return "not measured"
    return "met" if ok else "MISSED"


RATIO_TARGETS = 4       # the first entries of targets(): the geometric means of the comparison


def targets(geo, scale):
    """(name, wanted, measured, verdict) of every target; the ratio targets come first.
    The stretch targets only say met or missed; no target changes the exit status."""
    t = []
    # the ratio targets are about all nine benchmarks; a partial run says nothing on them
    full = not geo.get("partial")
    yb = geo.get("ybasic_over_brandy") if full else None
    py = geo.get("ybasic_over_python") if full else None
    bw = geo.get("bwbasic_over_ybasic") if full else None
    means = "geometric mean of BM1-BM8 and the sieve"
    t.append(("ybasic / brandy, %s" % means, "at most 2.0",
              fmt_ratio(yb), verdict(None if yb is None else yb <= 2.0)))
    t.append(("bwbasic / ybasic, %s" % means, "at least 40",
              fmt_ratio(bw), verdict(None if bw is None else bw >= 40.0)))
    t.append(("ybasic / brandy, %s (stretch)" % means, "at most 1.0",
              fmt_ratio(yb), verdict(None if yb is None else yb <= 1.0)))
    t.append(("ybasic / Python 3, %s (stretch)" % means, "at most 1.0",
              fmt_ratio(py), verdict(None if py is None else py <= 1.0)))
    if scale is not None:
        rss = scale.get("rss")
        if rss:
            big = rss["big"]["peak_rss_mb"]
            t.append(("peak RSS, %.0f MB program" % rss["big"]["program_mb"], "under 32 MB",
                      "%.1f MB" % big, verdict(big < 32.0)))
            t.append(("peak RSS growth, %.0f MB program over %.0f MB program"
                      % (rss["big"]["program_mb"], rss["small"]["program_mb"]),
                      "at most %.2f MB (2 MB + the 1 MiB cache)" % (2.0 + TOKEN_CACHE_MB),
                      "%.2f MB" % rss["difference_mb"],
                      verdict(rss["difference_mb"] <= 2.0 + TOKEN_CACHE_MB)))
        load = scale.get("load")
        if load:
            v = load["mb_per_s"]
            t.append(("load throughput, %.0f MB program" % load["program_mb"], "at least 150 MB/s",
                      "-" if v is None else "%.1f MB/s" % v, verdict(None if v is None else v >= 150.0)))
        g = scale.get("goto")
        if g:
            v = g.get("ratio")
            t.append(("one GOTO, 10 000 numbered lines over 10 lines", "at most 2.0",
                      fmt_ratio(v), verdict(None if v is None else v <= 2.0)))
        j = scale.get("joins")
        if j and j["joins"] == 5000:
            t.append(("one statement of 5 000 joins of a 4 000-character text", "under 1 s",
                      "%.3f s" % j["seconds"], verdict(j["seconds"] < 1.0)))
    return t


def markdown(meta, benches, interps, rows, geo, results, failures, scale, notes, with_times=True,
             cache_note=""):
    L = []
    L.append("# ybasic benchmark results")
    L.append("")
    L.append("%s mode, %s; %s clock (user + system time of the interpreter process); "
             "each point is the median of %d runs; time per iteration is the slope between two "
             "loop counts." % (meta["mode"], meta["date"], meta["clock"], meta["runs"]))
    L.append("Machine: %s, %d cores, %s." % (meta["cpu"], meta["cores"], meta["system"]))
    if meta.get("source"):
        L.append("Source tree: commit %s." % meta["source"])
    L.append("")
    if with_times:
        time_table(L, interps, rows, geo, results, failures, cache_note)
    if scale is not None:
        scale_table(L, scale)
    L.append("## Targets")
    L.append("")
    L.append("| Target | Wanted | Measured | |")
    L.append("|---|---|---:|---|")
    for name, wanted, got, ok in targets(geo, scale):
        L.append("| %s | %s | %s | %s |" % (name, wanted, got, ok))
    L.append("")
    L.append("## Interpreters and loop counts")
    L.append("")
    for i in interps:
        state = i.version or ("available" if i.available else "unavailable")
        if i.name in YBASIC_NAMES and i.available:
            state += ", `%s`" % i.argv[0]
        L.append("- %s: %s%s" % (i.label, state, (" (%s)" % i.note) if i.note else ""))
    L.append("")
    if with_times:
        count_table(L, benches, interps, results)
    if notes:
        L.append("## Notes")
        L.append("")
        for n in notes:
            L.append("- " + n)
        L.append("")
    if failures:
        failure_sections(L, failures)
    return "\n".join(L) + "\n"


# the ratio columns of the time table: (row key, heading)
RATIO_COLUMNS = (("ybasic_over_brandy", "ybasic/brandy"), ("bwbasic_over_ybasic", "bwbasic/ybasic"),
                 ("nocache_over_ybasic", "cache off / on"))


def ratio_columns(interps):
    """The cache column only when the cache-off console has a column."""
    names = {i.name for i in interps}
    return [c for c in RATIO_COLUMNS if c[0] != "nocache_over_ybasic" or "ybasic-nocache" in names]


def time_table(L, interps, rows, geo, results, failures, cache_note=""):
    L.append("## Time per iteration (ns)")
    L.append("")
    cols = ratio_columns(interps)
    heads = ["Benchmark"] + [i.label for i in interps] + [h for _, h in cols]
    L.append("| " + " | ".join(heads) + " |")
    L.append("|" + "---|" + "---:|" * (len(heads) - 1))
    for r in rows:
        cells = [r["title"]]
        for i in interps:
            cells.append(cell(r["name"], i.name, r["ns"][i.name], results, failures))
        cells += [fmt_ratio(r[k]) for k, _ in cols]
        L.append("| " + " | ".join(cells) + " |")
    title = "selected ones of BM1-BM8 and sieve" if geo["partial"] else "BM1-BM8 and sieve"
    cells = ["**Geometric mean, %s**" % title] + [fmt_ns(geo["ns"][i.name]) for i in interps]
    cells += [fmt_ratio(geo[k]) for k, _ in cols]
    L.append("| " + " | ".join(cells) + " |")
    L.append("")
    names = {i.name for i in interps}
    L.append("The sieve and the matrix product count one whole pass as an iteration; the strings and "
             "the matrix product are shown but left out of the geometric means."
             + (" \"cache off / on\" is the time of the console whose token cache is off over that of "
                "the default console (1 MiB cache); the other ratios use the default console."
                if "ybasic-nocache" in names else ""))
    L.append("")
    means = [(key, what) for key, what, peer in (
        ("ybasic_over_brandy", "ybasic / brandy", "brandy"),
        ("bwbasic_over_ybasic", "bwbasic / ybasic", "bwbasic"),
        ("ybasic_over_python", "ybasic / Python 3", "python"),
        ("nocache_over_ybasic", "ybasic cache off / cache on", "ybasic-nocache")) if peer in names]
    if "ybasic" in names and means:
        L.append("### Geometric means of the ratios, %s" % title)
        L.append("")
        for key, what in means:
            L.append("- %s: %s" % (what, fmt_ratio(geo[key])))
        L.append("")
    L.append("## Token cache")
    L.append("")
    v = geo.get("nocache_over_ybasic")
    nocache = next((i for i in interps if i.name == "ybasic-nocache"), None)
    if v is not None:
        L.append("With the token cache off, ybasic takes %.2f times as long per iteration as with its "
                 "default 1 MiB cache (geometric mean over %s of the cache-off time over the cache-on "
                 "time)." % (v, "the selected ones of BM1-BM8 and the sieve" if geo["partial"]
                             else "BM1-BM8 and the sieve"))
    else:
        why = (nocache.note if nocache is not None else cache_note) or "no complete set of times"
        L.append("The cache-off / cache-on geometric mean was not measured: %s." % why)
    L.append("")


def scale_table(L, scale):
    L.append("## Scale figures (ybasic)")
    L.append("")
    L.append("| Figure | Value |")
    L.append("|---|---:|")
    load = scale.get("load")
    if load:
        L.append("| Load throughput, %.1f MB program, loading (labels and DATA) | %s MB/s |"
                 % (load["program_mb"], "-" if load["mb_per_s"] is None else "%.1f" % load["mb_per_s"]))
    rss = scale.get("rss")
    if rss:
        for k in ("small", "big"):
            L.append("| Peak resident memory, %.0f MB program | %.1f MB |"
                     % (rss[k]["program_mb"], rss[k]["peak_rss_mb"]))
        L.append("| Peak resident memory growth, big over small | %.2f MB |" % rss["difference_mb"])
    g = scale.get("goto")
    if g:
        for key, title in (("goto_ns_small", "%d-line program" % g["lines_small"]),
                           ("goto_ns_big", "program of %s numbered lines"
                            % "{:,}".format(g["numbered_lines_big"]))):
            L.append("| One GOTO, %s | %s ns |" % (title, fmt_ns(g.get(key))))
        L.append("| GOTO cost ratio, big over small | %s |" % fmt_ratio(g.get("ratio")))
    j = scale.get("joins")
    if j:
        L.append("| One statement of %s joins of a %s-character text | %.3f s |"
                 % ("{:,}".format(j["joins"]), "{:,}".format(j["text_chars"]), j["seconds"]))
    for k, v in scale.get("errors", {}).items():
        L.append("| %s | FAIL: %s |" % (k, v))
    L.append("")
    L.append("MB = 10^6 bytes. Load throughput: the generated program jumps from its first line to "
             "its last, so its run time is essentially loading (labels and DATA, one pass over the "
             "text); the time of the same program "
             "without its body is subtracted. One GOTO costs a fifth of the difference between a "
             "FOR loop whose body is a chain of five GOTOs, each to the next label line, and the "
             "same loop with bare label lines (median of twice as many runs). The joins: "
             "the elapsed time of programs/joins.bas, whose one statement joins the text to "
             "itself that many times, less that of the same program without the joins.")
    L.append("")


def count_table(L, benches, interps, results):
    L.append("Loop counts (smaller / larger) of each slope:")
    L.append("")
    L.append("| Benchmark | " + " | ".join(i.label for i in interps) + " |")
    L.append("|---|" + "---:|" * len(interps))
    for b in benches:
        cells = []
        for i in interps:
            r = results.get((b.name, i.name))
            cells.append("%s / %s" % ("{:,}".format(r["n1"]), "{:,}".format(r["n2"])) if r else "-")
        L.append("| %s | %s |" % (b.name, " | ".join(cells)))
    L.append("")


def failure_sections(L, failures):
    L.append("## Failures")
    L.append("")
    for (b, i), f in sorted(failures.items()):
        L.append("### %s on %s: %s" % (b, i, f["what"]))
        L.append("")
        L.append("Expected check values: %s; exit status %s." % (", ".join(f["expected"]), f["status"]))
        L.append("")
        L.append("Program:")
        L.append("")
        L.append("```")
        L.append(f["program"].rstrip("\n"))
        L.append("```")
        L.append("")
        L.append("Output:")
        L.append("")
        L.append("```")
        L.append(f["output"].rstrip("\n"))
        L.append("```")
        if f["stderr"].strip():
            L.append("")
            L.append("Standard error:")
            L.append("")
            L.append("```")
            L.append(f["stderr"].rstrip("\n"))
            L.append("```")
        L.append("")


def text_table(benches, interps, rows, geo, results, failures):
    short = {"ybasic_over_brandy": "yb/brandy", "bwbasic_over_ybasic": "bwb/yb",
             "nocache_over_ybasic": "off/on"}
    cols = [k for k, _ in ratio_columns(interps)]
    heads = ["benchmark"] + [i.name for i in interps] + [short[k] for k in cols]
    lines = []
    data = []
    for r in rows:
        cells = [r["name"]]
        for i in interps:
            cells.append(cell(r["name"], i.name, r["ns"][i.name], results, failures))
        cells += [fmt_ratio(r[k]) for k in cols]
        data.append(cells)
    data.append(["geomean*"] + [fmt_ns(geo["ns"][i.name]) for i in interps]
                + [fmt_ratio(geo[k]) for k in cols])
    widths = [max(len(h), *(len(row[k]) for row in data)) for k, h in enumerate(heads)]
    lines.append("  ".join(h.rjust(w) if k else h.ljust(w) for k, (h, w) in enumerate(zip(heads, widths))))
    for row in data:
        lines.append("  ".join(c.rjust(w) if k else c.ljust(w) for k, (c, w) in enumerate(zip(row, widths))))
    lines.append("ns per iteration; * geometric mean over %sBM1-BM8 and the sieve"
                 % ("the selected ones of " if geo["partial"] else ""))
    if "python" in {i.name for i in interps}:
        lines.append("ybasic / Python 3 geometric mean: %s" % fmt_ratio(geo["ybasic_over_python"]))
    return "\n".join(lines)


def draw_chart(path, interps, rows, workdir, log):
    """A grouped bar chart of ns per iteration on a log scale, drawn by gnuplot."""
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        return "gnuplot is not installed: no chart drawn"
    shown = [i for i in interps if any(r["ns"][i.name] for r in rows)]
    if not shown:
        return "no results: no chart drawn"
    data = os.path.join(workdir, "chart.dat")
    with open(data, "w") as f:
        for r in rows:
            vals = ["%.6g" % r["ns"][i.name] if r["ns"][i.name] and r["ns"][i.name] > 0 else "?"
                    for i in shown]
            f.write('"%s" %s\n' % (r["name"], " ".join(vals)))
    colors = {"ybasic": "#d62728", "ybasic-nocache": "#ff9896", "brandy": "#1f77b4", "bwbasic": "#7f7f7f",
              "lua": "#2ca02c", "python": "#ff7f0e"}
    plots = []
    for k, i in enumerate(shown):
        src = "'%s'" % data if k == 0 else "''"
        xt = ":xtic(1)" if k == 0 else ""
        plots.append("%s using %d%s title '%s' lc rgb '%s'" % (src, k + 2, xt, i.label, colors.get(i.name, "black")))
    script = "\n".join([
        "set terminal pngcairo size 1400,650 font 'sans,11'",
        "set output '%s'" % path,
        "set title 'Time per iteration, ns (log scale, lower is better)'",
        "set style data histograms",
        "set style histogram clustered gap 1",
        "set style fill solid 0.9 border -1",
        "set boxwidth 0.9",
        "set logscale y",
        "set yrange [1:*]",
        "set format y '10^{%L}'",
        "set grid ytics mytics",
        "set ylabel 'ns per iteration'",
        "set key top left",
        "set datafile missing '?'",
        "plot " + ", ".join(plots),
        "",
    ])
    script_path = os.path.join(workdir, "chart.gp")
    with open(script_path, "w") as f:
        f.write(script)
    try:
        subprocess.run([gnuplot, script_path], check=True, capture_output=True, timeout=120)
    except (subprocess.SubprocessError, OSError) as exc:
        return "gnuplot failed: %s" % exc
    log("chart written to %s" % path)
    return ""


# ----------------------------------------------------------------------------
# Main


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
                   help="the cache-off ybasic console to measure (default: build-nocache/ybasic, built as "
                        "Release with -DYBASIC_TOKEN_CACHE_DEFAULT=0; with --ybasic and without this "
                        "option it is left out)")
    p.add_argument("--no-build", action="store_true",
                   help="do not configure or build build/ybasic and build-nocache/ybasic")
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
