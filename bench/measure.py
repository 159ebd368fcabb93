"""Measuring for the benchmark suite: the benchmark programs with their check
values, the interpreters and the builds of the two ybasic consoles, running and
timing one program, the interleaved comparison rounds and the scale figures of
ybasic alone. bench/run.py drives it; report.py and charts.py present what it
measures."""

import copy
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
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
YBASIC_NAMES = ("ybasic", "ybasic-nocache", "ybasic-tokenonly")
ALL_INTERPRETERS = ("ybasic", "ybasic-nocache", "ybasic-tokenonly", "brandy", "bwbasic", "lua", "python")
TOKEN_CACHE_MB = 1.048576       # the default token cache, 1 MiB, in MB of 10^6 bytes
STATEMENT_CACHE_MB = 0.262144   # the default compiled-statement cache, 256 KiB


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


# The cache-off console: a Release build whose engines all start with both caches off (the
# token cache and the compiled-statement cache); the token-only console keeps the token cache
# at its default and starts with the compiled-statement cache off.
NOCACHE_OPTIONS = [("YBASIC_TOKEN_CACHE_DEFAULT", "0"), ("YBASIC_STATEMENT_CACHE_DEFAULT", "0")]
TOKENONLY_OPTIONS = [("YBASIC_TOKEN_CACHE_DEFAULT", ""), ("YBASIC_STATEMENT_CACHE_DEFAULT", "0")]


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


def prepare_ybasic_variant(args, log, given, option, folder, defines, what):
    """Finds or builds a console with other cache defaults in its folder; returns (path or
    None, note, shown). With --ybasic but without its own option it is left out of the
    tables (shown False)."""
    if given:
        path = os.path.abspath(given)
        if os.access(path, os.X_OK):
            return path, "", True
        return None, "%s is not an executable" % path, True
    if args.ybasic:
        return None, ("no %s was given with --ybasic, so its column is left out" % option), False
    build_dir = os.path.join(REPO_DIR, folder)
    if not args.no_build:
        path, note = build_console(build_dir, defines, what, log)
        if path is None:
            return None, note, True
    path, note = check_console(os.path.join(build_dir, "ybasic"), build_dir, defines)
    return path, note, True


def prepare_ybasic_nocache(args, log):
    """The console with both caches off, in build-nocache/."""
    return prepare_ybasic_variant(args, log, args.ybasic_nocache, "--ybasic-nocache", "build-nocache",
                                  NOCACHE_OPTIONS, "the cache-off ybasic")


def prepare_ybasic_tokenonly(args, log):
    """The console with the token cache only, in build-tokencache/."""
    return prepare_ybasic_variant(args, log, args.ybasic_tokenonly, "--ybasic-tokenonly", "build-tokencache",
                                  TOKENONLY_OPTIONS, "the token-cache-only ybasic")


def make_interpreters(args, log):
    interps = [
        Interpreter("ybasic", "ybasic", "bas", [], program_output=ybasic_program_output),
        Interpreter("ybasic-nocache", "ybasic, caches off", "bas", [], program_output=ybasic_program_output),
        Interpreter("ybasic-tokenonly", "ybasic, token cache only", "bas", [],
                    program_output=ybasic_program_output),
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
        if it.name in ("ybasic-nocache", "ybasic-tokenonly") and args.scale_only:
            it.available = False        # the scale figures are of the default console only
            it.note = "not selected"
            continue
        if it.name in YBASIC_NAMES:
            if it.name == "ybasic":
                path, it.note = prepare_ybasic(args, log)
            elif it.name == "ybasic-nocache":
                path, it.note, it.shown = prepare_ybasic_nocache(args, log)
            else:
                path, it.note, it.shown = prepare_ybasic_tokenonly(args, log)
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
        "ybasic-tokenonly": ([], r"\n(\S*ybasic[^\n]*)"),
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
RATIOS = ("ybasic_over_brandy", "bwbasic_over_ybasic", "ybasic_over_python", "nocache_over_ybasic",
          "tokenonly_over_ybasic")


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
        row["tokenonly_over_ybasic"] = ratio(row["ns"].get("ybasic-tokenonly"), row["ns"].get("ybasic"))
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
    goto_cfg = copy.copy(cfg)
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
