// The expression evaluator, variable references and the argument records of
// function calls, evaluated straight from a parse context over a text.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <ybasic/ybasic.h>

#include "test_support.h"

using namespace yb_charspace;

namespace {

// What a host function saw in its last call.
struct seen_call {
    int calls = 0;
    std::vector<std::int32_t> descrf, descri, descrc, pari;
    std::vector<float> parf;
    std::string partext, parc;
};
seen_call seen;

// The NUL-separated texts of a flat buffer holding `count` texts and a final NUL.
std::string flat_texts(const char* texts, int count) {
    const char* p = texts;
    for (int i = 0; i < count; ++i) p += std::strlen(p) + 1;
    return std::string(texts, static_cast<std::size_t>(p - texts) + 1);
}

// A literal with embedded NULs, all its bytes but the literal's own final NUL.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

std::vector<std::int32_t> descriptor(const std::int32_t* d) { return {d, d + d[0] + 1}; }

// F(...): records its arguments and returns 1.5.
float record_call(yb_ybasic*, const char* partext, const std::int32_t* descrf, const std::int32_t* descri,
                  const std::int32_t* descrc, const float* parf, const std::int32_t* pari, const char* parc) {
    ++seen.calls;
    seen.descrf = descriptor(descrf);
    seen.descri = descriptor(descri);
    seen.descrc = descriptor(descrc);
    seen.parf.assign(parf, parf + descrf[0]);
    seen.pari.assign(pari, pari + descri[0]);
    seen.partext = flat_texts(partext, descrf[0] + descri[0] + descrc[0]);
    seen.parc = flat_texts(parc, descrc[0]);
    return 1.5f;
}

// G%(...): 7, whatever it is given.
std::int32_t seven(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                   const float*, const std::int32_t*, const char*) {
    return 7;
}

// An engine with F, G%, X, N% and A(3) defined.
struct expression_fixture : yb_test::engine_fixture {
    expression_fixture() {
        engine.add_apif("F", record_call);
        engine.add_apii("G%", seven);
        seen = seen_call();
        assign("X = 5");
        assign("N% = 2.9");
        std::uint32_t three = 3;
        yb_index_vector dims;
        dims.assign(&three, 1);
        create_array(&engine, yb_text_view{"A", 2}, dims);
        assign("A(1) = 1");
        assign("A(2) = 4");
    }

    // An assignment as the run loop performs it.
    void assign(const std::string& text) {
        std::istringstream source(text);
        yb_parse_context context(&source, &engine);
        context.get_token();
        context.parse_assignment(context.get_variable()->value_slot());
    }

