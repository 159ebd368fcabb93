// The function registry and call protocol (registration, replacement, the
// eight parameters a callback receives, the ownership of string results) and
// the built-in function library, evaluated through the expression evaluator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <ybasic/ybasic.h>

#include "functions/yb_call.h"

using namespace yb_charspace;

namespace {

// An engine on in-memory streams.
struct test_engine {
    // The streams are declared before the engine because members are built in order and destroyed
    // in reverse: the engine receives their addresses on construction, so they have to exist
    // before it and outlive it.
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine{&out, &in};
};

// Evaluates one expression text with the engine's functions and variables.
yb_value_ptr evaluate(yb_ybasic& engine, const std::string& text) {
    // The text is read through its own stream and parse context, while names are looked up in the
    // engine passed in, so variables left by an earlier run can be read here, as the test
    // evaluating B$ does.
    std::stringstream stream(text);
    yb_parse_context context(&stream, &engine);
    // The evaluator works from a current token, so the first one has to be read before
    // eval_expression is called.
    context.get_token();
    // The guard owns a partly built result if the evaluation throws; on success release() hands
    // the value to the returned pointer, so a caller that ignores the return value still frees it.
    yb_value_guard result;
    eval_expression(context, result.slot());
    return result.release();
}

// Prints the value through the engine's own output adapter, so tests compare the form a program
// would print: ATN(1) reads "0.785398", and a float 3 reads "3" just like an integer 3.
std::string text_of(yb_var* value) {
    std::ostringstream out;
    yb_ostream adapter;
    adapter.set_output_stream(&out);
    value->print(&adapter);
    return out.str();
}

// Gives the code of the yb_err that the evaluation raises. Other exception types are not caught
// here and end the test as a failure.
std::int32_t error_of(yb_ybasic& engine, const std::string& text) {
    try {
        evaluate(engine, text);
    } catch (const yb_err& error) {
        return error.code();
    }
    // Stands for "no error was raised", so that a comparison with an expected error code fails.
    return -1;
}

// What the last callback received, copied during the call.
struct received_call {
    // One entry per argument of whatever type, in call order, each being the source text of the
    // argument with its NUL.
    std::string partext;
    // Element 0 is the number of arguments of that type and the rest are their zero-based
    // positions in the call: {2, 0, 3} means two arguments, the first and the fourth.
    std::vector<std::int32_t> descrf, descri, descrc;
    std::vector<float> parf;
    std::vector<std::int32_t> pari;
    std::string parc;
    int calls = 0;
};
// Shared by the record_* callbacks and kept_string, which have no captured state to write to. A
// test resets it before the calls it wants to look at, or counts and texts of earlier calls would
// remain.
received_call received;

// A text list of `count` NUL-terminated entries and the closing NUL.
std::string text_list(const char* text, std::int32_t count) {
    // Skips `count` entries by their own length plus the NUL, then takes one byte more for the
    // closing NUL. For "1", " 2.5" and a count of 2, p advances 2 + 5 = 7 bytes and the result has
    // 8. With a count of 0 the result is the single closing NUL.
    const char* p = text;
    for (std::int32_t i = 0; i < count; ++i) p += std::strlen(p) + 1;
    return std::string(text, static_cast<std::size_t>(p - text) + 1);
}

// Copies everything into vectors and strings, since the arrays belong to the call's argument
// record, which the engine frees once the call is over.
void record(const char* partext, const std::int32_t* descrf, const std::int32_t* descri,
            const std::int32_t* descrc, const float* parf, const std::int32_t* pari, const char* parc) {
    // The count in element 0 does not include itself, hence the + 1; the value arrays below have
    // no such leading element.
    received.descrf.assign(descrf, descrf + descrf[0] + 1);
    received.descri.assign(descri, descri + descri[0] + 1);
    received.descrc.assign(descrc, descrc + descrc[0] + 1);
    received.parf.assign(parf, parf + descrf[0]);
    received.pari.assign(pari, pari + descri[0]);
    // The source texts cover all arguments, so their number is the sum of the three counts, while
    // parc lists the string arguments alone.
    received.partext = text_list(partext, descrf[0] + descri[0] + descrc[0]);
    received.parc = text_list(parc, descrc[0]);
    ++received.calls;
}

float record_float(yb_ybasic*, const char* t, const std::int32_t* f, const std::int32_t* i, const std::int32_t* c,
                   const float* pf, const std::int32_t* pi, const char* pc) {
    record(t, f, i, c, pf, pi, pc);
    // 1.5 is exactly representable as a float, so tests can compare it for equality and as printed
    // text.
    return 1.5f;
}
std::int32_t record_int(yb_ybasic*, const char* t, const std::int32_t* f, const std::int32_t* i,
                        const std::int32_t* c, const float* pf, const std::int32_t* pi, const char* pc) {
    record(t, f, i, c, pf, pi, pc);
    return 42;
}
// A fresh text each call, which the engine must release exactly once.
const char* record_string(yb_ybasic*, const char* t, const std::int32_t* f, const std::int32_t* i,
                          const std::int32_t* c, const float* pf, const std::int32_t* pi, const char* pc) {
    record(t, f, i, c, pf, pi, pc);
    // Six bytes hold the five letters and the NUL. The text comes from new[] and is registered
    // with a last argument of 0, which hands it to the engine to release.
    char* text = new char[6];
    std::memcpy(text, "fresh", 6);
    return text;
}

// A text the host keeps; the engine must never release it.
const char kept_text[] = "kept by the host";
const char* kept_string(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                        const float*, const std::int32_t*, const char*) {
    // Counts the call without copying its arguments, so the other fields of `received` keep what
    // an earlier callback wrote.
    ++received.calls;
    return kept_text;
}

const char* null_string(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                        const float*, const std::int32_t*, const char*) {
    return nullptr;
}

const char* long_string(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                        const float*, const std::int32_t*, const char*) {
    // The string is static so that the pointer returned is still valid after the function ends; it
    // is registered with 1 because the engine does not own it.
    static const std::string text(5000, 'L');
    return text.c_str();
}

float seven(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*, const float*,
            const std::int32_t*, const char*) {
    return 7.0f;
}

// --- registry and call protocol --------------------------------------------------

TEST(function_registry, each_kind_receives_arguments_sorted_by_type_and_position) {
    test_engine t;
    // The result tells whether the name was already registered: false for these new names, true
    // when a registration replaces one.
    EXPECT_FALSE(t.engine.add_apif("F", record_float));
    EXPECT_FALSE(t.engine.add_apii("F%", record_int));
    EXPECT_FALSE(t.engine.add_apic("F$", record_string, 0));
    struct kind_case {
        const char* call;
        yb_type_code type;
        const char* result;
    } cases[] = {
        {"F(1, 2.5, 'x', 7)", type_float, "1.5"},
        {"F%(1, 2.5, 'x', 7)", type_int, "42"},
        {"F$(1, 2.5, 'x', 7)", type_string, "fresh"},
    };
    // The same four arguments go to all three kinds, so one set of expectations covers them: what
    // a callback receives does not depend on the type it returns.
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.call);
        received = received_call{};
        const yb_value_ptr value(evaluate(t.engine, c.call));
        EXPECT_EQ(c.type, value->type_code());
        EXPECT_EQ(c.result, text_of(value.get()));
        // 2.5 is the only float and stands at position 1; the integers 1 and 7 stand at 0 and 3,
        // and 'x' at 2. The value arrays follow the same order within their type.
        EXPECT_EQ((std::vector<std::int32_t>{1, 1}), received.descrf);
        EXPECT_EQ((std::vector<std::int32_t>{2, 0, 3}), received.descri);
        EXPECT_EQ((std::vector<std::int32_t>{1, 2}), received.descrc);
        EXPECT_EQ((std::vector<float>{2.5f}), received.parf);
        EXPECT_EQ((std::vector<std::int32_t>{1, 7}), received.pari);
        // The explicit length is needed because the expected text contains NULs: the letter, its
        // own NUL and the closing one make 3 bytes.
        EXPECT_EQ(std::string("x\0\0", 3), received.parc);
        // The source texts keep the blank after a comma and the quotes of a string, unlike parc.
        // Their lengths with NULs are 2 + 5 + 5 + 3, and the closing NUL makes 16.
        EXPECT_EQ(std::string("1\0 2.5\0 'x'\0 7\0\0", 16), received.partext);
    }
}

