// The decoded-token cache: its setting, names whose meaning changes while a
// loop passes over them again, the places that empty it, and program files
// read through the window buffer; each program runs with the cache on, off
// and tiny, and the runs must agree.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <streams/yb_program_file.h>
#include <streams/yb_program_text.h>
#include <ybasic/ybasic.h>

#include "test_support.h"

using namespace yb_charspace;

namespace {

// A cache of four entries: every loop evicts.
constexpr std::size_t tiny_cache = 4 * sizeof(yb_cached_token);

struct outcome {
    std::string output;
    std::int32_t error = -1;
    StopCode stop = NOLOADEND;
    std::streamoff token_start = 0;
    std::int32_t kind = 0;
};

bool operator==(const outcome& a, const outcome& b) {
    return a.output == b.output && a.error == b.error && a.stop == b.stop && a.token_start == b.token_start &&
           a.kind == b.kind;
}

std::ostream& operator<<(std::ostream& os, const outcome& o) {
    return os << "output '" << o.output << "' error " << o.error << " stop " << o.stop << " token at "
              << o.token_start << " kind " << o.kind;
}

// RND$ is not registered until a program calls REGISTER, so a name read
// before that changes its meaning.
const char* late_function(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                          const float*, const std::int32_t*, const char*) {
    return "late";
}
float register_late(yb_ybasic* engine, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                    const float*, const std::int32_t*, const char*) {
    engine->add_apic("LATE$", late_function, 1);
    return 0.0f;
}

// FAILSTREAM fails the program stream on its third call in a run, in the
// middle of a statement whose tokens the cache holds by then.
int fail_stream_calls = 0;
float fail_stream(yb_ybasic* engine, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                  const float*, const std::int32_t*, const char*) {
    if (++fail_stream_calls == 3) engine->get_program_stream()->setstate(std::ios::failbit);
    return 0.0f;
}

outcome run_with_cache(std::istream& program, std::size_t cache_bytes) {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    engine.set_token_cache_size(cache_bytes);
    engine.add_apif("REGISTER", register_late);
    engine.add_apif("FAILSTREAM", fail_stream);
    fail_stream_calls = 0;
    outcome result;
    try {
        engine.load(&program);
        result.stop = engine.run();
    } catch (const yb_err& e) {
        result.error = e.code();
    }
    result.output = out.str();
    result.token_start = std::streamoff(engine.program_context.token_start);
    result.kind = engine.program_context.kind;
    return result;
}

outcome run_text(const std::string& text, std::size_t cache_bytes) {
    std::istringstream program(text);
    return run_with_cache(program, cache_bytes);
}

// The same through the in-memory program text, which is viewed whole.
outcome run_memory(const std::string& text, std::size_t cache_bytes) {
    yb_program_text program(text);
    return run_with_cache(program, cache_bytes);
}

// The same through a program file, whose window buffer the token reader
// scans in place and whose cache hits are handed out inline.
// A file name of this process and test, so tests running side by side do
// not share it.
std::string temporary_path() {
    return ::testing::TempDir() + "ybasic_token_cache_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bas";
}

outcome run_file(const std::string& text, std::size_t cache_bytes) {
    const std::string path = temporary_path();
    {
        std::ofstream file(path, std::ios::binary);
        file << text;
    }
    yb_program_file file(path.c_str());
    EXPECT_TRUE(file.is_open());
    outcome result = run_with_cache(file, cache_bytes);
    std::remove(path.c_str());
    return result;
}

}  // namespace

TEST(token_cache, setting_defaults_to_one_mebibyte_and_zero_turns_it_off) {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    // 1 MiB, unless this is the build that runs the suite with the cache off.
    const std::size_t initial = engine.token_cache_size();
    EXPECT_TRUE(initial == std::size_t(1) << 20 || initial == 0) << initial;
    EXPECT_EQ(engine.program_context.cache != nullptr, initial != 0);
    engine.set_token_cache_size(0);
    EXPECT_EQ(engine.token_cache_size(), 0u);
    EXPECT_EQ(engine.program_context.cache, nullptr);
    engine.set_token_cache_size(tiny_cache);
    EXPECT_EQ(engine.token_cache_size(), tiny_cache);
    EXPECT_NE(engine.program_context.cache, nullptr);
}