    // The value as "int 14", "float 3.5", "str AB", or "error 7"; `rest` gets
    // the kind of the token left current. `viewed` reads the text through a
    // stream whose bytes the reader sees in place.
    std::string evaluate(const std::string& text, std::int32_t* rest = nullptr, bool viewed = false) {
        std::istringstream plain(text);
        yb_program_text in_view(text);
        yb_parse_context context(viewed ? static_cast<std::istream*>(&in_view) : &plain, &engine);
        yb_value_guard value;
        std::ostringstream result;
        try {
            context.get_token();
            eval_expression(context, value.slot());
        } catch (const yb_err& e) {
            EXPECT_EQ(engine.nesting_depth, 0) << "after " << text.substr(0, 30);
            return "error " + std::to_string(e.code());
        }
        if (rest) *rest = context.kind;
        switch (value->type_code()) {
            case type_int: {
                std::int32_t v = 0;
                value->get_int(v);
                result << "int " << v;
                break;
            }
            case type_float: {
                float v = 0;
                value->get_float(v);
                result << "float " << v;
                break;
            }
            default: {
                const char* v = nullptr;
                value->get_str(v);
                result << "str " << v;
            }
        }
        EXPECT_EQ(engine.nesting_depth, 0);
        return result.str();
    }
};

struct expression_case {
    const char* text;
    const char* value;
};

class expressions : public ::testing::TestWithParam<expression_case> {};

TEST_P(expressions, evaluate_to_expected_value) {
    expression_fixture fixture;
    std::int32_t rest = -1;
    EXPECT_EQ(fixture.evaluate(GetParam().text, &rest), GetParam().value) << GetParam().text;
    if (std::string(GetParam().value).rfind("error", 0) != 0) {
        EXPECT_EQ(rest, TK_END_OF_TEXT);
    }
}

INSTANTIATE_TEST_SUITE_P(
    values, expressions,
    ::testing::Values(
        // Precedence and left association.
        expression_case{"2+3*4", "int 14"}, expression_case{"(2+3)*4", "int 20"},
        expression_case{"2^3^2", "int 64"}, expression_case{"8/4/2", "int 1"}, expression_case{"10-2-3", "int 5"},
        // Unary minus binds looser than "^", unary plus takes the whole sum.
        expression_case{"-2^2", "int -4"}, expression_case{"2*-3", "int -6"}, expression_case{"2^-1", "int 0"},
        expression_case{"2*+3-1", "int 4"}, expression_case{"+2*3", "int 6"}, expression_case{"--7", "int 7"},
        // Literals and mixed types.
        expression_case{"7/2", "int 3"}, expression_case{"-7/2", "int -3"}, expression_case{"7/2.0", "float 3.5"},
        expression_case{"7.0/2", "float 3.5"}, expression_case{"0x1F+1", "int 32"},
        expression_case{"0xFFFFFFFF", "int -1"}, expression_case{"1.5e3", "float 1500"},
        expression_case{"12AB", "int 12"}, expression_case{"'AB'+\"CD\"", "str ABCD"},
        expression_case{"''", "str "}, expression_case{"'a\"b'", "str a\"b"},
        // Variables and array elements are read as copies.
        expression_case{"X*2", "float 10"}, expression_case{"N%+1", "int 3"},
        expression_case{"A(2)+A(1)", "float 5"}, expression_case{"A(A(2)-2)", "float 4"},
        // Functions without parentheses take the next token as their argument.
        expression_case{"F(1)*2", "float 3"}, expression_case{"G%(1, 2)+1", "int 8"},
        // Errors.
        expression_case{"7/0", "error 1"}, expression_case{"7/0.0", "error 1"},
        expression_case{"7.5/0", "error 1"}, expression_case{"7/-0.0", "error 1"},
        expression_case{"7/'A'", "error 51"}, expression_case{"'A'/0", "error 1"},
        expression_case{"(1+2", "error 4"}, expression_case{"1+\n", "error 5"}, expression_case{"", "error 5"},
        expression_case{",", "error 5"}, expression_case{"PRINT", "error 5"}, expression_case{"START:", "error 5"},
        expression_case{":", "error 5"}, expression_case{"Q", "error 7"}, expression_case{"X+Q", "error 7"},
        expression_case{"0x", "error 55"}, expression_case{"-'a'", "error 50"},
        expression_case{"'a'+1", "error 52"}, expression_case{"A", "error 72"}, expression_case{"A()", "error 31"},
        expression_case{"A(0)", "error 29"}, expression_case{"A(1,1)", "error 58"},
        expression_case{"A(4)", "error 59"}, expression_case{"F(1,)", "error 5"},
        expression_case{"F; 1", "error 5"}, expression_case{"F(1", "error 5"}));

TEST(expressions, end_at_first_token_that_continues_no_operand) {
    expression_fixture fixture;
    std::int32_t rest = -1;
    EXPECT_EQ(fixture.evaluate("1 2", &rest), "int 1");
    EXPECT_EQ(rest, TK_INT_NUMBER);
    EXPECT_EQ(fixture.evaluate("1 = 2", &rest), "int 1");
    EXPECT_EQ(rest, TK_EQUAL);
}

TEST(expressions, nesting_beyond_limit_raises_105_and_restores_depth) {
    expression_fixture fixture;
    // The level count alone: this thread has the stack for every level.
    fixture.engine.stack_limit = 0;
    const int limit = fixture.engine.nesting_limit;
    auto nested = [](int depth, const std::string& open, const std::string& inner, const std::string& close) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += open;
        text += inner;
        for (int i = 0; i < depth; ++i) text += close;
        return text;
    };
    struct {
        std::string open, inner, close, value;
    } forms[] = {
        {"(", "1", ")", "int 1"},   {"-", "1", "", "int 1"},     {"+", "1", "", "int 1"},
        {"G%(", "1", ")", "int 7"}, {"A(", "1", ")", "float 1"},
    };
    for (const auto& form : forms) {
        EXPECT_EQ(fixture.evaluate(nested(limit, form.open, form.inner, form.close)), form.value) << form.open;
        EXPECT_EQ(fixture.evaluate(nested(limit + 1, form.open, form.inner, form.close)),
                  "error " + std::to_string(err_nesting_too_deep))
            << form.open;
    }
}