TEST(function_registry, empty_argument_list_gives_zero_counts_and_single_nul_texts) {
    test_engine t;
    t.engine.add_apif("F", record_float);
    // A function may be called without parentheses; the newline then ends the expression.
    for (const char* call : {"F()", "F\n"}) {
        SCOPED_TRACE(call);
        received = received_call{};
        evaluate(t.engine, call);
        EXPECT_EQ((std::vector<std::int32_t>{0}), received.descrf);
        EXPECT_EQ((std::vector<std::int32_t>{0}), received.descri);
        EXPECT_EQ((std::vector<std::int32_t>{0}), received.descrc);
        // An empty list still has its closing NUL, so the text is one byte long and differs from
        // an empty std::string.
        EXPECT_EQ(std::string(1, '\0'), received.partext);
        EXPECT_EQ(std::string(1, '\0'), received.parc);
    }
}

TEST(function_registry, registering_a_name_again_replaces_it_whatever_its_kind) {
    test_engine t;
    // A built-in is replaced like any other function.
    EXPECT_TRUE(t.engine.add_apif("RND", seven));
    const yb_value_ptr rnd(evaluate(t.engine, "RND()"));
    EXPECT_EQ("7", text_of(rnd.get()));

    EXPECT_FALSE(t.engine.add_apif("K", seven));
    // K turns from a float function into a string function although its name has no $ ending: the
    // latest registration decides the result type.
    EXPECT_TRUE(t.engine.add_apic("K", kept_string, 1));
    const yb_value_ptr k(evaluate(t.engine, "K\n"));
    EXPECT_EQ(type_string, k->type_code());
    EXPECT_EQ(kept_text, text_of(k.get()));

    int count = 0;
    // Counting the entries of that name shows that the old function is gone from the registry and
    // not merely hidden behind the new one.
    t.engine.functions.for_each([&](yb_api* f) {
        if (std::strcmp(f->c_str(), "K") == 0) ++count;
    });
    EXPECT_EQ(1, count);
}

TEST(function_registry, names_are_case_sensitive_and_null_registrations_are_refused) {
    test_engine t;
    t.engine.add_apif("Mixed", seven);
    // Upper case does not match the mixed-case registration, so the name is treated as undefined.
    EXPECT_EQ(err_undefined_variable, error_of(t.engine, "MIXED()"));
    const yb_value_ptr mixed(evaluate(t.engine, "Mixed()"));
    EXPECT_EQ("7", text_of(mixed.get()));

    // A refused registration returns false, exactly as a new name does, so the return value alone
    // does not show the refusal; the lookup below does.
    EXPECT_FALSE(t.engine.add_apif(nullptr, seven));
    EXPECT_FALSE(t.engine.add_apii("NOCALLBACK%", nullptr));
    // Lookup keys count the closing NUL: 11 characters give a length of 12. Without it an entry
    // would be missed for the wrong reason, and this check would prove nothing.
    EXPECT_EQ(nullptr, t.engine.functions.find({"NOCALLBACK%", 12}));
}

// Run under the sanitizer build: a text released twice, or never, fails there.
TEST(function_registry, string_result_of_nodelete_0_is_released_once_and_nodelete_1_never) {
    test_engine t;
    t.engine.add_apic("NEW$", record_string, 0);
    t.engine.add_apic("KEPT$", kept_string, 1);
    // The six calls cover the ways a result is used up: assigned, joined with another text, and
    // discarded by a call standing as a statement, for both kinds of ownership.
    std::istringstream program("A$ = NEW$(1)\nB$ = NEW$() + KEPT$()\nC$ = KEPT$()\nNEW$\nKEPT$\n");
    t.engine.load(&program);
    received = received_call{};
    // ENDFILEEND is what run() returns when it reaches the end of the program text without an
    // error.
    EXPECT_EQ(ENDFILEEND, t.engine.run());
    EXPECT_EQ(6, received.calls);
    EXPECT_STREQ("kept by the host", kept_text);
    // Variables outlive the run, so B$ can be evaluated afterwards; it holds the joined copy,
    // independent of both callback texts.
    const yb_value_ptr b(evaluate(t.engine, "B$"));
    EXPECT_EQ("freshkept by the host", text_of(b.get()));
}