TEST(token_cache, names_that_change_meaning_are_looked_up_again) {
    struct {
        const char* what;
        const char* program;
        const char* output;
    } cases[] = {
        {"a name passed over before it is a variable",
         "N% = 0\n10 N% = N% + 1\nIF N% = 2 THEN PRINT Q\nQ = 5\nIF N% < 3 THEN GOTO 10\n", "5\n"},
        {"an array dimensioned again in the loop",
         "FOR I% = 1 TO 3\nDIM A(I%)\nA(I%) = I% * 10\nPRINT A(I%);\nNEXT I%\n", "102030"},
        {"a name passed over before it is an array",
         "FOR I% = 1 TO 2\nIF I% = 2 THEN PRINT C(1)\nDIM C(1)\nC(1) = 4\nNEXT I%\n", "4\n"},
        {"a function registered while the loop runs",
         "FOR I% = 1 TO 2\nIF I% = 2 THEN PRINT LATE$\nX = REGISTER\nNEXT I%\n", "late\n"},
        {"variables discarded by STOP inside the loop",
         "K = 0\n10 K = K + 1\nIF K = 2 THEN STOP\nPRINT K;\nIF K < 3 THEN GOTO 10\n", "1"},
        {"a long string and a long name, never cached",
         "FOR I% = 1 TO 2\nAVERYLONGNAMEINDEED = I%\nPRINT 'a string of more than fifteen'; "
         "AVERYLONGNAMEINDEED\nNEXT I%\n",
         "a string of more than fifteen1\na string of more than fifteen2\n"},
    };
    for (const auto& c : cases) {
        const outcome on = run_text(c.program, yb_token_cache::default_bytes);
        EXPECT_EQ(on.output, c.output) << c.what;
        EXPECT_EQ(on, run_text(c.program, 0)) << c.what;
        EXPECT_EQ(on, run_text(c.program, tiny_cache)) << c.what;
        EXPECT_EQ(on, run_file(c.program, yb_token_cache::default_bytes)) << c.what;
        EXPECT_EQ(on, run_file(c.program, tiny_cache)) << c.what;
        EXPECT_EQ(on, run_memory(c.program, yb_token_cache::default_bytes)) << c.what;
    }
}

TEST(token_cache, errors_and_stops_match_with_the_cache_off) {
    const char* programs[] = {
        "FOR I% = 1 TO 3\nX = X + 1\nNEXT I%\n",  // X is read before it exists: error 7 on the first pass
        "FOR I% = 1 TO 3\nIF I% = 3 THEN X = 1 / 0\nNEXT I%\n",
        "FOR I% = 1 TO 3\nIF I% = 3 THEN X = 0x1.5\nNEXT I%\n",
        "K = 0\n10 K = K + 1\nIF K < 5 THEN GOTO 10\nEND\nPRINT K\n",
        "FOR I% = 1 TO 2\nPRINT I%\nNEXT I%",  // the last line has no line end
        // Host code that fails the stream between two tokens of a statement:
        // the next read fails (error 9) with the cache on too.
        "FOR I% = 1 TO 4\nX = I% + FAILSTREAM + 1\nPRINT X;\nNEXT I%\n",
    };
    for (const char* program : programs) {
        const outcome off = run_text(program, 0);
        EXPECT_EQ(run_text(program, yb_token_cache::default_bytes), off) << program;
        EXPECT_EQ(run_text(program, tiny_cache), off) << program;
        EXPECT_EQ(run_file(program, yb_token_cache::default_bytes), off) << program;
        EXPECT_EQ(run_memory(program, yb_token_cache::default_bytes), off) << program;
        EXPECT_EQ(run_memory(program, 0), off) << program;
    }
}

TEST(token_cache, loading_new_text_into_the_same_stream_empties_it) {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    std::istringstream program("FOR I% = 1 TO 2\nPRINT 'one';\nNEXT I%\n");
    engine.load(&program);
    EXPECT_EQ(engine.run(), ENDFILEEND);
    // The same stream object and buffer, another text: a position means
    // something else now.
    program.clear();
    program.str("FOR I% = 1 TO 2\nPRINT 'two';\nNEXT I%\n");
    engine.reset();
    engine.load(&program);
    EXPECT_EQ(engine.run(), ENDFILEEND);
    EXPECT_EQ(out.str(), "oneonetwotwo");
}

