#!/usr/bin/python3
"""The playground page in headless Chromium: every example runs to the output
its .expected file holds; errors, steps, breakpoints and the variables panel
show where the program stands; a printing loop stops within 0.5 s with
bounded memory and a million lines finish within 3 times the native
console's time; work survives a reload and a share address; the editor's
keys, the phone layout and the colours hold up.

    /usr/bin/python3 web/test_page.py build-wasm/playground [--console build/ybasic]
                                      [--screenshot FILE] [--screenshots DIR]

Serves the folder on a free port of 127.0.0.1 while the checks run. Needs
Debian's chromium, chromium-driver and python3-selenium. --screenshots saves
the desktop and phone layouts with the variables panel open.
"""
import argparse
import functools
import http.server
import json
import os
import pathlib
import subprocess
import sys
import threading
import time
import traceback

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

ROOT = pathlib.Path(__file__).resolve().parent.parent
EXAMPLES = ROOT / "examples"
DESKTOP = (1366, 768)
PHONE = (390, 844)
AXE = ROOT / "web" / "node_modules" / "axe-core" / "axe.min.js"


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
                 "--window-size=%d,%d" % DESKTOP, "--force-device-scale-factor=1",
                 "--allow-file-access-from-files"):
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


def browser_memory(driver):
    """The resident memory (bytes) of the browser's largest renderer, the
    process that holds the page and its worker."""
    root = driver.service.process.pid
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stat = pathlib.Path("/proc", entry, "stat").read_text()
                parents[int(entry)] = int(stat[stat.rindex(")") + 2:].split()[1])
            except (OSError, ValueError):
                pass
    largest = 0
    for pid in parents:
        ancestor = pid
        while ancestor in parents and ancestor != root:
            ancestor = parents[ancestor]
        if ancestor != root:
            continue
        try:
            if b"--type=renderer" not in pathlib.Path("/proc", str(pid), "cmdline").read_bytes():
                continue
            for line in pathlib.Path("/proc", str(pid), "status").read_text().split("\n"):
                if line.startswith("VmRSS:"):
                    largest = max(largest, int(line.split()[1]) * 1024)
        except OSError:
            pass
    return largest


class Page:
    def __init__(self, driver, url):
        self.driver = driver
        self.url = url
        self.load(url, fresh=True)

    def load(self, url, fresh=False):
        self.driver.get(url)
        if fresh:
            self.js("localStorage.clear()")
            self.driver.get(url)
        self.wait_ready()

    def wait_ready(self):
        self.wait(lambda: self.js("return !document.getElementById('run').disabled"), "the engine to load")

    def wait(self, condition, what, timeout=20.0):
        WebDriverWait(self.driver, timeout, poll_frequency=0.02).until(
            lambda _: condition(), message="waiting for " + what)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def text(self, element_id):
        return self.js("return document.getElementById(arguments[0]).textContent", element_id)

    def value(self, element_id="program"):
        return self.js("return document.getElementById(arguments[0]).value", element_id)

    def state(self):
        return self.js("return document.body.dataset.state")

    def marked_line(self):
        return int(self.js("return document.getElementById('program').dataset.highlightLine || '0'"))

    def highlight_kind(self):
        return self.js("return document.getElementById('highlight').className")

    def gutter_mark(self):
        return self.js("const m = document.querySelector('#gutter .marked'); return m ? m.textContent : ''")

    def set_program(self, text, input_text=""):
        # A new program: no breakpoints of the one before.
        self.js("breakpoints.clear(); const p = document.getElementById('program'); p.value = arguments[0];"
                "p.dispatchEvent(new Event('input'));"
                "document.getElementById('input').value = arguments[1];", text, input_text)

    def click(self, button):
        # Run and Step wait for the engine, which a replaced worker loads anew.
        self.wait(lambda: not self.js("return document.getElementById(arguments[0]).disabled", button),
                  button + " to be enabled")
        self.driver.find_element("id", button).click()

    def settle(self, timeout=20.0):
        self.wait(lambda: self.state() in ("idle", "paused"), "the run to stop", timeout)

    def run_to_end(self, timeout=20.0):
        self.click("run")
        self.wait(lambda: self.state() == "idle", "the run to end", timeout)
        return self.text("output") + self.text("report")

    def choose_example(self, name, again=False):
        # Choosing the example the list shows already fires no change: the list is reset first.
        if again:
            self.js("document.getElementById('examples').value = ''")
        Select(self.driver.find_element("id", "examples")).select_by_value(name)
        self.wait(lambda: self.js("return document.getElementById('examples').dataset.loaded") == name,
                  "the example to load")
        self.js("document.getElementById('examples').dataset.loaded = ''")

    def variables(self):
        """The variables panel as (name, value, changed) rows of its scalars."""
        return [tuple(row) for row in self.js(
            "return [...document.querySelectorAll('#variables .scalars tr')].map(r => "
            "[r.cells[0].textContent, r.cells[1].textContent, r.classList.contains('changed')])")]

    def axe(self, results, state):
        """axe-core (web/node_modules, from web/package-lock.json) on the page
        as it stands: a check that it finds no violations."""
        if not AXE.exists():
            results.skip("axe-core: " + state, "web/node_modules has no axe-core (npm ci in web/)")
            return
        if not self.js("return typeof axe === 'object'"):
            self.js(AXE.read_text(encoding="utf-8"))
        found = self.js("return axe.run(document, {resultTypes: ['violations']}).then((r) => r.violations.map("
                        "(v) => v.id + ': ' + v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')))")
        results.check("axe-core finds no violations: " + state, found == [], "\n".join(found))

    def emulate(self, size, mobile=False, dark=False):
        width, height = size
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})


# --- the checks -----------------------------------------------------------------------


def check_examples(page, results):
    listed = json.loads((page.driver.execute_script(
        "return fetch('examples/index.json').then(r => r.text())")))
    listed_files = {entry["file"] for entry in listed}
    for program in sorted(EXAMPLES.glob("*.bas")):
        name = program.stem
        expected_file = program.with_suffix(".expected")
        if not expected_file.exists():
            continue
        args = program.with_suffix(".args")
        # The page has the standard library on: -x alone is no argument there.
        if args.exists() and args.read_text(encoding="utf-8").strip() != "-x $DIR/" + program.name:
            results.skip("example " + name, "loads more than one program file")
            continue
        if program.name not in listed_files:
            results.fail("example " + name, "missing from the page's example list")
            continue
        page.choose_example(program.name)
        source = program.read_text(encoding="utf-8").replace("\r\n", "\n")
        input_file = program.with_suffix(".in")
        want_input = input_file.read_text(encoding="utf-8") if input_file.exists() else ""
        if page.value() != source or page.value("input") != want_input:
            results.fail("example " + name, "the editor or the input box does not hold the example's text")
            continue
        page.click("run")
        # An example may end at a breakpoint, where the console ends too.
        page.settle()
        got = page.text("output") + page.text("report")
        want = expected_pane_text(expected_file.read_text(encoding="utf-8"))
        results.check("example " + name, got == want, "got %r\nwant %r" % (got, want))
        if page.state() == "paused":
            page.click("stop")
            page.wait(lambda: page.state() == "idle", "the stop")