TEST(function_registry, null_string_result_is_empty_and_long_one_is_cut_at_4095) {
    test_engine t;
    t.engine.add_apic("NULL$", null_string, 1);
    t.engine.add_apic("LONG$", long_string, 1);
    const yb_value_ptr empty(evaluate(t.engine, "NULL$()"));
    EXPECT_EQ("", text_of(empty.get()));
    const yb_value_ptr cut(evaluate(t.engine, "LONG$()"));
    // The callback returns 5000 characters and 4095 remain. The cut applies to texts returned as a
    // char pointer through add_apic; a std::string from a typed function keeps its full length.
    EXPECT_EQ(std::string(4095, 'L'), text_of(cut.get()));
}

TEST(function_registry, filled_result_slot_raises_65_and_still_releases_the_text) {
    test_engine t;
    t.engine.add_apif("F", record_float);
    t.engine.add_apic("NEW$", record_string, 0);
    for (const char* name : {"F", "NEW$"}) {
        SCOPED_TRACE(name);
        // The length passed includes the NUL, as the registry's keys do.
        yb_api* function = t.engine.functions.find({name, static_cast<std::uint32_t>(std::strlen(name) + 1)});
        ASSERT_NE(nullptr, function);
        yb_callargs args;
        // No call text is parsed here, so the empty record is built by hand: zero counts, plus the
        // closing NUL that both text lists need even when they are empty.
        build_call_args(args);
        args.partext->push_back('\0');
        args.parc->push_back('\0');
        // The slot already holds a value, which breaks the rule that a call must be given an empty
        // slot. The guard frees this value whatever the call does.
        yb_value_guard slot(make_int(1));
        try {
            function->call(&t.engine, args, slot.slot());
            // Reached only if the call returns normally; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const yb_err& error) {
            EXPECT_EQ(err_slot_not_clear_function, error.code());
        }
    }
}

namespace {

// Leaves no room beside what the engine holds now for one more value block.
void squeeze(yb_ybasic& engine) { engine.set_memory_budget(engine.memory_in_use() + 16); }

float squeezing_float(yb_ybasic* engine, const char*, const std::int32_t*, const std::int32_t*,
                      const std::int32_t*, const float*, const std::int32_t*, const char*) {
    // The budget shrinks inside the callback, after the arguments have been read, so the step left
    // to fail is the one that accounts for the result.
    squeeze(*engine);
    return 1.0f;
}

}  // namespace

// A number result is held to the memory budget as a value object of it
// would be, though none is made: a function that leaves no room for one
// fails with error 107, at its name, as an operand and as a statement.
TEST(function_registry, a_number_result_without_room_for_its_value_raises_107) {
    // The lines cover both ways of registering, float and integer results, and calls used as an
    // operand and as a statement, with and without an argument list.
    for (const char* line : {"A = F(1)\n", "A = T(1)\n", "A = T%(1)\n", "F(1)\n", "T%\n"}) {
        SCOPED_TRACE(line);
        // A new engine for each line, because the lowered budget stays in force after the failure.
        test_engine t;
        t.engine.add_apif("F", squeezing_float);
        t.engine.add_float_function("T", [](yb_ybasic& engine, const yb_args&) {
            squeeze(engine);
            return 1.0f;
        });
        t.engine.add_int_function("T%", [](yb_ybasic& engine, const yb_args&) {
            squeeze(engine);
            return 1;
        });
        // The first line creates A while there is still room, and it places the tested line
        // second, which is the line number checked below.
        t.engine.load_text(std::string("A = 0\n") + line);
        try {
            t.engine.run();
            ADD_FAILURE() << "no error";
        } catch (const yb_err& error) {
            EXPECT_EQ(err_memory_budget, error.code());
            EXPECT_EQ(2, t.engine.location().line);
        }
    }
}

TEST(function_registry, call_frees_the_record_and_fills_the_slot) {
    test_engine t;
    t.engine.add_apii("F%", record_int);
    yb_api* function = t.engine.functions.find({"F%", 3});
    yb_callargs args;
    build_call_args(args);
    args.partext->push_back('\0');
    args.parc->push_back('\0');
    yb_value_guard slot;
    function->call(&t.engine, args, slot.slot());
    // The call frees the argument record itself and clears its pointers, also when it succeeds;
    // the caller must not read the record afterwards.
    EXPECT_EQ(nullptr, args.descrf);
    EXPECT_EQ(nullptr, args.partext);
    EXPECT_EQ("42", text_of(slot.get()));
    free_call_args(args);  // a second destruction does nothing
}

TEST(function_registry, function_called_as_a_statement_runs_and_discards_its_result) {
    test_engine t;
    t.engine.add_apii("F%", record_int);
    // The first call has no arguments and the second has two integers. `received` keeps the later
    // one, so the positions checked below are {2, 0, 1}.
    std::istringstream program("F%\nF%(1, 2)\nPRINT 'done'\n");
    t.engine.load(&program);
    received = received_call{};
    EXPECT_EQ(ENDFILEEND, t.engine.run());
    EXPECT_EQ(2, received.calls);
    EXPECT_EQ((std::vector<std::int32_t>{2, 0, 1}), received.descri);
    // The 42 returned by the two statement calls does not appear in the output.
    EXPECT_EQ("done\n", t.out.str());
}

// --- replacing a function while it is being called ---------------------------------

// F as first registered, and the F that replaces it.
float first_f(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*, const float*,
              const std::int32_t*, const char*) {
    return 10.0f;
}
float second_f(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
               const float*, const std::int32_t*, const char*) {
    return 20.0f;
}
// G(): replaces F while F's argument list is being read.
float replace_f(yb_ybasic* engine, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                const float*, const std::int32_t*, const char*) {
    // G is called as an argument of F, so this runs after F has been looked up and before its
    // callback is entered.
    engine->add_apif("F", second_f);
    return 1.0f;
}
const char* swapped_text(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                         const float*, const std::int32_t*, const char*) {
    return "swapped";
}
// SWAP$(): replaces itself, then returns a text the engine must release.
const char* swap_self(yb_ybasic* engine, const char*, const std::int32_t*, const std::int32_t*,
                      const std::int32_t*, const float*, const std::int32_t*, const char*) {
    // The new function is registered with 1 for a literal, while the running one was registered
    // with 0. Whether the text returned below gets released must follow the running registration:
    // taking the new flag would leak it.
    engine->add_apic("SWAP$", swapped_text, 1);
    char* text = new char[6];
    std::memcpy(text, "first", 6);
    return text;
}

