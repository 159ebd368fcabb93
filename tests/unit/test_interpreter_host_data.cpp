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
    // run does not clear this, so output from several runs in one test adds up; a test that runs
    // twice has to compare it after the first run or expect both texts.
    std::string printed;
    captured() {
        // The callback holds the address of this object, so a captured has to stay where it was
        // built. Were it copied or moved, the text would still go to the old object's printed.
        basic.set_output([this](std::string_view text) { printed += text; });
        basic.set_input(nullptr);
    }
    // Starts from a reset, so text loaded by an earlier run does not take part; functions added by
    // the host stay callable. A load that fails is returned as it is, so a caller checks one
    // outcome whichever step failed.
    outcome run(const std::string& program, const std::string& name = {}) {
        basic.reset();
        const outcome loaded = basic.load_text(program, name);
        return loaded.ok() ? basic.run() : loaded;
    }
};

// --- arrays from the host ----------------------------------------------------------

TEST(interpreter_arrays, dim_makes_an_array_the_program_uses) {
    captured c;
    // These calls come before the program text is loaded, and loading it must leave the arrays in
    // place. The run helper would not do here, since it begins with a reset.
    ASSERT_TRUE(c.basic.dim("GRID", {3, 2}));
    ASSERT_TRUE(c.basic.dim("N%", {2}));
    ASSERT_TRUE(c.basic.dim(" S$ ", {2}));  // blanks around the name, as DIM allows
    EXPECT_TRUE(c.basic.set("GRID", {2, 1}, 7.5f));
    EXPECT_TRUE(c.basic.set("N%", {2}, 2.9));  // toward zero, as an assignment
    EXPECT_TRUE(c.basic.set("S$", {1}, "text"));
    ASSERT_TRUE(
        c.basic.load_text("PRINT GRID(2, 1); ' '; N%(2); ' '; S$(1); ' '; GRID(3, 2)\nGRID(3, 2) = 4\n").ok());
    EXPECT_TRUE(c.basic.run().ok());
    // GRID(2, 1) and S$(1) are as the host set them, N%(2) is 2.9 cut to 2, and GRID(3, 2) is
    // still 0 because the program assigns it only after the PRINT.
    EXPECT_EQ(c.printed, "7.5 2 text 0\n");
    EXPECT_EQ(c.basic.get<float>("GRID", {3, 2}), 4.0f);
    EXPECT_EQ(c.basic.get<std::int64_t>("N%", {2}), 2);
    EXPECT_EQ(c.basic.get<std::string>("S$", {1}), "text");
    // A DIM again replaces the array with one at its initial values.
    const std::int32_t sizes[] = {4};
    ASSERT_TRUE(c.basic.dim("GRID", sizes, 1));
    EXPECT_EQ(c.basic.get<float>("GRID", {4}), 0.0f);
    // The new GRID has one dimension, so two indices no longer name an element and get returns no
    // value rather than an old one.
    EXPECT_FALSE(c.basic.get<float>("GRID", {3, 2}));
}

// KEPT(2) is set to 5 first and read again after each refused dim. A dim that dropped the old
// array before it checked the name or the sizes would return false and still fail here.
TEST(interpreter_arrays, dim_refuses_what_the_dim_statement_refuses) {
    captured c;
    ASSERT_TRUE(c.basic.set("X", 1.0f));
    ASSERT_TRUE(c.basic.dim("KEPT", {2}));
    ASSERT_TRUE(c.basic.set("KEPT", {2}, 5.0f));
    // Sizes of 1 keep the element count at 1 however many dimensions there are, so only the number
    // of dimensions can be the reason for a refusal. The same list cut to 20 is accepted at the
    // end of the test.
    const std::vector<std::int32_t> many(21, 1);
    struct case_ {
        const char* name;
        std::vector<std::int32_t> sizes;
        const char* why;
    };
    // In the last case 65536 * 65536 is 2^32, one more than the largest 32-bit unsigned value. A
    // count multiplied in 32 bits would wrap to 0 and look small, so this case also guards the
    // multiplication.
    const case_ cases[] = {
        {"X", {2}, "a scalar's name"},
        {"PRINT", {2}, "a keyword"},
        {"LEN%", {2}, "a function"},
        {"", {2}, "no name"},
        {"A B", {2}, "two names"},
        {"KEPT(1)", {2}, "indices in the name"},
        {"KEPT", {}, "no size"},
        {"KEPT", {0}, "a size of 0"},
        {"KEPT", {3, -1}, "a negative size"},
        {"KEPT", many, "21 dimensions"},
        {"KEPT", {65536, 65536}, "beyond the array limit and the budget"},
    };
    for (const case_& k : cases) {
        // The pointer and count form takes the sizes from a vector, which lets one loop cover the
        // empty list, the pairs and the list of 21.
        EXPECT_FALSE(c.basic.dim(k.name, k.sizes.data(), k.sizes.size())) << k.why;
        EXPECT_EQ(c.basic.get<float>("KEPT", {2}), 5.0f) << "unchanged after " << k.why;
    }
    EXPECT_TRUE(c.basic.dim("DEEP", many.data(), 20));
}

