// Hostile programs against a small memory budget: each one tries to make the
// engine hold far more than the budget (stored strings, nested joins,
// argument lists, FOR and GOSUB records, re-DIM, DATA) or does long work that
// should hold little (a long PRINT, skips, deep nesting). Each must end with
// error 107 or normally, with the heap never growing past the budget plus the
// engine's fixed overhead; after reset the heap is back where it was, and the
// same engine runs the next program correctly. The heap is counted by the
// replaced operator new, so this test has a binary of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <ybasic/ybasic.h>

#include "functions/yb_call.h"
#include "test_support.h"

#include "counting_allocator.h"

using namespace yb_charspace;
using yb_test::error_of;

namespace {

// Output that keeps nothing, so that what a program prints is not heap.
class discarding_buffer final : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

constexpr std::uint64_t budget = 1u << 20;
// What the engine may hold beyond the budget: its token cache and the
// bounded pools and free lists of the thread.
constexpr long long pool_overhead = 256 << 10;

std::string repeated(const std::string& text, int count, const std::string& between) {
    std::string all;
    for (int i = 0; i < count; ++i) all += (i ? between : "") + text;
    return all;
}

// A$ of 4096 characters, by doubling.
const std::string make_text = "A$ = 'x'\nFOR I% = 1 TO 12\nA$ = A$ + A$\nNEXT I%\n";
// 64 copies of A$ joined: 256 KiB.
const std::string big_join = repeated("A$", 64, " + ");

struct hostile_case {
    const char* what;
    std::string program;
    std::int32_t error;  // -1: the program ends normally
};

std::vector<hostile_case> hostile_programs() {
    std::string scalars = make_text;
    for (int i = 1; i <= 30; ++i) scalars += "S" + std::to_string(i) + "$ = " + big_join + "\n";
    std::string nested = make_text + "X$ = ";
    for (int i = 0; i < 30; ++i) nested += big_join + " + (";
    nested += "A$" + std::string(30, ')') + "\n";
    const std::string long_name = "L" + std::string(4000, 'o');
    const std::string hundred_lines = repeated("PRINT 1", 100, "\n") + "\n";
    std::string blank_lines(2 << 20, '\n');
    std::string deep_sum = "X = " + std::string(300, '(') + "0";
    std::string deep_calls = "X = " + repeated("ABS(", 200, "") + repeated("1", 20000, " + ") +
                             std::string(200, ')') + "\n";
    deep_sum += std::string(300, ')') + "\nPRINT X\n";
    std::string data = "READ X\n";
    for (int i = 0; i < 6000; ++i) data += "DATA " + repeated("1", 50, ", ") + "\n";
    return {
        {"stored strings in elements",
         make_text + "DIM B$(30)\nFOR I% = 1 TO 30\nB$(I%) = " + big_join + "\nNEXT I%\n", err_memory_budget},
        {"stored strings in scalars", scalars, err_memory_budget},
        {"many elements of 4096 characters",
         make_text + "DIM C$(2000)\nFOR I% = 1 TO 2000\nC$(I%) = A$\nNEXT I%\n", err_memory_budget},
        {"nested joins", nested, err_memory_budget},
        {"argument lists", make_text + "N% = LEN%(" + repeated(big_join, 30, ", ") + ")\n", err_memory_budget},
        {"FOR records on elements of a long name",
         "DIM " + long_name + "(2000)\nFOR I% = 1 TO 2000\nFOR " + long_name + "(I%) = 1 TO 1\nNEXT I%\n",
         err_memory_budget},
        {"GOSUB records without a limit", "10 GOSUB 10\n", err_memory_budget},
        {"re-DIM beside the old array", "DIM A(15000)\nA(1) = 1\nDIM A(15000)\n", err_memory_budget},
        {"DATA text", data, err_memory_budget},
        {"long PRINT", make_text + "PRINT " + repeated(big_join, 30, ", ") + "\n", -1},
        {"skips: blank lines, a FOR not entered, a false IF",
         blank_lines + "FOR I = 2 TO 1\n" + hundred_lines + "NEXT I\nIF 1 = 0 THEN\n" + hundred_lines + "ENDIF\n",
         -1},
        {"deep nesting of parentheses", deep_sum, -1},
        {"deep nesting of calls around a long sum", deep_calls, -1},
    };
}

// The heap bytes the engine holds now beyond `base`.
long long held_beyond(long long base) { return live_bytes - base; }

}  // namespace