TEST(call_args, record_sorts_arguments_by_type_with_their_source_texts) {
    expression_fixture fixture;
    EXPECT_EQ(fixture.evaluate("F(1, 2.5, 'x', 7)"), "float 1.5");
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.descrf, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(seen.descri, (std::vector<std::int32_t>{2, 0, 3}));
    EXPECT_EQ(seen.descrc, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(seen.parf, (std::vector<float>{2.5f}));
    EXPECT_EQ(seen.pari, (std::vector<std::int32_t>{1, 7}));
    EXPECT_EQ(seen.parc, bytes("x\0\0"));
    EXPECT_EQ(seen.partext, bytes("1\0 2.5\0 'x'\0 7\0\0"));
}

TEST(call_args, argument_list_forms) {
    struct {
        const char* text;
        std::int32_t rest;  // the token left current after the call
        std::vector<std::int32_t> descri;
        std::string partext;
    } cases[] = {
        {"F()", TK_END_OF_TEXT, {0}, bytes("\0")},
        {"F\n", TK_END_OF_LINE, {0}, bytes("\0")},
        // A name that ends the text is a call without arguments, as before a line end.
        {"F", TK_END_OF_TEXT, {0}, bytes("\0")},
        {"F(1, 2\n", TK_END_OF_LINE, {2, 0, 1}, bytes("1\0 2\0\0")},
        // Without "(" the token after the name is the first argument: F - 1 is F(-1).
        {"F - 1\n", TK_END_OF_LINE, {1, 0}, bytes(" 1\0\0")},
        // Without a comma the next argument's text starts where the last one's did.
        {"F(1 2)",
         TK_END_OF_TEXT,
         {2, 0, 1},
         bytes("1 \0"
               "1 2\0\0")},
        {"F(G%(1), 2)", TK_END_OF_TEXT, {2, 0, 1}, bytes("G%(1)\0 2\0\0")},
        // A text ends where the token after it starts: blanks before that
        // token stay, none of its bytes do, whatever its length.
        {"F(1 , 2 )", TK_END_OF_TEXT, {2, 0, 1}, bytes("1 \0 2 \0\0")},
        {"F(1 23)",
         TK_END_OF_TEXT,
         {2, 0, 1},
         bytes("1 \0"
               "1 23\0\0")},
        {"F(1, 2\r\n", TK_END_OF_LINE, {2, 0, 1}, bytes("1\0 2\0\0")},
        {"F(1, 2 \r\nX", TK_END_OF_LINE, {2, 0, 1}, bytes("1\0 2 \0\0")},
        {"F(1, 2\n\r", TK_END_OF_LINE, {2, 0, 1}, bytes("1\0 2\0\0")},
        {"F(1, 2\r", TK_END_OF_LINE, {2, 0, 1}, bytes("1\0 2\0\0")},
        // Without "(" the text starts after the first token, here the whole argument.
        {"F 7\r\n", TK_END_OF_LINE, {1, 0}, bytes("\0\0")},
        {"F(1,\t2)\r\n", TK_END_OF_LINE, {2, 0, 1}, bytes("1\0\t2\0\0")},
    };
    for (bool viewed : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << (viewed ? "in view: " : "by bytes: ") << c.text);
            expression_fixture fixture;
            std::int32_t rest = -1;
            EXPECT_EQ(fixture.evaluate(c.text, &rest, viewed), "float 1.5");
            EXPECT_EQ(rest, c.rest);
            EXPECT_EQ(seen.descri, c.descri);
            EXPECT_EQ(seen.partext, c.partext);
        }
    }
}