// Run under the sanitizer build: a call that goes on with its replaced
// function object reads freed memory there. The call in progress finishes
// with the function it found; later calls find the new one.
TEST(function_registry, function_replaced_during_its_own_call_finishes_that_call) {
    const struct {
        const char* program;
        const char* output;
    } cases[] = {
        {"A$ = SWAP$()\nB$ = SWAP$()\nPRINT A$; ' '; B$\n", "first swapped\n"},
        {"PRINT F(G())\nPRINT F(0)\n", "10\n20\n"},
        {"X = 1 + F(G())\nPRINT X; ' '; F(0)\n", "11 20\n"},
        // The statement path: F called as a statement.
        {"F(G())\nPRINT F(0)\n", "20\n"},
        {"SWAP$\nPRINT SWAP$()\n", "swapped\n"},
    };
    // In PRINT F(G()), F is found first, G then replaces it, and the call still ends in first_f
    // and prints 10; the next line finds second_f and prints 20. In the statement case the 10 is
    // discarded, so 20 is the only output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        test_engine t;
        t.engine.add_apic("SWAP$", swap_self, 0);
        t.engine.add_apif("F", first_f);
        t.engine.add_apif("G", replace_f);
        std::istringstream program(c.program);
        t.engine.load(&program);
        EXPECT_EQ(ENDFILEEND, t.engine.run());
        EXPECT_EQ(c.output, t.out.str());
    }
}

// --- typed host functions ---------------------------------------------------------

// Every argument as [type|source|value], after the count.
std::string describe(const yb_args& args) {
    // Built through the accessors of yb_args alone, so a comparison with the expected text checks
    // size, type, source, text, number and integer together.
    std::string out = std::to_string(args.size());
    for (std::int32_t k = 0; k < args.size(); ++k) {
        out += " [" + std::to_string(args.type(k)) + "|" + std::string(args.source(k)) + "|";
        if (args.type(k) == type_string) {
            out += std::string(args.text(k));
        } else {
            // A numeric argument is shown both ways, whichever type it has: 7 gives "7/7" and -2.7
            // gives "-2.7/-2", since integer() drops the fraction towards zero.
            std::ostringstream number;
            number << args.number(k) << "/" << args.integer(k);
            out += number.str();
        }
        out += "]";
    }
    return out;
}

TEST(typed_functions, each_kind_gets_its_arguments_by_position) {
    test_engine t;
    std::string seen;
    // The lambda writes to a local string by reference; typed functions accept callables with
    // captures, so no global record is needed here.
    EXPECT_FALSE(t.engine.add_float_function("TF", [&seen](yb_ybasic&, const yb_args& args) {
        seen = describe(args);
        return 1.5;  // any number converts
    }));
    EXPECT_FALSE(t.engine.add_int_function("TI%", [&seen](yb_ybasic&, const yb_args& args) {
        seen = describe(args);
        return args.size();
    }));
    // The name's ending decides nothing, as for add_apic: "TS" is a string function.
    EXPECT_FALSE(
        t.engine.add_string_function("TS", [](yb_ybasic&, const yb_args& args) { return describe(args); }));
    // The type codes shown are 0 for float, 1 for integer and 2 for string. The source keeps
    // blanks on both sides up to the comma, as in " -2.7 ", while text() gives the string without
    // its quotes, empty for ''.
    const char* expected = "5 [0|1.5|1.5/1] [1| 7|7/7] [2| 'x y'|x y] [0| -2.7 |-2.7/-2] [2|''|]";
    const struct {
        const char* call;
        yb_type_code type;
        std::string result;
    } cases[] = {
        {"TF(1.5, 7, 'x y', -2.7 ,'')", type_float, "1.5"},
        {"TI%(1.5, 7, 'x y', -2.7 ,'')", type_int, "5"},
        {"TS(1.5, 7, 'x y', -2.7 ,'')", type_string, expected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        seen.clear();
        const yb_value_ptr value(evaluate(t.engine, c.call));
        EXPECT_EQ(c.type, value->type_code());
        EXPECT_EQ(c.result, text_of(value.get()));
        // TS returns the description as its result and leaves `seen` empty, so for it the
        // comparison above already covers the arguments.
        if (c.type != type_string) {
            EXPECT_EQ(expected, seen);
        }
    }
    const yb_value_ptr none(evaluate(t.engine, "TS()"));
    EXPECT_EQ("0", text_of(none.get()));
}

TEST(typed_functions, wrong_kind_or_position_raises_23_and_type_gives_3) {
    test_engine t;
    // The registered callable holds this by reference, so one registration serves all cases and
    // assigning a new action changes what the next call does.
    std::function<void(const yb_args&)> action;
    t.engine.add_float_function("T", [&action](yb_ybasic&, const yb_args& args) {
        action(args);
        return 0.0f;
    });
    const struct {
        const char* call;
        std::function<void(const yb_args&)> action;
    } refused[] = {
        {"T('a')", [](const yb_args& a) { a.number(0); }}, {"T('a')", [](const yb_args& a) { a.integer(0); }},
        {"T(1)", [](const yb_args& a) { a.text(0); }},     {"T(1.5)", [](const yb_args& a) { a.text(0); }},
        {"T(1)", [](const yb_args& a) { a.number(1); }},   {"T(1)", [](const yb_args& a) { a.integer(-1); }},
        {"T()", [](const yb_args& a) { a.source(0); }},    {"T('a', 2)", [](const yb_args& a) { a.text(2); }},
    };
    // The refusals are of two sorts: an accessor of the wrong kind for the argument, and a
    // position below zero or past the last one. There is no conversion from number to text or
    // back.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.call);
        action = c.action;
        EXPECT_EQ(err_builtin_parameters, error_of(t.engine, c.call));
    }
    std::vector<std::int32_t> types;
    std::vector<std::int32_t> integers;
    action = [&](const yb_args& a) {
        // Unlike the value accessors, type() accepts positions outside the list and answers
        // type_none, so a callback can use it to probe for optional arguments.
        types = {a.type(-1), a.type(0), a.type(1), a.type(2), a.type(3)};
        integers = {a.integer(0), a.integer(1)};
    };
    evaluate(t.engine, "T(3000000000.0, -0.5, 'z')");
    EXPECT_EQ((std::vector<std::int32_t>{type_none, type_float, type_float, type_string, type_none}), types);
    // 3000000000.0 is outside the 32-bit range and reads as the smallest integer; -0.5 loses its
    // fraction and reads as 0. The minimum is written as a subtraction because 2147483648 does not
    // fit an int literal.
    EXPECT_EQ((std::vector<std::int32_t>{-2147483647 - 1, 0}), integers);
}

