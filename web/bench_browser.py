#!/usr/bin/python3
"""BM1 to BM8 in the playground page in headless Chromium against the native
console: time per loop iteration, the slope between two loop counts, so
start-up and loading drop out. The page's time is the one it shows for a run
(from Run to the stop report, the worker's slices included). Native and page
runs alternate.

    /usr/bin/python3 web/bench_browser.py build-wasm/playground build/ybasic [--runs 3] [--target 0.5]
"""
import argparse
import math
import pathlib
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import test_page  # noqa: E402  (the page driver and the file server)

PROGRAMS = test_page.ROOT / "bench" / "programs"


def checks(text):
    return [line for line in text.split("\n") if line.startswith("CHECK")]


def native_seconds(console, text, scratch):
    path = scratch / "program.bas"
    path.write_text(text, encoding="latin-1")
    started = time.perf_counter()
    done = subprocess.run([console, str(path)], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, check=False)
    return time.perf_counter() - started, checks(done.stdout.decode("latin-1"))


def page_seconds(page, text):
    page.set_program(text)
    page.run_to_end(timeout=120.0)
    return float(page.js("return document.body.dataset.runMs")) / 1000.0, checks(page.text("output"))


def slopes(native, page, template, low, high, runs):
    """The native and the page's time per iteration. Their runs alternate,
    one native run then one in the page, so a change in the machine's load
    while the benchmark runs touches both alike."""
    best = {}
    seen = {}
    for n in (low, high):
        text = template.replace("@N@", str(n))
        for _ in range(runs):
            for name, measure in (("native", native), ("page", page)):
                took, printed = measure(text)
                best[name, n] = min(best.get((name, n), took), took)
                seen[name] = printed
    per_iteration = lambda name: (best[name, high] - best[name, low]) / (high - low) * 1e9
    return per_iteration("native"), per_iteration("page"), seen["native"], seen["page"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", type=pathlib.Path)
    parser.add_argument("console", type=pathlib.Path)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--target", type=float, default=0.5, help="native seconds at the larger loop count")
    args = parser.parse_args()

    server = test_page.serve(args.folder)
    driver = test_page.open_browser()
    rows = []
    try:
        page = test_page.Page(driver, "http://127.0.0.1:%d/index.html" % server.server_address[1])
        with tempfile.TemporaryDirectory() as scratch_name:
            scratch = pathlib.Path(scratch_name)
            for k in range(1, 9):
                template = (PROGRAMS / ("bm%d.bas" % k)).read_text(encoding="latin-1")
                high = 10000
                while high < 8000000 and native_seconds(args.console, template.replace("@N@", str(high)),
                                                        scratch)[0] < args.target:
                    high *= 2
                low = high // 4
                native, wasm, native_checks, wasm_checks = slopes(
                    lambda t: native_seconds(args.console, t, scratch), lambda t: page_seconds(page, t),
                    template, low, high, args.runs)
                if native_checks != wasm_checks:
                    print("BM%d: the page printed %r, the console %r" % (k, wasm_checks, native_checks))
                    return 1
                rows.append(("BM%d" % k, low, high, native, wasm))
    finally:
        driver.quit()
        server.shutdown()

    print("| Benchmark | loop counts | native ns/iter | browser ns/iter | browser / native |")
    print("|---|---|---|---|---|")
    for name, low, high, native, wasm in rows:
        print("| %s | %d, %d | %.1f | %.1f | %.2f |" % (name, low, high, native, wasm, wasm / native))
    geomean = math.exp(sum(math.log(w / n) for _, _, _, n, w in rows) / len(rows))
    print("\nGeometric mean browser / native over BM1 to BM8: %.2f" % geomean)
    return 0


if __name__ == "__main__":
    sys.exit(main())
