// Statements from the host: interpreter::execute runs lines against the live
// program state as a program of their own, places its errors in its text and
// leaves the program where it stood.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ybasic/interpreter.h>

namespace {

using ybasic::interpreter;
using ybasic::outcome;

struct host {
    interpreter basic;
    std::string printed;
    host() {
        basic.set_output([this](std::string_view text) { printed += text; });
        basic.set_input(nullptr);
    }
    std::string take() {
        std::string text;
        text.swap(printed);
        return text;
    }
};

TEST(execute, runs_lines_with_nothing_loaded_and_keeps_their_variables) {
    host h;
    const outcome first = h.basic.execute("X = 2 + 3\nPRINT X\n", "repl");
    EXPECT_TRUE(first.ok()) << first.describe();
    EXPECT_EQ(first.stop_code(), ybasic::ENDFILEEND);
    EXPECT_EQ(h.take(), "5\n");
    // The next line sees what the first one made, and a text without a line end runs too.
    EXPECT_TRUE(h.basic.execute("PRINT X * 2").ok());
    EXPECT_EQ(h.take(), "10\n");
    EXPECT_EQ(h.basic.get<float>("X"), 5.0f);
    // Nothing is loaded still: run has no program.
    EXPECT_EQ(h.basic.run().stop_code(), ybasic::NOLOADEND);
}

TEST(execute, blocks_over_several_lines_run_as_one_program) {
    struct block {
        const char* text;
        const char* printed;
    };
    const block blocks[] = {
        {"FOR I = 1 TO 3\nPRINT I;\nNEXT I\nPRINT\n", "123\n"},
        {"X = 4\nIF X > 3 THEN\nPRINT 'big'\nELSE\nPRINT 'small'\nENDIF\n", "big\n"},
        {"N = 0\nAGAIN: N = N + 1\nIF N < 4 THEN GOTO AGAIN\nPRINT N\n", "4\n"},
        {"GOSUB TWICE\nPRINT R\nGOTO DONE\nTWICE: R = 21 * 2\nRETURN\nDONE:\n", "42\n"},
        {"FOR I = 1 TO 2\nFOR J = 1 TO 2\nPRINT I * J;\nNEXT J\nNEXT I\n", "1224"},
    };
    for (const block& b : blocks) {
        host h;
        const outcome result = h.basic.execute(b.text);
        EXPECT_EQ(result.stop_code(), ybasic::ENDFILEEND) << b.text << result.describe();
        EXPECT_EQ(h.take(), b.printed) << b.text;
    }
}

TEST(execute, errors_are_placed_in_the_executed_text_as_in_a_program_of_its_own) {
    host h;
    ASSERT_TRUE(h.basic.load_text("A = 1\n@\nPRINT A\n", "main.bas").ok());
    ASSERT_EQ(h.basic.run().stop_code(), ybasic::BREAKPOINTEND);
    struct fault {
        const char* text;
        int code;
    };
    const fault faults[] = {
        {"PRINT 1\nPRINT 1 / 0\n", 1},                     // while running
        {"PRINT 1\nPRINT 'open\n", 57},                    // a lexical error, before anything runs
        {"PRINT NOSUCH\n", 7},          {"RETURN\n", 17},  // no GOSUB of its own
        {"X = 1\n  NEXT X\n", 71},
    };
    for (const fault& f : faults) {
        interpreter alone;
        alone.set_output(nullptr);
        outcome expected = alone.load_text(f.text, "repl");
        if (expected.ok()) expected = alone.run();
        const outcome result = h.basic.execute(f.text, "repl");
        EXPECT_EQ(result.error_code(), f.code) << f.text;
        EXPECT_EQ(result.describe(), expected.describe()) << f.text;
        EXPECT_GT(result.line(), 0) << f.text;
    }
    EXPECT_EQ(h.take(), "1\n");  // the lexical error ran nothing
    // The program still stands after its "@".
    const ybasic::place at = h.basic.where();
    EXPECT_EQ(at.program, "main.bas");
    EXPECT_EQ(at.line, 2);
    EXPECT_EQ(h.basic.run().stop_code(), ybasic::ENDFILEEND);
    EXPECT_EQ(h.take(), "1\n");
}

TEST(execute, a_gosub_into_the_program_returns_to_the_text_and_the_program_keeps_its_place) {
    host h;
    ASSERT_TRUE(
        h.basic.load_text("A = 1\n@\nA = 2\nPRINT 'A='; A\nEND\nTIMES: B = A * 10\nRETURN\n", "main").ok());
    ASSERT_EQ(h.basic.run().stop_code(), ybasic::BREAKPOINTEND);
    const ybasic::place before = h.basic.where();
    const outcome result = h.basic.execute("GOSUB TIMES\nPRINT 'B='; B\n");
    EXPECT_EQ(result.stop_code(), ybasic::ENDFILEEND) << result.describe();
    EXPECT_EQ(h.take(), "B=10\n");
    EXPECT_EQ(h.basic.call_depth(), 0);
    const ybasic::place after = h.basic.where();
    EXPECT_EQ(after.offset, before.offset);
    EXPECT_EQ(after.line, before.line);
    EXPECT_EQ(h.basic.run().stop_code(), ybasic::ENDOPERATORDETECT);
    EXPECT_EQ(h.take(), "A=2\n");
    // An error inside the program's routine is placed there.
    h.basic.restart();
    ASSERT_TRUE(h.basic.execute("A = 0").ok());
    ASSERT_TRUE(h.basic.load_text("DIVIDE: B = 1 / A\nRETURN\n", "lib").ok());
    const outcome failed = h.basic.execute("GOSUB DIVIDE\n", "repl");
    EXPECT_EQ(failed.error_code(), 1);
    EXPECT_EQ(failed.program(), "lib");
    EXPECT_EQ(failed.line(), 1);
}

// A routine whose statements the program's runs have compiled runs from the
// text as it runs from call: the text's own statements bypass the caches,
// the program's keep them.
TEST(execute, a_compiled_routine_called_from_the_text_gives_what_call_gives) {
    const std::string program =
        "S = 0\nGOSUB SUM\n@\nEND\n"
        "SUM: FOR I% = 1 TO 300\n  IF I% > 150 THEN S = S + I%\n  IF I% <= 150 THEN S = S - 1\n  GOSUB "
        "TWICE\nNEXT I%\nRETURN\n"
        "TWICE: S = S + 0.5\nRETURN\n";
    host by_call, by_text;
    for (host* h : {&by_call, &by_text}) {
        ASSERT_TRUE(h->basic.load_text(program).ok());
        ASSERT_EQ(h->basic.run().stop_code(), ybasic::BREAKPOINTEND);
    }
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(by_call.basic.call("SUM").stop_code(), ybasic::RETURNEND);
        EXPECT_EQ(by_text.basic.execute("GOSUB SUM\nS = S + 0\n").stop_code(), ybasic::ENDFILEEND);
        EXPECT_EQ(by_text.basic.get<float>("S"), by_call.basic.get<float>("S")) << round;
    }
    EXPECT_EQ(by_text.basic.run().stop_code(), ybasic::ENDOPERATORDETECT);
}