TEST(call_args, sixty_three_arguments_pass_and_the_sixty_fourth_raises_41) {
    auto call = [](int count) {
        std::string text = "F(";
        for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(i);
        return text + ")";
    };
    expression_fixture fixture;
    EXPECT_EQ(fixture.evaluate(call(63)), "float 1.5");
    EXPECT_EQ(seen.descri.size(), 64u);
    EXPECT_EQ(seen.descri[63], 62);
    EXPECT_EQ(seen.pari[62], 62);
    seen = seen_call();
    EXPECT_EQ(fixture.evaluate(call(64)), "error " + std::to_string(err_too_many_parameters));
    EXPECT_EQ(seen.calls, 0);
}

TEST(call_args, free_call_args_nulls_every_part_and_may_run_twice) {
    yb_callargs record;
    build_call_args(record);
    ASSERT_NE(record.partext, nullptr);
    EXPECT_EQ(record.descrf[0] + record.descri[0] + record.descrc[0], 0);
    free_call_args(record);
    free_call_args(record);
    for (const void* part : {static_cast<const void*>(record.descrf), static_cast<const void*>(record.descri),
                             static_cast<const void*>(record.descrc), static_cast<const void*>(record.partext),
                             static_cast<const void*>(record.parc), static_cast<const void*>(record.parf),
                             static_cast<const void*>(record.pari)})
        EXPECT_EQ(part, nullptr);
}

// Numbers are computed without value objects; these cases hold the results to
// the classes' rules: wrap-around, INT_MIN / -1, promotion of int and float
// operands, rounding to float, the zero divisor test and string operands.
INSTANTIATE_TEST_SUITE_P(
    number_rules, expressions,
    ::testing::Values(
        expression_case{"0x7FFFFFFF+1", "int -2147483648"}, expression_case{"0x80000000-1", "int 2147483647"},
        expression_case{"0x10000*0x10000", "int 0"}, expression_case{"0x80000000/-1", "int -2147483648"},
        expression_case{"-0x80000000", "int -2147483648"}, expression_case{"2^31", "int -2147483648"},
        expression_case{"N%^N%", "int 4"}, expression_case{"N%/4", "int 0"},
        expression_case{"N%+0.5", "float 2.5"}, expression_case{"0.5+N%", "float 2.5"},
        expression_case{"N%*X", "float 10"}, expression_case{"X/N%", "float 2.5"},
        expression_case{"N%-X", "float -3"}, expression_case{"2^0.5", "float 1.41421"},
        expression_case{"16777217+0.0", "float 1.67772e+07"}, expression_case{"-X", "float -5"},
        expression_case{"1.5E38*10", "float inf"}, expression_case{"A(1)/N%", "float 0.5"},
        expression_case{"N%/(N%-2)", "error 1"}, expression_case{"X/0", "error 1"},
        expression_case{"N%/0.0", "error 1"}, expression_case{"X/'a'", "error 51"},
        expression_case{"X+'a'", "error 52"}, expression_case{"'a'*N%", "error 52"},
        expression_case{"N%-'a'", "error 52"}, expression_case{"'a'^2", "error 52"},
        expression_case{"'a'+'b'+N%", "error 52"}, expression_case{"-('a'+'b')", "error 50"}));

