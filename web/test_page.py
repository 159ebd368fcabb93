#!/usr/bin/python3
"""The playground page in headless Chromium: every example runs to the output
its .expected file holds, an error marks the faulty line, Step advances one
line at a time, Stop ends an endless loop within a second, and a worker that
fails is replaced.

    /usr/bin/python3 web/test_page.py build-wasm/playground [--screenshot FILE]

Serves the folder on a free port of 127.0.0.1 while the checks run. Needs
Debian's chromium, chromium-driver and python3-selenium.
"""
import argparse
import functools
import http.server
import json
import pathlib
import sys
import threading
import time
import traceback

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import Select, WebDriverWait

ROOT = pathlib.Path(__file__).resolve().parent.parent
EXAMPLES = ROOT / "examples"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(QuietHandler, directory=str(folder))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def open_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--window-size=1280,860", "--force-device-scale-factor=1"):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def expected_pane_text(expected):
    """The console's expected output without the banner and the time lines:
    the program's output followed by the stop report."""
    lines = expected.split("\n")
    assert lines[1].startswith("ybasic") and lines[2].startswith("Command-line version"), "no banner"
    body = "\n".join(lines[3:])
    tail = "\nStart time=*\nStop  time=*\n"
    assert body.endswith(tail), "no time lines"
    return body[: -len(tail)]


class Page:
    def __init__(self, driver, url):
        self.driver = driver
        driver.get(url)
        self.wait(lambda: self.text("status") == "Ready.", "the engine to load")

    def wait(self, condition, what, timeout=20.0):
        WebDriverWait(self.driver, timeout, poll_frequency=0.02).until(
            lambda _: condition(), message="waiting for " + what)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def text(self, element_id):
        return self.js("return document.getElementById(arguments[0]).textContent", element_id)

    def state(self):
        return self.js("return document.body.dataset.state")

    def marked_line(self):
        return int(self.js("return document.getElementById('program').dataset.highlightLine || '0'"))

    def highlight_kind(self):
        return self.js("return document.getElementById('highlight').className")

    def gutter_mark(self):
        return self.js("const m = document.querySelector('#gutter .marked'); return m ? m.textContent : ''")

    def set_program(self, text, input_text=""):
        self.js("const p = document.getElementById('program'); p.value = arguments[0];"
                "p.dispatchEvent(new Event('input'));"
                "document.getElementById('input').value = arguments[1];", text, input_text)

    def click(self, button):
        # Run and Step wait for the engine, which a replaced worker loads anew.
        self.wait(lambda: not self.js("return document.getElementById(arguments[0]).disabled", button),
                  button + " to be enabled")
        self.driver.find_element("id", button).click()

    def run_to_end(self, timeout=20.0):
        self.click("run")
        self.wait(lambda: self.state() == "idle", "the run to end", timeout)
        return self.text("output") + self.text("report")


def check_examples(page, results):
    listed = json.loads((page.driver.execute_script(
        "return fetch('examples/index.json').then(r => r.text())")))
    listed_files = {entry["file"] for entry in listed}
    for program in sorted(EXAMPLES.glob("*.bas")):
        name = program.stem
        expected_file = program.with_suffix(".expected")
        if not expected_file.exists():
            continue
        if program.with_suffix(".args").exists():
            results.skip("example " + name, "loads more than one program file")
            continue
        if program.name not in listed_files:
            results.fail("example " + name, "missing from the page's example list")
            continue
        select = Select(page.driver.find_element("id", "examples"))
        select.select_by_value(program.name)
        page.wait(lambda: page.js("return document.getElementById('examples').dataset.loaded") == program.name,
                  "the example to load")
        source = program.read_text(encoding="utf-8").replace("\r\n", "\n")
        if page.js("return document.getElementById('program').value") != source:
            results.fail("example " + name, "the editor does not hold the program's text")
            continue
        got = page.run_to_end()
        want = expected_pane_text(expected_file.read_text(encoding="utf-8"))
        results.check("example " + name, got == want, "got %r\nwant %r" % (got, want))


def check_error_marks_line(page, results):
    for program, faulty in (("PRINT 1\nGOTO NOWHERE\nPRINT 3\n", "GOTO NOWHERE"),
                            ("PRINT 1\nPRINT 1 / 0\nPRINT 3\n", "PRINT 1 / 0")):
        page.set_program(program)
        got = page.run_to_end()
        ok = (page.marked_line() == 2 and "error" in page.highlight_kind() and page.gutter_mark() == "2"
              and "Stop by YB exception catch" in got and "String current: " + faulty + "\n" in got)
        results.check("an error marks the faulty line: " + faulty, ok,
                      "line %d (%s, gutter %r), pane %r" % (page.marked_line(), page.highlight_kind(),
                                                            page.gutter_mark(), got))