TEST(execute, shares_data_and_leaves_no_records_of_its_own) {
    host h;
    ASSERT_TRUE(h.basic.load_text("DATA 1, 2, 3\nREAD X\n@\nREAD Y\nPRINT X; Y\nEND\nSUB: RETURN\n").ok());
    ASSERT_EQ(h.basic.run().stop_code(), ybasic::BREAKPOINTEND);
    EXPECT_TRUE(h.basic.execute("READ Z\nPRINT Z\n").ok());
    EXPECT_EQ(h.take(), "2\n");
    // Its loop record and its labels go with the text, and so does a GOSUB it left open.
    EXPECT_TRUE(h.basic.execute("FOR I = 1 TO 2\nHERE: GOSUB SUB\n").ok());
    EXPECT_EQ(h.basic.call_depth(), 0);
    EXPECT_EQ(h.basic.execute("NEXT I").error_code(), 71);
    EXPECT_EQ(h.basic.execute("GOTO HERE").error_code(), 12);
    // A label the program has is a duplicate.
    EXPECT_EQ(h.basic.execute("SUB: PRINT 1").error_code(), 10);
    EXPECT_EQ(h.basic.run().stop_code(), ybasic::ENDOPERATORDETECT);
    EXPECT_EQ(h.take(), "13\n");
}