def check_messages(page, results):
    """The status speaks to people; the report pane stays the console's."""
    cases = [
        # program, status, marked line, column mark, report holds
        ("PRINT 1\nGOTO NOWHERE\nPRINT 3\n", "Error at line 2, column 6: Label not found in GOTO or GOSUB operator", 2, 6,
         "String current: GOTO NOWHERE\n"),
        ("PRINT 1\nPRINT 1 / 0\nPRINT 3\n", "Error at line 2, column 9: Divide by zero", 2, 9,
         "String current: PRINT 1 / 0\n"),
        ("print 'hello'\n", "Error at line 1, column 7: Missing '='. Keywords are written in capitals: PRINT, "
         "not print.", 1, 7, "String current: print 'hello'\n"),
        ("PRINT 1\nREM it's here\nPRINT 2\n", "Error at line 2, column 7: String do not have right quote. Line 2 is "
         "a REM with a lone quote: REM lines are read as words too, so the quote starts a string.", 2, 7,
         "code error= 57"),
        ("PRINT 'a'\n", "Finished", 0, 0, "Stop code=ENDFILEEND"),
        ("PRINT 'a'\nEND\n", "Finished", 2, 0, "Stop code=ENDOPERATORDETECT"),
    ]
    for program, status, line, column, in_report in cases:
        page.set_program(program)
        page.run_to_end()
        got = (page.text("status"), page.marked_line(),
               int(page.js("return document.getElementById('program').dataset.errorColumn || '0'")))
        ok = ((got[0] == status if status.startswith("Error") else got[0].startswith(status)) and got[1] == line and got[2] == column
              and in_report in page.text("report") and ("error" in page.highlight_kind()) == (column > 0))
        results.check("status for %r" % program, ok, "got %r, report %r" % (got, page.text("report")))
    page.set_program("INPUT A\nINPUT B$\nPRINT B$; A * 2\n", "21 'x'")
    got = page.run_to_end()
    results.check("INPUT reads the input box one word at a time", got.startswith("x42\n\nStop by stop code"), got)


def check_step(page, results):
    page.set_program("PRINT 'one'\nPRINT 'two'\nPRINT 'three'\n")
    seen = []
    for _ in range(4):
        page.click("step")
        page.settle()
        seen.append((page.state(), page.marked_line(), page.text("output")))
        if len(seen) == 1:
            first_status = page.text("status")
    # The first Step stops before line 1 runs.
    want = [("paused", 1, ""), ("paused", 2, "one\n"), ("paused", 3, "one\ntwo\n"), ("paused", 0, "one\ntwo\nthree\n")]
    results.check("Step stops before line 1, then runs one line per press and marks the next",
                  seen == want and first_status.startswith("Stopped at line 1: the next line to run"),
                  "got %r, %r\nwant %r" % (seen, first_status, want))
    page.click("step")
    page.wait(lambda: page.state() == "idle", "the program to end")
    results.check("Step ends the program at its end", "Stop code=ENDFILEEND" in page.text("report"),
                  page.text("report"))


def check_debugger(page, results):
    """Breakpoints clicked in the gutter, run to the cursor, step over, and
    the variables panel with its changed values."""
    program = ("X = 5\nS$ = 'hi'\nDIM A%(3)\nFOR I% = 1 TO 3\n  A%(I%) = I% * 10\nNEXT I%\n"
               "GOSUB TWICE\nPRINT X\nEND\nTWICE: X = X * 2\nRETURN\n")
    page.set_program(program)
    # A click on the number of line 5.
    gutter = page.driver.find_element("id", "gutter")
    top = page.js("const s = getComputedStyle(arguments[0]); return parseFloat(s.paddingTop) +"
                  " 4.5 * parseFloat(getComputedStyle(document.getElementById('program')).lineHeight)", gutter)
    ActionChains(page.driver).move_to_element_with_offset(gutter, 0, 0).perform()
    ActionChains(page.driver).move_to_element_with_offset(
        gutter, 0, int(top - gutter.size["height"] / 2)).click().perform()
    marked = page.js("return [...document.querySelectorAll('#gutter .bp')].map(e => e.textContent)")
    page.click("run")
    page.settle()
    first = (page.state(), page.marked_line(), page.text("status"), "Stop code=BREAKPOINTEND" in page.text("report"))
    vars_first = page.variables()
    page.click("run")
    page.settle()
    second = (page.marked_line(), page.variables())
    results.check("a clicked breakpoint stops the run at its line, each time through",
                  marked == ["5"] and first[:2] == ("paused", 5) and first[2].startswith("Stopped at line 5: breakpoint")
                  and first[3] and second[0] == 5,
                  "marked %r, first %r, second %r" % (marked, first, second[0]))
    results.check("the variables panel at a stop, changed values marked",
                  ("I%", "1", False) in vars_first and ("S$", "'hi'", False) in vars_first
                  and ("I%", "2", True) in second[1] and ("X", "5", False) in second[1]
                  and "A%(3)" in page.text("variables"),
                  "first %r, second %r, panel %r" % (vars_first, second[1], page.text("variables")))
    cells = page.js("return [...document.querySelectorAll('#variables .array td')].map(c => [c.firstChild."
                    "textContent, c.lastChild.textContent, c.classList.contains('changed')])")
    results.check("an array as a table of its elements", cells == [["1", "10", True], ["2", "0", False],
                                                                    ["3", "0", False]],
                  repr(cells))
    # Clear the breakpoint (F9 on its line), put the cursor on line 7 and run to it.
    page.js("const p = document.getElementById('program'); const at = p.value.split('\\n').slice(0, 4)"
            ".join('\\n').length + 1; p.focus(); p.setSelectionRange(at, at);")
    ActionChains(page.driver).send_keys(Keys.F9).perform()
    page.js("const p = document.getElementById('program'); const at = p.value.split('\\n').slice(0, 6)"
            ".join('\\n').length + 1; p.setSelectionRange(at, at);")
    page.click("run-to")
    page.settle()
    at_seven = (page.marked_line(), page.js("return document.querySelectorAll('#gutter .bp').length"),
                page.text("status").startswith("Reached line 7."))
    page.click("step-over")
    page.settle()
    over = (page.marked_line(), page.variables())
    page.axe(results, "stopped, the variables panel filled")
    results.check("run to the cursor, then step over a GOSUB",
                  at_seven == (7, 0, True) and over[0] == 8 and ("X", "10", True) in over[1],
                  "at %r, after step over %r" % (at_seven, over))
    page.click("run")
    page.wait(lambda: page.state() == "idle", "the end")
    results.check("the variables panel at END shows what END discarded",
                  ("X", "10", False) in page.variables() and page.text("status").startswith("Finished"),
                  repr(page.variables()))