// A literal joins onto a string straight from its token and a variable's
// string is read in place: the results, and the errors of an operator after
// such a literal, are the value classes' own.
TEST(string_operands, literals_join_from_their_tokens_and_variables_are_read_in_place) {
    expression_fixture fixture;
    fixture.assign("S$ = 'ab'");
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"S$+'c'+S$", "str abcab"}, {"S$+S$+'!'", "str abab!"}, {"'x'+S$+'yz'", "str xabyz"},
        {"S$+''", "str ab"},        {"S$", "str ab"},           {"S$+'c'*2", "error 52"},
        {"S$+'c'^2", "error 52"},   {"S$+'c'/0", "error 1"},    {"S$+'c'/'d'", "error 51"},
        {"S$+'c'-1", "error 52"},   {"S$-'c'", "error 52"},     {"-S$", "error 50"},
        {"S$*2", "error 52"},       {"1+S$", "error 52"},       {"S$/S$", "error 51"}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fixture.evaluate(text), expected);
    }
    // What read the variable left it as it was; a long text joins whole.
    EXPECT_EQ(fixture.evaluate("S$"), "str ab");
    fixture.assign("S$ = 'q'");
    for (int i = 0; i < 13; ++i) fixture.assign("S$ = S$ + S$");
    const std::string long_text(8192, 'q');
    EXPECT_EQ(fixture.evaluate("S$+'!'+S$"), "str " + long_text + "!" + long_text);
}

// A join of literals and string scalars is written straight into its target
// (appended to it for A$ = A$ + ...). A term in parentheses takes the sum's
// own path from there on, which builds the join in a temporary: with an
// empty one added at the end, both must give the same value, the same error
// and the same memory charge, also against a budget.
TEST(string_operands, a_join_written_into_its_target_is_the_temporarys_join) {
    struct run_result {
        std::int32_t code;
        std::string output;
        std::uint64_t in_use;
    };
    const auto run = [](const std::string& program, std::uint64_t budget_room) {
        std::ostringstream out;
        std::istringstream in;
        yb_ybasic engine{&out, &in};
        std::istringstream setup(
            "I% = 0\nE$ = ''\nB$ = 'bee'\nC$ = 'sea'\nA$ = 'start'\nDIM S$(2)\nS$(1) = 'el'\n");
        engine.load(&setup);
        engine.run();
        if (budget_room != 0) engine.set_memory_budget(engine.memory_in_use() + budget_room);
        std::istringstream text(program);
        const std::int32_t code = yb_test::error_of([&] {
            engine.load(&text);
            engine.run();
        });
        std::istringstream report("PRINT A$; '|'; LEN%(A$); '|'; S$(1); '|'; I%\n");
        engine.set_memory_budget(0);
        engine.load(&report);
        engine.run();
        return run_result{code, out.str(), engine.memory_in_use()};
    };
    const char* const cases[] = {
        "A$ = A$ + 'x'",
        "A$ = 'x' + B$",
        "A$ = A$ + A$",
        "A$ = '<' + A$ + '>'",
        "A$ = B$ + A$ + C$",
        "A$ = B$ + C$ + B$ + C$ + B$ + C$",
        "A$ = A$ + 'a literal of more than 15'",
        "A$ = 'a literal of more than 15' + A$",
        "S$(1) = S$(1) + 'x' + B$",
        "A$ = 'x' + B$ * 2",
        "A$ = 'x' + 'y' * 2",
        "A$ = 'x' + 'y' - B$",
        "A$ = A$ + 'y' + 1",
    };
    for (const std::string in_place : cases) {
        for (const char* repeat : {"", "FOR I% = 1 TO 12\n"}) {
            for (const std::uint64_t room : {std::uint64_t(0), std::uint64_t(400), std::uint64_t(700)}) {
                const std::string loop_end = *repeat ? "\nNEXT I%\n" : "\n";
                const run_result a = run(repeat + in_place + loop_end, room);
                const run_result b = run(repeat + in_place + " + (E$)" + loop_end, room);
                SCOPED_TRACE(in_place + (*repeat ? " in a loop" : "") + (room ? " near the budget" : ""));
                EXPECT_EQ(a.code, b.code);
                EXPECT_EQ(a.output, b.output);
                EXPECT_EQ(a.in_use, b.in_use);
            }
        }
    }
    // The appending join grows its target in place as the temporary would.
    const run_result grown = run("FOR I% = 1 TO 1000\nA$ = A$ + 'ab'\nNEXT I%\n", 0);
    EXPECT_EQ(grown.code, -1);
    EXPECT_EQ(
        grown.output, "start" + [] {
            std::string text;
            for (int i = 0; i < 1000; ++i) text += "ab";
            return text;
        }() + "|2005|el|1001\n");
}

