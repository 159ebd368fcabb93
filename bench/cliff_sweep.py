#!/usr/bin/env python3
"""The statement cache's cliff sweep: instructions per statement (callgrind) of a FOR loop whose
body is S single-statement lines `X=X+1`, each padded with blanks to W bytes, for S = 4 to 2 000
and W = 8 to 128, with the worst ratio to S = 4 of the same width.

Usage: bench/cliff_sweep.py [--ybasic PATH] [--out FILE] [--quick]
(default build/ybasic and bench/results/cliff_sweep.md). Needs valgrind."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
SIZES = [4, 8, 12, 16, 20, 32, 64, 128, 256, 300, 512, 1024, 1500, 2000]
WIDTHS = [8, 16, 24, 32, 48, 64, 128]
# Statements run at the two counts whose difference gives the slope.
STATEMENTS = (40000, 120000)


def program(size, width, passes):
    line = "X=X+1".ljust(width - 1) + "\n"
    return "X=0\nFOR K=1 TO %d\n%sNEXT K\nPRINT X\nEND\n" % (passes, line * size)


def instructions(console, text, workdir):
    path = os.path.join(workdir, "sweep.bas")
    with open(path, "w") as f:
        f.write(text)
    out = os.path.join(workdir, "callgrind.out")
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, console, path],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
    match = re.search(r"Collected : (\d+)", done.stderr)
    if not match:
        raise RuntimeError("callgrind gave no count:\n" + done.stderr[-2000:])
    return int(match.group(1))


def per_statement(console, size, width, workdir):
    """The slope between two pass counts, over the statements of one pass (the NEXT included)."""
    counts = [max(2, n // size) for n in STATEMENTS]
    if counts[0] == counts[1]:
        counts[1] += 1
    totals = [instructions(console, program(size, width, n), workdir) for n in counts]
    return (totals[1] - totals[0]) / (counts[1] - counts[0]) / size


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--ybasic", default=os.path.join(REPO, "build", "ybasic"))
    p.add_argument("--out", default=os.path.join(HERE, "results", "cliff_sweep.md"))
    p.add_argument("--quick", action="store_true", help="fewer sizes and widths")
    args = p.parse_args()
    if shutil.which("valgrind") is None:
        sys.exit("valgrind is not installed")
    sizes = [4, 16, 32, 300, 2000] if args.quick else SIZES
    widths = [16, 32, 64] if args.quick else WIDTHS
    table = {}
    with tempfile.TemporaryDirectory() as workdir:
        for width in widths:
            for size in sizes:
                table[(size, width)] = per_statement(args.ybasic, size, width, workdir)
                print("S=%d W=%d: %.0f" % (size, width, table[(size, width)]), file=sys.stderr)
    lines = ["# Cliff sweep of the statement cache", "",
             "Instructions per statement (callgrind slope) of a FOR loop over S lines `X=X+1`, each "
             "padded with blanks to W bytes; the NEXT is counted in. Ratio: the worst of a width "
             "over its S = 4.", "",
             "| S | " + " | ".join("W = %d" % w for w in widths) + " |",
             "|---:|" + "---:|" * len(widths)]
    for size in sizes:
        lines.append("| %d | " % size + " | ".join("%.0f" % table[(size, w)] for w in widths) + " |")
    ratios = [max(table[(s, w)] for s in sizes) / table[(sizes[0], w)] for w in widths]
    lines.append("| worst / S = 4 | " + " | ".join("%.2f" % r for r in ratios) + " |")
    lines += ["", "Worst ratio over all widths: %.2f" % max(ratios), ""]
    with open(args.out, "w") as f:
        f.write("\n".join(lines))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
