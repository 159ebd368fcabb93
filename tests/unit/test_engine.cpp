// The engine object: the error table and exception, the statement table and
// its lookup, break flags and functors, reset and a fresh engine's state.
#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <sstream>
#include <string>

#include <ybasic/ybasic.h>

#include "test_support.h"

using namespace yb_charspace;

namespace {

// Gives print the shared error_messages table and returns what it wrote, line ends included, so
// the cases can compare the full text.
std::string printed(const yb_err& error) {
    std::ostringstream out;
    error.print(out, error_messages);
    return out.str();
}

TEST(engine_error, prints_message_and_code_on_their_own_lines) {
    struct {
        std::int32_t code;
        const char* text;
    } cases[] = {
        {err_load_syntax, "\nSintax error during load program\ncode error= 94\n"},
        {err_syntax, "\nSintax error\ncode error= 3\n"},
        {err_stop_message, "\nstop message\ncode error= 104\n"},
        {err_end_program_ok, "\nEnd program OK\ncode error= 0\n"},
        {err_nesting_too_deep, "\nExpression is nested too deeply\ncode error= 105\n"},
    };
    for (const auto& c : cases) {
        try {
            throw_error(c.code);
        } catch (const yb_err& caught) {
            // The checks run on a copy, which shows that copying the exception keeps its code and
            // its printed text.
            yb_err copy = caught;
            EXPECT_EQ(copy.code(), c.code);
            EXPECT_EQ(printed(copy), c.text);
        }
    }
}

TEST(engine_error, is_a_std_exception_whose_what_is_the_message_of_its_code) {
    // The last three cases test the edges of the table: error_message_count - 1 is the last valid
    // code, while error_message_count and -1 fall outside and get the fixed text instead of an
    // index into the table.
    const struct {
        std::int32_t code;
        const char* what;
    } cases[] = {
        {err_divide_by_zero, "Divide by zero"},
        {err_syntax, "Sintax error"},
        {err_end_program_ok, "End program OK"},
        {err_file_access, "File access is not allowed"},
        {error_message_count - 1, error_messages[error_message_count - 1]},
        {error_message_count, "Unknown error code"},
        {-1, "Unknown error code"},
    };
    for (const auto& c : cases) {
        try {
            // Caught by the base class on purpose: a host that knows only std::exception must
            // still get the message, and the cast below recovers the code.
            throw_error(c.code);
        } catch (const std::exception& caught) {
            EXPECT_STREQ(c.what, caught.what()) << c.code;
            const yb_err* error = dynamic_cast<const yb_err*>(&caught);
            ASSERT_NE(nullptr, error);
            EXPECT_EQ(c.code, error->code());
        }
    }
}

TEST(engine_error, table_keeps_every_text_and_its_double_blanks) {
    // The code is the index into the table, so inserting or removing an entry would shift the
    // message of each later code. The two blanks before "stream" are part of the text.
    EXPECT_STREQ(error_messages[91], "Error execution 'put' for input  stream");
    EXPECT_STREQ(error_messages[99], "Error execution 'get output stream' for input  stream");
    EXPECT_STREQ(error_messages[101], "Error execution 'set output stream' for input  stream");
    EXPECT_STREQ(error_messages[1], "Divide by zero");
    EXPECT_STREQ(error_messages[103], "Too many nested GOSUB");
    for (std::int32_t code :
         {11, 15, 16, 20, 21, 22, 25, 28, 30, 36, 37, 39, 40, 42, 49, 60, 63, 67, 68, 88, 95, 96})
        EXPECT_STREQ(error_messages[code], "System error. Please contact your dealer") << code;
}

using yb_test::engine_fixture;

// The length counts the closing zero: "GOTO" gives 5 and the empty text gives 1. A view built
// without it would have a different length from the keywords in the table. The view only points at
// the text, which must outlive it.
yb_text_view view_of(const char* text) { return {text, static_cast<std::uint32_t>(std::strlen(text) + 1)}; }

TEST(statement_table, finds_every_keyword_at_its_index_and_nothing_else) {
    engine_fixture f;
    // The order is the order of the engine's table, and other tests rely on it: GOTO is entry 5
    // and DATA entry 17.
    const char* keywords[] = {"PRINT", "INPUT", "IF",      "FOR",       "NEXT", "GOTO", "GOSUB", "RETURN",
                              "LET",   "DIM",   "STOP",    "END",       "REM",  "OPEN", "CLOSE", "KILL",
                              "READ",  "DATA",  "RESTORE", "RANDOMIZE", "ELSE", "ENDIF"};
    for (int i = 0; i < operator_count; ++i)
        EXPECT_EQ(f.engine.find_operator(view_of(keywords[i])), &f.engine.operators[i]) << keywords[i];
    // Near misses: wrong case, a trailing blank, one letter less or more, and THEN and TO, which
    // occur inside statements but do not start one.
    for (const char* other : {"print", "Print", "PRINT ", "PRIN", "PRINTS", "WHILE", "", "THEN", "TO", "E"})
        EXPECT_EQ(f.engine.find_operator(view_of(other)), nullptr) << '"' << other << '"';
    // The entry after the last keyword has length 0. Even an empty text has length 1 as a view, so
    // it cannot match this entry.
    EXPECT_EQ(f.engine.operators[operator_count].keyword.length, 0u);
}

TEST(statement_table, break_mode_and_functors_attach_only_to_keywords) {
    engine_fixture f;
    // The two numbers are break before and break after, in that order.
    EXPECT_TRUE(f.engine.set_break_mode("GOTO", 1, 0));
    EXPECT_EQ(f.engine.operators[5].break_before, 1);
    EXPECT_EQ(f.engine.operators[5].break_after, 0);
    EXPECT_FALSE(f.engine.set_break_mode("WHILE", 1, 1));
    // Goes over the whole table, the closing entry included, and skips GOTO by address, so a flag
    // set on a wrong entry would show up.
    for (const auto& entry : f.engine.operators) {
        if (&entry != &f.engine.operators[5]) {
            EXPECT_EQ(entry.break_before + entry.break_after, 0);
        }
    }
    // Keywords are matched with their case, so "goto" is refused and nothing is attached.
    EXPECT_FALSE(f.engine.set_break_functor("goto", nullptr));
}

// Counts the calls on each side of a statement. The engine is handed a pointer to it, so the
// object has to live as long as the engine may call it.
struct counting_functor : yb_functor_break_base {
    int before = 0;
    int after = 0;
    void before_operator(yb_ybasic*) override { ++before; }
    void after_operator(yb_ybasic*) override { ++after; }
};

TEST(statement_table, functor_on_data_runs_for_every_data_line_reached) {
    engine_fixture f;
    counting_functor counter;
    ASSERT_TRUE(f.engine.set_break_functor("DATA", &counter));
    std::istringstream program("DATA 1, 2\nFOR I = 1 TO 3\nDATA 3\nNEXT I\nREAD A, B, C\n");
    f.engine.load(&program);
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    // The first DATA line is reached once and the one inside the loop three times, which makes 4.
    EXPECT_EQ(counter.before, 4);
    EXPECT_EQ(counter.after, 4);
    float c = 0;
    ASSERT_TRUE(f.engine.readvar("C", c));
    // READ takes the values in the order of the program text, 1, 2, 3, so C gets the 3 from the
    // DATA line inside the loop.
    EXPECT_EQ(c, 3.0f);
    // A null functor detaches the old one, and the call still returns true because the keyword
    // exists.
    ASSERT_TRUE(f.engine.set_break_functor("DATA", nullptr));
    EXPECT_EQ(f.engine.operators[17].functor, nullptr);
}

float seven(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*, const float*,
            const std::int32_t*, const char*) {
    return 7.0f;
}

TEST(engine, reset_discards_program_state_and_keeps_registrations) {
    engine_fixture f;
    f.engine.add_apif("SEVEN", seven);
    ASSERT_TRUE(f.engine.set_break_mode("PRINT", 0, 1));
    std::istringstream program("10 X = 1\nDIM A(3)\nFOR I = 1 TO 2\nNEXT I\nDATA 5\n");
    f.engine.load(&program);
    ASSERT_EQ(f.engine.run(), ENDFILEEND);
    f.engine.reset();
    EXPECT_EQ(f.engine.scalars.find(view_of("X")), nullptr);
    EXPECT_EQ(f.engine.arrays.find(view_of("A")), nullptr);
    EXPECT_EQ(f.engine.labels.find(view_of("10")), nullptr);
    EXPECT_EQ(f.engine.for_loops.find(view_of("I")), nullptr);
    EXPECT_EQ(f.engine.data_text, nullptr);
    EXPECT_EQ(f.engine.data_context.reader.stream, nullptr);
    // Break flags belong to the host's setup rather than to the program, so reset leaves them set.
    EXPECT_EQ(f.engine.operators[0].break_after, 1);

    // SEVEN is not registered again, so the first line works only if reset kept the function. The
    // second line must fail, because X belonged to the discarded program.
    std::istringstream next("Y = SEVEN()\nPRINT X\n");
    f.engine.load(&next);
    try {
        f.engine.run();
        FAIL() << "reading X after the reset must fail";
    } catch (const yb_err& error) {
        EXPECT_EQ(error.code(), err_undefined_variable);
    }
    float y = 0;
    // The error came from the second line, and run does not roll back what was done before it, so
    // Y can still be read.
    ASSERT_TRUE(f.engine.readvar("Y", y));
    EXPECT_EQ(y, 7.0f);
}

TEST(engine, fresh_engine_returns_noloadend_and_touches_no_stream) {
    std::ostringstream out;
    std::istringstream in("untouched");
    yb_ybasic engine(&out, &in);
    EXPECT_EQ(engine.run(), NOLOADEND);
    // A second call gives the same answer, so asking an empty engine to run does not change its
    // state.
    EXPECT_EQ(engine.run(), NOLOADEND);
    EXPECT_EQ(engine.stop_code, NOLOADEND);
    EXPECT_EQ(engine.get_program_stream(), nullptr);
    EXPECT_EQ(out.str(), "");
    // The position is still 0, so nothing was read from the input.
    EXPECT_EQ(in.tellg(), std::streampos(0));
    // The built-in functions are there from construction, before a program is loaded.
    EXPECT_NE(engine.functions.find(view_of("RND")), nullptr);
    EXPECT_NE(engine.functions.find(view_of("D2HEXSTR$")), nullptr);
}

TEST(engine, program_stream_attaches_without_moving) {
    engine_fixture f;
    std::istringstream program("PRINT 1\nPRINT 2\n");
    // "PRINT 1" and its line end take 8 characters, so position 8 is the start of the second line.
    // Only that line runs, and the output is "2".
    program.seekg(8);
    f.engine.set_program_stream(&program);
    EXPECT_EQ(f.engine.get_program_stream(), &program);
    EXPECT_EQ(program.tellg(), std::streampos(8));
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_EQ(f.out.str(), "2\n");
    // Loading a null stream takes the program away, and the engine answers again like a fresh one.
    f.engine.load(nullptr);
    EXPECT_EQ(f.engine.run(), NOLOADEND);
}

}  // namespace
