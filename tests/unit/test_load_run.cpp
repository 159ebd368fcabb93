// Program loading (labels, the DATA text, load errors), the execution loop
// with its stop codes, breaks and functors, and the LET and DIM statements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <ybasic/ybasic.h>

#include "test_support.h"

using namespace yb_charspace;

namespace {

// The length counts the terminating zero, so "10" is looked up with length 3. The engine's name
// tables are searched with that same length; a view without the zero would be a different key.
yb_text_view view_of(const char* name) { return {name, static_cast<std::uint32_t>(std::strlen(name) + 1)}; }

// Helpers that look into the engine's state once a program has been loaded or run. They only
// search the tables, so a missing name shows as NaN or a null pointer and is not created by the
// check.
struct load_run_fixture : yb_test::engine_fixture {
    // The code of the error that loading or running ends with, or 0 when the
    // run stops with ENDFILEEND.
    std::int32_t run_error(const std::string& text) {
        // Loading and running share one try block because both report errors by throwing yb_err. A
        // caller that must tell them apart checks something more, such as where the program stream
        // was left.
        try {
            load(text);
            // This check is not fatal: another stop code, such as a breakpoint, fails the test but
            // the function still returns 0.
            EXPECT_EQ(engine.run(), ENDFILEEND);
        } catch (const yb_err& e) {
            return e.code();
        }
        return 0;
    }

    // A scalar's value as a float; NaN when there is no such scalar.
    float value(const char* name) {
        yb_varone* scalar = engine.scalars.find(view_of(name));
        // NaN compares unequal to every number, so a plain EXPECT_EQ on the value also fails when
        // the scalar is missing; absence itself has to be tested with std::isnan.
        if (scalar == nullptr) return NAN;
        float v = 0;
        scalar->value->get_float(v);
        return v;
    }

    yb_vararray* array(const char* name) { return engine.arrays.find(view_of(name)); }

    // Indices start at 1, as in the programs. The array must exist, since the pointer is used
    // without a check. select makes the element current, and value_slot then gives that element,
    // so the two calls must stay in this order.
    float element(const char* name, std::uint32_t index) {
        yb_index_vector indices;
        indices.assign(&index, 1);
        yb_vararray* a = array(name);
        a->select(indices);
        float v = 0;
        (*a->value_slot())->get_float(v);
        return v;
    }

    // "(none)" keeps a missing text apart from an empty one: a case that expects "" also requires
    // that the engine holds a DATA text.
    std::string data_text() { return engine.data_text ? engine.data_text->str() : "(none)"; }
};

// --- loading ----------------------------------------------------------------------

TEST(load, records_labels_at_line_starts_with_their_streams_and_positions) {
    load_run_fixture f;
    std::istringstream& first = f.load("PRINT 1\n10 PRINT 2\nGOTO 10");
    std::istringstream& second = f.load("START: X = 1\nREM a\n20 Y = 2\n   30 Z = 3\nW = 1 40\nLOOP:\n");
    // Except on the first line, the expected position is that of the line end before the label,
    // not of the label's first character. In the second text "START: X = 1" and its line end fill
    // 0 to 12 and "REM a" fills 13 to 17, so label 20 is recorded at 18, the line feed.
    struct {
        const char* name;
        std::istream* stream;
        std::streamoff position;
    } labels[] = {
        {"10", &first, 7},      // just after the 1 of the first line
        {"START", &second, 0},  // the first line: the start of the stream
        {"20", &second, 18},    // after a comment line
        {"30", &second, 27},    // blanks before the label
        {"LOOP", &second, 48},
    };
    for (const auto& l : labels) {
        yb_label* label = f.engine.labels.find(view_of(l.name));
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->reader_state.stream, l.stream) << l.name;
        EXPECT_EQ(label->position, std::streampos(l.position)) << l.name;
    }
    // Only line starts carry labels.
    EXPECT_EQ(f.engine.labels.find(view_of("40")), nullptr);
    // The 1 occurs only as a value, in "PRINT 1" and "W = 1 40". Likewise the 10 in "GOTO 10" is a
    // reference; counted as a label it would collide with the real one.
    EXPECT_EQ(f.engine.labels.find(view_of("1")), nullptr);
    // Loading leaves the last stream attached at its start.
    EXPECT_EQ(f.engine.get_program_stream(), &second);
    EXPECT_EQ(second.tellg(), std::streampos(0));
    EXPECT_EQ(f.engine.stop_position, std::streampos(0));
}