TEST(execute, stops_on_the_way_end_it_and_debugging_stops_do_not) {
    host h;
    ASSERT_TRUE(h.basic.load_text("PRINT 'main'\n").ok());
    h.basic.set_step_mode(true);
    h.basic.set_break("PRINT", true, true);
    EXPECT_EQ(h.basic.execute("PRINT 1\nPRINT 2\n").stop_code(), ybasic::ENDFILEEND);
    EXPECT_EQ(h.take(), "1\n2\n");
    h.basic.set_step_mode(false);
    h.basic.set_break("PRINT", false, false);

    const outcome at_breakpoint = h.basic.execute("PRINT 3\n@ PRINT 4\n", "repl");
    EXPECT_EQ(at_breakpoint.stop_code(), ybasic::BREAKPOINTEND);
    EXPECT_EQ(at_breakpoint.program(), "repl");
    EXPECT_EQ(at_breakpoint.line(), 2);
    EXPECT_EQ(h.take(), "3\n");

    h.basic.set_statement_budget(100);
    EXPECT_EQ(h.basic.execute("L: GOTO L").stop_code(), ybasic::INTERRUPTEND);
    h.basic.set_statement_budget(0);

    // The program has not moved: it runs from its start.
    EXPECT_EQ(h.basic.run().stop_code(), ybasic::ENDFILEEND);
    EXPECT_EQ(h.take(), "main\n");

    // END in the text ends the program.
    h.basic.restart();
    EXPECT_EQ(h.basic.execute("END\nPRINT 5\n").stop_code(), ybasic::ENDOPERATORDETECT);
    EXPECT_EQ(h.basic.run().stop_code(), ybasic::ENDOPERATORDETECT);
    EXPECT_EQ(h.take(), "");
}

TEST(execute, its_text_is_charged_to_the_memory_budget) {
    host h;
    h.basic.set_memory_budget(64 << 10);
    const std::string long_line = "REM " + std::string(100000, 'x') + "\n";
    EXPECT_EQ(h.basic.execute(long_line).error_code(), 107);
    EXPECT_TRUE(h.basic.execute("REM short\nX = 1\n").ok());
    EXPECT_EQ(h.basic.get<float>("X"), 1.0f);
}

TEST(execute, is_refused_inside_a_callback_and_leaves_a_paused_routine_open) {
    host h;
    int refused = -1;
    h.basic.add_function("TRY%", [&refused](const ybasic::args& a) {
        refused = a.caller().execute("PRINT 1").error_code();
        return 0;
    });
    ASSERT_TRUE(h.basic.load_text("X = TRY%()\nEVENT: PRINT 'in'\n@\nPRINT 'out'\nRETURN\n").ok());
    EXPECT_TRUE(h.basic.execute("X = TRY%()").ok());
    EXPECT_EQ(refused, 108);
    EXPECT_EQ(h.take(), "");

    // A routine the host called, paused at its "@": a failed execute leaves it open.
    EXPECT_EQ(h.basic.call("EVENT").stop_code(), ybasic::BREAKPOINTEND);
    EXPECT_EQ(h.basic.execute("PRINT 1 / 0").error_code(), 1);
    EXPECT_EQ(h.basic.execute("RETURN").error_code(), 17);
    EXPECT_EQ(h.basic.run().stop_code(), ybasic::RETURNEND);
    EXPECT_EQ(h.take(), "in\nout\n");
}

}  // namespace
