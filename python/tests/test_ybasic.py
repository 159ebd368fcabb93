"""The Python module: loading, running, outcomes and errors, variables, host
functions, input and output, budgets and stopping, and the README's example."""
import io
import os
import re
import threading
from contextlib import redirect_stdout

import pytest

import ybasic


def interpreter(output=None):
    basic = ybasic.Interpreter()
    basic.set_output((output if output is not None else []).append)
    return basic


def test_run_gives_outcomes_and_output():
    out = []
    basic = interpreter(out)
    assert basic.load_text("PRINT 'a'; 1 + 2\nPRINT 'b'\n").stop == 0
    done = basic.run()
    assert (done.stop, done.name) == (ybasic.ENDFILEEND, "ENDFILEEND")
    assert out == ["a3\n", "b\n"]
    assert basic.restart()
    basic.run()
    assert out[-1] == "b\n"


def test_errors_raise_with_their_place():
    basic = interpreter()
    with pytest.raises(ybasic.Error) as load_error:
        basic.load_text("PRINT 'open\n", "broken")
    assert (load_error.value.program, load_error.value.line) == ("broken", 1)
    basic.reset()
    basic.load_text("X = 1\nY = X / 0\n", "prog")
    with pytest.raises(ybasic.Error) as run_error:
        basic.run()
    e = run_error.value
    assert (e.code, e.message, e.program, e.line, e.column) == (1, "Divide by zero", "prog", 2, 7)
    assert str(e) == "prog:2:7: Divide by zero"
    assert isinstance(e, Exception)


def test_variables_by_item_access():
    basic = interpreter()
    basic.load_text("DIM GRID%(3, 2)\nGRID%(2, 1) = 7\nPI = 3.5\nNAME$ = 'x'\n")
    basic.run()
    assert basic["GRID%(2, 1)"] == 7 and basic["PI"] == 3.5 and basic["NAME$"] == "x"
    basic["N%"] = 3
    basic["F"] = 2
    basic["S$"] = "héllo"
    assert (basic["N%"], basic["F"], basic["S$"]) == (3, 2.0, "héllo")
    assert basic.variables()["GRID%"] == [0, 7, 0, 0, 0, 0]  # indices from 1, the first fastest
    with pytest.raises(KeyError):
        basic["NOT_THERE"]
    with pytest.raises(KeyError):
        basic["1BAD"] = 1
    with pytest.raises(TypeError):
        basic["B%"] = True


def test_host_functions_take_their_kind_and_arguments():
    out = []
    basic = interpreter(out)
    seen = []

    def typed(*args) -> int:
        seen.append(args)
        return 41 + len(args)

    basic.add_function("TYPED", typed)                      # annotation: int
    basic.add_function("HALF", lambda x: x / 2)             # name: float
    basic.add_function("NAME$", lambda: "ada")              # name: string
    basic.add_function("FORCED", lambda: "7", result=str)   # parameter: string
    basic.load_text("PRINT TYPED(1, 2.5, 'z'); ' '; HALF(3); ' '; NAME$(); ' '; FORCED()\n")
    basic.run()
    assert out == ["44 1.5 ada 7\n"]
    assert seen == [(1, 2.5, "z")]
    with pytest.raises(ValueError):
        basic.add_function("X", len, result=list)


def test_a_python_exception_in_a_function_is_raised_again():
    basic = interpreter()

    def fails(x):
        raise LookupError("no such thing: %d" % x)

    basic.add_function("FAILS", fails)
    basic.load_text("PRINT 'before'\nX = FAILS(3)\nPRINT 'after'\n")
    with pytest.raises(LookupError, match="no such thing: 3"):
        basic.run()


def test_input_and_the_default_streams():
    basic = ybasic.Interpreter()
    answers = iter(["5", "'word'"])
    basic.set_input(lambda: next(answers, None))
    basic.load_text("INPUT N%\nINPUT W$\nPRINT N% * 2; W$\nINPUT X\n")
    captured = io.StringIO()
    with redirect_stdout(captured):
        with pytest.raises(ybasic.Error):  # the third INPUT finds the input ended
            basic.run()
    assert captured.getvalue() == "10word\n"


def test_call_and_execute_work_on_the_live_state():
    out = []
    basic = interpreter(out)
    basic.load_text("COUNT% = 0\nEND\nBUMP: COUNT% = COUNT% + 1\nRETURN\n")
    basic.set_keep_state_on_end(True)
    basic.run()
    assert basic.call("BUMP").stop == ybasic.RETURNEND
    assert basic.execute("GOSUB BUMP\nPRINT COUNT%").stop == ybasic.ENDFILEEND
    assert out == ["2\n"]


def test_budgets_and_request_stop_end_runaway_programs():
    basic = interpreter()
    basic.load_text("LOOP: GOTO LOOP\n")
    basic.set_statement_budget(1000)
    assert basic.run().stop == ybasic.INTERRUPTEND
    basic.set_statement_budget(0)
    timer = threading.Timer(0.2, basic.request_stop)
    timer.start()
    assert basic.run().stop == ybasic.INTERRUPTEND
    timer.join()
    basic.set_memory_budget(1 << 16)
    with pytest.raises(ybasic.Error) as error:
        basic.execute("DIM BIG(100000)")
    assert error.value.code == 107


def test_the_readme_example_prints_what_the_readme_says():
    readme = open(os.path.join(os.path.dirname(__file__), "..", "README.md"), encoding="utf-8").read()
    program = re.search(r"```python\n(.*?)```", readme, re.S).group(1)
    printed = re.search(r"prints\n\n```text\n(.*?)```", readme, re.S).group(1)
    captured = io.StringIO()
    with redirect_stdout(captured):
        exec(compile(program, "README.md", "exec"), {})
    assert captured.getvalue() == printed
