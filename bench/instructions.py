#!/usr/bin/env python3
"""Instructions per iteration, counted by callgrind (repeatable where times on a shared machine
are not): the ybasic consoles with both caches, with the token cache only and with both caches
off, beside Lua 5.4, for BM1 to BM8 and the sieve; and ybasic's far-jump program (a GOSUB whose
target lies after 132 KiB of REM lines) beside the same loop with the target near.

Usage: bench/instructions.py [--out FILE]   (default bench/results/instructions.md)
The consoles are build/ybasic, build-tokencache/ybasic and build-nocache/ybasic as bench/run.sh
builds them; a missing one is left out. Needs valgrind and lua5.4."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
PROGRAMS = os.path.join(HERE, "programs")
BENCHMARKS = ["bm1", "bm2", "bm3", "bm4", "bm5", "bm6", "bm7", "bm8", "sieve"]
CONSOLES = [("ybasic, both caches", "build"), ("ybasic, token cache only", "build-tokencache"),
            ("ybasic, caches off", "build-nocache")]
# Two loop counts per benchmark: the sieve counts whole passes.
COUNTS = {"ybasic": (1000, 5000), "lua": (20000, 100000)}
SIEVE_COUNTS = {"ybasic": (1, 3), "lua": (2, 10)}


def far_jump_program(far):
    """The GOSUB loop of 10^5 passes at @N@; with `far`, the subroutine after 132 KiB of REM lines."""
    text = "K = 0\n10 K = K + 1\nGOSUB 20\nIF K < @N@ THEN GOTO 10\nPRINT K\nEND\n"
    if far:
        rem = "REM " + "x" * 75 + "\n"
        text += rem * (132 * 1024 // len(rem) + 1)
    return text + "20 RETURN\n"


def instructions(argv, program, workdir):
    out = os.path.join(workdir, "callgrind.out")
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + argv + [program],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
    match = re.search(r"Collected : (\d+)", done.stderr)
    if not match:
        raise RuntimeError("callgrind gave no count for %s %s:\n%s" % (argv, program, done.stderr[-2000:]))
    return int(match.group(1))


def per_iteration(argv, template, counts, workdir):
    """The slope of the instruction count between the two loop counts."""
    totals = []
    for n in counts:
        path = os.path.join(workdir, "program_%d" % n + os.path.splitext(template)[1])
        with open(template) as f:
            text = f.read().replace("@N@", str(n)).replace("@OUT@", os.devnull)
        with open(path, "w") as f:
            f.write(text)
        totals.append(instructions(argv, path, workdir))
    return (totals[1] - totals[0]) / (counts[1] - counts[0])


def fmt(v):
    if v is None:
        return "-"
    return "{:,.0f}".format(v).replace(",", " ")


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--out", default=os.path.join(HERE, "results", "instructions.md"))
    args = p.parse_args()
    if shutil.which("valgrind") is None:
        sys.exit("valgrind is not installed")
    consoles = [(label, os.path.join(REPO, folder, "ybasic")) for label, folder in CONSOLES
                if os.access(os.path.join(REPO, folder, "ybasic"), os.X_OK)]
    lua = shutil.which("lua5.4")
    rows = []
    with tempfile.TemporaryDirectory() as workdir:
        for name in BENCHMARKS:
            counts = SIEVE_COUNTS if name == "sieve" else COUNTS
            row = [name.upper() if name != "sieve" else "sieve"]
            for _, path in consoles:
                row.append(per_iteration([path], os.path.join(PROGRAMS, name + ".bas"), counts["ybasic"], workdir))
            row.append(per_iteration([lua], os.path.join(PROGRAMS, name + ".lua"), counts["lua"], workdir)
                       if lua else None)
            rows.append(row)
            print(name, " ".join(fmt(v) for v in row[1:]), flush=True)
        jumps = []
        for far in (False, True):
            template = os.path.join(workdir, "jump_%s.bas" % ("far" if far else "near"))
            with open(template, "w") as f:
                f.write(far_jump_program(far))
            jumps.append([per_iteration([path], template, COUNTS["ybasic"], workdir) for _, path in consoles])
    lines = ["# Instructions per iteration (callgrind)", "",
             "Counted by `bench/instructions.py`: the slope of callgrind's instruction count between two loop "
             "counts, so start-up, loading and the check output cancel. The sieve counts one pass as an "
             "iteration.", "",
             "| Benchmark | " + " | ".join(label for label, _ in consoles) + " | Lua 5.4 |",
             "|---|" + "---:|" * (len(consoles) + 1)]
    for row in rows:
        lines.append("| " + row[0] + " | " + " | ".join(fmt(v) for v in row[1:]) + " |")
    lines += ["", "## Far jump", "",
              "A loop of GOSUBs to a bare RETURN; far: the RETURN lies after 132 KiB of REM lines, more "
              "than the program file's window (8 blocks of 8 KiB).", "",
              "| Program | " + " | ".join(label for label, _ in consoles) + " |",
              "|---|" + "---:|" * len(consoles)]
    for label, values in (("near", jumps[0]), ("far", jumps[1])):
        lines.append("| " + label + " | " + " | ".join(fmt(v) for v in values) + " |")
    lines.append("| far / near | " + " | ".join("%.2f" % (f / n) for n, f in zip(jumps[0], jumps[1])) + " |")
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("written to", args.out)


if __name__ == "__main__":
    main()
