// ybasic::interpreter's data and error surface for hosts: arrays made, read
// and written without a text to parse, strings that keep their text, and
// errors a host can log (its own messages, the call's own place, the count
// of statements run).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <ybasic/interpreter.h>

namespace {

using ybasic::interpreter;
using ybasic::outcome;

// An interpreter whose PRINT output is kept.
struct captured {
    interpreter basic;
    std::string printed;
    captured() {
        basic.set_output([this](std::string_view text) { printed += text; });
        basic.set_input(nullptr);
    }
    outcome run(const std::string& program, const std::string& name = {}) {
        basic.reset();
        const outcome loaded = basic.load_text(program, name);
        return loaded.ok() ? basic.run() : loaded;
    }
};

// --- strings that keep their text ------------------------------------------------

TEST(interpreter_strings, set_and_get_keep_a_long_text_whole) {
    captured c;
    const std::string long_text(10000, 's');
    ASSERT_TRUE(c.basic.set("S$", long_text));
    EXPECT_EQ(c.basic.get<std::string>("S$"), long_text);
    ASSERT_TRUE(c.basic.load_text("T$ = S$ + '!'\nPRINT LEN%(T$)\n").ok());
    EXPECT_TRUE(c.basic.run().ok());
    EXPECT_EQ(c.printed, "10001\n");
    EXPECT_EQ(c.basic.get<std::string>("T$"), long_text + "!");
}

TEST(interpreter_strings, set_of_a_text_it_cannot_hold_stores_nothing) {
    captured c;
    ASSERT_TRUE(c.basic.set("KEPT$", "before"));
    EXPECT_FALSE(c.basic.set("KEPT$", std::string_view("a\0b", 3)));
    EXPECT_EQ(c.basic.get<std::string>("KEPT$"), "before");
    EXPECT_FALSE(c.basic.set("NEW$", std::string_view("\0", 1)));
    bool created = false;
    c.basic.for_each_variable([&created](std::string_view name, int, bool) { created |= name == "NEW$"; });
    EXPECT_FALSE(created);
    // Beyond the memory budget: false, and no scalar made for the new name.
    c.basic.set_memory_budget(64 * 1024);
    EXPECT_FALSE(c.basic.set("BIG$", std::string(1 << 20, 'b')));
    EXPECT_FALSE(c.basic.get<std::string>("BIG$"));
}

TEST(interpreter_strings, a_host_function_result_keeps_its_text) {
    captured c;
    c.basic.add_function("WIDE$", [](const ybasic::args& a) { return std::string(a.integer(0), 'w'); });
    c.basic.add_function("NUL$", [](const ybasic::args&) { return std::string("a\0b", 3); });
    EXPECT_TRUE(c.run("A$ = WIDE$(6000)\nPRINT LEN%(A$ + WIDE$(1))\n").ok());
    EXPECT_EQ(c.printed, "6001\n");
    const outcome refused = c.run("A$ = WIDE$(6000)\nA$ = NUL$()\n");
    EXPECT_EQ(refused.error_code(), 2);
    EXPECT_EQ(c.basic.get<std::string>("A$").value_or("").size(), 6000u);
}

// --- errors a host can log ---------------------------------------------------------

TEST(interpreter_errors, fail_gives_the_hosts_message_at_the_functions_name) {
    captured c;
    c.basic.add_function("CHECKED", [](const ybasic::args& a) {
        const float x = a.number(0);
        if (x < 0) a.fail(29, "negative input to CHECKED");
        if (x > 100) a.fail(29);
        return x;
    });
    struct case_ {
        const char* program;
        const char* message;
        int column;
    };
    const case_ cases[] = {
        {"X = 1 + CHECKED(-1)\n", "negative input to CHECKED", 9},
        {"X = 1 + CHECKED( 500 )\n", "Size of array is negative or zero", 9},
        {"CHECKED -1\n", "negative input to CHECKED", 1},
    };
    for (const case_& k : cases) {
        const outcome failed = c.run(k.program, "calc.bas");
        EXPECT_EQ(failed.error_code(), 29) << k.program;
        EXPECT_EQ(failed.message(), k.message) << k.program;
        EXPECT_EQ(failed.line(), 1) << k.program;
        EXPECT_EQ(failed.column(), k.column) << k.program;
        EXPECT_EQ(failed.describe(), "calc.bas:1:" + std::to_string(k.column) + ": " + k.message);
    }
    // The outcome owns its copy of the message.
    outcome kept;
    {
        const outcome failed = c.run("X = CHECKED(-2)\n");
        kept = failed;
    }
    EXPECT_EQ(kept.message(), "negative input to CHECKED");
    // The first failure decides, and its message goes with it.
    c.basic.add_function("TWICE", [](const ybasic::args& a) {
        a.fail(31);
        a.fail(29, "not this one");
        return 0;
    });
    const outcome first = c.run("X = TWICE()\n");
    EXPECT_EQ(first.error_code(), 31);
    EXPECT_EQ(first.message(), "Size of array is zero");
}

TEST(interpreter_errors, a_call_of_an_unknown_label_has_its_own_place) {
    captured c;
    ASSERT_TRUE(c.basic.load_text("X = 1\nPRINT 'one'; 10 / (X - 1)\nEND\nH: PRINT 'h'\nRETURN\n", "host.bas").ok());
    const outcome divided = c.basic.run();
    ASSERT_EQ(divided.error_code(), 1);
    EXPECT_EQ(divided.describe(), "host.bas:2:17: Divide by zero");
    EXPECT_EQ(c.basic.report().current, "PRINT 'one'; 10 / (X - 1)");

    const outcome unknown = c.basic.call("NOWHERE");
    EXPECT_EQ(unknown.error_code(), 12);
    EXPECT_EQ(std::make_pair(unknown.line(), unknown.column()), std::make_pair(0, 0));
    EXPECT_EQ(unknown.program(), "");
    EXPECT_EQ(unknown.describe(), "Label not found in GOTO or GOSUB operator");
    EXPECT_EQ(unknown.statements(), 0u);
    const ybasic::report_lines lines = c.basic.report();
    EXPECT_EQ(lines.before + '|' + lines.current + '|' + lines.after, "||");

    // A known label runs, and the report follows the program again.
    EXPECT_EQ(c.basic.call("H").stop_code(), ybasic::RETURNEND);
    EXPECT_EQ(c.basic.report().current, "PRINT 'one'; 10 / (X - 1)");
    // A GOTO to an unknown label in the program keeps its place on the program's line.
    const outcome jumped = c.run("PRINT 1\nGOTO NOWHERE\n", "jump.bas");
    EXPECT_EQ(jumped.describe(), "jump.bas:2:6: Label not found in GOTO or GOSUB operator");
}

TEST(interpreter_errors, statements_counts_what_each_run_and_call_started) {
    captured c;
    ASSERT_TRUE(c.basic.load_text("FOR I% = 1 TO 10\nX = X + I%\nNEXT I%\n@\nY = 1 / 0\nH: X = 0\nRETURN\n").ok());
    const outcome looped = c.basic.run();
    EXPECT_EQ(looped.stop_code(), ybasic::BREAKPOINTEND);
    EXPECT_EQ(looped.statements(), 21u);  // FOR, then ten assignments and ten NEXTs
    const outcome called = c.basic.call("H");
    EXPECT_EQ(called.stop_code(), ybasic::RETURNEND);
    EXPECT_EQ(called.statements(), 2u);
    const outcome failed = c.basic.run();
    EXPECT_EQ(failed.error_code(), 1);
    EXPECT_EQ(failed.statements(), 1u);  // the failed statement started
    EXPECT_EQ(c.basic.load_text("Z = 1\n").statements(), 0u);

    c.basic.set_statement_budget(5);
    EXPECT_TRUE(c.basic.restart());
    const outcome budgeted = c.basic.run();
    EXPECT_EQ(budgeted.stop_code(), ybasic::INTERRUPTEND);
    EXPECT_EQ(budgeted.statements(), 5u);
}

}  // namespace