def check_live_input(page, results):
    """INPUT with the Input box empty asks under the output: a guessing game
    played to its end by halving, wrong answers explained at the answer."""
    page.js("window.confirm = () => true")
    page.choose_example("guess_number.bas", again=True)
    page.js("document.getElementById('input').value = ''")
    page.click("run")
    low, high, guesses, wrong = 1, 100, 0, []
    while guesses < 10:
        page.wait(lambda: page.state() in ("input", "idle"), "a question or the end")
        if page.state() == "idle":
            break
        if guesses == 0:
            # Answers the engine cannot read as an int are explained and asked again.
            for answer in ("fifty", "'50'"):
                page.js("const a = document.getElementById('answer'); a.value = arguments[0];"
                        "document.getElementById('send').click()", answer)
                wrong.append((page.state(), page.text("answer-hint"),
                              page.js("return document.activeElement.id")))
            page.axe(results, "INPUT asked, a wrong answer explained")
        tail = page.text("output").rstrip("\n").split("\n")
        if len(tail) >= 2 and tail[-2] == "Too low.":
            low = guess + 1
        elif len(tail) >= 2 and tail[-2] == "Too high.":
            high = guess - 1
        guess = (low + high) // 2
        answer = page.driver.find_element("id", "answer")
        answer.clear()
        answer.send_keys(str(guess), Keys.ENTER)
        guesses += 1
        page.wait(lambda: page.state() != "input" or page.js(
            "return document.getElementById('answer').value") == "", "the answer to go")
    page.wait(lambda: page.state() == "idle", "the game to end")
    out = page.text("output")
    results.check("a guessing game played to its end, each guess asked while the program runs",
                  "Right: " in out and out.count("Your guess?") == guesses and page.text("status").startswith("Finished")
                  and "Stop code=ENDFILEEND" in page.text("report"),
                  "%d guesses, output %r, status %r" % (guesses, out[-200:], page.text("status")))
    results.check("answers of the wrong type are explained at the answer and asked again",
                  wrong == [("input", "type a number.", "answer"), ("input", "type a number, without quotes.", "answer")],
                  repr(wrong))
    page.set_program("INPUT N$\nPRINT 'Hello, '; N$\n")
    page.click("run")
    page.wait(lambda: page.state() == "input", "the question")
    page.js("const a = document.getElementById('answer'); a.value = 'Ann'; document.getElementById('send').click()")
    hint = page.text("answer-hint")
    page.js("const a = document.getElementById('answer'); a.value = \"'Ann'\"; document.getElementById('send').click()")
    page.wait(lambda: page.state() == "idle", "the end")
    results.check("text without quotes asks for quotes; quoted, the run goes on",
                  hint == "put text in quotes: 'Ann'." and page.text("output") == "'Ann'\nHello, Ann\n",
                  "hint %r, output %r" % (hint, page.text("output")))
    # An answer from the Input box the engine cannot read is blamed on the answer, not on N$.
    page.set_program("INPUT N$\nPRINT N$\n", "Ann")
    page.run_to_end()
    status = page.text("status")
    column = int(page.js("return document.getElementById('program').dataset.errorColumn || '0'"))
    results.check("a wrong answer from the Input box is explained as the answer's",
                  status.startswith("Error at line 1: the answer Ann from the Input box cannot be read")
                  and "put text in quotes: 'Ann'" in status and column == 0, "status %r, column %d" % (status, column))
    # Stop while the program waits ends it.
    page.set_program("INPUT X\n")
    page.click("run")
    page.wait(lambda: page.state() == "input", "the question")
    page.click("stop")
    page.wait(lambda: page.state() == "idle", "the stop")
    results.check("Stop while INPUT waits ends the program", "INTERRUPTEND" in page.text("report")
                  and page.js("return document.getElementById('ask').hidden"), page.text("report"))


def check_paste_breakpoints(page, results):
    """A paste over the whole text clears the breakpoints; one over some lines clears theirs."""
    page.set_program("PRINT 1\nPRINT 2\nPRINT 3\nPRINT 4\nPRINT 5\n")
    paste = ("const p = document.getElementById('program'); p.focus(); p.setSelectionRange(arguments[0], arguments[1]);"
             "const d = new DataTransfer(); d.setData('text/plain', arguments[2]);"
             "p.dispatchEvent(new InputEvent('beforeinput', {inputType: 'insertFromPaste', dataTransfer: d, bubbles: true,"
             " cancelable: true}));"
             "document.execCommand('insertText', false, arguments[2]); return [...breakpoints].sort((a, b) => a - b)")
    page.js("toggleBreakpoint(2); toggleBreakpoint(3); toggleBreakpoint(5)")
    # Lines 2 and 3 replaced by two new lines: their breakpoints go, line 5's stays.
    some = page.js(paste, 8, 24, "PRINT 'a'\nPRINT 'b'\n")
    whole = page.js(paste, 0, len(page.value()), "PRINT 'new'\nPRINT 'program'\n")
    page.click("run")
    page.wait(lambda: page.state() == "idle", "the end")
    results.check("a paste clears the breakpoints of the lines it replaced, all of them over the whole text",
                  some == [5] and whole == [] and page.text("status").startswith("Finished"),
                  "after the first paste %r, after the second %r, status %r" % (some, whole, page.text("status")))


def check_phone_run(page, results):
    """At 390 x 844 with touch: Run shows the status and the output's end,
    and the run bar stays reachable once the page is scrolled to the output."""
    try:
        page.emulate(PHONE, mobile=True)
        page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        page.load(page.url)
        page.set_program("FOR I% = 1 TO 40\n  PRINT 'line '; I%\nNEXT I%\n")
        page.js("window.scrollTo(0, 0)")
        page.click("run")
        page.wait(lambda: page.state() == "idle", "the end")
        time.sleep(0.2)
        seen = page.js("""const s = document.getElementById('status').getBoundingClientRect();
            const o = document.getElementById('output').getBoundingClientRect();
            const r = document.getElementById('runbar').getBoundingClientRect();
            const run = document.getElementById('run').getBoundingClientRect();
            return [s.top >= r.bottom - 1 && s.bottom <= innerHeight, o.bottom <= innerHeight + 1,
                    run.top >= 0 && run.bottom <= innerHeight, scrollY > 0]""")
        results.check("at 390 x 844 after Run the status and the output's end are in view, Run on screen",
                      seen == [True, True, True, True], repr(seen))
        hints = page.js("const v = (s) => getComputedStyle(document.querySelector(s)).display !== 'none';"
                        "return [v('.touch-hints'), v('.key-hints')]")
        results.check("a touch screen shows touch hints, not key hints", hints == [True, False], repr(hints))
        page.axe(results, "phone with touch, after a run")
    finally:
        page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        page.emulate(DESKTOP)
        page.load(page.url)


