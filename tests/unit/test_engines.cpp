// Engines side by side: each has its own random generator behind RND and
// RANDOMIZE, and engines on several threads at once give the results each
// gives alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <ybasic/ybasic.h>

using namespace yb_charspace;

namespace {

// An engine on in-memory streams that runs whole programs.
struct program_engine {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine{&out, &in};
    std::vector<std::unique_ptr<std::istringstream>> programs;

    // Runs the program to its end and gives what it printed since the last run.
    std::string run(const std::string& text) {
        programs.push_back(std::make_unique<std::istringstream>(text));
        engine.load(programs.back().get());
        EXPECT_EQ(ENDFILEEND, engine.run());
        const std::string printed = out.str();
        out.str("");
        return printed;
    }

    float rnd() {
        run("R = RND()\n");
        float value = -1.0f;
        EXPECT_TRUE(engine.readvar("R", value));
        return value;
    }
};

// The first draws of the generator from seed 1.
constexpr std::int32_t first_draws[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419};

float as_rnd(std::int32_t draw) { return static_cast<float>(static_cast<double>(draw) / 32767.0); }

TEST(random, a_new_engine_starts_from_seed_1_and_rnd_scales_its_draws) {
    program_engine a;
    for (std::int32_t draw : first_draws) EXPECT_EQ(as_rnd(draw), a.rnd());
    yb_ybasic b(nullptr, nullptr);
    for (std::int32_t draw : first_draws) EXPECT_EQ(draw, b.draw_random());
}

TEST(random, seed_random_restarts_the_sequence_and_reset_leaves_it_alone) {
    program_engine a;
    EXPECT_EQ(as_rnd(first_draws[0]), a.rnd());
    EXPECT_EQ(as_rnd(first_draws[1]), a.rnd());
    a.engine.reset();
    EXPECT_EQ(as_rnd(first_draws[2]), a.rnd());
    // STOP resets the engine too.
    a.run("STOP\n");
    EXPECT_EQ(as_rnd(first_draws[3]), a.rnd());
    a.engine.seed_random(1);
    EXPECT_EQ(as_rnd(first_draws[0]), a.rnd());
}

TEST(random, engines_draw_the_same_sequence_and_randomize_reseeds_only_its_own) {
    const std::string program = "FOR I% = 1 TO 20\n  PRINT RND()\nNEXT I%\n";
    program_engine a, b, c;
    const std::string first = a.run(program);
    EXPECT_EQ(first, b.run(program));
    // RANDOMIZE in a and in c moves neither b nor a fresh engine off the sequence.
    a.run("RANDOMIZE\n");
    c.run("RANDOMIZE\n");
    const std::string second = b.run(program);
    EXPECT_NE(first, second);
    program_engine reference;
    reference.run(program);
    EXPECT_EQ(second, reference.run(program));
    // A RANDOMIZE reseeds from the time: a's numbers leave the fixed sequence.
    EXPECT_NE(second, a.run(program));
}

TEST(random, draws_stay_within_0_to_32767_and_reach_both_ends) {
    yb_ybasic engine(nullptr, nullptr);
    std::int32_t low = 32767, high = 0;
    for (int i = 0; i < 1000000; ++i) {
        const std::int32_t draw = engine.draw_random();
        ASSERT_GE(draw, 0);
        ASSERT_LE(draw, random_draw_max);
        if (draw < low) low = draw;
        if (draw > high) high = draw;
    }
    EXPECT_EQ(0, low);
    EXPECT_EQ(32767, high);
    // RND itself, through a program, stays within 0 to 1.
    program_engine p;
    EXPECT_EQ("", p.run("FOR I% = 1 TO 5000\n  R = RND()\n  IF R < 0 THEN PRINT R\n"
                        "  IF R > 1 THEN PRINT R\nNEXT I%\n"));
}

// Random numbers, the clock functions and arithmetic in a loop; prints the
// totals, and a line for any date or time not in its form.
const char* const busy_program =
    "S = 0\n"
    "N% = 0\n"
    "FOR I% = 1 TO 3000\n"
    "  R = RND()\n"
    "  S = S + R * 7 - I% / 3\n"
    "  N% = N% + INT%(R * 100) * I%\n"
    "  D$ = DAT$()\n"
    "  C$ = CLK$()\n"
    "  IF LEN%(D$) < 8 THEN PRINT 'date '; D$\n"
    "  IF LEN%(C$) < 5 THEN PRINT 'clock '; C$\n"
    "  IF STR2INT%(C$) > 23 THEN PRINT 'hour '; C$\n"
    "  IF STR2INT%(D$) < 1 THEN PRINT 'month '; D$\n"
    "  IF STR2INT%(D$) > 12 THEN PRINT 'month '; D$\n"
    "NEXT I%\n"
    "PRINT S; ' '; N%\n";

std::string run_busy(std::uint32_t seed) {
    program_engine p;
    p.engine.seed_random(seed);
    return p.run(busy_program);
}

TEST(engines, on_several_threads_at_once_each_gives_its_results_alone) {
    constexpr std::uint32_t engine_count = 8;
    std::vector<std::string> alone;
    for (std::uint32_t i = 0; i < engine_count; ++i) alone.push_back(run_busy(100 + i));
    EXPECT_NE(alone[0], alone[1]);

    std::vector<std::string> together(engine_count);
    std::vector<std::thread> threads;
    for (std::uint32_t i = 0; i < engine_count; ++i)
        threads.emplace_back([&together, i] { together[i] = run_busy(100 + i); });
    // One more engine reseeds itself from the clock all the while.
    threads.emplace_back([] {
        program_engine p;
        p.run("FOR I% = 1 TO 3000\n  RANDOMIZE\n  R = RND()\n  C$ = CLK$()\nNEXT I%\n");
    });
    for (std::thread& thread : threads) thread.join();
    for (std::uint32_t i = 0; i < engine_count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(alone[i], together[i]);
    }
}

}  // namespace
