// The native stack that nesting takes: every nesting level (parentheses,
// signs, calls, index lists, host access) is held to the engine's stack_limit
// as well as to nesting_limit, so deep programs end in error 105 instead of
// overflowing a thread's stack, whatever its size.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstddef>
#include <memory>
#include <sstream>
#include <string>

#include <ybasic/ybasic.h>

using namespace yb_charspace;

namespace {

std::string nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

// Each call reads an element whose index calls the function again, until
// the engine refuses the next level.
std::int32_t deeper(yb_ybasic* engine, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                    const float*, const std::int32_t*, const char*) {
    float value = 0.0f;
    engine->readvar("A(DEEPER%())", value);
    return 1;
}

// How one program ended on a thread of its own: -1 normally, else the error code.
struct deep_run {
    std::string program;
    std::size_t stack_limit;
    int outcome = -2;
    int depth_after = -1;
};

void* run_deep(void* argument) {
    deep_run& run = *static_cast<deep_run*>(argument);
    std::ostringstream out;
    std::istringstream in;
    // On the heap, so that the thread's stack is the run's alone: the
    // engine object itself takes some 25 KiB.
    auto engine = std::make_unique<yb_ybasic>(&out, &in);
    engine->stack_limit = run.stack_limit;
    engine->add_apii("DEEPER%", deeper);
    std::istringstream text(run.program);
    try {
        engine->load(&text);
        engine->run();
        run.outcome = -1;
    } catch (const yb_err& error) {
        run.outcome = error.code();
    }
    run.depth_after = engine->nesting_depth;
    return nullptr;
}

// Runs the program on a thread with a stack of `stack_bytes`; a stack
// overflow would end the whole test program.
deep_run run_on_thread(const std::string& program, std::size_t stack_bytes,
                       std::size_t stack_limit = default_stack_limit) {
    deep_run run{program, stack_limit};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    EXPECT_EQ(0, pthread_attr_setstacksize(&attributes, stack_bytes));
    pthread_t thread;
    EXPECT_EQ(0, pthread_create(&thread, &attributes, run_deep, &run));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return run;
}

// The deepest forms a program can nest, each 1000 levels deep or running
// away, the level count's limit.
const std::string deep_programs[] = {
    "X = " + nested(1000, "ABS(", "1", ")") + "\n",
    "X = " + nested(1000, "(", "1", ")") + "\n",
    "X = " + nested(1000, "-", "1", "") + "\n",
    "DIM A(1)\nA(1) = 1\nX = " + nested(1000, "A(", "1", ")") + "\n",
    "X = " + nested(500, "LEN%(D2STR$(", "1", "))") + "\n",
    "DIM A(1)\nX = DEEPER%()\n",
};

}  // namespace

TEST(native_stack, deep_nesting_on_a_512_KiB_thread_runs_or_raises_105) {
    for (const std::string& program : deep_programs) {
        const deep_run run = run_on_thread(program, 512 << 10);
        EXPECT_TRUE(run.outcome == -1 || run.outcome == err_nesting_too_deep)
            << run.outcome << ": " << program.substr(0, 40);
        EXPECT_EQ(0, run.depth_after);
    }
}

// The default limits keep the deepest program within 256 KiB of stack.
TEST(native_stack, default_limits_keep_the_deepest_programs_within_256_KiB) {
    for (const std::string& program : deep_programs) {
        const deep_run run = run_on_thread(program, 256 << 10);
        EXPECT_TRUE(run.outcome == -1 || run.outcome == err_nesting_too_deep)
            << run.outcome << ": " << program.substr(0, 40);
    }
}

TEST(native_stack, a_host_limit_refuses_nesting_the_level_count_allows) {
    const std::string parentheses = "X = " + nested(100, "(", "1", ")") + "\nPRINT X\n";
    EXPECT_EQ(err_nesting_too_deep, run_on_thread(parentheses, 8 << 20, 16 << 10).outcome);
    // A shallow expression fits the same limit; 0 lifts it.
    EXPECT_EQ(-1, run_on_thread("X = " + nested(5, "(", "1", ")") + "\n", 8 << 20, 16 << 10).outcome);
    EXPECT_EQ(-1, run_on_thread(parentheses, 8 << 20, 0).outcome);
}