TEST(typed_functions, callable_is_owned_by_its_function_and_freed_when_replaced_or_with_the_engine) {
    // The use count of this pointer shows how many callables are alive: one for the local copy and
    // one more for each callable holding a capture.
    auto state = std::make_shared<int>(0);
    {
        test_engine t;
        // A mutable, move-only callable keeps its state from call to call.
        auto counter = std::make_unique<int>(0);
        // The captured unique_ptr makes the callable impossible to copy, so it has to be moved
        // into the engine; a std::function could not hold it.
        t.engine.add_int_function("COUNT%", [counter = std::move(counter), state](
                                                yb_ybasic&, const yb_args&) mutable { return ++*counter; });
        EXPECT_EQ(2, state.use_count());
        // The counter goes 1 for the assignment and 2 for the statement call, and the last call
        // gives 3, so 3 + 1 prints 4. A callable copied between calls would lose count.
        std::istringstream program("A% = COUNT%()\nCOUNT%\nPRINT COUNT%() + A%\n");
        t.engine.load(&program);
        EXPECT_EQ(ENDFILEEND, t.engine.run());
        EXPECT_EQ("4\n", t.out.str());
        // Replaced, by any kind: the old callable goes at once.
        EXPECT_TRUE(t.engine.add_apif("COUNT%", seven));
        EXPECT_EQ(1, state.use_count());
        EXPECT_TRUE(t.engine.add_string_function("COUNT%", [state](yb_ybasic&, const yb_args&) { return "c"; }));
        EXPECT_EQ(2, state.use_count());
        t.engine.reset();  // registrations survive reset
        EXPECT_EQ(2, state.use_count());
    }
    EXPECT_EQ(1, state.use_count());
}

TEST(typed_functions, null_callables_and_names_register_nothing) {
    test_engine t;
    using pointer = float (*)(yb_ybasic&, const yb_args&);
    // A typed null pointer is used so that it has a callable type and the refusal happens at run
    // time; the empty std::function below is the other form of "no callable".
    EXPECT_FALSE(t.engine.add_float_function("P", pointer{nullptr}));
    EXPECT_FALSE(t.engine.add_int_function("E%", std::function<std::int32_t(yb_ybasic&, const yb_args&)>{}));
    EXPECT_FALSE(t.engine.add_string_function(nullptr, [](yb_ybasic&, const yb_args&) { return std::string(); }));
    // Refusal and a new name both return false, so the registry is searched to show that nothing
    // was stored. The lengths again count the NUL.
    EXPECT_EQ(nullptr, t.engine.functions.find({"P", 2}));
    EXPECT_EQ(nullptr, t.engine.functions.find({"E%", 3}));
    // A plain function and a non-empty std::function are taken.
    pointer half = [](yb_ybasic&, const yb_args& args) { return args.number(0) / 2; };
    EXPECT_FALSE(t.engine.add_float_function("HALF", half));
    // number() also reads an integer argument, so the 5 arrives as 5.0 and halving it keeps the
    // fraction.
    const yb_value_ptr value(evaluate(t.engine, "HALF(5)"));
    EXPECT_EQ("2.5", text_of(value.get()));
}

// A std::string result keeps its whole text; one with a NUL byte inside is
// error 2, never a text cut at the NUL.
TEST(typed_functions, string_results_keep_their_text_and_a_null_text_is_empty) {
    test_engine t;
    // Longer than the 4095 characters at which a text from add_apic is cut, to show that this path
    // has no such limit.
    t.engine.add_string_function("LONG$", [](yb_ybasic&, const yb_args&) { return std::string(5000, 'L'); });
    // The return type is spelled out because a lambda returning nullptr alone would have type
    // nullptr_t, which is not a text.
    t.engine.add_string_function("NULL$", [](yb_ybasic&, const yb_args&) -> const char* { return nullptr; });
    t.engine.add_string_function("NUL$", [](yb_ybasic&, const yb_args&) { return std::string("a\0b", 3); });
    const yb_value_ptr whole(evaluate(t.engine, "LONG$()"));
    EXPECT_EQ(std::string(5000, 'L'), text_of(whole.get()));
    const yb_value_ptr empty(evaluate(t.engine, "NULL$()"));
    EXPECT_EQ("", text_of(empty.get()));
    EXPECT_EQ(err_incompatible_operand, error_of(t.engine, "NUL$()"));
}

TEST(typed_functions, host_access_and_host_exceptions_work_from_the_callable) {
    // A type unrelated to yb_err, so the test shows that an exception of the host passes through
    // run() unchanged and is not turned into an engine error.
    struct host_refusal {};
    test_engine t;
    t.engine.add_float_function("STORE", [](yb_ybasic& engine, const yb_args& args) {
        if (args.size() != 1) throw host_refusal{};
        engine.writevar("STORED", args.number(0));
        return 0.0f;
    });
    // A statement call takes its arguments with or without parentheses. The first passes one
    // argument and stores it; the last passes two and makes the callable throw, after PRINT has
    // already written its line.
    std::istringstream program("STORE 4\nPRINT STORED\nSTORE(1, 2)\n");
    t.engine.load(&program);
    EXPECT_THROW(t.engine.run(), host_refusal);
    EXPECT_EQ("4\n", t.out.str());
}