// W(...): writes 100 into X and returns 0.
float writes_x(yb_ybasic* engine, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
               const float*, const std::int32_t*, const char*) {
    engine->writevar("X", 100.0f);
    return 0.0f;
}

TEST(variable_references, a_read_keeps_its_value_when_a_later_call_writes_the_variable) {
    expression_fixture fixture;
    fixture.engine.add_apif("W", writes_x);
    EXPECT_EQ(fixture.evaluate("X+W(1)+X"), "float 105");
    fixture.assign("X = 5");
    // The assignment stores the value read before the call wrote X.
    fixture.assign("X = X+W(1)");
    EXPECT_EQ(fixture.evaluate("X"), "float 5");
    fixture.assign("N% = W(1)+X");
    EXPECT_EQ(fixture.evaluate("N%"), "int 100");
}

// Programs whose numbers take the direct paths of assignment, IF and NEXT.
struct program_case {
    const char* text;
    const char* output;
};

// What a program prints in a fresh engine, and the error it stops with (-1: none).
std::pair<std::string, std::int32_t> run_program(const char* text) {
    std::ostringstream out;
    std::istringstream in;
    std::istringstream program(text);
    yb_ybasic engine{&out, &in};
    engine.load(&program);
    const std::int32_t code = yb_test::error_of([&] { engine.run(); });
    return {out.str(), code};
}

TEST(number_statements, assign_compare_and_count_as_the_classes_do) {
    const program_case cases[] = {
        // An int target truncates, out of range gives the most negative int.
        {"N% = -2.9\nM% = 1.0E10\nX = 7\nX = X / 2\nPRINT N%; M%; X\n", "-2-21474836483.5\n"},
        // Mixed relations compare in double: 16777217 is no float.
        {"IF 16777217 = 16777216.0 THEN PRINT 1\nIF 16777217.0 = 16777216 THEN PRINT 2\n", "2\n"},
        // Every relation with a NaN is false but "<>".
        {"I = 1.5E38*10\nN = I - I\nIF N = N THEN PRINT 1\nIF N < 1 THEN PRINT 2\nIF N >= N THEN PRINT 3\n"
         "IF N <> N THEN PRINT 4\nIF I > 1.5E38 THEN PRINT 5\n",
         "4\n5\n"},
        // An int counter with a float step truncates every sum.
        {"FOR I% = 1 TO 4 STEP 1.5\nPRINT I%;\nNEXT I%\nPRINT\n", "1234\n"},
        {"FOR X = 0.5 TO 2\nPRINT X;\nNEXT X\nPRINT\n", "0.51.5\n"},
        {"FOR X = 3 TO 1 STEP -1\nPRINT X;\nNEXT X\nPRINT\n", "321\n"},
    };
    for (const program_case& c : cases)
        EXPECT_EQ(run_program(c.text), std::make_pair(std::string(c.output), -1)) << c.text;
}

struct program_error_case {
    const char* text;
    std::int32_t code;
};