def check_colours_and_findings(page, results):
    """The grammar colours each kind of token; the checker's findings are
    underlined at their place, listed, and shown at the caret."""
    page.set_program("REM kinds\nTWO: PRINT ABS(-2); 'two'\nGOTO TWO\n")
    page.wait(lambda: page.js("return !!document.querySelector('#colours .c-label')"), "the colours")
    kinds = page.js("return ['c-kw', 'c-fn', 'c-str', 'c-num', 'c-label', 'c-rem'].filter("
                    "(k) => !document.querySelector('#colours .' + k))")
    texts = page.js("return [...document.querySelectorAll('#colours span span')].map((e) => [e.className, e.textContent])")
    results.check("the editor colours keywords, built-ins, strings, numbers, labels and REM",
                  kinds == [] and ["c-fn", "ABS"] in texts and ["c-label", "TWO"] in texts and ["c-kw", "GOTO"] in texts,
                  "missing %r, spans %r" % (kinds, texts))
    cases = [
        # program, code, line, column (characters, from 1), error
        ("PRINT 'hi\nPRINT 2\n", "E57", 1, 7, True),
        ("X = 1e-5\nPRINT X\n", "W3", 1, 5, False),
        ("X = 1: PRINT X\n", "E94", 1, 6, False),
    ]
    for program, code, line, column, error in cases:
        page.set_program(program)
        page.wait(lambda: code in page.text("problems"), "the finding " + code, timeout=5)
        underlined = page.js("return document.querySelectorAll('#colours .d-error, #colours .d-warn').length")
        at = page.js("const p = document.getElementById('program'); const at = p.value.split('\\n').slice(0, arguments[0] - 1)"
                     ".join('\\n').length + (arguments[0] > 1 ? 1 : 0) + arguments[1] - 1; p.focus(); p.setSelectionRange(at, at);"
                     "p.dispatchEvent(new MouseEvent('click')); return document.getElementById('problem-at').textContent",
                     line, column)
        if code == "W3":
            page.axe(results, "a finding listed and shown at the caret")
        results.check("finding %s at line %d, column %d: underlined, listed, shown at the caret" % (code, line, column),
                      underlined > 0 and ("Line %d, column %d" % (line, column)) in page.text("problems")
                      and code in at, "underlined %r, list %r, at caret %r" % (underlined, page.text("problems"), at))
    # Run, the two load errors are placed and explained as the checker places them.
    for program, code, status in (("PRINT 'hi\nPRINT 2\n", "E57", "Error at line 1, column 7: String do not have right quote. "
                                                      "The string opened here has no closing quote on its line."),
                                  ("X = 1: PRINT X\n", "E94", "Error at line 1, column 6: Sintax error during load program. "
                                                  "A colon does not separate statements")):
        page.set_program(program)
        page.wait(lambda: code in page.text("problems"), "the findings", timeout=5)
        page.run_to_end()
        results.check("run, %r is placed and explained" % program,
                      page.text("status").startswith(status) and page.marked_line() == 1, page.text("status"))


def check_output_tools(page, results):
    """A flood cut at a line start, Copy, Ctrl+A in the output, a mistyped
    Break name, a missing example, the focus ring and the toggles."""
    page.set_program("FOR I% = 1 TO 20000\n  PRINT 'HELLO'\nNEXT I%\n")
    page.run_to_end()
    first = page.text("output").split("\n")[0]
    results.check("after a flood the output pane starts at a line start", first == "HELLO"
                  and "earlier characters" in page.text("output-dropped"), repr(page.text("output")[:20]))
    page.set_program("PRINT 'one'\nPRINT 'two'\n")
    page.run_to_end()
    page.driver.find_element("id", "output").click()
    ActionChains(page.driver).key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL).perform()
    selected = page.js("return getSelection().toString()")
    results.check("Ctrl+A in the output selects the output alone", selected.rstrip("\n") == "one\ntwo", repr(selected))
    page.driver.execute_cdp_cmd("Browser.grantPermissions", {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"],
                                                            "origin": page.url.rsplit("/", 1)[0]})
    page.click("copy")
    page.wait(lambda: "copied" in page.text("status") or "selected" in page.text("status"), "the copy")
    copied = page.js("return navigator.clipboard.readText().catch(() => getSelection().toString())")
    results.check("Copy puts the output on the clipboard", copied.rstrip("\n") == "one\ntwo", repr(copied))
    page.js("document.getElementById('break-name').value = 'GOTOO';"
            "document.getElementById('break-before').checked = true")
    page.run_to_end()
    field = page.js("const f = document.getElementById('break-name'); return [f.getAttribute('aria-invalid'),"
                    " document.activeElement === f, document.getElementById('breaks').open]")
    page.axe(results, "the Break field marked")
    results.check("a mistyped Break name is marked in the Break field, not on line 1",
                  field == ["true", True, True] and page.marked_line() == 0 and "GOTOO" in page.text("status"),
                  "field %r, line %d, status %r" % (field, page.marked_line(), page.text("status")))
    page.js("document.getElementById('break-name').value = ''; document.getElementById('break-before').checked = false;"
            "document.getElementById('breaks').open = false")
    before = page.value()
    page.js("window.confirm = () => true")
    page.js("const o = document.createElement('option'); o.value = 'missing.bas'; o.textContent = 'missing';"
            "document.getElementById('examples').append(o)")
    Select(page.driver.find_element("id", "examples")).select_by_value("missing.bas")
    page.wait(lambda: page.js("return document.getElementById('examples').dataset.loaded") == "failed", "the failure")
    page.js("document.getElementById('examples').dataset.loaded = ''; document.querySelector('option[value=\"missing.bas\"]').remove()")
    results.check("a missing example is reported and not loaded", page.value() == before
                  and "could not be loaded" in page.text("status") and "404" in page.text("status"), page.text("status"))
    for dark in (False, True):
        page.emulate(DESKTOP, dark=dark)
        rings = page.js("""const parse = (c) => (c.match(/[\\d.]+/g) || []).map(Number).slice(0, 3);
            const b = document.getElementById('share'); b.focus();
            const header = [parse(getComputedStyle(b).outlineColor), parse(getComputedStyle(document.querySelector('header')).backgroundColor)];
            const i = document.getElementById('input'); i.focus();
            const body = [parse(getComputedStyle(i).outlineColor), parse(getComputedStyle(document.body).backgroundColor)];
            return [header, body]""")
        low = [round(contrast(a, b), 2) for a, b in rings if contrast(a, b) < 3]
        results.check("focus ring at least 3:1 against the page and the header, %s theme" % ("dark" if dark else "light"),
                      low == [], repr(low))
    page.emulate(DESKTOP)
    markers = page.js("return ['breaks', 'variables-panel', 'problems-panel'].map((id) => getComputedStyle("
                      "document.querySelector('#' + id + ' > summary'), '::before').content)")
    results.check("the toggles show a turning triangle", all(m not in ("none", "normal", "") for m in markers), repr(markers))


