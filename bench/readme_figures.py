#!/usr/bin/env python3
"""The speed figures of the README, made from bench/results/results.json alone, so
that they change only with a new benchmark run and never go stale.

    readme_figures.py --check README.md   exit 1 when the README's block differs
    readme_figures.py --write README.md   put the block made from the results in place
"""
import argparse
import json
import os
import sys

BEGIN = "<!-- speed figures: made by bench/readme_figures.py from bench/results/results.json -->"
END = "<!-- end of speed figures -->"
RESULTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "results", "results.json")


def figures(results):
    meta = results["meta"]
    geo = results["summary"]["geomean"]
    rss = results["scale"]["rss"]
    load = results["scale"]["load"]
    return (
        "In the last full run ({date}, source commit {source}), over BM1 to BM8 and the sieve "
        "(geometric mean of the time per loop iteration), ybasic took {brandy:.2f} times brandy's "
        "time and {python:.2f} times Python 3's, and bwbasic took {bwbasic:.0f} times ybasic's. "
        "With both of ybasic's caches off the benchmarks take {nocache:.1f} times as long, with "
        "the token cache only {tokenonly:.1f} times. Programs load (labels and DATA) at "
        "{load:.0f} MB/s, and a {big_mb:.0f} MB program runs in {big_rss:.1f} MB of memory, "
        "like a {small_mb:.0f} MB one ({small_rss:.1f} MB)."
    ).format(
        date=meta["date"].split()[0], source=meta["source"],
        brandy=geo["ybasic_over_brandy"], python=geo["ybasic_over_python"],
        bwbasic=geo["bwbasic_over_ybasic"], nocache=geo["nocache_over_ybasic"],
        tokenonly=geo["tokenonly_over_ybasic"], load=load["mb_per_s"],
        big_mb=rss["big"]["program_mb"], big_rss=rss["big"]["peak_rss_mb"],
        small_mb=rss["small"]["program_mb"], small_rss=rss["small"]["peak_rss_mb"])


def block(results):
    return BEGIN + "\n" + figures(results) + "\n" + END


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    mode = p.add_mutually_exclusive_group(required=True)
    mode.add_argument("--check", metavar="README")
    mode.add_argument("--write", metavar="README")
    p.add_argument("--results", default=RESULTS)
    a = p.parse_args()
    with open(a.results, encoding="utf-8") as f:
        wanted = block(json.load(f))
    path = a.check or a.write
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start:
        print("%s has no block between %r and %r" % (path, BEGIN, END), file=sys.stderr)
        return 1
    current = text[start:end + len(END)]
    if a.write:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text[:start] + wanted + text[end + len(END):])
        return 0
    if current != wanted:
        print("the speed figures of %s are not those of %s; run bench/readme_figures.py --write %s"
              % (path, a.results, path), file=sys.stderr)
        print("wanted:\n" + wanted, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