// A string variable is read where it stands until something could change it:
// a call that rewrites it (and frees its old text) comes after the read.
TEST(typed_functions, a_string_read_keeps_its_text_when_a_later_call_rewrites_it) {
    test_engine t;
    t.engine.add_string_function("SET$", [](yb_ybasic& engine, const yb_args&) {
        // Each call overwrites S$ with 40 z's but returns "keep", so every expression below shows
        // whether S$ was read before or after the call.
        engine.writevar("S$", std::string(40, 'z'));
        return std::string("keep");
    });
    // Operands are read from left to right. S$ + SET$() + S$ takes the old "keep", the returned
    // "keep" and then the 40 z's, giving 4 + 4 + 40 = 48. In the last line the assignment comes
    // after the call's own write, so "keepkeep" is what remains.
    std::istringstream program(
        "S$ = \"keep\"\nIF S$ = SET$() THEN PRINT \"before\"\n"
        "IF SET$() < S$ THEN PRINT \"after\"\n"
        "S$ = \"keep\"\nIF S$ + SET$() = \"keepkeep\" THEN PRINT \"joined\"\n"
        "S$ = \"keep\"\nA$ = S$ + SET$() + S$\nPRINT LEN%(A$)\nIF A$ = \"keepkeep\" + S$ THEN PRINT \"three\"\n"
        "S$ = \"keep\"\nS$ = S$ + SET$()\nPRINT S$\n");
    t.engine.load(&program);
    EXPECT_EQ(ENDFILEEND, t.engine.run());
    EXPECT_EQ("before\nafter\njoined\n48\nthree\nkeepkeep\n", t.out.str());
}

// Run under the sanitizer build: the callable's captured state is used after
// the callable has replaced its own function.
TEST(typed_functions, callable_replacing_its_own_function_keeps_its_state_until_it_returns) {
    test_engine t;
    const std::string first = std::string(40, 'a');
    t.engine.add_string_function("SELF$", [first](yb_ybasic& engine, const yb_args&) {
        // Replacing the function drops the registry's hold on the callable now running, yet
        // `first` is a capture of that callable and is read on the next line, so the call has to
        // keep it alive until it returns.
        engine.add_string_function("SELF$", [](yb_ybasic&, const yb_args&) { return std::string("second"); });
        return first;
    });
    // The first call returns the captured text although its function has already been replaced;
    // the second call finds the replacement.
    std::istringstream program("A$ = SELF$()\nPRINT A$; ' '; SELF$()\n");
    t.engine.load(&program);
    EXPECT_EQ(ENDFILEEND, t.engine.run());
    EXPECT_EQ(first + " second\n", t.out.str());
}

// Arguments all of one type, in call order or not, are found by position
// as mixed ones are.
TEST(typed_functions, arguments_of_one_type_are_found_by_position) {
    test_engine t;
    t.engine.add_string_function("TS", [](yb_ybasic&, const yb_args& args) { return describe(args); });
    const struct {
        const char* call;
        const char* seen;
    } cases[] = {
        {"TS(1.5, -2.5)", "2 [0|1.5|1.5/1] [0| -2.5|-2.5/-2]"},
        {"TS(3, 4)", "2 [1|3|3/3] [1| 4|4/4]"},
        {"TS('a', 'bc')", "2 [2|'a'|a] [2| 'bc'|bc]"},
        {"TS(7)", "1 [1|7|7/7]"},
    };
    // With a single type in the list, index and position coincide, a case a lookup may treat apart
    // from mixed lists; the result must have the same form as there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const yb_value_ptr value(evaluate(t.engine, c.call));
        EXPECT_EQ(c.seen, text_of(value.get()));
    }
    // A record a host built with its floats out of call order.
    yb_callargs record;
    build_call_args(record);
    // Two floats, the first stored value belonging to position 1 and the second to position 0. So
    // number(0) must give 20 and number(1) 10; taking the storage order as the call order would
    // swap them.
    record.descrf[0] = 2;
    record.descrf[1] = 1;
    record.descrf[2] = 0;
    record.parf[0] = 10.0f;
    record.parf[1] = 20.0f;
    const yb_args args(record);
    EXPECT_EQ(2, args.size());
    EXPECT_EQ(20.0f, args.number(0));
    EXPECT_EQ(10.0f, args.number(1));
    EXPECT_EQ(type_none, args.type(2));
}