def check_help(page, results):
    """The Help panel: the reference from docs/language.md, searchable, and
    opened at an error's entry from the status."""
    page.click("help")
    page.wait(lambda: page.js("return document.querySelectorAll('#help-body .help-section').length") > 20, "the reference")
    total = page.js("return document.querySelectorAll('#help-body .help-section').length")
    search = page.driver.find_element("id", "help-search")
    search.send_keys("GOSUB")
    shown = page.js("return [...document.querySelectorAll('#help-body .help-section')].filter((s) => !s.hidden)"
                    ".map((s) => s.textContent.toLowerCase().includes('gosub'))")
    page.axe(results, "the Help panel open, searched")
    results.check("the Help panel holds the language reference and its search finds sections",
                  0 < len(shown) < total and all(shown) and "GOSUB and RETURN" in page.text("help-body"),
                  "%d of %d sections" % (len(shown), total))
    page.click("help-close")
    page.set_program("PRINT 1 / 0\n")
    page.run_to_end()
    page.driver.find_element("css selector", "#status-help a").click()
    page.wait(lambda: page.js("return !!document.querySelector('#error-1.help-target')"), "the error's entry")
    entry = page.js("const e = document.getElementById('error-1'); const b = document.getElementById('help-body')"
                    ".getBoundingClientRect(); const r = e.getBoundingClientRect();"
                    "return [e.textContent.includes('Divide by zero'), r.top >= b.top - 1 && r.top < b.bottom]")
    results.check("an error's status links to its entry in the reference", entry == [True, True], repr(entry))
    page.click("help-close")
    page.set_program("X = 1e-5\n")
    page.wait(lambda: "W3" in page.text("problems"), "the finding")
    page.driver.find_element("css selector", "#problems .help-link").click()
    page.wait(lambda: page.js("return !!document.querySelector('#warning-W3.help-target')"), "the warning's entry")
    results.check("a finding links to its entry", True)
    page.click("help-close")


def check_embed(page, results):
    """Two embedded playgrounds on one lesson page keep their own work over a reload."""
    lesson = page.url.rsplit("/", 1)[0] + "/lesson.html"
    driver = page.driver
    driver.get(lesson)
    page.js("localStorage.clear()")
    driver.get(lesson)
    frames = driver.find_elements("tag name", "iframe")
    programs = ["PRINT 'first frame'\n", "PRINT 'second frame'\n"]
    compact = []
    for frame, program in zip(frames, programs):
        driver.switch_to.frame(frame)
        page.wait_ready()
        compact.append(page.js("return document.getElementById('examples').offsetParent === null"))
        page.set_program(program)
        if not compact[1:]:
            page.axe(results, "embedded in a lesson page")
        page.js("save()")
        driver.switch_to.default_content()
    driver.refresh()
    kept = []
    for frame in driver.find_elements("tag name", "iframe"):
        driver.switch_to.frame(frame)
        page.wait_ready()
        kept.append(page.value())
        driver.switch_to.default_content()
    keys = sorted(page.js("return Object.keys(localStorage)"))
    results.check("two embedded frames keep their own work over a reload, without the example list",
                  kept == programs and compact == [True, True]
                  and keys == ["ybasic.playground.loops-1", "ybasic.playground.loops-2"],
                  "kept %r, compact %r, keys %r" % (kept, compact, keys))
    page.load(page.url)


def check_offline(page, results, folder):
    """A copy opened once works without its server: loaded, the server gone, reloaded and run."""
    server = serve(folder)
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    try:
        page.driver.get(url)
        page.wait_ready()
        page.wait(lambda: page.js("return navigator.serviceWorker.controller !== null"), "the service worker")
        page.wait(lambda: page.js("return caches.open('ybasic-playground-1').then((c) => Promise.all("
                                  "['ybasic.wasm', 'help.json', 'worker.js'].map((f) => c.match(f))))"
                                  ".then((found) => found.every(Boolean))"), "the cache")
    finally:
        server.shutdown()
        server.server_close()
    page.driver.refresh()
    page.wait_ready()
    page.set_program("PRINT 'offline'\n")
    got = page.run_to_end()
    results.check("offline: reloaded without the server, the page loads and runs", got.startswith("offline\n"), got[:80])
    page.load(page.url)


def check_break_example(page, results):
    """The debugging example with Break set before GOSUB: each call stops."""
    page.js("window.confirm = () => true")
    page.choose_example("debugging.bas", again=True)
    page.js("document.getElementById('break-name').value = 'GOSUB';"
            "document.getElementById('break-before').checked = true")
    seen = []
    for _ in range(2):
        page.click("run")
        page.settle()
        seen.append((page.marked_line(), page.text("status").split(".")[0]))
    page.click("stop")
    page.wait(lambda: page.state() == "idle", "the stop")
    page.js("document.getElementById('break-name').value = '';"
            "document.getElementById('break-before').checked = false")
    results.check("Break before GOSUB stops at each call", seen == [(6, "Stopped at line 6: before GOSUB")] * 2,
                  repr(seen))


def check_printing_loop(page, results):
    """Stop on an endless PRINT loop: the page answers, ends it within 0.5 s,
    and the browser's memory stays bounded."""
    page.set_program("10 PRINT 'spam'\nGOTO 10\n")
    # What the renderer holds before the flood: the earlier rows' pages and
    # modules stay in it, so the check is that the flood's memory levels off.
    before = browser_memory(page.driver)
    page.click("run")
    page.wait(lambda: page.state() == "running", "the run to start")
    samples = []
    answers = []
    for _ in range(12):
        time.sleep(0.25)
        started = time.monotonic()
        page.js("return 1")
        answers.append(time.monotonic() - started)
        samples.append(browser_memory(page.driver))
    peak = max(samples)
    # Bounded: the output pane keeps its last 4 KiB, and what the flood's
    # garbage adds before the collector takes it back (a sawtooth of about
    # 100 MB here) stays well under 200 MB.
    settled = peak - before < 200e6
    pane = len(page.text("output"))
    started = time.monotonic()
    page.click("stop")
    page.wait(lambda: page.state() == "idle", "the stop", timeout=5.0)
    took = time.monotonic() - started
    ok = (took < 0.5 and max(answers) < 0.25 and settled and peak < 600e6 and pane <= 64 * 1024
          and "INTERRUPTEND" in page.text("report") and "earlier characters" in page.text("output-dropped"))
    results.check("Stop ends a printing loop within 0.5 s, memory bounded", ok,
                  "stop %.3f s, slowest answer %.3f s, renderer %.0f MB (%.0f MB before the run; %s), pane %d chars, status %r"
                  % (took, max(answers), peak / 1e6, before / 1e6, " ".join("%.0f" % (m / 1e6) for m in samples),
                     pane, page.text("status")))
    results.note("printing loop: Stop %.0f ms, renderer at most %.0f MB, %.0f MB before the run"
                 % (took * 1000, peak / 1e6, before / 1e6))


