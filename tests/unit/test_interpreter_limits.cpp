// Limits that hold for a hostile program or a careless host: the open-file
// limit over BASIC and program files, kept texts and file buffers charged to
// the memory budget, the stack limit set through the interpreter, large
// arrays freed in blocks a stop request can interrupt, and a handle
// destroyed or assigned from inside its own callbacks.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <ybasic/interpreter.h>
#include <ybasic/ybasic.h>

#include "test_support.h"

namespace {

using yb_test::scratch_dir;
using ybasic::interpreter;
using ybasic::outcome;

// Both functions are set to null, so a test that wants to see output installs its own function
// afterwards. The interpreter is returned by value, so it can be moved into a unique_ptr or over
// another handle.
interpreter quiet() {
    interpreter basic;
    basic.set_output(nullptr);
    basic.set_input(nullptr);
    return basic;
}

// Resets first, but limits set on the interpreter before the call still hold for the run. A failed
// load is returned in place of a run's outcome, so tests can check either the same way.
outcome run_text(interpreter& basic, const std::string& program) {
    basic.reset();
    const outcome loaded = basic.load_text(program);
    return loaded.ok() ? basic.run() : loaded;
}

// A program that opens files 1 to count (numbered by N%) in `dir`.
std::string opens(const std::filesystem::path& dir, int first, int count) {
    // Each file gets a line of its own. When the numbers start at 1, the line of a failing OPEN is
    // therefore also its file number, which the limit test below uses.
    std::string text;
    for (int n = first; n < first + count; ++n)
        text += "OPEN '" + (dir / ("f" + std::to_string(n) + ".txt")).string() + "' FOR OUTPUT AS FILE #" +
                std::to_string(n) + "\n";
    return text;
}

TEST(weight, a_new_engine_holds_no_buckets_for_names_it_has_not_met) {
    std::ostringstream out;
    std::istringstream in;
    // The engine is built directly because its tables are looked at here. The four tables checked
    // for null belong to names that a program brings; the function table already has buckets,
    // since the built-ins are entered before any program is loaded.
    yb_charspace::yb_ybasic engine(&out, &in);
    EXPECT_EQ(engine.scalars.buckets, nullptr);
    EXPECT_EQ(engine.arrays.buckets, nullptr);
    EXPECT_EQ(engine.labels.buckets, nullptr);
    EXPECT_EQ(engine.files.buckets, nullptr);
    EXPECT_EQ(engine.functions.bucket_count, yb_charspace::light_table_buckets) << "the 18 built-ins";
}

TEST(weight, cache_sizes_set_on_the_interpreter_change_no_result) {
    // T grows by at most 4500 a pass and loses 100000 once it is above that, so it stays a
    // multiple of 0.5 no greater than 104500. A float holds such values exactly, and the printed
    // sum has no rounding in it.
    const std::string program =
        "T = 0\nFOR I% = 1 TO 3000\n  GOSUB ADD\n  IF T > 100000 THEN T = T - 100000\nNEXT I%\nPRINT T; I%\nEND\n"
        "ADD: T = T + I% * 1.5\nRETURN\n";
    // Each pair is the token cache size, then the statement cache size. The rows include both at
    // 0, both small, and one at 0 with the other set, so the two caches are tried separately as
    // well.
    const std::size_t sizes[][2] = {
        {std::size_t(1) << 20, std::size_t(256) << 10}, {0, 0}, {256, 2048}, {4096, 0}};
    std::vector<std::string> printed;
    for (const auto& size : sizes) {
        interpreter basic;
        std::string text;
        basic.set_output([&text](std::string_view piece) { text += piece; });
        // The sizes are set before run_text, whose reset comes before the load, so the whole
        // program is loaded and run with them.
        basic.set_token_cache_size(size[0]);
        basic.set_statement_cache_size(size[1]);
        EXPECT_EQ(run_text(basic, program).stop_code(), ybasic::ENDOPERATORDETECT);
        printed.push_back(text);
    }
    for (const std::string& text : printed) EXPECT_EQ(text, printed[0]);
}

TEST(open_file_limit, open_beyond_the_limit_fails_with_109_and_a_number_in_use_may_be_reopened) {
    const std::filesystem::path dir = scratch_dir();
    interpreter basic = quiet();
    basic.set_open_file_limit(3);
    const outcome fourth = run_text(basic, opens(dir, 1, 4));
    EXPECT_EQ(fourth.error_code(), 109);
    EXPECT_EQ(fourth.message(), "Too many open files");
    EXPECT_EQ(fourth.line(), 4);
    EXPECT_FALSE(std::filesystem::exists(dir / "f4.txt")) << "refused before the file is touched";

    // At the limit a number in use changes its file, and a closed one makes room.
    const std::string reopen = opens(dir, 1, 3) + opens(dir, 2, 1) + "CLOSE #3\n" + opens(dir, 9, 1);
    // Files 1 to 3 fill the limit. Opening number 2 again leaves three in use, CLOSE #3 brings
    // that to two, and number 9 takes the free place. Counting the second OPEN of number 2 as a
    // new file would fail here.
    EXPECT_EQ(run_text(basic, reopen).stop_code(), ybasic::ENDFILEEND);

    // The default holds 64 files; 0 lifts the limit.
    interpreter defaults = quiet();
    // One file more than the default allows, so the first 64 must open before the error appears.
    EXPECT_EQ(run_text(defaults, opens(dir, 1, 65)).error_code(), 109);
    defaults.set_open_file_limit(0);
    EXPECT_TRUE(run_text(defaults, opens(dir, 1, 70)).ok());
}

TEST(open_file_limit, program_files_held_by_load_file_count_until_reset) {
    const std::filesystem::path dir = scratch_dir();
    const std::filesystem::path program = dir / "part.bas";
    std::ofstream(program) << "X = 1\n";
    interpreter basic = quiet();
    basic.set_open_file_limit(2);
    EXPECT_TRUE(basic.load_file(program.string()).ok());
    // The same path loaded twice counts as two files, so the limit of 2 is now reached and the
    // third load is refused.
    EXPECT_TRUE(basic.load_file(program.string()).ok());
    const outcome third = basic.load_file(program.string());
    EXPECT_EQ(third.error_code(), 109);
    // The refused file is named in the outcome although it was not loaded, so a host can tell
    // which load failed.
    EXPECT_EQ(third.program(), program.string());
    // The program itself finds no room for a file either.
    EXPECT_TRUE(basic.reset());
    EXPECT_TRUE(basic.load_file(program.string()).ok());
    EXPECT_TRUE(basic.load_text(opens(dir, 1, 1) + opens(dir, 2, 1)).ok());
    EXPECT_EQ(basic.run().error_code(), 0);
    EXPECT_EQ(basic.call("NOWHERE").error_code(), 12);
    // A file that could not be opened holds no descriptor.
    EXPECT_TRUE(basic.reset());
    // Four failed loads are more than the limit of 2. If each kept its place, the third would give
    // 109 instead of 9, and the good file loaded next would find no room.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(basic.load_file((dir / "missing.bas").string()).error_code(), 9);
    EXPECT_TRUE(basic.load_file(program.string()).ok());
}

TEST(kept_texts, load_text_and_load_file_are_charged_and_reset_gives_the_charge_back) {
    std::string text;
    while (text.size() < 300000) text += "REM a line of padding\n";
    text += "X = 1\n";
    interpreter basic = quiet();
    // The padding lines are 22 bytes each, so one text is 300020 bytes. Three make 900060, which
    // fits in the budget of 1048576, and a fourth would bring it to 1200080.
    basic.set_memory_budget(1 << 20);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(basic.load_text(text).ok()) << i;
    const outcome fourth = basic.load_text(text);
    EXPECT_EQ(fourth.error_code(), 107);
    // The three kept run as before; after reset the budget has room again.
    EXPECT_TRUE(basic.run().ok());
    EXPECT_TRUE(basic.reset());
    // All three fit again only if reset gave back the charge of each text. With even one still
    // charged, the third load here would be refused.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(basic.load_text(text).ok()) << i;

    // A program file's window buffer is charged too.
    const std::filesystem::path dir = scratch_dir();
    std::ofstream(dir / "small.bas") << "X = 1\n";
    interpreter files = quiet();
    // The file is 6 bytes long, so charging only its text would let all ten loads through. Between
    // two and three loads in 256 KiB means that each costs more than 64 KiB and at most 128 KiB.
    files.set_memory_budget(256 << 10);
    int loaded = 0;
    while (loaded < 10 && files.load_file((dir / "small.bas").string()).ok()) ++loaded;
    EXPECT_GE(loaded, 2);
    EXPECT_LT(loaded, 4);
}

TEST(kept_texts, stay_charged_through_end_and_go_with_reset) {
    std::ostringstream out;
    std::istringstream in;
    // Uses the engine itself, because the test compares memory_in_use before and after each step.
    yb_charspace::yb_ybasic engine(&out, &in);
    std::string text;
    while (text.size() < 50000) text += "REM a line of padding\n";
    engine.load_text(text + "END\n");
    const std::uint64_t loaded = engine.memory_in_use();
    EXPECT_GT(loaded, 50000u);
    EXPECT_EQ(engine.run(), yb_charspace::ENDOPERATORDETECT);
    EXPECT_EQ(engine.memory_in_use(), loaded) << "END discards what the program made, not its text";
    // What a host keeps beside the programs (the lines it has the engine run) the same way.
    engine.charge_kept_text(1000);
    EXPECT_EQ(engine.memory_in_use(), loaded + 1000);
    // With 1000 already charged, 500 bytes are left, so another charge of 1000 has to throw.
    engine.set_memory_budget(loaded + 1500);
    EXPECT_THROW(engine.charge_kept_text(1000), yb_charspace::yb_err);
    engine.credit_kept_text(1000);
    // One credit of 1000 brings the figure back to the loaded text alone, which shows that the
    // charge that threw added nothing.
    EXPECT_EQ(engine.memory_in_use(), loaded);
    engine.reset();
    EXPECT_EQ(engine.memory_in_use(), 0u);
}

// --- the stack limit ---------------------------------------------------------------

struct deep_run {
    std::string program;
    std::size_t limit;
    // The start value is neither of the results expected below, 105 and 0, so a thread that stored
    // no result cannot pass for a good run.
    int error = -2;
};

// The argument points to a deep_run on the stack of the thread that started this one. That is
// valid because run_on_small_thread joins before it returns.
void* run_deep(void* argument) {
    deep_run& run = *static_cast<deep_run*>(argument);
    // Held through a pointer, so the handle lives on the heap and does not take room on the small
    // stack while the program runs.
    auto basic = std::make_unique<interpreter>(quiet());
    basic->set_stack_limit(run.limit);
    run.error = run_text(*basic, run.program).error_code();
    return nullptr;
}

int run_on_small_thread(const std::string& program, std::size_t limit) {
    deep_run run{program, limit};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // pthread attributes are used because std::thread has no way to choose a stack size. The 256
    // KiB is four times the 64 KiB limit, so the interpreter's own check must act while real stack
    // is still left.
    EXPECT_EQ(0, pthread_attr_setstacksize(&attributes, 256 << 10));
    pthread_t thread;
    EXPECT_EQ(0, pthread_create(&thread, &attributes, run_deep, &run));
    // run.error may be read only after the join, which also keeps run alive for as long as the
    // thread uses it.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return run.error;
}

TEST(stack_limit, set_through_the_interpreter_it_ends_deep_nesting_with_105_on_a_small_thread) {
    const std::string deep = "X = " + std::string(999, '(') + "1" + std::string(999, ')') + "\n";
    EXPECT_EQ(run_on_small_thread(deep, 64 << 10), 105);
    const std::string shallow = "X = " + std::string(10, '(') + "1" + std::string(10, ')') + "\n";
    EXPECT_EQ(run_on_small_thread(shallow, 64 << 10), 0);
    // The same ten parentheses that pass with 64 KiB fail with 2 KiB, so the value given to
    // set_stack_limit decides, not a fixed depth of nesting.
    EXPECT_EQ(run_on_small_thread(shallow, 2 << 10), 105);
}

// --- large arrays freed in blocks ----------------------------------------------------

// Asks the run to stop, from inside the statement that then frees an array.
float ask_stop(yb_charspace::yb_ybasic* engine, const char*, const std::int32_t*, const std::int32_t*,
               const std::int32_t*, const float*, const std::int32_t*, const char*) {
    // Called while the size in the second DIM is worked out, so the request is already waiting
    // when that DIM comes to free the old array. The 1 returned becomes the new size.
    engine->request_stop();
    return 1.0f;
}

struct stop_before_end : yb_charspace::yb_functor_break_base {
    // The request is made just before END runs, so it is pending when END discards the variables
    // and frees the array.
    void before_operator(yb_charspace::yb_ybasic* engine) override { engine->request_stop(); }
    void after_operator(yb_charspace::yb_ybasic*) override {}
};

TEST(array_freeing, a_stop_request_interrupts_freeing_and_the_next_run_frees_the_rest) {
    std::ostringstream out;
    std::istringstream in;
    yb_charspace::yb_ybasic engine(&out, &in);
    engine.add_apif("ASKSTOP", ask_stop);
    // The first DIM makes a million strings and the second replaces them with a single element.
    // That leaves a large old array to free and a new one that costs almost nothing.
    std::istringstream text("DIM A$(1000000)\nDIM A$(ASKSTOP())\nPRINT 'after'\n");
    engine.load(&text);
    // Taken after the load, so the program's own text is part of the baseline and the later
    // comparisons measure the arrays only.
    const std::uint64_t empty = engine.memory_in_use();
    EXPECT_EQ(engine.run(), yb_charspace::INTERRUPTEND);
    std::uint32_t count = 0;
    ASSERT_NE(engine.sizearray("A$", count), nullptr);
    EXPECT_EQ(engine.sizearray("A$", count)[0], 1u) << "the DIM is done; only its freeing waits";
    // At more than 40 bytes an element, over 40 million bytes are still charged, though the
    // program can no longer reach the old array.
    EXPECT_GT(engine.memory_in_use(), empty + 1000000u * 40) << "what is not freed yet stays charged";
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(engine.run(), yb_charspace::ENDFILEEND);
    EXPECT_EQ(out.str(), "after\n");
    EXPECT_LT(engine.memory_in_use(), empty + 10000);
}

TEST(array_freeing, end_with_a_stop_request_leaves_the_rest_charged_for_the_next_run) {
    std::ostringstream out;
    std::istringstream in;
    yb_charspace::yb_ybasic engine(&out, &in);
    stop_before_end stopper;
    engine.set_break_functor("END", &stopper);
    std::istringstream text("DIM B(1000000)\nEND\n");
    engine.load(&text);
    // The result is END's own stop code, not INTERRUPTEND, even though a stop was asked for. Only
    // the charge checked below shows that the freeing was cut short.
    EXPECT_EQ(engine.run(), yb_charspace::ENDOPERATORDETECT);
    EXPECT_EQ(engine.identarray("B"), 3) << "END discarded the array";
    EXPECT_GT(engine.memory_in_use(), 1000000u * 8);
    EXPECT_EQ(engine.run(), yb_charspace::ENDOPERATORDETECT);
    EXPECT_LT(engine.memory_in_use(), 10000u);
}

// --- a handle that goes inside its own callback --------------------------------------

TEST(handle_in_callback, destroyed_by_a_host_function_the_run_stops_and_nothing_is_used_after) {
    auto holder = std::make_unique<interpreter>(quiet());
    std::string printed;
    holder->set_output([&printed](std::string_view text) { printed += text; });
    int calls = 0;
    holder->add_function("GONE", [&](const ybasic::args&) {
        ++calls;
        holder.reset();
        return 1;
    });
    ASSERT_TRUE(holder->load_text("PRINT 'before'\nX = GONE() + GONE()\nPRINT 'never'\n").ok());
    // holder is null once GONE has run, so the run is started through a plain pointer. That
    // pointer is dangling after run returns and must not be used again; only the outcome, a
    // separate object, is read.
    interpreter* raw = holder.get();
    const outcome result = raw->run();
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(result.stop_code(), ybasic::INTERRUPTEND);
    // The statement calls GONE twice, and only the first call is made: the stop takes effect
    // inside the expression, before the second call and the assignment.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(printed, "before\n");
}

// The call made from the statement's record, at the third pass: the run
// stops there as on the token path, and the loop goes no further.
TEST(handle_in_callback, destroyed_by_a_host_function_called_from_a_statement_record) {
    auto holder = std::make_unique<interpreter>(quiet());
    int calls = 0;
    holder->add_function("GONE", [&](const ybasic::args& a) {
        if (++calls == 3) holder.reset();
        // On the third pass the argument is read after the handle has been destroyed, so the
        // call's arguments must stay valid until the host function returns.
        return a.number(0);
    });
    ASSERT_TRUE(holder->load_text("FOR I = 1 TO 9\nX = GONE(I)\nNEXT I\n").ok());
    interpreter* raw = holder.get();
    EXPECT_EQ(raw->run().stop_code(), ybasic::INTERRUPTEND);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(calls, 3);
}

TEST(handle_in_callback, destroyed_by_the_output_function_or_a_hook_or_a_visit) {
    {
        auto holder = std::make_unique<interpreter>(quiet());
        int writes = 0;
        holder->set_output([&](std::string_view) {
            ++writes;
            holder.reset();
        });
        ASSERT_TRUE(holder->load_text("PRINT 1\nPRINT 2\n").ok());
        const outcome result = holder.get()->run();
        EXPECT_EQ(result.stop_code(), ybasic::INTERRUPTEND);
        // A single write means that neither anything left of the first PRINT nor the second PRINT
        // reaches the function after it destroyed the handle.
        EXPECT_EQ(writes, 1);
    }
    {
        auto holder = std::make_unique<interpreter>(quiet());
        int hooks = 0;
        holder->set_statement_hook("GOTO", [&](bool) {
            ++hooks;
            holder.reset();
        });
        // The program loops for ever by itself, so this run can end only because destroying the
        // handle in the hook stops it.
        ASSERT_TRUE(holder->load_text("L: GOTO L\n").ok());
        EXPECT_EQ(holder.get()->run().stop_code(), ybasic::INTERRUPTEND);
        EXPECT_EQ(hooks, 1);
    }
    {
        auto holder = std::make_unique<interpreter>(quiet());
        ASSERT_TRUE(holder->load_text("A = 1\nB = 2\nDIM C(3)\n").ok());
        ASSERT_TRUE(holder->run().ok());
        int visits = 0;
        // Three variables exist, A, B and C, and the visit must end after the first one, because
        // the handle it was started on is gone.
        holder.get()->visit_variables([&](const ybasic::variable&) {
            ++visits;
            holder.reset();
        });
        EXPECT_EQ(visits, 1);
    }
}

TEST(handle_in_callback, destroyed_during_host_access_the_access_ends_cleanly) {
    auto holder = std::make_unique<interpreter>(quiet());
    holder->add_function("GONE%", [&](const ybasic::args&) {
        holder.reset();
        return 1;
    });
    ASSERT_TRUE(holder->load_text("DIM A(2)\n").ok());
    ASSERT_TRUE(holder->run().ok());
    interpreter* raw = holder.get();
    // The index is an expression, so set calls the host function with no program running. The sum
    // would be 2, a valid index of A(2). The return value is not checked: the test asks only that
    // the access comes back after the handle is destroyed.
    raw->set("A(GONE%() + GONE%())", 1.0f);
    EXPECT_EQ(holder, nullptr);
}

TEST(handle_in_callback, move_assigned_by_a_host_function_the_handle_goes_on_with_its_new_engine) {
    interpreter basic = quiet();
    std::string printed;
    basic.add_function("SWAP", [&](const ybasic::args& a) {
        interpreter fresh = quiet();
        // printed belongs to the test and not to SWAP, so this function can still use it when the
        // new engine runs after SWAP has returned.
        fresh.set_output([&printed](std::string_view text) { printed += text; });
        // caller() is basic itself, so the assignment replaces the engine whose run is still
        // making this call. That run has to finish without the handle it was started from.
        a.caller() = std::move(fresh);
        return 0;
    });
    ASSERT_TRUE(basic.load_text("X = SWAP()\nPRINT 'old engine'\n").ok());
    EXPECT_EQ(basic.run().stop_code(), ybasic::INTERRUPTEND);
    EXPECT_EQ(printed, "");
    // The handle now holds the new engine, with nothing loaded and its own output.
    EXPECT_EQ(basic.run().stop_code(), ybasic::NOLOADEND);
    EXPECT_TRUE(basic.load_text("PRINT 'new engine'\n").ok());
    EXPECT_TRUE(basic.run().ok());
    // The text arrives through the output function set on fresh, so the move brought the new
    // engine's settings along with it.
    EXPECT_EQ(printed, "new engine\n");
}

}  // namespace