// number_if reads what number reads and refuses, raising nothing, what
// number raises error 23 for; `out` is then left as it was.
TEST(typed_functions, number_if_reads_numbers_and_refuses_the_rest) {
    test_engine t;
    std::string seen;
    t.engine.add_float_function("T", [&seen](yb_ybasic&, const yb_args& args) {
        // Runs from one before the first argument to one past the last, so every call also tests
        // both bounds: T() gives two entries, for -1 and 0.
        for (std::int32_t k = -1; k <= args.size(); ++k) {
            // A value none of the cases passes, so a refusal that wrote to `out` would show up as
            // something other than "!-9".
            float out = -9.0f;
            const bool read = args.number_if(k, out);
            std::ostringstream entry;
            entry << (read ? "" : "!") << out << ' ';
            seen += entry.str();
        }
        return 0.0f;
    });
    const struct {
        const char* call;
        const char* seen;
    } cases[] = {
        {"T(7, 2.5)", "!-9 7 2.5 !-9 "},          {"T(1.5, 4)", "!-9 1.5 4 !-9 "},
        {"T(1.5, 2.5)", "!-9 1.5 2.5 !-9 "},      {"T('a', 'b')", "!-9 !-9 !-9 !-9 "},
        {"T(3, 'a', 1.5)", "!-9 3 !-9 1.5 !-9 "}, {"T()", "!-9 !-9 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        seen.clear();
        evaluate(t.engine, c.call);
        EXPECT_EQ(c.seen, seen);
    }
}

// --- calls with evaluated arguments -------------------------------------------------

namespace {

// The context of a loaded one-line program, standing at its first token.
struct numbers_call : test_engine {
    // The token has to be read after loading, as call_with_numbers works in a context that is
    // already standing on a token of a program.
    numbers_call() {
        engine.load_text("A = 1\n");
        engine.program_context.get_token();
    }
    yb_parse_context& context() { return engine.program_context; }
    yb_api& function(const char* name) {
        yb_api* found = engine.functions.find({name, static_cast<std::uint32_t>(std::strlen(name) + 1)});
        EXPECT_NE(nullptr, found);
        return *found;
    }
};

}  // namespace

// The record a callback gets is the one the same call read from the text
// gives it; a number result stays a number, a string one is an object.
TEST(numbers_call, gives_the_callback_the_record_of_the_same_call_in_the_text) {
    numbers_call t;
    t.engine.add_apif("F", record_float);
    t.engine.add_apic("F$", record_string, 0);
    // The values carry their own type tags, which decide whether they end up among the floats or
    // the integers of the record.
    const yb_number arguments[] = {int_number(1), float_number(2.5f), int_number(7)};
    // Source texts of the three arguments, 2 + 5 + 3 bytes with their NULs. The closing NUL of the
    // list is left out, because the call adds it, as the comparison of partext below shows.
    const std::string texts("1\0 2.5\0 7\0", 10);
    received = received_call{};
    yb_operand out;
    call_with_numbers(t.context(), t.function("F"), arguments, 3, texts, 0, out);
    // The result must be held as a plain number, not as a value object, before its float member
    // may be read.
    ASSERT_TRUE(out.is_number());
    EXPECT_EQ(1.5f, out.number.f);
    EXPECT_EQ((std::vector<std::int32_t>{1, 1}), received.descrf);
    EXPECT_EQ((std::vector<std::int32_t>{2, 0, 2}), received.descri);
    EXPECT_EQ((std::vector<std::int32_t>{0}), received.descrc);
    EXPECT_EQ((std::vector<float>{2.5f}), received.parf);
    EXPECT_EQ((std::vector<std::int32_t>{1, 7}), received.pari);
    EXPECT_EQ(std::string("\0", 1), received.parc);
    EXPECT_EQ(texts + '\0', received.partext);
    yb_operand text;
    // A count of 0 means the array is not read, and no texts are needed either.
    call_with_numbers(t.context(), t.function("F$"), arguments, 0, {}, 0, text);
    // A string result arrives as an object, and readable() gives access to it while the operand
    // keeps it.
    ASSERT_NE(nullptr, text.readable());
    EXPECT_EQ("fresh", text_of(text.readable()));
    EXPECT_EQ(std::string("\0", 1), received.partext);
    EXPECT_EQ(2, received.calls);
}

// 63 arguments are taken and 64 raise error 41; an error of the function is
// placed at its name and a call that returns leaves the context's fault as
// it was.
TEST(numbers_call, limits_arguments_and_places_errors_at_the_name) {
    numbers_call t;
    // Set by the callable, so a value still at -1 means that the callable was not entered.
    std::int32_t seen = -1;
    t.engine.add_int_function("N%", [&seen](yb_ybasic&, const yb_args& args) {
        seen = args.size();
        // Returns the last argument. With 63 arguments numbered from 0 that is 62; with none it
        // asks for position -1, which raises error 23 from inside the function.
        return args.integer(args.size() - 1);
    });
    std::vector<yb_number> arguments;
    std::string texts;
    for (std::int32_t k = 0; k < 64; ++k) {
        arguments.push_back(int_number(k));
        texts += std::to_string(k) + '\0';
    }
    yb_operand out;
    // The 4 is the token index of the function's name, the place where an error is to be reported;
    // a call that succeeds must not store it.
    call_with_numbers(t.context(), t.function("N%"), arguments.data(), 63, texts, 4, out);
    EXPECT_EQ(63, seen);
    EXPECT_EQ(62, out.number.i);
    EXPECT_EQ(-1, t.context().fault_token);
    // A new result operand for each attempt, so a failed call cannot affect the next one. It
    // returns the error code, or -1 if the call succeeds.
    const auto error_of_call = [&t, &arguments, &texts](std::int32_t count) {
        yb_operand result;
        try {
            call_with_numbers(t.context(), t.function("N%"), arguments.data(), count, texts, 4, result);
        } catch (const yb_err& error) {
            return error.code();
        }
        return -1;
    };
    seen = -1;
    EXPECT_EQ(err_too_many_parameters, error_of_call(64));
    // The limit is checked before the callable is entered.
    EXPECT_EQ(-1, seen);
    // Cleared after the refused call, so that the 4 checked below can come only from the error
    // raised inside the function.
    t.context().fault_token = -1;
    EXPECT_EQ(err_builtin_parameters, error_of_call(0));  // integer(-1) of no argument
    EXPECT_EQ(4, t.context().fault_token);
}

// --- built-in functions ------------------------------------------------------------

struct builtin_case {
    const char* call;
    // Checked apart from the text, because an integer 3 and a float 3 print alike.
    yb_type_code type;
    const char* text;
};

TEST(builtins, give_their_values_by_the_argument_rules) {
    test_engine t;
    // INT% rounds up: 2.5 gives 3, -2.5 gives -2 and 1.0001 gives 2. 2147483520 is the largest
    // float below 2^31 and is still converted; beyond the range, and for the not-a-number of
    // SQR(-1), the result is the smallest integer. Functions taking a text use the first string
    // argument and skip numbers, so LEN%(1, 'abc') is 3, and D2HEXSTR$(1.5, 16) likewise skips the
    // float.
    const builtin_case cases[] = {
        {"ABS(-3)", type_float, "3"},
        {"ABS(-2.5)", type_float, "2.5"},
        {"SQR(16)", type_float, "4"},
        {"SIN(0)", type_float, "0"},
        {"COS(0)", type_float, "1"},
        {"ATN(1)", type_float, "0.785398"},
        {"EXP(0)", type_float, "1"},
        {"LOG(1)", type_float, "0"},
        {"LOG10(1000)", type_float, "3"},
        {"LOG(0)", type_float, "-inf"},
        {"SGN%(0)", type_int, "0"},
        {"SGN%(-0.5)", type_int, "-1"},
        {"SGN%(7)", type_int, "1"},
        {"SGN%(SQR(-1))", type_int, "-1"},
        {"INT%(2.5)", type_int, "3"},
        {"INT%(-2.5)", type_int, "-2"},
        {"INT%(7)", type_int, "7"},
        {"INT%(-0.5)", type_int, "0"},
        {"INT%(1.0001)", type_int, "2"},
        {"INT%(2147483520.0)", type_int, "2147483520"},
        {"INT%(3000000000.0)", type_int, "-2147483648"},
        {"INT%(-3000000000.0)", type_int, "-2147483648"},
        {"INT%(SQR(-1))", type_int, "-2147483648"},
        {"LEN%('')", type_int, "0"},
        {"LEN%(1, 'abc')", type_int, "3"},
        {"LEN%('ab', 'cdef')", type_int, "2"},
        {"STR2INT%('  -12abc')", type_int, "-12"},
        {"STR2INT%('x1')", type_int, "0"},
        {"STR2INT%('0x10')", type_int, "0"},
        {"STR2INT%('99999999999')", type_int, "0"},
        {"STR2INT%()", type_int, "0"},
        {"STR2INT%(5, ' 8')", type_int, "8"},
        {"STR2FLOAT('1.5e3')", type_float, "1500"},
        {"STR2FLOAT('abc')", type_float, "0"},
        {"STR2FLOAT()", type_float, "0"},
        {"D2STR$(2.5, 7)", type_string, "2.5"},
        {"D2STR$(7)", type_string, "7"},
        {"D2STR$()", type_string, ""},
        {"D2STR$('abc')", type_string, ""},
        {"D2STR$(3.62)", type_string, "3.62"},
        {"D2STR$(1234567.0)", type_string, "1.23457e+06"},
        {"D2HEXSTR$(255)", type_string, "0xff"},
        {"D2HEXSTR$(0)", type_string, "0x0"},
        {"D2HEXSTR$(-1)", type_string, "0xffffffff"},
        {"D2HEXSTR$(1.5, 16)", type_string, "0x10"},
        {"D2HEXSTR$(2.5)", type_string, ""},
    };
    for (const builtin_case& c : cases) {
        SCOPED_TRACE(c.call);
        const yb_value_ptr value(evaluate(t.engine, c.call));
        EXPECT_EQ(c.type, value->type_code());
        EXPECT_EQ(c.text, text_of(value.get()));
    }
}

TEST(builtins, reject_arguments_against_their_rules_with_error_23) {
    test_engine t;
    // The numeric functions want exactly one number: none, two, or a string is refused, even when
    // the extra argument is of another type, as in COS(1, 'a'). LEN% needs a string somewhere in
    // its list, whereas STR2INT%() without one gives 0.
    for (const char* call :
         {"ABS(1, 2)", "ABS()", "ABS('x')", "SGN%('1')", "INT%()", "INT%(1, 2.5)", "LEN%(5)", "LEN%()", "SIN('a')",
          "COS(1, 'a')", "ATN()", "SQR(1, 2)", "EXP('1')", "LOG()", "LOG10(1, 1)"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(err_builtin_parameters, error_of(t.engine, call));
    }
}

TEST(builtins, rnd_ignores_its_arguments_and_follows_the_engine_generator) {
    test_engine t;
    // A second engine with the same seed predicts the values. It is drawn from once per round, so
    // the test also fails if RND consumes more or fewer than one draw per call.
    yb_ybasic reference(nullptr, nullptr);
    reference.seed_random(7);
    t.engine.seed_random(7);
    for (int i = 0; i < 50; ++i) {
        // Divided as double and then narrowed to float, in this order, because the comparison
        // below is for exact equality. A draw of 32767 gives exactly 1, so the upper bound is
        // inclusive.
        const float expected = static_cast<float>(static_cast<double>(reference.draw_random()) / 32767.0);
        // Odd rounds pass arguments, a string among them, which must neither raise an error nor
        // disturb the sequence.
        const yb_value_ptr value(evaluate(t.engine, i % 2 == 0 ? "RND()" : "RND(1, 2, 'three')"));
        ASSERT_EQ(type_float, value->type_code());
        // Starts outside the range from 0 to 1, so a value that was not written would be noticed.
        float drawn = -1.0f;
        value->get_float(drawn);
        EXPECT_EQ(expected, drawn);
        EXPECT_GE(drawn, 0.0f);
        EXPECT_LE(drawn, 1.0f);
    }
}

TEST(builtins, date_and_clock_have_no_leading_zeros) {
    test_engine t;
    const yb_value_ptr date(evaluate(t.engine, "DAT$()"));
    const yb_value_ptr clock(evaluate(t.engine, "CLK$(1, 'x')"));
    // Month, day and year joined by hyphens: 1 to 12 and 1 to 31 without a leading zero, then four
    // digits. "3-7-" followed by a year matches, "03-07-" does not.
    EXPECT_TRUE(
        std::regex_match(text_of(date.get()), std::regex("(1[0-2]|[1-9])-([1-9]|[12][0-9]|3[01])-[0-9]{4}")))
        << text_of(date.get());
    // For the hour, 1 and 2 may stand alone or start 10 to 19 and 20 to 23. In minutes and seconds
    // the optional first digit starts at 1, so 5 and 15 match but 05 does not.
    EXPECT_TRUE(std::regex_match(text_of(clock.get()),
                                 std::regex("(0|1[0-9]?|2[0-3]?|[3-9]):(0|[1-5]?[0-9]):(0|[1-5]?[0-9])")))
        << text_of(clock.get());
    // Read after the date was made, and compared by year alone, so a second or a midnight passing
    // in between does not matter; a turn of the year would.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    // The Windows function takes the destination first and returns 0 on success; the POSIX one
    // takes it second and returns a null pointer on failure.
    ASSERT_EQ(0, localtime_s(&local, &now));
#else
    ASSERT_NE(nullptr, localtime_r(&now, &local));
#endif
    // tm_year counts from 1900, and the year of the date text is what follows its last hyphen.
    EXPECT_EQ(std::to_string(local.tm_year + 1900),
              text_of(date.get()).substr(text_of(date.get()).rfind('-') + 1));
}

// Run under the sanitizer build: the made text is what the engine releases.
TEST(function_registry, make_result_text_gives_a_text_the_engine_releases) {
    test_engine t;
    // With one string argument parc starts with that string and its NUL, so it can be read as an
    // ordinary C string. The argument record is freed after the call, so the callback returns a
    // copy, and the 0 below lets the engine release it.
    t.engine.add_apic(
        "MADE$",
        [](yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*, const float*,
           const std::int32_t*, const char* parc) -> const char* { return make_result_text(parc); },
        0);
    // A null text passed to make_result_text must still lead to an empty string result, under the
    // same ownership flag.
    t.engine.add_apic(
        "NONE$",
        [](yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*, const float*,
           const std::int32_t*, const char*) -> const char* { return make_result_text(nullptr); },
        0);
    const yb_value_ptr made(evaluate(t.engine, "MADE$('a copy')"));
    const yb_value_ptr none(evaluate(t.engine, "NONE$()"));
    EXPECT_EQ("a copy", text_of(made.get()));
    EXPECT_EQ("", text_of(none.get()));
}

}  // namespace