// Each refused access reports itself through the return value alone: false from set, no value from
// get. The checks at the end show that the refused writes left the elements of A and T$(1) as dim
// made them.
TEST(interpreter_arrays, element_access_fails_quietly_where_a_reference_would_fail) {
    captured c;
    ASSERT_TRUE(c.basic.dim("A", {3, 2}));
    ASSERT_TRUE(c.basic.dim("T$", {2}));
    ASSERT_TRUE(c.basic.set("S", 1.0f));
    EXPECT_FALSE(c.basic.set("A", {3}, 1.0f));     // one index for two dimensions
    EXPECT_FALSE(c.basic.set("A", {0, 1}, 1.0f));  // indices count from 1
    EXPECT_FALSE(c.basic.set("A", {4, 1}, 1.0f));
    EXPECT_FALSE(c.basic.set("A", {1, -1}, 1.0f));
    EXPECT_FALSE(c.basic.set("S", {1}, 1.0f));  // a scalar, no array
    EXPECT_FALSE(c.basic.set("NONE", {1}, 1.0f));
    EXPECT_FALSE(c.basic.set("A", {1, 1}, "text"));  // a string into a number element
    EXPECT_FALSE(c.basic.set("T$", {1}, 1));         // a number into a string element
    // The length is given because a plain literal would end at the first NUL and arrive as "a",
    // which a string element accepts.
    EXPECT_FALSE(c.basic.set("T$", {1}, std::string_view("a\0b", 3)));
    // 2^40 is outside the range of a 32-bit integer and is refused, although a float could hold
    // this power of two exactly.
    EXPECT_FALSE(c.basic.set("A", {1, 1}, std::int64_t(1) << 40));
    EXPECT_FALSE(c.basic.get<std::string>("A", {1, 1}));
    EXPECT_FALSE(c.basic.get<float>("T$", {1}));
    // The first index is in range and the second is one past its size of 2, so each index has to
    // be checked against its own dimension. Checking only the first would let this through.
    EXPECT_FALSE(c.basic.get<float>("A", {3, 3}));
    EXPECT_FALSE(c.basic.get<float>("NONE", {1}));
    // Filled with 1 beforehand, so the zeros checked below must have come from get_array and not
    // from the buffer's own start values. The 6 is 3 * 2, the whole of A.
    float all[6] = {1, 1, 1, 1, 1, 1};
    ASSERT_TRUE(c.basic.get_array("A", all, 6));
    for (float value : all) EXPECT_EQ(value, 0.0f) << "nothing was written";
    EXPECT_EQ(c.basic.get<std::string>("T$", {1}), "");
}

