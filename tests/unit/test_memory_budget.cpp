// The memory budget: everything a program makes the engine hold is charged
// at the heap's cost of its blocks; DIM refuses, with error 107 and before
// allocating, an array that does not fit beside everything held (the array
// it replaces included), and any other allocation over the budget raises 107
// with the statement's effects those of an error at that point.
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
// What a DIM of a short name needs beside the elements: the array's other
// blocks and its name, and the statement's copies of the name and sizes.
constexpr std::uint64_t array_overhead = memory_cost_array + 3 * block_cost(4);

}  // namespace

TEST(memory_budget, defaults_to_one_gib_and_error_107_has_its_message) {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    EXPECT_EQ(engine.memory_budget(), std::uint64_t(1) << 30);
    EXPECT_EQ(engine.memory_in_use(), 0u);
    EXPECT_EQ(err_memory_budget, 107);
    EXPECT_EQ(error_message_count, 114);
    EXPECT_STREQ("Program memory budget exceeded", error_messages[err_memory_budget]);
    // A heap block's cost: its header and rounding.
    EXPECT_EQ(number_cost, 40u);
    EXPECT_EQ(string_cost, 88u);
}

TEST(memory_budget, dim_is_charged_the_real_cost_of_its_elements) {
    std::string twenty_huge_sizes = "DIM A(2147483647";
    for (int i = 1; i < 20; ++i) twenty_huge_sizes += ", 2147483647";
    twenty_huge_sizes += ")\n";
    struct dim_case {
        const char* what;
        std::uint64_t budget;
        std::string program;
        std::int32_t error;
        std::uint64_t elements_cost;  // memory_in_use afterwards, less the arrays' overhead
        int arrays;                   // the arrays held afterwards
    };
    const dim_case cases[] = {
        {"float array within the budget", 41 * number_cost + array_overhead, "DIM A(41)\n", -1, 41 * number_cost,
         1},
        {"one element over", 41 * number_cost, "DIM A(42)\n", err_memory_budget, 0, 0},
        {"int elements cost what floats do", 41 * number_cost + array_overhead, "DIM A%(41)\nDIM B%(1)\n",
         err_memory_budget, 41 * number_cost, 1},
        {"string elements cost more", 20 * string_cost + array_overhead, "DIM S$(4, 5)\n", -1, 20 * string_cost,
         1},
        {"string array over", 20 * string_cost + array_overhead, "DIM S$(21)\n", err_memory_budget, 0, 0},
        {"arrays add up; an earlier name of the DIM stays", 30 * number_cost, "DIM A(10), B(21)\n",
         err_memory_budget, 10 * number_cost, 1},
        {"budget 0 is none, and still counted", 0, "DIM A(1000, 100)\n", -1, 100000 * number_cost, 1},
        {"huge sizes over the default budget", std::uint64_t(1) << 30, "DIM A(67108864, 67108864)\n",
         err_memory_budget, 0, 0},
        {"a product beyond 64 bits", std::uint64_t(1) << 30, twenty_huge_sizes, err_memory_budget, 0, 0},
        {"budget 0 leaves huge sizes to the element limit", 0, "DIM A(67108864, 67108864)\n",
         err_dimension_too_big, 0, 0},
        {"budget 0, a product beyond 64 bits", 0, twenty_huge_sizes, err_dimension_too_big, 0, 0},
        {"the largest budget", UINT64_MAX, "DIM A(67108864, 67108864)\n", err_dimension_too_big, 0, 0},
    };
    for (const dim_case& c : cases) {
        budget_engine run(c.budget);
        EXPECT_EQ(c.error, run.run(c.program)) << c.what;
        EXPECT_GE(run.engine.memory_in_use(), c.elements_cost) << c.what;
        EXPECT_LE(run.engine.memory_in_use(), c.elements_cost + c.arrays * array_overhead) << c.what;
    }
}

TEST(memory_budget, redimension_must_fit_beside_the_old_array_which_stays_on_refusal) {
    budget_engine run(60 * number_cost + 2 * array_overhead);
    // Both arrays are held while the new one is built.
    EXPECT_EQ(err_memory_budget, run.run("DIM A(30)\nA(30) = 5\nDIM A(40)\n"));
    const std::uint64_t one_array = run.engine.memory_in_use();
    EXPECT_LE(one_array, 30 * number_cost + array_overhead);
    EXPECT_EQ(-1, run.run("PRINT A(30)\nDIM A(25)\nA(25) = 7\nPRINT A(25)\n"));
    EXPECT_EQ("5\n7\n", run.out.str());
    EXPECT_LT(run.engine.memory_in_use(), one_array);  // the old array went
    EXPECT_EQ(err_dimension_too_big, run.run("PRINT A(26)\n"));
}

