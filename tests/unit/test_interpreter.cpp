// The narrow host interface, ybasic::interpreter: output and input through the
// host's callables, host functions by return type, host access, results in
// place of exceptions, the debugging stops and the moved handle.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <ybasic/interpreter.h>

#include "test_support.h"

namespace {

using ybasic::interpreter;
using ybasic::outcome;

// An interpreter whose PRINT pieces are kept, each as the host received it.
struct captured {
    // The output callable set in the constructor writes into pieces, and both live in the same
    // object, so one captured holds everything a test needs to run a program and look at its
    // output.
    interpreter basic;
    std::vector<std::string> pieces;
    captured() {
        // The lambda holds this, so a captured has to stay at the address where it was built. The
        // tests keep it as a local variable and never copy or move it.
        basic.set_output([this](std::string_view text) { pieces.emplace_back(text); });
        // There is no input callable to begin with. Tests whose programs use INPUT install their
        // own, and run() keeps it, because reset leaves host settings alone.
        basic.set_input(nullptr);
    }
    // Joins the pieces for tests that care about what was written but not about how it was split.
    // pieces is compared directly where the split matters.
    std::string text() const {
        std::string all;
        for (const std::string& piece : pieces) all += piece;
        return all;
    }
    // A program of its own: what an earlier one left is discarded first.
    outcome run(const std::string& program, const std::string& name = {}) {
        // Only the interpreter is reset. pieces is left as it is, so the output of several run()
        // calls on one captured adds up, as in "before\nafter\n" further down.
        basic.reset();
        const outcome loaded = basic.load_text(program, name);
        // A program that fails to load is never run. Its loading error is returned in place of a
        // run's result, so callers check both kinds of failure in the same way.
        return loaded.ok() ? basic.run() : loaded;
    }
};

// The version appears in three places: the build's YB_PROJECT_VERSION, the header's constants and
// the values the linked library reports. Comparing them pairwise makes a header used with a
// library of another version fail here.
TEST(interpreter, version_is_the_project_version_in_the_header_and_the_library) {
    constexpr std::string_view project = YB_PROJECT_VERSION;
    const ybasic::version_info linked = ybasic::version();
    EXPECT_EQ(project, ybasic::version_text);
    EXPECT_EQ(project, linked.text);
    EXPECT_EQ(std::to_string(ybasic::version_major) + "." + std::to_string(ybasic::version_minor) + "." +
                  std::to_string(ybasic::version_patch),
              project);
    EXPECT_EQ(ybasic::version_major, linked.major_number);
    EXPECT_EQ(ybasic::version_minor, linked.minor_number);
    EXPECT_EQ(ybasic::version_patch, linked.patch_number);
    static_assert(ybasic::version_major >= 1);
}

TEST(interpreter, output_reaches_the_host_once_per_print_statement) {
    captured c;
    // Four statements give three pieces. The trailing semicolon leaves "a" without a line end, the
    // assignment writes nothing, and the two items of the last PRINT arrive joined as "c2\n".
    const outcome result = c.run("PRINT 'a';\nPRINT 'b'\nX = 1\nPRINT 'c'; 2\n");
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.stop_code(), ybasic::ENDFILEEND);
    EXPECT_EQ(result.message(), "ENDFILEEND");
    EXPECT_EQ(c.pieces, (std::vector<std::string>{"a", "b\n", "c2\n"}));
}

TEST(interpreter, the_output_function_may_replace_itself_while_it_runs) {
    interpreter basic;
    std::string first, second;
    // The replacement is made from inside the callable being replaced. The interpreter has to keep
    // the running one alive until it returns, or the append after the call would use a destroyed
    // capture.
    basic.set_output([&](std::string_view text) {
        first += text;
        basic.set_output([&second](std::string_view later) { second += later; });
        first += "|";  // still the first function, whose captures are still alive
    });
    ASSERT_TRUE(basic.load_text("PRINT 1\nPRINT 2\n").ok());
    EXPECT_TRUE(basic.run().ok());
    // The first PRINT goes entirely to the first function, which adds its "|" after the swap. The
    // second PRINT reaches only the replacement.
    EXPECT_EQ(first, "1\n|");
    EXPECT_EQ(second, "2\n");
}

TEST(interpreter, input_asks_the_host_once_per_input_statement_after_the_prompt) {
    captured c;
    std::vector<std::string> answers{"7", "'x',2.5"};
    std::size_t asked = 0;
    std::vector<std::string> shown;  // what the host had been given when asked
    // Each call hands out one answer and notes the output seen so far. Returning false once the
    // list is used up tells the interpreter that input has ended.
    c.basic.set_input([&](std::string& answer) {
        shown.push_back(c.text());
        if (asked == answers.size()) return false;
        answer = answers[asked++];
        return true;
    });
    // INPUT S$, F fills both variables from the single answer 'x',2.5, so two answers are enough
    // for three variables.
    const outcome result = c.run("PRINT 'N? ';\nINPUT N%\nPRINT N%\nPRINT 'S, F? ';\nINPUT S$, F\nPRINT S$; F\n");
    EXPECT_TRUE(result.ok()) << result.describe();
    EXPECT_EQ(c.text(), "N? 7\nS, F? x2.5\n");
    // The prompts end in a semicolon and so have no line end, yet they must already be with the
    // host when it is asked. Two entries also prove that there were exactly two requests.
    EXPECT_EQ(shown, (std::vector<std::string>{"N? ", "N? 7\nS, F? "}));

    // An input that has ended gives INPUT no answer.
    const outcome ended = c.run("INPUT Z\n");
    EXPECT_EQ(ended.error_code(), 9);
}