TEST(interpreter_arrays, bulk_transfer_follows_the_element_order_and_converts) {
    captured c;
    ASSERT_TRUE(c.basic.dim("M", {2, 3}));
    const float values[] = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f};
    ASSERT_TRUE(c.basic.set_array("M", values, 6));
    // With 2 as the first size, element (i, j) sits at (i - 1) + (j - 1) * 2 counted from 0. So
    // (2, 1) is values[1] = 1.5 and (1, 2) is values[2] = 2.5.
    EXPECT_EQ(c.basic.get<float>("M", {2, 1}), 1.5f);  // the first index varies fastest
    EXPECT_EQ(c.basic.get<float>("M", {1, 2}), 2.5f);
    std::vector<float> visited;
    // M is the only variable at this point, so the numbers collected are its six elements and no
    // others; k counts from 0 in the same order as the bulk calls.
    c.basic.visit_variables([&visited](const ybasic::variable& v) {
        for (std::uint32_t k = 0; k < v.count(); ++k) visited.push_back(v.number(k));
    });
    EXPECT_EQ(visited, std::vector<float>(values, values + 6));

    // A part from `first` on; an int array takes floats toward zero.
    ASSERT_TRUE(c.basic.dim("N%", {5}));
    // The last argument is the first element to write, counted from 0, unlike the indices of set
    // and get. Here 1.5, 2.5 and 3.5 go to places 2, 3 and 4 and are cut to 1, 2 and 3.
    ASSERT_TRUE(c.basic.set_array("N%", values + 1, 3, 2));
    std::int32_t ints[5] = {};
    ASSERT_TRUE(c.basic.get_array("N%", ints, 5));
    EXPECT_EQ(std::vector<std::int32_t>(ints, ints + 5), (std::vector<std::int32_t>{0, 0, 1, 2, 3}));
    float floats[2] = {};
    ASSERT_TRUE(c.basic.get_array("N%", floats, 2, 3));
    EXPECT_EQ(floats[0], 2.0f);
    EXPECT_EQ(floats[1], 3.0f);
    const std::int32_t more[] = {7, 8};
    // Place 4 is (1, 3) and place 5 is (2, 3), the last two of M's six elements, so this write
    // ends exactly at the end of the array. The ints are converted to floats.
    ASSERT_TRUE(c.basic.set_array("M", more, 2, 4));
    EXPECT_EQ(c.basic.get<float>("M", {1, 3}), 7.0f);

    // Refused as a whole: past the end, strings and numbers mixed, no such array.
    EXPECT_FALSE(c.basic.set_array("N%", more, 2, 4));
    EXPECT_FALSE(c.basic.get_array("N%", ints, 6));
    EXPECT_FALSE(c.basic.set_array("N%", more, 1, 5));
    EXPECT_FALSE(c.basic.set_array("NONE", more, 1));
    const std::string words[] = {"one", "two"};
    EXPECT_FALSE(c.basic.set_array("N%", words, 2));
    std::string word;
    EXPECT_FALSE(c.basic.get_array("N%", &word, 1));
    ASSERT_TRUE(c.basic.get_array("N%", ints, 5));
    // Place 4 was inside the range of the refused write of two values from 4 on. It still holds 3,
    // so the write was turned down before its first element was stored, not stopped at the end.
    EXPECT_EQ(ints[4], 3);
    // Place 5 is one past the last element. Writing one value there was refused above, while a
    // count of 0 touches no element and succeeds.
    EXPECT_TRUE(c.basic.set_array("N%", more, 0, 5));  // nothing, at the end
}

TEST(interpreter_arrays, bulk_strings_keep_their_text_or_change_nothing) {
    captured c;
    ASSERT_TRUE(c.basic.dim("W$", {3}));
    const std::string words[] = {"alpha", std::string(5000, 'b'), ""};
    ASSERT_TRUE(c.basic.set_array("W$", words, 3));
    // The PRINT sees the empty third string that the host stored, and only then does the program
    // replace it. That new value is what get_array finds in back[2].
    ASSERT_TRUE(c.basic.load_text("PRINT W$(1); LEN%(W$(2)); '['; W$(3); ']'\nW$(3) = W$(1) + W$(1)\n").ok());
    EXPECT_TRUE(c.basic.run().ok());
    EXPECT_EQ(c.printed, "alpha5000[]\n");
    std::string back[3];
    ASSERT_TRUE(c.basic.get_array("W$", back, 3));
    EXPECT_EQ(back[1].size(), 5000u);
    EXPECT_EQ(back[2], "alphaalpha");
    float number = 0;
    EXPECT_FALSE(c.basic.get_array("W$", &number, 1));

    // The first string is acceptable by itself and comes before the bad one. Storing strings one
    // at a time until one fails would leave "new" in W$(1), which the last check would find.
    const std::string_view with_nul[] = {"new", std::string_view("a\0b", 3)};
    EXPECT_FALSE(c.basic.set_array("W$", with_nul, 2));
    c.basic.set_memory_budget(64 * 1024);
    // 1 << 20 is 1 MiB of text against a budget of 64 KiB, so the second string cannot fit
    // whatever else is in use.
    const std::string large[] = {"new", std::string(1 << 20, 'x')};
    EXPECT_FALSE(c.basic.set_array("W$", large, 2));
    ASSERT_TRUE(c.basic.get_array("W$", back, 3));
    EXPECT_EQ(back[0], "alpha");
}