TEST(memory_budget, survives_reset_and_end_and_is_per_engine) {
    budget_engine small(10 * number_cost + array_overhead);
    budget_engine other(default_memory_budget);
    EXPECT_EQ(-1, small.run("DIM A(10)\nEND\n"));
    EXPECT_EQ(small.engine.memory_in_use(), 0u);  // END discarded the array
    small.engine.reset();
    EXPECT_EQ(small.engine.memory_budget(), 10 * number_cost + array_overhead);
    EXPECT_EQ(err_memory_budget, small.run("DIM A(11)\n"));
    EXPECT_EQ(-1, other.run("DIM A(11)\n"));
    EXPECT_GE(other.engine.memory_in_use(), 11 * number_cost);
    other.engine.reset();
    EXPECT_EQ(other.engine.memory_in_use(), 0u);
}

TEST(memory_budget, stored_strings_are_charged_while_held) {
    budget_engine run(0);
    EXPECT_EQ(-1, run.run("A$ = 'x'\n"));
    const std::uint64_t small = run.engine.memory_in_use();
    // 4096 characters by doubling, in a scalar and in an element.
    EXPECT_EQ(-1, run.run("FOR I% = 1 TO 12\nA$ = A$ + A$\nNEXT I%\nDIM B$(2)\nB$(2) = A$\n"));
    EXPECT_GE(run.engine.memory_in_use(), small + 2 * 4096 + 2 * string_cost);
    EXPECT_EQ(-1, run.run("A$ = ''\nB$(2) = ''\n"));
    EXPECT_LT(run.engine.memory_in_use(), small + 2 * string_cost + 1024);
}

TEST(memory_budget, a_statement_over_the_budget_changes_nothing) {
    const std::string thousand(1000, 'f');
    const std::string setup = "A$ = '" + thousand + "'\nB$ = 'old'\n";
    budget_engine probe(0);
    ASSERT_EQ(-1, probe.run(setup));
    // Room for one more string of 1000 characters, not for one of 2000 (nor
    // for a temporary of 2000 characters beside the stored copy).
    budget_engine run(probe.engine.memory_in_use() + 2700);
    ASSERT_EQ(-1, run.run(setup + "C$ = A$\nC$ = ''\n"));
    struct over_case {
        const char* what;
        const char* statement;
    } cases[] = {
        {"an assignment", "B$ = A$ + A$\n"},
        {"a function argument", "PRINT LEN%(A$ + '' + A$)\n"},
        {"a comparison", "IF A$ + A$ = A$ THEN PRINT 1\n"},
        {"arguments together", "PRINT LEN%(A$, A$)\n"},
    };
    for (const over_case& c : cases) {
        run.out.str("");
        EXPECT_EQ(err_memory_budget, run.run(setup + c.statement)) << c.what;
        run.out.str("");
        EXPECT_EQ(-1, run.run("PRINT B$\n"));
        EXPECT_EQ("old\n", run.out.str()) << c.what;
    }
    budget_engine unbounded(0);
    EXPECT_EQ(-1, unbounded.run("A$ = '" + thousand + "'\nPRINT LEN%(A$ + A$ + A$)\n"));
    EXPECT_EQ("3000\n", unbounded.out.str());
}

TEST(memory_budget, charge_for_array_bounds_what_the_array_is_charged) {
    budget_engine run(0);
    yb_index_vector sizes;
    const std::uint32_t size[] = {1000, 3};
    sizes.assign(size, 2);
    for (const char* name : {"A", "S$"}) {
        const std::uint64_t before = run.engine.memory_in_use();
        const std::uint64_t estimate = run.engine.charge_for_array(c_text_view(name), sizes, nullptr);
        ASSERT_EQ(-1, run.run(std::string("DIM ") + name + "(1000, 3)\n"));
        const std::uint64_t charged = run.engine.memory_in_use() - before;
        EXPECT_GE(estimate, charged) << name;
        EXPECT_LE(estimate, charged + memory_cost_array) << name;
    }
}