TEST(load, first_line_label_is_reachable_from_another_stream) {
    load_run_fixture f;
    std::istringstream& main_program = f.load("C% = 0\nGOTO 10\n");
    f.load("10 C% = C% + 1\nIF C% < 3 THEN GOTO 10\n");
    // The second load left its own stream attached, so the first program has to be put back before
    // the run. GOTO 10 then crosses into the second stream, where C% goes 1, 2, 3 and the IF stops
    // jumping. The run ends at the end of that stream and does not come back to the first.
    f.engine.set_program_stream(&main_program);
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_EQ(f.value("C%"), 3.0f);
}

TEST(load, gathers_data_items_into_one_text) {
    // The gathered text is normalised: blanks around items go, commas separate the items of one
    // DATA statement, and a line feed closes each statement whatever line end the program used, or
    // none.
    struct {
        std::vector<std::string> programs;
        std::string text;
    } cases[] = {
        {{"DATA 1, 2\nDATA 3,4\n"}, "1,2\n3,4\n"},
        {{"X = 1\nDATA 'a b' , 5"}, "'a b',5\n"},  // the last line has no line end
        {{"REM DATA 1\nDATA 2\r\n"}, "2\n"},
        {{"X = 1\n"}, ""},
        {{"DATA 1", "DATA 2\n"}, "1\n2\n"},  // later streams follow earlier ones
        // A REM among the items is an item and lets a bad character pass (it
        // keeps the previous token's text); a label-like item is no label.
        {{"DATA 1, REM : x\n10 DATA A:\n"}, "1,REMREMx\nA\n"},
    };
    for (const auto& c : cases) {
        load_run_fixture f;
        for (const auto& text : c.programs) f.load(text);
        EXPECT_EQ(f.data_text(), c.text) << c.programs[0];
        // The DATA context stands on the first item of the whole text.
        if (!c.text.empty()) {
            // The expected first item is cut at the first comma or line feed, so for "'a b',5" it
            // is 'a b' with its quotes: the context holds the token as written.
            EXPECT_EQ(std::string(f.engine.data_context.text.data), c.text.substr(0, c.text.find_first_of(",\n")));
        }
    }
}

TEST(load, lexical_and_label_errors_surface_while_loading) {
    // Most of these errors leave the stream just after the offending character or label: in "PRINT
    // 1 : PRINT 2" the colon is at 8, hence 9. A missing right quote instead goes back to the end
    // of the token before it: in "X = 'abc" the quote is at 4, but the stream stands at 3, after
    // the equal sign.
    struct {
        std::string text;
        std::int32_t code;
        std::streamoff position;  // where the program stream is left
    } cases[] = {
        {"PRINT 1 : PRINT 2", err_load_syntax, 9},
        {"10 X = 1\n10 Y = 2\n", err_duplicate_label, 11},
        {"REM it's\nX = 1\n", err_missing_right_quote, 6},
        {"X = 'abc", err_missing_right_quote, 3},
        {"X = 1\nY = 1.2.3", err_float_two_points, 14},
        {"X = 0x1.2", err_hex_point, 8},
        {"DATA 1, :\nX = 1", err_load_syntax, 9},
        {"DATA 1\n10 DATA 2\n10 X = 1", err_duplicate_label, 19},
    };
    for (const auto& c : cases) {
        load_run_fixture f;
        EXPECT_EQ(f.run_error(c.text), c.code) << c.text;
        // The stream stays attached after a failed load and must still be able to tell its
        // position, even where the scan had reached the end of the text.
        EXPECT_EQ(f.engine.get_program_stream()->tellg(), std::streampos(c.position)) << c.text;
    }
}

TEST(load, duplicate_label_in_a_second_stream_raises_10) {
    load_run_fixture f;
    f.load("10 X = 1\n");
    // Labels of all loaded streams share one table, so the 10 of the first program clashes
    // although it is unique within the second.
    EXPECT_EQ(f.run_error("Y = 2\n10 Y = 3\n"), err_duplicate_label);
}