TEST(number_statements, string_and_number_mixes_raise_their_errors) {
    const program_error_case cases[] = {
        {"S$ = 1\n", err_arithmetic_string},
        {"X = 'a'\n", err_arithmetic_string},
        {"IF 'a' = 1 THEN PRINT 1\n", err_compare_string_number},
        {"IF 1 < 'a' THEN PRINT 1\n", err_compare_string_number},
        {"DIM M(2)\nPRINT M('a')\n", err_cast_string_to_int},
        {"X = 1/0\n", err_divide_by_zero},
    };
    for (const program_error_case& c : cases) {
        std::ostringstream out;
        std::istringstream in;
        std::istringstream program(c.text);
        yb_ybasic engine{&out, &in};
        engine.load(&program);
        std::int32_t code = -1;
        try {
            engine.run();
        } catch (const yb_err& e) {
            code = e.code();
        }
        EXPECT_EQ(code, c.code) << c.text;
    }
}

// Comparisons read both strings where they are, and LEN% of a scalar or a
// literal counts it there; any other argument list takes the ordinary call.
// Literals of 15 characters are held in the operand, longer ones are not.
TEST(string_operands, comparisons_and_len_read_strings_in_place) {
    const program_case cases[] = {
        {"S$ = 'abc'\nIF S$ = 'abc' THEN PRINT 1\nIF 'abc' = S$ THEN PRINT 2\nIF S$ <> 'abd' THEN PRINT 3\n",
         "1\n2\n3\n"},
        {"IF 'a' < 'b' THEN PRINT 1\nIF 'b' >= 'a' THEN PRINT 2\nIF '' = '' THEN PRINT 3\nIF 'ab' > 'a' THEN "
         "PRINT 4\n",
         "1\n2\n3\n4\n"},
        {"T$ = '123456789012345'\nIF T$ = '123456789012345' THEN PRINT 15\n"
         "U$ = '1234567890123456'\nIF U$ = '1234567890123456' THEN PRINT 16\nIF T$ < U$ THEN PRINT 1\n",
         "15\n16\n1\n"},
        {"S$ = 'abc'\nPRINT LEN%(S$); LEN%('hello'); LEN%(''); LEN%(S$ + 'de'); LEN%(S$, 1); LEN%(1, S$)\n",
         "350533\n"},
        {"DIM A$(2)\nA$(1) = 'xy'\nPRINT LEN%(A$(1)); LEN%(('abcd'))\n", "24\n"},
        {"S$ = 'abc'\nS$ = 'q' + LEN%(S$)\n", ""},
    };
    for (const program_case& c : cases) {
        const std::int32_t refused = std::string(c.text).find("'q' +") != std::string::npos ? err_arithmetic_string
                                                                                            : -1;
        EXPECT_EQ(run_program(c.text), std::make_pair(std::string(c.output), refused)) << c.text;
    }
    // LEN%(5) is refused by the built-in; a host's LEN% is called as any function.
    std::ostringstream out;
    std::istringstream in;
    std::istringstream program("S$ = 'abc'\nPRINT LEN%(S$)\n");
    yb_ybasic engine{&out, &in};
    std::istringstream refused("X = LEN%(5)\n");
    engine.load(&refused);
    EXPECT_EQ(yb_test::error_of([&] { engine.run(); }), err_builtin_parameters);
    engine.add_apii("LEN%", seven);
    engine.load(&program);
    engine.run();
    EXPECT_EQ(out.str(), "7\n");
}

TEST(variable_references, assignment_creates_scalars_of_the_names_type) {
    expression_fixture fixture;
    EXPECT_EQ(fixture.evaluate("X"), "float 5");
    EXPECT_EQ(fixture.evaluate("N%"), "int 2");
    fixture.assign("S$ = 'hi'");
    EXPECT_EQ(fixture.evaluate("S$"), "str hi");
    try {
        fixture.assign("T$ = 1");
        ADD_FAILURE() << "no error";
    } catch (const yb_err& e) {
        EXPECT_EQ(e.code(), err_arithmetic_string);
    }
    EXPECT_EQ(fixture.evaluate("T$"), "str ");
    // A failing assignment keeps the old value.
    EXPECT_THROW(fixture.assign("X = 1/0"), yb_err);
    EXPECT_EQ(fixture.evaluate("X"), "float 5");
}

}  // namespace