def check_input_box(page, results):
    page.set_program("INPUT A\nINPUT B$\nPRINT B$; A * 2\n", "21 'x'")
    got = page.run_to_end()
    results.check("INPUT reads the input box one word at a time", got.startswith("x42\n\nStop by stop code"), got)


def check_step(page, results):
    page.set_program("PRINT 'one'\nPRINT 'two'\nPRINT 'three'\n")
    seen = []
    for _ in range(3):
        page.click("step")
        page.wait(lambda: page.state() != "running", "a step to end")
        seen.append((page.state(), page.marked_line(), page.text("output")))
    want = [("paused", 2, "one\n"), ("paused", 3, "one\ntwo\n"), ("paused", 0, "one\ntwo\nthree\n")]
    results.check("Step runs one line per press and marks the next", seen == want,
                  "got %r\nwant %r" % (seen, want))
    page.click("step")
    page.wait(lambda: page.state() == "idle", "the program to end")
    results.check("Step ends the program at its end", "Stop code=ENDFILEEND" in page.text("report"),
                  page.text("report"))


def check_stop(page, results):
    page.set_program("10 GOTO 10\n")
    page.click("run")
    page.wait(lambda: page.state() == "running", "the run to start")
    time.sleep(0.5)
    started = time.monotonic()
    page.click("stop")
    page.wait(lambda: page.state() == "idle", "the stop", timeout=5.0)
    took = time.monotonic() - started
    report = page.text("report")
    results.check("Stop ends 10 GOTO 10 within a second", took < 1.0 and "INTERRUPTEND" in report
                  and page.marked_line() == 1, "took %.3f s, line %d, report %r" % (took, page.marked_line(), report))
    # The engine still runs programs afterwards.
    page.set_program("PRINT 6 * 7\n")
    results.check("a run after Stop works", page.run_to_end().startswith("42\n"), page.text("output"))


def check_failed_worker_is_replaced(page, results):
    # A message the module cannot take (an object for the program text) makes
    # the worker's call fail in JavaScript, as a broken module would.
    page.js("setState('running'); worker.postMessage({type: 'start', program: {length: 5}, input: ''})")
    page.wait(lambda: page.state() == "idle", "the page to replace the worker", timeout=5.0)
    failed = page.text("status")
    page.set_program("PRINT 'again'\n")
    got = page.run_to_end()
    results.check("a failed worker is replaced and the next run works",
                  failed == "The engine failed and was restarted." and got.startswith("again\n"),
                  "status %r, then %r" % (failed, got))


class Results:
    def __init__(self):
        self.passed = self.failed = self.skipped = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print("ok      " + name)
        else:
            self.fail(name, detail)

    def fail(self, name, detail):
        self.failed += 1
        print("FAILED  " + name + "\n        " + detail.replace("\n", "\n        "))

    def skip(self, name, reason):
        self.skipped += 1
        print("skipped " + name + ": " + reason)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", type=pathlib.Path, help="the playground build output")
    parser.add_argument("--screenshot", action="append", default=[], type=pathlib.Path,
                        help="save a picture of the page after a run here (may be repeated)")
    args = parser.parse_args()

    server = serve(args.folder)
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    driver = open_browser()
    results = Results()
    try:
        page = Page(driver, url)
        for check in (check_examples, check_error_marks_line, check_input_box, check_step, check_stop,
                      check_failed_worker_is_replaced):
            try:
                check(page, results)
            except Exception:  # a check that breaks counts as failed; the rest still run
                results.fail(check.__name__, traceback.format_exc())
        if args.screenshot:
            Select(driver.find_element("id", "examples")).select_by_value("hanoi.bas")
            page.wait(lambda: page.js("return document.getElementById('examples').dataset.loaded") == "hanoi.bas",
                      "the example to load")
            page.run_to_end()
            for path in args.screenshot:
                path.parent.mkdir(parents=True, exist_ok=True)
                driver.save_screenshot(str(path))
                print("screenshot: " + str(path))
    finally:
        driver.quit()
        server.shutdown()
    print("browser: %d passed, %d failed, %d skipped" % (results.passed, results.failed, results.skipped))
    return 1 if results.failed else 0


if __name__ == "__main__":
    sys.exit(main())