TEST(load, texts_ending_at_a_number_or_line_end_load_and_run) {
    // These endings make the scanner meet the end of the text in different states: after a line
    // end, inside a number, inside a comment, and on a label with no statement after it.
    for (const char* text : {"X = 5\n", "X = 5\r\n", "X = 5", "X = 5\nREM 5", "X = 5\n10"}) {
        load_run_fixture f;
        EXPECT_EQ(f.run_error(text), 0) << text;
        EXPECT_EQ(f.value("X"), 5.0f) << text;
    }
}

TEST(load, null_program_detaches_the_stream) {
    load_run_fixture f;
    EXPECT_EQ(f.engine.run(), NOLOADEND);
    EXPECT_EQ(f.engine.stop_position, std::streampos(0));
    f.load("X = 1\n");
    f.engine.load(nullptr);
    EXPECT_EQ(f.engine.run(), NOLOADEND);
    EXPECT_EQ(f.engine.get_program_stream(), nullptr);
}

// --- the execution loop -------------------------------------------------------------

TEST(run, runs_to_the_end_and_stays_there) {
    load_run_fixture f;
    // Blank lines, a label alone on its line and two labels in a row must all pass without a
    // statement of their own.
    f.load("\n\n10\nSTART:\nX = 2 + 3\nLET Y = X * 2");
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_EQ(f.value("X"), 5.0f);
    EXPECT_EQ(f.value("Y"), 10.0f);
}

// A number that ends the text leaves a position that can be stepped back to
// and returned to.
TEST(run, statements_ending_at_the_end_of_the_text) {
    struct {
        const char* text;
        const char* output;
    } cases[] = {
        {"PRINT 5", "5\n"},
        {"X = 2\nPRINT X * 3", "6\n"},
        {"GOTO 5\n10 PRINT 1\nRETURN\n5 GOSUB 10", "1\n"},
    };
    for (const auto& c : cases) {
        load_run_fixture f;
        EXPECT_EQ(f.run_error(c.text), 0) << c.text;
        EXPECT_EQ(f.out.str(), c.output) << c.text;
    }
}

TEST(run, step_mode_stops_once_at_every_line_end) {
    load_run_fixture f;
    // Four line end characters make three stops: the LF and CR at 5 and 6 count as one line end,
    // the LF at 7 as the second, and the LF after "Z = 3" as the third. Z is therefore still
    // missing at the second stop.
    f.load("X = 1\n\r\nZ = 3\n");
    f.engine.step_mode = 1;
    EXPECT_EQ(f.engine.run(), EOLEND);
    EXPECT_EQ(f.value("X"), 1.0f);
    EXPECT_EQ(f.engine.stop_position, std::streampos(7));  // after the LF CR pair
    EXPECT_EQ(f.engine.run(), EOLEND);
    EXPECT_TRUE(std::isnan(f.value("Z")));
    EXPECT_EQ(f.engine.run(), EOLEND);
    EXPECT_EQ(f.value("Z"), 3.0f);
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
}

TEST(run, breakpoint_stops_after_the_at_sign) {
    load_run_fixture f;
    f.load("X = 1 @ Y = 2");
    EXPECT_EQ(f.engine.run(), BREAKPOINTEND);
    EXPECT_EQ(f.engine.stop_position, std::streampos(7));
    EXPECT_TRUE(std::isnan(f.value("Y")));
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_EQ(f.value("Y"), 2.0f);
}