TEST(token_cache, program_files_read_through_the_window_agree_with_the_cache_off) {
    // Long enough to cross the file buffer's 64 KiB window many times, with
    // tokens of every kind lying across its edges.
    std::string text = "S = 0\nFOR I% = 1 TO 3\n";
    for (int line = 0; line < 4000; ++line) text += "S = S + 1 * 2.5 - 0x1 - LEN%('ab') + 1.5\n";
    text += "NEXT I%\nPRINT S\n";
    const std::string path = temporary_path();
    {
        std::ofstream file(path, std::ios::binary);
        file << text;
    }
    outcome results[3];
    const std::size_t sizes[3] = {yb_token_cache::default_bytes, 0, tiny_cache};
    for (int i = 0; i < 3; ++i) {
        yb_program_file file(path.c_str());
        ASSERT_TRUE(file.is_open());
        results[i] = run_with_cache(file, sizes[i]);
    }
    std::remove(path.c_str());
    EXPECT_EQ(results[0].output, "12000\n");
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

namespace {

struct small_entry {
    const void* buffer = nullptr;
    std::int64_t start = 0;
    std::uint32_t epoch = 0;
    int value = 0;
};

TEST(cache_table, starts_small_when_first_needed_and_doubles_as_new_keys_fill_it) {
    const int key = 0;
    yb_cache_table<small_entry> table(64 * sizeof(small_entry), 4 * sizeof(small_entry));
    EXPECT_EQ(table.allocated_bytes(), 0u) << "nothing before the first use";
    ASSERT_TRUE(table.ready());
    EXPECT_EQ(table.allocated_bytes(), 4 * sizeof(small_entry));

    auto fill = [&](std::int64_t start) {
        small_entry& entry = table.entry_to_fill(&key, start);
        entry.buffer = &key;
        entry.start = start;
        entry.epoch = table.epoch();
        entry.value = static_cast<int>(start) * 10;
    };
    // Refilling the keys held takes no room: the table stays as it is.
    for (int round = 0; round < 100; ++round)
        for (std::int64_t start = 0; start < 4; ++start) fill(start);
    EXPECT_EQ(table.allocated_bytes(), 4 * sizeof(small_entry));

    // New keys up to growth_fills per entry (the first four among them), then
    // one more: twice the entries, and the keys held before are held still.
    for (std::int64_t start = 100; start < 100 + std::int64_t(table.growth_fills) * 4 - 4; ++start) fill(start);
    EXPECT_EQ(table.allocated_bytes(), 4 * sizeof(small_entry));
    std::vector<std::int64_t> held;
    for (std::int64_t start = 0; start < 1000; ++start)
        if (table.holds(table.entry_for(&key, start), &key, start)) held.push_back(start);
    ASSERT_EQ(held.size(), 4u);
    fill(1000);
    EXPECT_EQ(table.allocated_bytes(), 8 * sizeof(small_entry));
    EXPECT_TRUE(table.holds(table.entry_for(&key, 1000), &key, 1000));
    int kept = 0;
    for (std::int64_t start : held) {
        const small_entry& entry = table.entry_for(&key, start);
        if (!table.holds(entry, &key, start)) continue;
        EXPECT_EQ(entry.value, static_cast<int>(start) * 10);
        ++kept;
    }
    EXPECT_GE(kept, 3) << "the keys held move with the growth; only the new key may take one's place";

    // Never beyond the most bytes set, however many keys come.
    for (std::int64_t start = 2000; start < 20000; ++start) fill(start);
    EXPECT_EQ(table.allocated_bytes(), 64 * sizeof(small_entry));
    table.empty();
    EXPECT_FALSE(table.holds(table.entry_for(&key, 19999), &key, 19999));
    table.resize(0);
    EXPECT_FALSE(table.ready());
    EXPECT_EQ(table.allocated_bytes(), 0u);
}

}  // namespace
