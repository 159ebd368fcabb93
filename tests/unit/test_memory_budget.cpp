// The memory budget: DIM charges each array its element count times the cost
// of one element and refuses, with error 107 and before allocating, an array
// that does not fit beside the others; a join may not build a string longer
// than the budget.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include <ybasic/ybasic.h>

#include "test_support.h"

using namespace yb_charspace;
using yb_test::error_of;

namespace {

struct budget_engine {
    std::ostringstream out;
    std::istringstream in;
    std::istringstream program;
    yb_ybasic engine{&out, &in};

    explicit budget_engine(std::uint64_t budget) { engine.set_memory_budget(budget); }

    // The error code the program stops with, or -1 when it runs to its end.
    std::int32_t run(const std::string& text) {
        program.clear();
        program.str(text);
        return error_of([&] {
            engine.load(&program);
            engine.run();
        });
    }
};

constexpr std::uint64_t number_cost = memory_cost_number_element;
constexpr std::uint64_t string_cost = memory_cost_string_element;

}  // namespace

TEST(memory_budget, defaults_to_one_gib_and_error_107_has_its_message) {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    EXPECT_EQ(engine.memory_budget(), std::uint64_t(1) << 30);
    EXPECT_EQ(engine.memory_in_use(), 0u);
    EXPECT_EQ(err_memory_budget, 107);
    EXPECT_EQ(error_message_count, 109);
    EXPECT_STREQ("Program memory budget exceeded", error_messages[err_memory_budget]);
}

TEST(memory_budget, dim_is_charged_by_element_count_and_type) {
    std::string twenty_huge_sizes = "DIM A(2147483647";
    for (int i = 1; i < 20; ++i) twenty_huge_sizes += ", 2147483647";
    twenty_huge_sizes += ")\n";
    struct dim_case {
        const char* what;
        std::uint64_t budget;
        std::string program;
        std::int32_t error;
        std::uint64_t in_use;  // memory_in_use afterwards
    };
    const dim_case cases[] = {
        {"float array at the budget", 41 * number_cost, "DIM A(41)\n", -1, 41 * number_cost},
        {"one element over", 41 * number_cost, "DIM A(42)\n", err_memory_budget, 0},
        {"int elements cost what floats do", 41 * number_cost, "DIM A%(41)\nDIM B%(1)\n", err_memory_budget,
         41 * number_cost},
        {"string elements cost more", 20 * string_cost, "DIM S$(4, 5)\n", -1, 20 * string_cost},
        {"string array over", 20 * string_cost, "DIM S$(21)\n", err_memory_budget, 0},
        {"arrays add up; an earlier name of the DIM stays", 30 * number_cost, "DIM A(10), B(21)\n",
         err_memory_budget, 10 * number_cost},
        {"budget 0 is none", 0, "DIM A(1000, 100)\n", -1, 100000 * number_cost},
        {"huge sizes over the default budget", std::uint64_t(1) << 30, "DIM A(67108864, 67108864)\n",
         err_memory_budget, 0},
        {"a product beyond 64 bits", std::uint64_t(1) << 30, twenty_huge_sizes, err_memory_budget, 0},
        {"budget 0 leaves huge sizes to the element limit", 0, "DIM A(67108864, 67108864)\n",
         err_dimension_too_big, 0},
        {"budget 0, a product beyond 64 bits", 0, twenty_huge_sizes, err_dimension_too_big, 0},
        {"the largest budget", UINT64_MAX, "DIM A(67108864, 67108864)\n", err_dimension_too_big, 0},
    };
    for (const dim_case& c : cases) {
        budget_engine run(c.budget);
        EXPECT_EQ(c.error, run.run(c.program)) << c.what;
        EXPECT_EQ(c.in_use, run.engine.memory_in_use()) << c.what;
    }
}

TEST(memory_budget, redimension_over_budget_keeps_the_old_array_and_its_values) {
    budget_engine run(40 * number_cost);
    // The old array is not counted against its replacement.
    EXPECT_EQ(-1, run.run("DIM A(30)\nA(30) = 5\nDIM A(40)\nPRINT A(30)\nDIM A(30)\nA(30) = 7\n"));
    EXPECT_EQ("0\n", run.out.str());
    EXPECT_EQ(run.engine.memory_in_use(), 30 * number_cost);

    EXPECT_EQ(err_memory_budget, run.run("DIM A(41)\n"));
    EXPECT_EQ(run.engine.memory_in_use(), 30 * number_cost);
    run.out.str("");
    EXPECT_EQ(-1, run.run("PRINT A(30)\n"));
    EXPECT_EQ("7\n", run.out.str());
    EXPECT_EQ(err_dimension_too_big, run.run("PRINT A(31)\n"));
}

TEST(memory_budget, survives_reset_and_end_and_is_per_engine) {
    budget_engine small(10 * number_cost);
    budget_engine other(default_memory_budget);
    EXPECT_EQ(-1, small.run("DIM A(10)\nEND\n"));
    EXPECT_EQ(small.engine.memory_in_use(), 0u);  // END discarded the array
    small.engine.reset();
    EXPECT_EQ(small.engine.memory_budget(), 10 * number_cost);
    EXPECT_EQ(err_memory_budget, small.run("DIM A(11)\n"));
    EXPECT_EQ(-1, other.run("DIM A(11)\n"));
    EXPECT_EQ(other.engine.memory_in_use(), 11 * number_cost);
    other.engine.reset();
    EXPECT_EQ(other.engine.memory_in_use(), 0u);
}

TEST(memory_budget, caps_the_length_of_a_joined_string) {
    const std::string fifty(50, 'f');
    budget_engine run(100);
    EXPECT_EQ(-1, run.run("A$ = '" + fifty + "'\nB$ = A$ + A$\nPRINT LEN%(B$)\n"));
    EXPECT_EQ("100\n", run.out.str());
    struct join_case {
        const char* what;
        const char* statement;
    } cases[] = {
        {"an assignment", "B$ = A$ + A$ + 'x'\n"},
        {"a function argument", "PRINT LEN%(A$ + '' + A$ + 'x')\n"},
        {"a comparison", "IF A$ + A$ + 'x' = A$ THEN PRINT 1\n"},
    };
    for (const join_case& c : cases) {
        run.out.str("");
        EXPECT_EQ(err_memory_budget, run.run("A$ = '" + fifty + "'\nB$ = 'old'\n" + c.statement)) << c.what;
        run.out.str("");
        EXPECT_EQ(-1, run.run("PRINT B$\n"));
        EXPECT_EQ("old\n", run.out.str()) << c.what;
    }
    budget_engine unbounded(0);
    EXPECT_EQ(-1, unbounded.run("A$ = '" + fifty + "'\nPRINT LEN%(A$ + A$ + A$)\n"));
    EXPECT_EQ("150\n", unbounded.out.str());
}