// "@" ends a statement's list as a statement keyword would: the run stops at
// it, and the next run goes on with the statement after it.
TEST(run, breakpoint_ends_the_list_of_the_statement_before_it) {
    struct breakpoint_case {
        const char* statement;
        const char* before_break;  // what the output holds at the break
    };
    const breakpoint_case cases[] = {
        {"PRINT 1", "1\n"}, {"PRINT 1;", "1"},   {"PRINT #0 ,", ""},
        {"INPUT A", ""},    {"READ A", ""},      {"DIM B(2)", ""},
        {"CLOSE", ""},      {"CLOSE 1, #2", ""}, {"KILL 'no such file'", ""},
    };
    for (const breakpoint_case& c : cases) {
        load_run_fixture f;
        // The input text serves INPUT A, the DATA line serves READ A, and the opened file 0 takes
        // the PRINT #0 output, so each statement can finish before the break.
        f.in.str("5");
        f.load(std::string("DATA 7\nOPEN '/dev/null' FOR OUTPUT AS FILE #0\n") + c.statement + " @ PRINT 2\n");
        EXPECT_EQ(f.engine.run(), BREAKPOINTEND) << c.statement;
        EXPECT_EQ(f.out.str(), c.before_break) << c.statement;
        EXPECT_EQ(f.engine.run(), ENDFILEEND) << c.statement;
        // The output is not cleared between the runs, so it holds the text from before the break
        // followed by the line of PRINT 2. After "PRINT 1;" that gives "12" on one line.
        EXPECT_EQ(f.out.str(), std::string(c.before_break) + "2\n") << c.statement;
    }
}

// Counts the calls around a statement and what the engine showed at each.
struct counting_functor : yb_functor_break_base {
    int before = 0, after = 0;
    std::vector<std::streamoff> before_positions, after_positions;
    std::vector<std::int32_t> stop_codes;
    void before_operator(yb_ybasic* engine) override {
        ++before;
        before_positions.push_back(engine->stop_position);
        stop_codes.push_back(engine->stop_code);
    }
    void after_operator(yb_ybasic* engine) override {
        ++after;
        after_positions.push_back(engine->stop_position);
    }
};

TEST(run, functor_runs_once_before_and_after_every_execution) {
    load_run_fixture f;
    counting_functor counter;
    ASSERT_TRUE(f.engine.set_break_functor("DIM", &counter));
    f.load("DIM A(1)\nX = 1\nDIM B(2), C(3)\n");
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    // Calls are counted by statement, not by array: "DIM B(2), C(3)" makes two arrays but adds one
    // call.
    EXPECT_EQ(counter.before, 2);
    EXPECT_EQ(counter.after, 2);
    // Just after the keyword, then after the token that follows the statement.
    EXPECT_EQ(counter.before_positions, (std::vector<std::streamoff>{3, 18}));
    EXPECT_EQ(counter.after_positions, (std::vector<std::streamoff>{9, 30}));
    EXPECT_EQ(counter.stop_codes, (std::vector<std::int32_t>{0, 0}));
}

TEST(run, break_before_stops_once_before_each_execution) {
    load_run_fixture f;
    counting_functor counter;
    f.engine.set_break_functor("DIM", &counter);
    ASSERT_TRUE(f.engine.set_break_mode("DIM", 1, 0));
    f.load("DIM A(1)\nDIM B(2)\n");
    EXPECT_EQ(f.engine.run(), BREAKBEFOREOPERATOR);
    EXPECT_EQ(f.array("A"), nullptr);
    // The break comes ahead of the functor. The functor's first call belongs to the next run,
    // which executes the DIM that was stopped at.
    EXPECT_EQ(counter.before, 0);
    EXPECT_EQ(f.engine.run(), BREAKBEFOREOPERATOR);
    EXPECT_NE(f.array("A"), nullptr);
    EXPECT_EQ(f.array("B"), nullptr);
    EXPECT_EQ(f.engine.stop_position, std::streampos(9));  // before the keyword
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_NE(f.array("B"), nullptr);
    // Stopping and resuming must not repeat the calls: two DIM statements give two, although each
    // was reached once to stop and once to execute.
    EXPECT_EQ(counter.before, 2);
    EXPECT_EQ(counter.after, 2);
}

TEST(run, break_after_stops_before_the_next_statement) {
    load_run_fixture f;
    f.engine.set_break_mode("DIM", 0, 1);
    f.load("DIM A(1) X = 1\n");
    EXPECT_EQ(f.engine.run(), BREAKAFTEROPERATOR);
    EXPECT_NE(f.array("A"), nullptr);
    EXPECT_TRUE(std::isnan(f.value("X")));
    // Position 8 is just after the closing parenthesis. The X that follows on the same line has
    // not been consumed, so the next run can start with it as a new statement.
    EXPECT_EQ(f.engine.stop_position, std::streampos(8));
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_EQ(f.value("X"), 1.0f);
}

