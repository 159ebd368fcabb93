"""The console's interactive session through a pseudo-terminal, as a person
uses it: lines and blocks run against the live variables, a loaded file's
label is called, an error is told and the session goes on, Ctrl-C stops a
running line without leaving, Ctrl-D leaves, and the history is kept.

    check_repl.py CONSOLE WORK_DIR
"""
import os
import pty
import re
import select
import signal
import sys
import time


def main():
    console, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    history = os.path.join(work, ".ybasic_history")
    if os.path.exists(history):
        os.remove(history)
    lib = os.path.join(work, "lib.bas")
    with open(lib, "w") as f:
        f.write("REM loaded, not run\nPRINT 'not run'\nTWICE: X = X * 2\nRETURN\n")

    env = {"HOME": work, "TERM": "dumb", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(console, [console, "-i", lib], env)

    seen = b""

    def expect(text, timeout=10.0):
        nonlocal seen
        wanted = text.encode()
        deadline = time.monotonic() + timeout
        while wanted not in seen:
            left = deadline - time.monotonic()
            if left <= 0:
                raise SystemExit("no %r in the session's output:\n%s" % (text, seen.decode(errors="replace")))
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(fd, 4096)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise SystemExit("the session ended early:\n%s" % seen.decode(errors="replace"))
                seen += chunk
        seen = seen[seen.index(wanted) + len(wanted):]

    def send(line):
        os.write(fd, line.encode() + b"\r")

    expect("> ")
    send("X = 6 * 7")
    expect("> ")
    send("PRINT X; '!'")
    expect("42!")
    send("FOR I% = 1 TO 3")
    expect("... ")
    send("PRINT I%;")
    expect("... ")
    send("NEXT I%")
    expect("123")
    send("GOSUB TWICE")
    expect("> ")
    send("PRINT X")
    expect("84")
    send("PRINT 1 / 0")
    expect("<repl>:1:9: error 1: Divide by zero")
    send("LOOP: GOTO LOOP")
    time.sleep(0.3)
    os.write(fd, b"\x03")  # Ctrl-C, as the terminal sends it
    expect("Stop code=INTERRUPTEND")
    send("PRINT 'still here'; X")
    expect("still here84")
    expect("> ")
    os.write(fd, b"\x04")  # Ctrl-D
    _, status = os.waitpid(pid, 0)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        raise SystemExit("the session ended with status %r" % status)
    if "not run" in seen.decode(errors="replace"):
        raise SystemExit("the loaded file ran")
    with open(history, encoding="utf-8", errors="replace") as f:
        # libedit writes blanks and other characters as octal escapes (\040).
        kept = re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), f.read())
    if "PRINT X; '!'" not in kept:
        raise SystemExit("the history file lacks the lines typed:\n" + kept)
    print("the interactive session works through a pseudo-terminal")


if __name__ == "__main__":
    signal.alarm(60)
    main()