// A stop inside INPUT or PRINT: the next run goes on with the next variable
// or item, without asking for the answer again or running the statement's
// hooks twice; the text written before the stop reaches the host at it.
TEST(interpreter, statement_stopped_inside_goes_on_without_asking_again) {
    captured c;
    int asked = 0;
    c.basic.set_input([&asked](std::string& answer) {
        ++asked;
        // The answer's items are evaluated as expressions, so HALT%(2) calls the host function in
        // the middle of INPUT. It requests the stop and still returns 2, which becomes the value
        // of B.
        answer = "1, HALT%(2), 3";
        return true;
    });
    c.basic.add_function("HALT%", [&c](const ybasic::args& a) {
        c.basic.request_stop();
        return a.integer(0);
    });
    int hooks = 0;
    c.basic.set_statement_hook("INPUT", [&hooks](bool) { ++hooks; });
    // The first run sets A to 1 and B to 2, then stops before C. Only the hook call before INPUT
    // has happened, so hooks is 1.
    outcome result = c.run("INPUT A, B, C\nPRINT A; HALT%(B); C\n");
    EXPECT_EQ(result.stop_code(), ybasic::INTERRUPTEND);
    EXPECT_EQ(hooks, 1);
    // This run sets C to 3 from the answer already given and makes the hook call after INPUT.
    // PRINT then writes 1 and 2, and HALT%(B) stops it before its last item.
    result = c.basic.run();
    EXPECT_EQ(result.stop_code(), ybasic::INTERRUPTEND);
    EXPECT_EQ(c.text(), "12");
    result = c.basic.run();
    EXPECT_EQ(result.stop_code(), ybasic::ENDFILEEND);
    EXPECT_EQ(c.text(), "123\n");
    // The statement's text is split only where the stop fell: "12" was handed over at the stop,
    // and the rest with its line end came from the third run.
    EXPECT_EQ(c.pieces, (std::vector<std::string>{"12", "3\n"}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(hooks, 2);
}

TEST(interpreter, host_functions_take_their_result_kind_from_the_return_type) {
    captured c;
    // add_function returns whether it replaced a function of that name, so false is the normal
    // result for a new one. The second HALF below returns true.
    EXPECT_FALSE(c.basic.add_function("HALF", [](const ybasic::args& a) { return a.number(0) / 2.0; }));
    EXPECT_FALSE(c.basic.add_function("COUNT%", [](const ybasic::args& a) { return a.size(); }));
    EXPECT_FALSE(c.basic.add_function("JOIN$", [](const ybasic::args& a) {
        std::string text;
        // Non-string arguments become "#", so JOIN$('x', 1, 'y') gives "x#y". This shows that a
        // host function can take mixed argument types and tell them apart by position.
        for (int k = 0; k < a.size(); ++k) text += a.type(k) == ybasic::STRING_TYPE ? std::string(a.text(k)) : "#";
        return text;
    }));
    // A null char pointer returned for a string function counts as an empty string, so NAME$()
    // adds nothing to the printed line.
    EXPECT_FALSE(c.basic.add_function("NAME$", [](const ybasic::args&) -> const char* { return nullptr; }));
    // The later definition wins: HALF(6) prints 1.5, which is 6 / 4, and not the 3 that the first
    // one would give.
    EXPECT_TRUE(c.basic.add_function("HALF", [](const ybasic::args& a) { return a.number(0) / 4.0f; }));
    int (*none)(const ybasic::args&) = nullptr;
    // Registering a null function pointer also returns false, so that result alone does not tell a
    // new function from an empty one.
    EXPECT_FALSE(c.basic.add_function("NONE%", none));
    const outcome result = c.run("PRINT HALF(6); ' '; COUNT%(1, 'a', 2.5); ' '; JOIN$('x', 1, 'y'); NAME$()\n");
    EXPECT_TRUE(result.ok()) << result.describe();
    EXPECT_EQ(c.text(), "1.5 3 x#y\n");
}

TEST(interpreter, printed_gives_each_argument_as_print_writes_it) {
    captured c;
    std::vector<std::string> seen;
    c.basic.add_function("SHOW", [&seen](const ybasic::args& a) {
        for (int k = 0; k < a.size(); ++k) seen.push_back(a.printed(k));
        return 0;
    });
    // SHOW is called as a statement here, with no variable taking its result. Its last argument is
    // written as -2147483647 - 1 because 2147483648 by itself is beyond the 32-bit int range.
    const outcome result = c.run(
        "SHOW(7, 1 / 3.0, 1000000.0, \"it's\", -2147483647 - 1)\nPRINT 1 / 3.0; 1000000.0\n");
    EXPECT_TRUE(result.ok()) << result.describe();
    EXPECT_EQ(seen, (std::vector<std::string>{"7", "0.333333", "1e+06", "it's", "-2147483648"}));
    // There is no separator between PRINT items, so this is "0.333333" followed directly by
    // "1e+06", the same texts that printed() gave above.
    EXPECT_EQ(c.text(), "0.3333331e+06\n");
    // A position that is no argument gives nothing and fails the call, as the other accessors do.
    c.basic.add_function("ONE", [](const ybasic::args& a) { return static_cast<int>(a.printed(1).size()); });
    EXPECT_EQ(c.run("X = ONE(5)\n").error_code(), 23);
}

TEST(interpreter, argument_faults_and_fail_become_errors_of_the_call) {
    struct case_ {
        const char* program;
        int error;
    };
    const case_ cases[] = {
        {"X = TWICE('text')\n", 23},  // a string where a number is wanted
        {"X = TWICE()\n", 23},        // no argument at all
        {"X = TWICE(-1)\n", 29},      // the host's own choice of code
    };
    for (const case_& k : cases) {
        captured c;
        // The first two cases fail while reading the argument, with the interpreter's code 23. The
        // third reads -1 successfully and then picks code 29 through fail().
        c.basic.add_function("TWICE", [](const ybasic::args& a) {
            const float x = a.number(0);
            if (x < 0) a.fail(29);
            return 2 * x;
        });
        const outcome result = c.run(k.program, "calc.bas");
        EXPECT_FALSE(result.ok()) << k.program;
        EXPECT_EQ(result.error_code(), k.error) << k.program;
        EXPECT_EQ(result.line(), 1) << k.program;
        // Asking for a name the interpreter doesn't know gives no value, which would not equal
        // 0.0f. So X does exist after the failed call, still holding zero.
        EXPECT_EQ(c.basic.get<float>("X"), 0.0f) << "the assignment did not happen: " << k.program;
    }
}

TEST(interpreter, a_host_exception_passes_through_run_unchanged_and_the_interpreter_goes_on) {
    captured c;
    c.basic.add_function("BOOM", [](const ybasic::args&) -> float { throw std::runtime_error("host fault"); });
    ASSERT_TRUE(c.basic.load_text("PRINT 'before'\nX = BOOM()\n").ok());
    // The inner try checks the message and rethrows, because EXPECT_THROW by itself checks only
    // the type. Together they show that run() neither wraps nor swallows the host's exception.
    EXPECT_THROW(
        {
            try {
                (void)c.basic.run();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "host fault");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(c.text(), "before\n");
    // The throw must not leave the interpreter stuck in the interrupted run: reset succeeds and a
    // new program runs normally. The "before" in the final text is still there from the first
    // program.
    EXPECT_TRUE(c.basic.reset());
    EXPECT_TRUE(c.run("PRINT 'after'\n").ok());
    EXPECT_EQ(c.text(), "before\nafter\n");
}

TEST(interpreter, errors_are_outcomes_with_their_place) {
    struct case_ {
        const char* program;
        const char* name;
        int error;
        int line;
        const char* described_start;
    };
    // The cases cover a fault while running, one found while loading, and a jump to a missing
    // label. The second has no program name, so its description starts with the line number.
    const case_ cases[] = {
        {"X = 1\nPRINT 10 / (X - 1)\n", "div.bas", 1, 2, "div.bas:2:"},
        {"PRINT 1\nPRINT 'unclosed\n", "", 57, 2, "2:"},  // found while loading
        {"GOTO NOWHERE\n", "jump.bas", 12, 1, "jump.bas:1:"},
    };
    for (const case_& k : cases) {
        captured c;
        const outcome result = c.run(k.program, k.name);
        EXPECT_FALSE(result.ok()) << k.program;
        // An outcome is either a stop or an error: for an error the stop code is 0 and
        // error_code() carries the number.
        EXPECT_EQ(result.stop_code(), 0) << k.program;
        EXPECT_EQ(result.error_code(), k.error) << k.program;
        EXPECT_EQ(result.line(), k.line) << k.program;
        EXPECT_GT(result.column(), 0) << k.program;
        EXPECT_EQ(result.program(), k.name) << k.program;
        const std::string described = result.describe();
        // rfind with position 0 can match only at the start, so this is a "starts with" check. The
        // next line checks that the description ends with the message.
        EXPECT_EQ(described.rfind(k.described_start, 0), 0u) << described;
        EXPECT_EQ(described.substr(described.size() - result.message().size()), result.message());
    }
}

TEST(interpreter, set_and_get_convert_as_assignments_do) {
    captured c;
    // The program creates G, S$ and N%. The other names used below are new, and set() creates
    // them.
    ASSERT_TRUE(c.run("DIM G(3)\nG(2) = 1.5\nS$ = 'text'\nN% = 7\n").ok());
    interpreter& b = c.basic;
    EXPECT_TRUE(b.set("F", 2.5f));
    EXPECT_TRUE(b.set("D", 0.125));
    EXPECT_TRUE(b.set("I%", std::int32_t{-3}));
    // 123456789 must come back exactly. Passing through a float on the way would round it to
    // 123456792.
    EXPECT_TRUE(b.set("L%", std::int64_t{123456789}));
    EXPECT_TRUE(b.set("T$", "words"));
    EXPECT_TRUE(b.set("T2$", std::string("more")));
    EXPECT_TRUE(b.set("G(3)", 4));
    EXPECT_TRUE(b.set("N%", 9.75));  // truncated toward zero into an int variable
    EXPECT_EQ(b.get<float>("F"), 2.5f);
    EXPECT_EQ(b.get<double>("D"), 0.125);
    EXPECT_EQ(b.get<std::int32_t>("I%"), -3);
    EXPECT_EQ(b.get<std::int64_t>("L%"), 123456789);
    EXPECT_EQ(b.get<std::string>("T$"), "words");
    EXPECT_EQ(b.get<std::string>("T2$"), "more");
    EXPECT_EQ(b.get<float>("G(2)"), 1.5f);
    EXPECT_EQ(b.get<float>("G(3)"), 4.0f);
    EXPECT_EQ(b.get<std::int32_t>("N%"), 9);

    // Nothing named, the wrong kind, or out of range: no value, no exception.
    EXPECT_FALSE(b.get<float>("NEVER"));
    EXPECT_FALSE(b.get<float>("S$"));
    EXPECT_FALSE(b.get<std::string>("N%"));
    // DIM G(3) allows the indices 1 to 3, so reading G(9) and writing G(0) are both refused, while
    // G(3) was accepted above.
    EXPECT_FALSE(b.get<float>("G(9)"));
    EXPECT_FALSE(b.set("S$", 1.0f));
    EXPECT_FALSE(b.set("N%", "text"));
    EXPECT_FALSE(b.set("G(0)", 1.0f));
    // The name must be a variable or an array element, and 7 is neither. The next line is refused
    // for its value: 2 to the power 40 does not fit an int variable.
    EXPECT_FALSE(b.set("7", 1.0f));
    EXPECT_FALSE(b.set("BIG%", std::int64_t{1} << 40));
}

TEST(interpreter, debugging_stops_tell_where_the_program_stands) {
    captured c;
    ASSERT_TRUE(c.basic.load_text("PRINT 1\nPRINT 2 @ PRINT 3\nGOTO 10\n10 PRINT 4\n", "debug.bas").ok());
    c.basic.set_step_mode(true);
    outcome stop = c.basic.run();
    EXPECT_EQ(stop.stop_code(), ybasic::EOLEND);
    EXPECT_EQ(stop.line(), 2);  // the next line to run
    EXPECT_EQ(stop.program(), "debug.bas");
    c.basic.set_step_mode(false);
    stop = c.basic.run();
    EXPECT_EQ(stop.stop_code(), ybasic::BREAKPOINTEND);
    EXPECT_EQ(stop.line(), 2);
    // The two flags ask for a stop before the keyword but not after it. WHILE is refused, so a
    // false result means that no break was set.
    EXPECT_TRUE(c.basic.set_break("GOTO", true, false));
    EXPECT_FALSE(c.basic.set_break("WHILE", true, false));
    stop = c.basic.run();
    EXPECT_EQ(stop.stop_code(), ybasic::BREAKBEFOREOPERATOR);
    EXPECT_EQ(stop.line(), 3);
    EXPECT_EQ(stop.describe(), "debug.bas:3:1: BREAKBEFOREOPERATOR");
    // Going on from a break before GOTO has to execute that GOTO and not stop at it again. At the
    // end of the text there is no current line, so line() is 0.
    stop = c.basic.run();
    EXPECT_EQ(stop.stop_code(), ybasic::ENDFILEEND);
    EXPECT_EQ(stop.line(), 0);
    EXPECT_EQ(c.text(), "1\n2\n3\n4\n");
}

TEST(interpreter, budgets_and_stop_requests_interrupt_the_run) {
    captured c;
    ASSERT_TRUE(c.basic.load_text("10 N = N + 1\nGOTO 10\n").ok());
    // Each round of the loop is two statements, the assignment and the GOTO, so 100 statements
    // leave N at 50.
    c.basic.set_statement_budget(100);
    EXPECT_EQ(c.basic.run().stop_code(), ybasic::INTERRUPTEND);
    EXPECT_EQ(c.basic.get<float>("N"), 50.0f);
    c.basic.set_statement_budget(0);
    // A stop requested while nothing runs is kept for the next run, which then ends before its
    // first statement, so N is still 50. The budget of 0 sets no limit, as the programs run
    // further down show.
    c.basic.request_stop();
    EXPECT_EQ(c.basic.run().stop_code(), ybasic::INTERRUPTEND);
    EXPECT_EQ(c.basic.get<float>("N"), 50.0f);

    c.basic.set_memory_budget(1000);
    c.basic.set_file_access(false);
    // These limits are host settings, so they survive the reset inside run(). The array breaks the
    // memory budget (error 107) and KILL is refused without file access (error 106).
    EXPECT_EQ(c.run("DIM A(1000)\n").error_code(), 107);
    EXPECT_EQ(c.run("KILL 'x'\n").error_code(), 106);
    c.basic.set_input([](std::string& answer) {
        answer = "N";
        return true;
    });
    // The answer N is a name and not a literal. With literals only, it is refused with error 7 and
    // not evaluated as an expression.
    c.basic.set_input_literals_only(true);
    EXPECT_EQ(c.run("INPUT Q\n").error_code(), 7);
}

TEST(interpreter, programs_load_from_files_and_run_from_the_first) {
    const auto dir = yb_test::scratch_dir();
    const std::string main_path = (dir / "main.bas").string();
    const std::string lib_path = (dir / "lib.bas").string();
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before load_file opens it. Binary mode keeps the line ends as plain "\n" on every
    // platform.
    std::ofstream(main_path, std::ios::binary) << "GOSUB GREET\nPRINT 'back'\nEND\n";
    std::ofstream(lib_path, std::ios::binary) << "GREET: PRINT 'hello'\nRETURN\n";
    captured c;
    EXPECT_TRUE(c.basic.load_file(main_path).ok());
    EXPECT_TRUE(c.basic.load_file(lib_path).ok());
    // Both programs are loaded together. The run starts in the first, GOSUB finds its label in the
    // second, RETURN comes back, and END stops the run before it could reach the library's text.
    const outcome ended = c.basic.run();
    EXPECT_EQ(ended.stop_code(), ybasic::ENDOPERATORDETECT) << ended.describe();
    EXPECT_EQ(c.text(), "hello\nback\n");

    const outcome missing = c.basic.load_file((dir / "missing.bas").string());
    EXPECT_FALSE(missing.ok());
    // An outcome for a file that could not be loaded names the path as it was given.
    EXPECT_EQ(missing.program(), (dir / "missing.bas").string());
}

TEST(interpreter, reset_discards_the_programs_and_keeps_functions_and_settings) {
    captured c;
    c.basic.add_function("ONE%", [](const ybasic::args&) { return 1; });
    c.basic.set_file_access(false);
    ASSERT_TRUE(c.run("X = 5\n").ok());
    EXPECT_TRUE(c.basic.reset());
    EXPECT_FALSE(c.basic.get<float>("X"));
    // Running with no program loaded is a stop with its own code and not an error. The function
    // ONE% and the file access setting still apply to the programs that follow.
    EXPECT_EQ(c.basic.run().stop_code(), ybasic::NOLOADEND);
    EXPECT_TRUE(c.run("PRINT ONE%()\n").ok());
    EXPECT_EQ(c.run("KILL 'x'\n").error_code(), 106);
    EXPECT_EQ(c.text(), "1\n");
}

TEST(interpreter, call_runs_a_subroutine_and_a_failed_one_leaves_the_script_usable) {
    captured c;
    ASSERT_TRUE(
        c.basic
            .load_text("N% = 0\n@\nPRINT 'main'\nEND\nH: N% = N% + 1\nPRINT 10 / (N% - 2)\nRETURN\n", "events.bas")
            .ok());
    EXPECT_EQ(c.basic.run().stop_code(), ybasic::BREAKPOINTEND);
    EXPECT_EQ(c.basic.call("H").stop_code(), ybasic::RETURNEND);
    const outcome failed = c.basic.call("H");
    EXPECT_EQ(failed.error_code(), 1);
    EXPECT_EQ(failed.line(), 6);
    EXPECT_EQ(failed.program(), "events.bas");
    EXPECT_EQ(c.basic.call("H").stop_code(), ybasic::RETURNEND);
    EXPECT_EQ(c.basic.call("NOWHERE").error_code(), 12);
    EXPECT_EQ(c.basic.get<std::int32_t>("N%"), 3);
    EXPECT_EQ(c.basic.run().stop_code(), ybasic::ENDOPERATORDETECT);  // the paused program goes on
    EXPECT_EQ(c.text(), "-10\n10\nmain\n");
}

TEST(interpreter, restart_runs_again_and_nested_runs_are_refused) {
    captured c;
    outcome nested;
    bool restarted = true;
    // INSIDE is called while run() is active and tries to use the same interpreter again. Both
    // attempts are refused without disturbing the outer run, which goes on to print RUNS%.
    c.basic.add_function("INSIDE", [&](const ybasic::args& a) {
        nested = a.caller().run();
        restarted = a.caller().restart();
        return 1.0f;
    });
    ASSERT_TRUE(c.basic.load_text("RUNS% = RUNS% + 1\nX = INSIDE()\nPRINT RUNS%\n").ok());
    EXPECT_TRUE(c.basic.run().ok());
    EXPECT_EQ(nested.error_code(), 108);
    EXPECT_EQ(nested.line(), 0);
    EXPECT_FALSE(restarted);
    // Outside a run, restart succeeds. It goes back to the beginning but keeps the variables, so
    // RUNS% reaches 2 on the second pass.
    EXPECT_TRUE(c.basic.restart());
    EXPECT_TRUE(c.basic.run().ok());
    EXPECT_EQ(c.text(), "1\n2\n");
}

TEST(interpreter, bound_variables_are_the_hosts_storage_and_variables_can_be_listed) {
    captured c;
    float x = 2;
    std::int32_t lives = 3;
    // The program works directly on x and lives, so the host must keep them alive for as long as a
    // program may use the names.
    EXPECT_TRUE(c.basic.bind("PX", x));
    EXPECT_TRUE(c.basic.bind("LIVES%", lives));
    // Binding needs a plain variable name whose type matches the host variable: a float fits
    // neither a string name nor an int name, and an expression is no name at all.
    EXPECT_FALSE(c.basic.bind("NAME$", x));
    EXPECT_FALSE(c.basic.bind("PX%", x));
    EXPECT_FALSE(c.basic.bind("PX + 1", x));
    ASSERT_TRUE(c.basic.load_text("PX = PX + 1\nLIVES% = LIVES% - 1\nDIM G$(2)\nS$ = 'a'\n").ok());
    EXPECT_TRUE(c.basic.run().ok());
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(lives, 2);
    std::vector<std::string> seen;
    c.basic.for_each_variable([&seen](std::string_view name, int type, bool is_array) {
        seen.push_back(std::string(name) + ' ' + std::to_string(type) + (is_array ? " array" : ""));
    });
    // Simple variables come first in name order, then the arrays, which is why G$ follows S$. The
    // types are 0 for float, 1 for int and 2 for string.
    EXPECT_EQ(seen, (std::vector<std::string>{"LIVES% 1", "PX 0", "S$ 2", "G$ 2 array"}));
}

TEST(interpreter, a_moved_handle_keeps_its_engine_and_the_old_one_starts_afresh) {
    interpreter first;
    std::string out;
    first.set_output([&out](std::string_view text) { out += text; });
    // ME% reaches the interpreter through caller() and not through a captured reference, which
    // would still name first after the moves. A caller without ID% would print -1.
    first.add_function("ME%",
                       [](const ybasic::args& a) { return a.caller().get<std::int32_t>("ID%").value_or(-1); });
    ASSERT_TRUE(first.set("ID%", 1));
    ASSERT_TRUE(first.load_text("PRINT ME%()\n").ok());
    interpreter second(std::move(first));
    interpreter third;
    // One move constructs and the other assigns over an existing handle. The program, ID%, the
    // function and the output callable all travel along, so third prints 1.
    third = std::move(second);
    EXPECT_TRUE(third.run().ok());
    EXPECT_EQ(out, "1\n");

    first.request_stop();  // nothing to stop
    first.set_output(nullptr);
    // The moved-from handle behaves like a new one: no program, no ID%, and it can load and run
    // again. Its own output setting does not touch the one that moved to third.
    EXPECT_EQ(first.run().stop_code(), ybasic::NOLOADEND);
    EXPECT_FALSE(first.get<std::int32_t>("ID%"));
    EXPECT_TRUE(first.load_text("X = 2\n").ok());
    EXPECT_TRUE(first.run().ok());
    EXPECT_EQ(first.get<float>("X"), 2.0f);
}

TEST(interpreter, statement_hooks_run_around_their_keyword_and_see_where_it_stands) {
    captured c;
    std::vector<std::string> events;
    // Builds a hook for one keyword that records the phase, the place and the number of pieces
    // printed so far. The piece count shows whether a statement's output had reached the host when
    // the hook ran.
    const auto note = [&](const char* keyword) {
        return [&events, &c, keyword](bool after) {
            const ybasic::place at = c.basic.where();
            events.push_back(std::string(after ? "after " : "before ") + keyword + ' ' +
                             std::to_string(at.offset) + ' ' + std::to_string(at.line) + ':' +
                             std::to_string(at.column) + " printed " + std::to_string(c.pieces.size()));
        };
    };
    EXPECT_TRUE(c.basic.set_statement_hook("PRINT", note("PRINT")));
    EXPECT_TRUE(c.basic.set_statement_hook("GOTO", note("GOTO")));
    EXPECT_TRUE(c.basic.set_statement_hook("INPUT", note("INPUT")));
    // The result tells whether the keyword can be hooked, and WHILE cannot.
    EXPECT_FALSE(c.basic.set_statement_hook("WHILE", note("WHILE")));
    c.basic.set_input([](std::string& answer) {
        answer = "5";
        return true;
    });
    // Offsets: "GOTO L" 0, its line end 6, "L:" 7, " PRINT" 9, "INPUT" 18.
    ASSERT_TRUE(c.basic.load_text("GOTO L\nL: PRINT 1\nINPUT A\nPRINT A\n").ok());
    EXPECT_TRUE(c.basic.run().ok());
    EXPECT_EQ(events, (std::vector<std::string>{// a jump lands on the line end before its label's line
                                                "before GOTO 0 1:1 printed 0", "after GOTO 6 1:7 printed 0",
                                                "before PRINT 9 2:3 printed 0",
                                                "after PRINT 17 2:11 printed 1",  // its output first
                                                "before INPUT 18 3:1 printed 1", "after INPUT 25 3:8 printed 1",
                                                "before PRINT 26 4:1 printed 1", "after PRINT 33 4:8 printed 2"}));
    EXPECT_EQ(c.text(), "1\n5\n");
    // Removed hooks leave PRINT and INPUT doing their own work.
    events.clear();
    for (const char* keyword : {"PRINT", "GOTO", "INPUT"})
        EXPECT_TRUE(c.basic.set_statement_hook(keyword, nullptr));
    // The restarted program prints its two lines a second time and records no events, so removing
    // a hook takes away only the hook.
    EXPECT_TRUE(c.basic.restart());
    EXPECT_TRUE(c.basic.run().ok());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(c.text(), "1\n5\n1\n5\n");
}

TEST(interpreter, request_pause_ends_the_run_between_statements_and_only_during_a_run) {
    captured c;
    // This replaces the callable from captured's constructor, so it has to store the pieces itself
    // before asking for the pause.
    c.basic.set_output([&c](std::string_view text) {
        c.pieces.emplace_back(text);
        c.basic.request_pause();
    });
    ASSERT_TRUE(c.basic.load_text("PRINT 'a';\nX = 1\nPRINT 'b'\n").ok());
    // Each PRINT's output ends the run before the next statement; the last
    // one's, before the end of the text.
    std::vector<std::string> stops;
    // The first run stops after "a". The second also runs X = 1, which prints nothing and so does
    // not pause, and stops after "b". The third only reaches the end of the text, which ends the
    // loop.
    for (outcome stop = c.basic.run(); stop.stop_code() == ybasic::INTERRUPTEND; stop = c.basic.run())
        stops.push_back(c.text());
    EXPECT_EQ(stops, (std::vector<std::string>{"a", "ab\n"}));
    // Outside a run it does nothing, where a stop request waits for the next run.
    c.basic.set_output(nullptr);
    c.basic.request_pause();
    EXPECT_TRUE(c.basic.restart());
    EXPECT_EQ(c.basic.run().stop_code(), ybasic::ENDFILEEND);
    c.basic.request_stop();
    EXPECT_TRUE(c.basic.restart());
    EXPECT_EQ(c.basic.run().stop_code(), ybasic::INTERRUPTEND);
}

TEST(interpreter, where_report_and_call_depth_follow_the_program) {
    captured c;
    // With no program loaded, the offset is -1 and the report's current line is empty.
    EXPECT_EQ(c.basic.where().offset, -1);
    EXPECT_EQ(c.basic.report().current, "");
    ASSERT_TRUE(c.basic.load_text("GOSUB S\nPRINT 1\nEND\nS: PRINT 2\nRETURN\n", "sub.bas").ok());
    c.basic.set_step_mode(true);
    std::vector<std::string> steps;
    for (outcome stop = c.basic.run(); stop.stop_code() == ybasic::EOLEND; stop = c.basic.run()) {
        const ybasic::place at = c.basic.where();
        const ybasic::report_lines lines = c.basic.report();
        steps.push_back(at.program + ' ' + std::to_string(at.offset) + ' ' + std::to_string(at.line) + ':' +
                        std::to_string(at.column) + " depth " + std::to_string(c.basic.call_depth()) + " [" +
                        lines.before + '|' + lines.current + '|' + lines.after + ']');
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"sub.bas 20 4:1 depth 1 [END|S: PRINT 2|RETURN]",
                                               "sub.bas 31 5:1 depth 1 [S: PRINT 2|RETURN|]",
                                               "sub.bas 8 2:1 depth 0 [GOSUB S|PRINT 1|END]",
                                               "sub.bas 16 3:1 depth 0 [PRINT 1|END|S: PRINT 2]"}));
    // After an error: the faulty token's line and column, on the faulty line.
    c.basic.set_step_mode(false);
    ASSERT_FALSE(c.run("X = 1\nPRINT 10 / 0 + 5\n").ok());
    const ybasic::place at = c.basic.where();
    // Column 10 of the second line is the division sign, not the zero after it. Comparing pairs
    // shows both numbers if the check fails.
    EXPECT_EQ(std::make_pair(at.line, at.column), std::make_pair(2, 10));
    EXPECT_EQ(c.basic.report().current, "PRINT 10 / 0 + 5");
}

TEST(interpreter, visit_variables_gives_sizes_and_values) {
    captured c;
    ASSERT_TRUE(c.run("DIM A%(3, 2)\nA%(2, 1) = 7\nS$ = \"it's\"\nX = 1.0 / 3\nF = -2.75\nDIM E$(2)\n").ok());
    std::vector<std::string> seen;
    c.basic.visit_variables([&seen](const ybasic::variable& v) {
        std::string line = std::string(v.name()) + " type " + std::to_string(v.type()) + " sizes";
        // A simple variable has no dimensions but still counts one value, so the value loop works
        // for it and for arrays alike.
        for (int d = 0; d < v.dimensions(); ++d) line += ' ' + std::to_string(v.size(d));
        line += " values";
        for (std::uint32_t k = 0; k < v.count(); ++k) line += " [" + v.printed(k) + ']';
        seen.push_back(line);
        if (v.name() == "F") {
            EXPECT_EQ(v.number(0), -2.75f);
            EXPECT_EQ(v.integer(0), -2);  // toward zero, as an assignment to an int variable
            EXPECT_EQ(v.text(0), "");     // not a string
        }
        if (v.name() == "A%") {
            // Values are numbered from 0 while the program's indices start at 1: in A%(3, 2),
            // element (2, 1) is value 1 and element (1, 2) would be value 3. The six values end at
            // 5, so 6 is past the end.
            EXPECT_EQ(v.integer(1), 7);  // A%(2, 1): the first index varies fastest
            EXPECT_EQ(v.number(1), 7.0f);
            EXPECT_EQ(v.type(6), ybasic::NO_VALUE);  // past the last element
            EXPECT_EQ(v.size(2), 0u);
        }
        if (v.name() == "S$") {
            EXPECT_EQ(v.text(0).size(), 4u);
        }
    });
    // Elements never assigned are listed too, as 0 for int arrays and as empty text for string
    // arrays.
    EXPECT_EQ(seen, (std::vector<std::string>{"F type 0 sizes values [-2.75]", "S$ type 2 sizes values [it's]",
                                              "X type 0 sizes values [0.333333]",
                                              "A% type 1 sizes 3 2 values [0] [7] [0] [0] [0] [0]",
                                              "E$ type 2 sizes 2 values [] []"}));
}

}  // namespace

namespace {

int twice(int n) { return 2 * n; }

}  // namespace

// The header's own callable takes what std::function takes, and says empty
// for what std::function would be empty for.
TEST(interpreter_callback, takes_lambdas_function_pointers_and_std_functions) {
    using ybasic::callback;
    const std::string big(64, 'x');  // too large to live inside the callback
    callback<int(int)> small_lambda = [](int n) { return n + 1; };
    callback<int(int)> large_lambda = [big](int n) { return n + static_cast<int>(big.size()); };
    callback<int(int)> pointer = &twice;
    callback<int(int)> wrapped = std::function<int(int)>(twice);
    // The signatures need not match exactly: the short argument widens to the lambda's int, and
    // its int result widens to long.
    callback<long(short)> converted = [](int n) { return n * 3; };
    EXPECT_EQ(5, small_lambda(4));
    EXPECT_EQ(68, large_lambda(4));
    EXPECT_EQ(8, pointer(4));
    EXPECT_EQ(8, wrapped(4));
    EXPECT_EQ(12L, converted(4));

    int (*null_pointer)(int) = nullptr;
    // These are the default, nullptr, a null function pointer and an empty std::function. Each has
    // to test as false, so that code holding a callback can check it before calling.
    for (const callback<int(int)>& empty :
         {callback<int(int)>(), callback<int(int)>(nullptr), callback<int(int)>(null_pointer),
          callback<int(int)>(std::function<int(int)>())})
        EXPECT_FALSE(empty);

    // Copies call their own copy of the callable; a moved-from callback is empty.
    int calls = 0;
    // calls is captured by reference, so all copies add to one counter, and big by value, so each
    // copy owns its string. Every call adds exactly 1.
    callback<void()> counting = [&calls, big] { calls += static_cast<int>(big.size()) > 0; };
    callback<void()> copy = counting;
    callback<void()> moved = std::move(counting);
    // The callback's own rule makes the moved-from object empty, so it may still be tested here.
    EXPECT_FALSE(counting);
    copy();
    moved();
    // Assigns over a callback that already holds a callable. Together with the two calls before
    // it, the call after it brings the count to 3.
    copy = moved;
    copy();
    EXPECT_EQ(3, calls);
    // The lambda changes its own state, so the callback has to hold and call it as non-const. It
    // is then moved over a callback that is already in use.
    callback<void()> mutating = [count = 0]() mutable { ++count; };
    mutating();
    moved = std::move(mutating);
    moved();
}

TEST(interpreter_callback, an_empty_std_function_is_an_empty_host_callable) {
    interpreter basic;
    // The empty std::function has to be recognised as empty and not wrapped as something callable.
    // With such an output set, PRINT still runs and the program reaches its end.
    EXPECT_FALSE(basic.add_function("F", std::function<float(const ybasic::args&)>()));
    basic.set_output(std::function<void(std::string_view)>());
    ASSERT_TRUE(basic.load_text("PRINT 1\n").ok());
    EXPECT_EQ(ybasic::ENDFILEEND, basic.run().stop_code());
}