TEST(run, break_before_and_after_stop_twice) {
    load_run_fixture f;
    f.engine.set_break_mode("LET", 1, 1);
    f.load("LET X = 1\n");
    EXPECT_EQ(f.engine.run(), BREAKBEFOREOPERATOR);
    EXPECT_EQ(f.engine.run(), BREAKAFTEROPERATOR);
    // LET counts as a statement by itself and "X = 1" as the one after it. The break after LET
    // therefore falls before the assignment, which is why X does not exist yet.
    EXPECT_TRUE(std::isnan(f.value("X")));
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_EQ(f.value("X"), 1.0f);
}

TEST(run, end_stops_every_later_run_until_the_next_load) {
    load_run_fixture f;
    f.load("X = 1\nEND\nY = 2\n");
    EXPECT_EQ(f.engine.run(), ENDOPERATORDETECT);
    EXPECT_EQ(f.engine.run(), ENDOPERATORDETECT);
    // X was assigned before END, so its absence shows that END dropped the variables; the absence
    // of Y shows that the second run did not go past END.
    EXPECT_TRUE(std::isnan(f.value("X")));
    EXPECT_TRUE(std::isnan(f.value("Y")));
    f.load("Z = 3");
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_EQ(f.value("Z"), 3.0f);
}

// END and STOP drop every variable: a context's last lookup names none of
// them afterwards instead of pointing at freed memory.
TEST(run, end_and_stop_leave_no_context_naming_a_dropped_variable) {
    // READ X and "X = A(1)" look up a scalar and an array just before the stop, so the contexts
    // have something to forget. DATA may stand after END or STOP because its items are gathered
    // while loading.
    for (const char* text :
         {"DIM A(2)\nREAD X\nX = A(1)\nEND\nDATA 4\n", "DIM A(2)\nREAD X\nX = A(1)\nSTOP\nDATA 4\n"}) {
        load_run_fixture f;
        f.load(text);
        f.engine.run();
        for (const yb_parse_context* context : {&f.engine.program_context, &f.engine.data_context}) {
            EXPECT_EQ(context->found_scalar, nullptr) << text;
            EXPECT_EQ(context->found_array, nullptr) << text;
        }
    }
}

// Global because the engine is given a plain function, which carries no state of its own. The test
// sets it to 0 before running.
int statement_calls = 0;
float count_calls(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t* descri, const std::int32_t*,
                  const float*, const std::int32_t*, const char*) {
    // descri[0] is the number of arguments. Adding 1 makes a call without arguments count too:
    // TICK(1, 2) adds 3, TICK adds 1 and TICK 5 adds 2, together 6.
    statement_calls += 1 + descri[0];
    return 2.0f;
}

TEST(run, function_called_as_a_statement_discards_its_result) {
    load_run_fixture f;
    f.engine.add_apif("TICK", count_calls);
    statement_calls = 0;
    EXPECT_EQ(f.run_error("TICK(1, 2)\nTICK\nTICK 5\nX = 1\n"), 0);
    EXPECT_EQ(statement_calls, 3 + 1 + 2);
    EXPECT_EQ(f.value("X"), 1.0f);
}