def check_million_lines(page, results, console):
    program = "FOR I% = 1 TO 1000000\nPRINT I%\nNEXT I%\n"
    want_size = sum(len(str(i)) + 1 for i in range(1, 1000001))
    if console is None or not console.exists():
        results.skip("1 000 000 lines within 3 times native", "no native console given")
        return
    scratch = pathlib.Path(os.environ.get("TMPDIR", "/tmp"), "ybasic-million-%d.bas" % os.getpid())
    scratch.write_text(program)
    native, browser = [], []
    try:
        page.set_program(program)
        # Native and browser runs alternate, so a change in the machine's load touches both.
        for _ in range(5):
            started = time.perf_counter()
            subprocess.run([str(console), str(scratch)], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                           check=False)
            native.append(time.perf_counter() - started)
            page.run_to_end(timeout=60.0)
            browser.append(float(page.js("return document.body.dataset.runMs")) / 1000.0)
    finally:
        scratch.unlink()
    # What Download saves, without saving it: the file's blob, caught on its way to the link.
    size = page.js("""const make = URL.createObjectURL, click = HTMLAnchorElement.prototype.click;
        let saved = -1;
        URL.createObjectURL = (blob) => { saved = blob.size; return make(blob); };
        HTMLAnchorElement.prototype.click = function () {};
        document.getElementById('download').click();
        URL.createObjectURL = make;
        HTMLAnchorElement.prototype.click = click;
        return saved;""")
    tail = page.text("output")[-16:]
    ratio = min(browser) / min(native)
    results.check("1 000 000 lines within 3 times native", ratio <= 3.0 and size == want_size
                  and tail.endswith("\n999999\n1000000\n"),
                  "browser %.3f s, native %.3f s (%.2f times), %d of %d characters kept, tail %r"
                  % (min(browser), min(native), ratio, size, want_size, tail))
    results.note("1 000 000 lines: browser %.3f s, native %.3f s, %.2f times" % (min(browser), min(native), ratio))


def check_work_kept(page, results):
    program = "REM kept\nPRINT 'é' ; 1\n"
    page.set_program(program, "7")
    page.js("toggleBreakpoint(2)")
    page.load(page.url)
    kept = (page.value(), page.value("input"), page.js("return [...breakpoints]"))
    results.check("a reload keeps the program, its input and its breakpoints", kept == (program, "7", [2]),
                  repr(kept))
    page.click("share")
    page.wait(lambda: "#z=" in page.driver.current_url, "the share address")
    address = page.driver.current_url
    page.js("localStorage.clear()")
    page.set_program("PRINT 'other'\n")
    page.js("window.confirm = () => true")
    page.load(address)
    shared = (page.value(), page.value("input"), page.js("return [...breakpoints]"))
    results.check("a share address round-trips", shared == kept, "%r from %s" % (shared, address))
    # An edit takes the address away, so it never shows an older program.
    page.set_program("PRINT 2\n")
    results.check("an edit clears the share address", "#" not in page.driver.current_url, page.driver.current_url)


def check_library_toggle(page, results):
    """The standard library is on by default; the toggle turns it off, and share links keep it."""
    page.js("localStorage.clear()")
    page.load(page.url, fresh=True)
    results.check("the standard library is on by default", page.js("return document.getElementById('library').checked") is True, "")
    page.set_program("PRINT MID$('abc', 2, 1); MOD%(7, 4)\n")
    got = page.run_to_end()
    results.check("a program calls the library", got.startswith("b3\n"), repr(got))
    page.driver.find_element("id", "library").click()
    page.set_program("MID$ = 'free' PRINT MID$\n")
    got = page.run_to_end()
    results.check("with the library off its names are variables", got.startswith("free\n"), repr(got))
    page.click("share")
    page.wait(lambda: "#z=" in page.driver.current_url, "the share address")
    address = page.driver.current_url
    page.js("localStorage.clear()")
    page.load(page.url, fresh=True)
    page.js("window.confirm = () => true")
    page.load(address)
    results.check("a share address keeps the library turned off", page.js("return document.getElementById('library').checked") is False,
                  address)
    page.driver.find_element("id", "library").click()
    page.js("localStorage.clear()")


def check_example_restore(page, results):
    page.choose_example("counting.bas")
    original = page.value()
    page.set_program(original + "PRINT 'mine'\n")
    # The list shows an edited example as the reader's own program, so choosing it again is a change.
    listed = page.js("return document.getElementById('examples').value")
    page.js("window.asked = ''; window.confirm = (m) => { window.asked = m; return true; }")
    page.choose_example("counting.bas")
    asked = page.js("return window.asked")
    restored = page.value() == original
    page.js("window.asked = ''")
    page.choose_example("squares.bas")
    unasked = page.js("return window.asked") == ""
    results.check("choosing an example again restores it, asking first when the editor holds changes",
                  listed == "" and asked != "" and restored and unasked,
                  "listed %r, asked %r, restored %r, unasked %r" % (listed, asked, restored, unasked))


