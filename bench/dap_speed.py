#!/usr/bin/env python3
"""How much slower a program runs under the debug adapter ybasic-dap.

Runs one loop program (python3 bench/dap_speed.py [BUILD]) three ways and
prints the seconds each took: the console alone, ybasic-dap with no
breakpoint (the run goes at full speed), and ybasic-dap with a breakpoint on
a line that is never reached (the run stops at every line end in step mode
to look for it). The program and its output stay in a scratch folder.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
ITERATIONS = 2_000_000
PROGRAM = f"""S = 0
FOR I% = 1 TO {ITERATIONS}
  S = S + I%
NEXT I%
PRINT S
END
NEVER: PRINT 'never'
"""


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def debug(path, breakpoint_lines):
    requests = [
        {"seq": 1, "type": "request", "command": "initialize", "arguments": {"adapterID": "ybasic"}},
        {"seq": 2, "type": "request", "command": "launch", "arguments": {"program": path}},
        {"seq": 3, "type": "request", "command": "setBreakpoints",
         "arguments": {"source": {"path": path}, "breakpoints": [{"line": l} for l in breakpoint_lines]}},
        {"seq": 4, "type": "request", "command": "configurationDone"},
    ]
    adapter = subprocess.Popen([os.path.join(BUILD, "ybasic-dap")], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    start = time.perf_counter()
    adapter.stdin.write(b"".join(frame(r) for r in requests))
    adapter.stdin.flush()
    seen = b""
    while b'"event":"terminated"' not in seen:
        chunk = adapter.stdout.read1(65536)
        if not chunk:
            raise SystemExit("the adapter ended before the program did")
        seen += chunk
    took = time.perf_counter() - start
    adapter.stdin.close()
    adapter.wait()
    return took


def main():
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "loop.bas")
        with open(path, "w") as f:
            f.write(PROGRAM)
        start = time.perf_counter()
        subprocess.run([os.path.join(BUILD, "ybasic"), path], check=True, stdout=subprocess.DEVNULL)
        console = time.perf_counter() - start
        free = debug(path, [])
        watched = debug(path, [7])
    print(f"{ITERATIONS} iterations of a three-line loop:")
    print(f"  console                          {console:.3f} s")
    print(f"  ybasic-dap, no breakpoint        {free:.3f} s")
    print(f"  ybasic-dap, a breakpoint set     {watched:.3f} s ({watched / free:.1f} times)")


if __name__ == "__main__":
    main()