TEST(run, statement_errors) {
    // Index errors share the codes of DIM's size errors: A(0) = 1 ends like DIM A(0), and A() = 1
    // like DIM A().
    struct {
        std::string text;
        std::int32_t code;
    } cases[] = {
        // No statement begins with these.
        {"'abc'\n", err_syntax},
        {"#1\n", err_syntax},
        {"+1\n", err_syntax},
        {"5 = 1\n", err_syntax},
        {"2.5\n", err_syntax},
        {"(X) = 1\n", err_syntax},
        // Assignments.
        {"X 5\n", err_missing_equal},
        {"S$ = 1\n", err_arithmetic_string},
        {"Y = Q\n", err_undefined_variable},
        {"X = 1 +\n", err_missing_primary},
        // DIM and element references.
        {"X = 1\nDIM X(3)\n", err_dim_missing_name},
        {"DIM 5\n", err_dim_missing_name},
        {"DIM ABS(2)\n", err_dim_missing_name},
        {"DIM A 10\n", err_missing_lparen},
        {"DIM A()\n", err_size_zero},
        {"DIM A(0)\n", err_size_not_positive},
        {"DIM A(-1)\n", err_size_not_positive},
        {"DIM A(1 2)\n", err_dim_missing_comma},
        {"DIM A('x')\n", err_cast_string_to_int},
        {"DIM A(3)\nA(0) = 1\n", err_size_not_positive},
        {"DIM A(3)\nA() = 1\n", err_size_zero},
        {"DIM A(3)\nA = 1\n", err_missing_lparen},
        {"X = (((((1)\n", err_missing_rparen},
    };
    for (const auto& c : cases) {
        load_run_fixture f;
        EXPECT_EQ(f.run_error(c.text), c.code) << c.text;
        // An error leaves expressions half parsed, as in the last case with five parentheses open
        // and one closed. The depth must still return to 0, or later programs on the engine would
        // start with part of the nesting limit used up.
        EXPECT_EQ(f.engine.nesting_depth, 0) << c.text;
    }
}

TEST(dim, twenty_dimensions_pass_and_the_twenty_first_raises_26) {
    // Builds a DIM with count sizes of 1, so dim(3) gives "DIM A(1,1,1)". The array has a single
    // element whatever the count, which leaves the number of dimensions as the only limit in play.
    auto dim = [](int count) {
        std::string text = "DIM A(1";
        for (int i = 1; i < count; ++i) text += ",1";
        return text + ")\n";
    };
    load_run_fixture f;
    EXPECT_EQ(f.run_error(dim(20)), 0);
    EXPECT_EQ(f.array("A")->dims.length, 20u);
    load_run_fixture g;
    EXPECT_EQ(g.run_error(dim(21)), err_too_many_dimensions);
}

TEST(dim, creates_arrays_of_the_names_type_and_redimensions) {
    load_run_fixture f;
    // The last name fails on purpose, so one program shows both the finished arrays and what an
    // error in the middle of a list leaves behind.
    EXPECT_EQ(f.run_error("DIM A(10), B$(3,4), N%(2.9)\nA(2) = 7\nDIM A(5)\nDIM C(2), D(0)\n"),
              err_size_not_positive);
    EXPECT_EQ(f.array("A")->total, 5u);
    EXPECT_EQ(f.element("A", 2), 0.0f);  // a new array starts from initial values
    EXPECT_EQ((*f.array("A")->value_slot())->type_code(), type_float);
    EXPECT_EQ(f.array("B$")->total, 12u);
    EXPECT_EQ((*f.array("B$")->value_slot())->type_code(), type_string);
    // A fractional size is cut, not rounded: 2.9 gives 2 elements.
    EXPECT_EQ(f.array("N%")->total, 2u);
    EXPECT_EQ((*f.array("N%")->value_slot())->type_code(), type_int);
    // Arrays made before the failing name stay.
    EXPECT_NE(f.array("C"), nullptr);
    EXPECT_EQ(f.array("D"), nullptr);
}

TEST(let, moves_on_to_the_statement_after_it) {
    load_run_fixture f;
    // The first LET has nothing after it on its line and is still accepted. N% keeps 2 of 2.9, so
    // A(2) becomes 2 + 5 = 7.
    EXPECT_EQ(f.run_error("LET\nLET X = 5\nLET N% = 2.9\nDIM A(3)\nLET A(2) = N% + X\n"), 0);
    EXPECT_EQ(f.value("X"), 5.0f);
    EXPECT_EQ(f.value("N%"), 2.0f);
    EXPECT_EQ(f.element("A", 2), 7.0f);
}

TEST(run, deep_parentheses_end_in_error_105_not_a_crash) {
    load_run_fixture f;
    // The text also lacks its closing parentheses, so this code, rather than the one for a missing
    // parenthesis, shows that the limit ended the parse on the way in.
    EXPECT_EQ(f.run_error("X = " + std::string(100000, '(') + "1\n"), err_nesting_too_deep);
    EXPECT_EQ(f.engine.nesting_depth, 0);
}

}  // namespace