def check_keys(page, results):
    """Tab and Shift+Tab indent and outdent the selected lines and Ctrl+Z
    undoes both; Ctrl+M lets Tab leave the editor; Ctrl+Enter runs and
    Escape stops; a focused button shows its ring."""
    page.set_program("A = 1\nB = 2\nC = 3\n")
    box = page.driver.find_element("id", "program")
    box.click()
    chain = ActionChains(page.driver)
    chain.key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL).send_keys(Keys.TAB).perform()
    indented = page.value()
    ActionChains(page.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
    outdented = page.value()
    ActionChains(page.driver).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform()
    undone_once = page.value()
    ActionChains(page.driver).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform()
    undone_twice = page.value()
    got = (indented, outdented, undone_once, undone_twice)
    want = ("  A = 1\n  B = 2\n  C = 3\n", "A = 1\nB = 2\nC = 3\n", "  A = 1\n  B = 2\n  C = 3\n",
            "A = 1\nB = 2\nC = 3\n")
    results.check("Tab, Shift+Tab and Ctrl+Z on the selected lines", got == want, "got %r" % (got,))

    ActionChains(page.driver).key_down(Keys.CONTROL).send_keys("m").key_up(Keys.CONTROL).send_keys(Keys.TAB).perform()
    left = page.js("return document.activeElement.id")
    ring = page.js("return getComputedStyle(document.activeElement).outlineStyle")
    box.click()
    ActionChains(page.driver).key_down(Keys.CONTROL).send_keys("m").key_up(Keys.CONTROL).perform()
    results.check("Ctrl+M lets Tab move the focus, with a visible ring", left == "problems-title" and ring != "none",
                  "focus on %r, outline %r" % (left, ring))

    # Breakpoints move with their lines: a line end typed above, then taken away.
    page.set_program("A = 1\nB = 2\nC = 3\n")
    page.js("toggleBreakpoint(3); const p = document.getElementById('program'); p.focus(); p.setSelectionRange(0, 0)")
    moved = []
    for keys in ((Keys.ENTER,), (Keys.BACKSPACE,), (Keys.END, Keys.DELETE)):
        ActionChains(page.driver).send_keys(*keys).perform()
        moved.append(page.js("return [...breakpoints]"))
    results.check("breakpoints move with their lines", moved == [[4], [3], [2]], repr(moved))

    page.set_program("10 GOTO 10\n")
    box.click()
    ActionChains(page.driver).key_down(Keys.CONTROL).send_keys(Keys.ENTER).key_up(Keys.CONTROL).perform()
    page.wait(lambda: page.state() == "running", "Ctrl+Enter to run")
    ActionChains(page.driver).send_keys(Keys.ESCAPE).perform()
    page.wait(lambda: page.state() == "idle", "Escape to stop", timeout=2.0)
    results.check("Ctrl+Enter runs and Escape stops", "INTERRUPTEND" in page.text("report"), page.text("report"))


def check_one_program(page, results):
    """An edit while a program runs stops it; the next Step runs one line."""
    page.set_program("10 I% = I% + 1\nGOTO 10\n")
    page.click("run")
    page.wait(lambda: page.state() == "running", "the run to start")
    time.sleep(0.3)
    page.driver.find_element("id", "program").send_keys(Keys.END, " ")
    page.wait(lambda: page.state() == "idle", "the edit to stop the run", timeout=2.0)
    stopped = page.text("status")
    page.click("step")
    page.settle()
    page.click("step")
    page.settle()
    got = (page.state(), page.marked_line(), page.variables())
    results.check("an edit mid-run stops the program; Step, Step then run one line",
                  "edited" in stopped and got == ("paused", 2, [("I%", "1", True)]),
                  "status %r, then %r" % (stopped, got))
    page.click("stop")
    page.wait(lambda: page.state() == "idle", "the stop")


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
    results.check("Stop ends 10 GOTO 10 within 0.5 s", took < 0.5 and "INTERRUPTEND" in report
                  and page.marked_line() == 1 and page.text("status").startswith("Stopped at line 1"),
                  "took %.3f s, line %d, report %r" % (took, page.marked_line(), report))
    page.set_program("PRINT 6 * 7\n")
    results.check("a run after Stop works", page.run_to_end().startswith("42\n"), page.text("output"))


def check_failed_worker_is_replaced(page, results):
    # A message the module cannot take (an object for the program text) makes
    # the worker's call fail in JavaScript, as a broken module would.
    page.js("setState('running'); worker.postMessage({type: 'start', run: runId, program: {length: 5}, input: ''})")
    page.wait(lambda: page.state() == "idle", "the page to replace the worker", timeout=5.0)
    failed = page.text("status")
    page.set_program("PRINT 'again'\n")
    got = page.run_to_end()
    results.check("a failed worker is replaced and the next run works",
                  failed == "The engine failed and was restarted." and got.startswith("again\n"),
                  "status %r, then %r" % (failed, got))


def check_typing(page, results):
    """Typing at 10 000 lines: each key, with the layout it causes, under 16 ms.
    A bare textarea of the same size and text, typed into by turns, gives the
    browser's own share: on a loaded machine that alone may pass 16 ms, and
    the page then passes when it adds no more than a quarter to it."""
    page.set_program("".join("PRINT %d\n" % n for n in range(10000)))
    took = page.js("""
        const p = document.getElementById('program');
        const bare = document.createElement('textarea');
        bare.className = p.className;
        bare.wrap = 'off';
        bare.style.cssText = 'position: fixed; left: 0; top: 0; width: ' + p.clientWidth + 'px; height: ' +
          p.clientHeight + 'px; font: ' + getComputedStyle(p).font + '; white-space: pre; opacity: 0.01';
        bare.value = p.value;
        document.body.append(bare);
        const times = new Map([[p, []], [bare, []]]);
        for (let i = 0; i < 40; i++) {
          for (const box of [p, bare]) {
            box.focus();
            if (i === 0) box.setSelectionRange(5000, 5000);
            const started = performance.now();
            document.execCommand('insertText', false, i % 10 === 9 ? '\\n' : 'x');
            document.body.offsetHeight;
            times.get(box).push(performance.now() - started);
          }
        }
        bare.remove();
        const median = (list) => list.sort((a, b) => a - b)[list.length >> 1];
        const high = (list) => list.sort((a, b) => a - b)[Math.floor(list.length * 0.9)];
        return [median(times.get(p)), high(times.get(p)), median(times.get(bare))];""")
    page_median, page_high, bare_median = took
    results.check("typing at 10 000 lines under 16 ms a key",
                  page_median < 16 or page_median <= bare_median * 1.25 + 1,
                  "median %.1f ms, 90th percentile %.1f ms; a bare textarea %.1f ms" % tuple(took))
    results.note("typing at 10 000 lines: median %.1f ms a key, 90th percentile %.1f ms; a bare textarea %.1f ms"
                 % tuple(took))


def check_file_address(page, results, folder):
    page.driver.get((folder.resolve() / "index.html").as_uri())
    page.wait(lambda: "web server" in page.text("status"), "the file message", timeout=5.0)
    results.check("opened from a file, the page says how to serve it", "http.server" in page.text("status"),
                  page.text("status"))
    page.load(page.url)


def luminance(rgb):
    def channel(c):
        c /= 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


# The colour of each text against the background it stands on.
CONTRAST_SCRIPT = """
const parse = (c) => (c.match(/[\\d.]+/g) || []).map(Number);
function background(node) {
  for (; node; node = node.parentElement) {
    const c = parse(getComputedStyle(node).backgroundColor);
    if (c.length === 3 || (c.length === 4 && c[3] > 0.5)) return c.slice(0, 3);
  }
  return [255, 255, 255];
}
return arguments[0].map((selector) => {
  const node = document.querySelector(selector);
  if (!node) return [selector, null, null];
  return [selector, parse(getComputedStyle(node).color).slice(0, 3), background(node)];
});
"""
CONTRAST_SELECTORS = ["#gutter", "#gutter .bp", "#colours", ".c-kw", ".c-fn", ".c-str", ".c-num", ".c-label", ".c-rem",
                      ".problems summary", "h2", ".keys", "#status", "#status.error",
                      "#output", "#report", "#run", "h1 span", ".variables summary", "#variables th",
                      "#variables td"]


def check_layout(page, results):
    """At 390 px: no page scroll sideways whatever the output, touch targets
    of 40 px; contrast of 4.5:1 in the light and the dark theme."""
    page.emulate(PHONE, mobile=True)
    try:
        for program, what in (("PRINT '" + "x" * 4095 + "'\n", "a 4 095-character line"),
                              ((EXAMPLES / "mandelbrot.bas").read_text(), "the mandelbrot example")):
            page.set_program(program)
            page.run_to_end()
            width = page.js("return [document.documentElement.scrollWidth, document.documentElement.clientWidth]")
            results.check("no sideways scroll at 390 px after " + what, width[0] <= width[1] <= 390, repr(width))
        small = page.js("""return [...document.querySelectorAll('button, select, summary, input, .output-note')]
            .filter((e) => e.offsetParent !== null && e.getBoundingClientRect().height < 40 && e.type !== 'checkbox')
            .map((e) => (e.id || e.tagName) + ' ' + e.getBoundingClientRect().height)""")
        results.check("touch targets at least 40 px at 390 px", small == [], repr(small))
        # On a phone the Breakpoint button sets one on the cursor's line.
        page.js("const p = document.getElementById('program'); p.setSelectionRange(0, 0)")
        page.click("breakpoint")
        results.check("the Breakpoint button sets one on the cursor's line", page.js("return [...breakpoints]") == [1],
                      repr(page.js("return [...breakpoints]")))
    finally:
        page.emulate(DESKTOP)
    page.set_program("X = 1\nPRINT Y\nTWO: PRINT ABS(-2); 'two'\nREM done\n")
    page.js("toggleBreakpoint(2)")
    page.click("run")
    page.settle()
    page.click("run")
    page.wait(lambda: page.state() == "idle", "the error")
    for dark in (False, True):
        page.emulate(DESKTOP, dark=dark)
        low = []
        for selector, color, back in page.js(CONTRAST_SCRIPT, CONTRAST_SELECTORS):
            if color is None:
                low.append((selector, "missing"))
            elif contrast(color, back) < 4.5:
                low.append((selector, round(contrast(color, back), 2)))
        results.check("contrast at least 4.5:1, %s theme" % ("dark" if dark else "light"), low == [], repr(low))
        page.axe(results, "an error shown, %s theme" % ("dark" if dark else "light"))
    page.emulate(DESKTOP)
    page.js("breakpoints.clear(); updateGutter(true)")
    live = page.js("const s = document.getElementById('status'); return [s.getAttribute('aria-live'), s.getAttribute('role')]")
    results.check("status changes are announced", live == ["polite", "status"], repr(live))


def take_screenshots(page, folder):
    """The desktop and phone layouts, light and dark, stopped in a program with the variables panel open."""
    shots = []
    page.js("window.confirm = () => true")
    layouts = [(size, mobile, dark, "screenshot-%s%s.png" % ("phone" if mobile else "desktop", "-dark" if dark else ""))
               for dark in (False, True) for size, mobile in ((DESKTOP, False), (PHONE, True))]
    for size, mobile, dark, name in layouts:
        page.emulate(size, mobile=mobile, dark=dark)
        page.choose_example("hanoi.bas", again=True)
        page.js("toggleBreakpoint(arguments[0])", hanoi_move_line())
        page.click("run")
        page.settle()
        page.click("run")
        page.settle()
        page.js("document.getElementById('variables-panel').open = true;"
                "document.getElementById(arguments[0]).scrollIntoView()", "output-title" if mobile else "run")
        if not mobile:
            page.js("window.scrollTo(0, 0)")
        path = folder / name
        page.driver.save_screenshot(str(path))
        shots.append(path)
        page.click("stop")
        page.wait(lambda: page.state() == "idle", "the stop")
        page.js("breakpoints.clear(); updateGutter(true)")
    page.emulate(DESKTOP)
    return shots


def hanoi_move_line():
    lines = (EXAMPLES / "hanoi.bas").read_text().split("\n")
    return next(i for i, line in enumerate(lines, 1) if "PRINT" in line and "Move" in line)


class Results:
    def __init__(self):
        self.passed = self.failed = self.skipped = 0
        self.notes = []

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

    def note(self, text):
        self.notes.append(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", type=pathlib.Path, help="the playground build output")
    parser.add_argument("--console", type=pathlib.Path, default=ROOT / "build" / "ybasic",
                        help="the native console, for the million-line run (default: build/ybasic)")
    parser.add_argument("--screenshot", action="append", default=[], type=pathlib.Path,
                        help="save a picture of the page after a run here (may be repeated)")
    parser.add_argument("--screenshots", type=pathlib.Path,
                        help="save the desktop and phone layouts with the variables panel open into this folder")
    parser.add_argument("--only", help="run only the checks whose name holds this text")
    args = parser.parse_args()

    server = serve(args.folder)
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    driver = open_browser()
    results = Results()
    checks = [
        check_examples, check_messages, check_step, check_debugger, check_break_example, check_one_program,
        check_stop,
        check_printing_loop, functools.partial(check_million_lines, console=args.console),
        check_work_kept, check_library_toggle, check_example_restore, check_keys, check_typing, check_layout,
        check_live_input, check_paste_breakpoints, check_phone_run, check_colours_and_findings, check_output_tools,
        check_help, check_embed, functools.partial(check_offline, folder=args.folder),
        functools.partial(check_file_address, folder=args.folder), check_failed_worker_is_replaced,
    ]
    try:
        page = Page(driver, url)
        page.emulate(DESKTOP)
        for check in checks:
            name = getattr(check, "func", check).__name__
            if args.only and args.only not in name:
                continue
            try:
                check(page, results)
            except Exception:  # a check that breaks counts as failed; the rest still run
                results.fail(name, traceback.format_exc())
                try:
                    page.emulate(DESKTOP)
                    page.load(url, fresh=True)
                except Exception:
                    pass
        if args.screenshots:
            args.screenshots.mkdir(parents=True, exist_ok=True)
            for path in take_screenshots(page, args.screenshots):
                print("screenshot: " + str(path))
        if args.screenshot:
            page.js("window.confirm = () => true")
            page.choose_example("hanoi.bas", again=True)
            page.run_to_end()
            for path in args.screenshot:
                path.parent.mkdir(parents=True, exist_ok=True)
                driver.save_screenshot(str(path))
                print("screenshot: " + str(path))
    finally:
        driver.quit()
        server.shutdown()
    for note in results.notes:
        print("note: " + note)
    print("browser: %d passed, %d failed, %d skipped" % (results.passed, results.failed, results.skipped))
    return 1 if results.failed else 0


if __name__ == "__main__":
    sys.exit(main())