TEST(memory_hostile, programs_stop_within_the_budget_and_leave_the_engine_whole) {
    discarding_buffer discard;
    std::ostream out(&discard);
    std::istringstream in;
    auto engine = std::make_unique<yb_ybasic>(&out, &in);
    engine->set_memory_budget(budget);
    engine->gosub_limit = 0;
    // The deep rows are about memory: the test's thread has the system's whole
    // stack, which a sanitizer build's larger frames need.
    engine->stack_limit = 0;
    engine->set_token_cache_size(64 << 10);
    const long long allowed = static_cast<long long>(budget + engine->token_cache_size()) + pool_overhead;
    // A first program fills the thread's pools as far as a program does.
    auto run_text = [&](const std::string& text) {
        std::istringstream program(text);
        return error_of([&] {
            engine->load(&program);
            engine->run();
        });
    };
    ASSERT_EQ(-1, run_text("X = ABS(ABS(ABS(1)))\nA$ = 'a' + 'b'\n"));
    engine->reset();

    for (const hostile_case& c : hostile_programs()) {
        std::istringstream program(c.program);
        const long long base = live_bytes;
        peak_bytes = live_bytes;
        const std::int32_t error = error_of([&] {
            engine->load(&program);
            engine->run();
        });
        EXPECT_EQ(c.error, error) << c.what;
        EXPECT_LE(peak_bytes - base, allowed) << c.what;
        EXPECT_LE(engine->memory_in_use(), budget) << c.what;
        engine->reset();
        EXPECT_EQ(engine->memory_in_use(), 0u) << c.what;
        EXPECT_LE(held_beyond(base), static_cast<long long>(engine->token_cache_size())) << c.what;

        // The next program, its output kept.
        std::stringbuf printed;
        out.rdbuf(&printed);
        EXPECT_EQ(-1, run_text("A$ = 'ok'\nDIM B(3)\nB(3) = 2\nPRINT A$; B(3) + 1\n")) << c.what;
        EXPECT_EQ(printed.str(), "ok3\n") << c.what;
        out.rdbuf(&discard);
        engine->reset();
    }
}

TEST(memory_hostile, engines_run_in_turn_on_one_thread_do_not_grow_the_heap) {
    const std::string program = make_text + "DIM B$(10)\nFOR I% = 1 TO 10\nB$(I%) = A$ + A$\nNEXT I%\n" +
                                "N% = LEN%(" + big_join + ")\nDIM C(1000)\n";
    long long after_first = 0;
    for (int round = 0; round < 20; ++round) {
        {
            discarding_buffer discard;
            std::ostream out(&discard);
            std::istringstream in;
            std::istringstream text(program);
            yb_ybasic engine(&out, &in);
            engine.load(&text);
            EXPECT_EQ(engine.run(), ENDFILEEND);
        }
        if (round == 0) after_first = live_bytes;
        EXPECT_EQ(live_bytes, after_first) << "round " << round;
    }
}

// Calls of host functions and of routines allocate nothing once the first
// call has filled the thread's pools: the argument blocks are reused, and so
// is the routine's frame. One argument list's source text is longer than a
// short string's room, which its block keeps for the next call.
TEST(memory_hostile, host_calls_allocate_nothing_after_the_first) {
    discarding_buffer discard;
    std::ostream out(&discard);
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    engine.add_float_function("F", [](yb_ybasic&, const yb_args& args) { return args.number(0); });
    engine.load_text("END\nH: X = F(1) + F(4,          2.5,          7)\nRETURN\n");
    ASSERT_EQ(ENDOPERATORDETECT, engine.run());
    yb_parse_context& context = engine.program_context;
    yb_api* function = engine.functions.find({"F", 2});
    ASSERT_NE(nullptr, function);
    const yb_number argument = int_number(3);
    const auto calls = [&] {
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(RETURNEND, engine.call("H"));
            yb_operand result;
            call_with_numbers(context, *function, &argument, 1, std::string_view("3", 2), 0, result);
            EXPECT_EQ(3.0f, result.number.f);
        }
    };
    calls();
    const allocation_failure counting(0);
    calls();
    EXPECT_EQ(0, allocations_seen);
}