TEST(interpreter_arrays, a_host_function_makes_new_arrays_but_replaces_none) {
    captured c;
    std::vector<bool> made;
    c.basic.add_function("MAKE", [&made](const ybasic::args& a) {
        // caller() gives the interpreter whose program is running, so this dim happens in the
        // middle of a run. The result is kept in made, because the program itself does not look at
        // it.
        made.push_back(a.caller().dim(a.text(0), {2}));
        return 0;
    });
    ASSERT_TRUE(c.basic.load_text("DIM OLD(3)\nOLD(3) = 9\nMAKE 'NEW'\nMAKE 'OLD'\nPRINT OLD(3); NEW(2)\n").ok());
    EXPECT_TRUE(c.basic.run().ok());
    // NEW did not exist and is made; OLD exists and is refused. Between runs, dim on an existing
    // array replaces it, so the difference is the running program.
    EXPECT_EQ(made, (std::vector<bool>{true, false}));
    EXPECT_EQ(c.printed, "90\n");
}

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
    // Looks through the names themselves, since the question is whether the refused set left a
    // NEW$ behind, even an empty one.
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
    // run resets, so A$ is made again by the first line. The text from NUL$ is refused with error
    // 2 before the assignment, which leaves the 6000 characters in A$.
    const outcome refused = c.run("A$ = WIDE$(6000)\nA$ = NUL$()\n");
    EXPECT_EQ(refused.error_code(), 2);
    // value_or turns a missing A$ into an empty text, so the check then fails on a size of 0 and
    // does not read an absent value.
    EXPECT_EQ(c.basic.get<std::string>("A$").value_or("").size(), 6000u);
}

// --- errors a host can log ---------------------------------------------------------

TEST(interpreter_errors, fail_gives_the_hosts_message_at_the_functions_name) {
    captured c;
    c.basic.add_function("CHECKED", [](const ybasic::args& a) {
        const float x = a.number(0);
        if (x < 0) a.fail(29, "negative input to CHECKED");
        // With no text given, the outcome carries the interpreter's own message for code 29, as
        // the second case expects.
        if (x > 100) a.fail(29);
        return x;
    });
    struct case_ {
        const char* program;
        const char* message;
        int column;
    };
    // The column is where the function's name starts, counted from 1, not where the argument is:
    // in X = 1 + CHECKED(-1) the C is the ninth character. In the third case the call is a
    // statement of its own, so it is column 1.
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
        // failed ends with this block, so kept.message() below is read when the outcome it was
        // copied from is gone.
        kept = failed;
    }
    EXPECT_EQ(kept.message(), "negative input to CHECKED");
    // The first failure decides, and its message goes with it.
    c.basic.add_function("TWICE", [](const ybasic::args& a) {
        // Two failures in one call: the outcome must carry code 31 with the message of 31, not the
        // text given with the second call.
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
    ASSERT_TRUE(
        c.basic.load_text("X = 1\nPRINT 'one'; 10 / (X - 1)\nEND\nH: PRINT 'h'\nRETURN\n", "host.bas").ok());
    const outcome divided = c.basic.run();
    ASSERT_EQ(divided.error_code(), 1);
    // Column 17 of the second line is the division sign, counted from 1, so the place is that of
    // the operator and not of the statement's start.
    EXPECT_EQ(divided.describe(), "host.bas:2:17: Divide by zero");
    EXPECT_EQ(c.basic.report().current, "PRINT 'one'; 10 / (X - 1)");

    // No statement runs for an unknown label, so the outcome must not borrow the place of the
    // division before it: line and column are 0, the program name is empty and describe is the
    // message alone.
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
    // H has run to its RETURN, yet the line reported is still the one where the program failed,
    // not one of H's own lines.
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
    // The text after the breakpoint is not reached in this run.
    EXPECT_EQ(looped.statements(), 21u);  // FOR, then ten assignments and ten NEXTs
    const outcome called = c.basic.call("H");
    EXPECT_EQ(called.stop_code(), ybasic::RETURNEND);
    EXPECT_EQ(called.statements(), 2u);
    // Goes on after the breakpoint with Y = 1 / 0. The call of H in between did not move the place
    // where the program continues.
    const outcome failed = c.basic.run();
    EXPECT_EQ(failed.error_code(), 1);
    EXPECT_EQ(failed.statements(), 1u);  // the failed statement started
    EXPECT_EQ(c.basic.load_text("Z = 1\n").statements(), 0u);

    c.basic.set_statement_budget(5);
    // Without going back to the start, the run would not meet the loop again. The five statements
    // the budget allows are then FOR, an assignment, NEXT, an assignment and NEXT.
    EXPECT_TRUE(c.basic.restart());
    const outcome budgeted = c.basic.run();
    EXPECT_EQ(budgeted.stop_code(), ybasic::INTERRUPTEND);
    EXPECT_EQ(budgeted.statements(), 5u);
}

}  // namespace
