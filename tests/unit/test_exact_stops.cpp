// A run stopped inside its statements and resumed until the end does what an
// uninterrupted run does: the same output, files and results, with every
// PRINT byte, DATA item, answer, host call and random draw taken once. Each
// program runs uninterrupted and then under hosts that stop it between
// statements (statement budgets), anywhere inside statements (requests from
// the program stream's reads and the output's writes) and at random times
// from a second thread, in each cache configuration.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>

#include <ybasic/ybasic.h>

#include "fuzz/bounded_run.h"
#include "test_support.h"

using namespace yb_charspace;

namespace {

// Takes every byte; asks the engine to stop after every `interval` of them.
struct stopping_output : std::stringbuf {
    yb_ybasic* engine = nullptr;
    std::uint32_t interval = 0;
    std::uint32_t count = 0;
    int_type overflow(int_type c) override {
        note();
        return std::stringbuf::overflow(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        note();
        return std::stringbuf::xsputn(s, n);
    }
    void note() {
        if (engine != nullptr && interval != 0 && ++count % interval == 0) engine->request_stop();
    }
};

struct stopper {
    const char* name;
    std::uint64_t budget;         // statements per run call; 0: none
    std::uint32_t program_views;  // request_stop after so many 8-byte views of the program; 0: never
    std::uint32_t output_writes;  // request_stop after so many writes to the output; 0: never
    bool thread;                  // request_stop at random times from a second thread
};

const stopper stoppers[] = {
    {"free", 0, 0, 0, false},
    {"budget 1", 1, 0, 0, false},
    {"budget 2", 2, 0, 0, false},
    {"budget 3", 3, 0, 0, false},
    {"budget 7", 7, 0, 0, false},
    {"program reads 1", 0, 1, 0, false},
    {"program reads 2", 0, 2, 0, false},
    {"program reads 3", 0, 3, 0, false},
    {"program reads 7", 0, 7, 0, false},
    {"output writes 1", 0, 0, 1, false},
    {"output writes 7", 0, 0, 7, false},
    {"random thread", 0, 0, 0, true},
};

struct cache_setting {
    const char* name;
    std::size_t token_bytes;
    std::size_t statement_bytes;
};

const cache_setting caches[] = {
    {"both caches off", 0, 0},
    {"token cache only", yb_token_cache::default_bytes, 0},
    {"both caches", yb_token_cache::default_bytes, yb_statement_cache::default_bytes},
};

struct result {
    std::string output;
    std::string file;
    int error = 0;
    int runs = 0;
};

std::string read_whole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// TICK%(n): n plus the number of calls so far, so a repeated call shows.
struct ticking_engine : yb_ybasic {
    ticking_engine(std::ostream* out, std::istream* in) : yb_ybasic(out, in) {
        add_int_function("TICK%", [this](yb_ybasic&, const yb_args& args) {
            return ++ticks + (args.size() > 0 ? args.integer(0) : 0);
        });
    }
    std::int32_t ticks = 0;
};

result run_program(const std::string& text, const std::string& answers, const std::filesystem::path& file,
                   const cache_setting& cache, const stopper& how) {
    stopping_output sink;
    std::ostream out(&sink);
    std::istringstream in(answers);
    ticking_engine engine(&out, &in);
    engine.set_token_cache_size(cache.token_bytes);
    engine.set_statement_cache_size(cache.statement_bytes);
    yb_bounded_run::chunked_text_buffer buffer(text, 8);
    std::istream program(&buffer);
    engine.load(&program);
    engine.set_program_stream(&program);
    engine.set_statement_budget(how.budget);
    if (how.program_views != 0) buffer.ask_stops(&engine, how.program_views);
    sink.engine = &engine;
    sink.interval = how.output_writes;

    std::atomic<bool> done{false};
    std::thread interrupter;
    if (how.thread)
        interrupter = std::thread([&engine, &done] {
            std::mt19937 random(12345);
            // Mostly shorter than a statement's long work: the DIM below
            // builds its arrays again after each stop inside them.
            std::uniform_int_distribution<int> pause(50, 1000);
            while (!done.load()) {
                std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
                engine.request_stop();
            }
        });
    result got;
    try {
        for (; got.runs < 1000000; ++got.runs) {
            const StopCode stop = engine.run();
            if (stop != INTERRUPTEND) break;
        }
    } catch (const yb_err& error) {
        got.error = error.code();
    }
    done = true;
    if (interrupter.joinable()) interrupter.join();
    engine.close_files();
    got.output = sink.str();
    got.file = read_whole(file);
    return got;
}

struct program_case {
    const char* name;
    std::string text;
    std::string answers;
};

// The expression NAME + NAME + ... of `terms` terms.
std::string join(const std::string& name, int terms) {
    std::string text = name;
    for (int i = 1; i < terms; ++i) text += " + " + name;
    return text;
}

std::vector<program_case> programs(const std::string& file) {
    const std::string quoted = "'" + file + "'";
    std::string data = "DATA ";
    for (int i = 1; i <= 600; ++i) data += std::to_string(i) + (i % 20 == 0 ? "\nDATA " : ", ");
    data += "7777\n";
    std::string answers;
    for (int i = 1; i <= 60; ++i)
        answers += std::to_string(i) + "," + std::to_string(i + 1) + "\n" + std::to_string(i % 7) + "\n";
    std::string skipped;
    for (int i = 0; i < 40; ++i)
        skipped += i % 10 == 5 ? "REM a comment of some words\n" : "Y = Y + 1 PRINT \"never\"\n";
    std::string long_line;
    for (int i = 0; i < 30; ++i) long_line += " PRINT \"never\"";
    return {
        {"PRINT of many items", "FOR I% = 1 TO 300\nPRINT I%; \"-\"; I% * 2, \"x\"; I%;\nNEXT I%\nPRINT\n", ""},
        // A variable gives at most 4095 characters: the long strings are joins.
        {"PRINT of a long string",
         "A$ = \"" + std::string(4000, 'x') + "\"\nFOR I% = 1 TO 3\nPRINT I%; " + join("A$", 40) + "; I%, " +
             join("A$", 20) + "\nNEXT I%\n",
         ""},
        {"PRINT # and INPUT #",
         "OPEN " + quoted +
             " FOR OUTPUT AS FILE #1\nFOR I% = 1 TO 200\nPRINT #1, I%; \",\"; I% * 3\nNEXT I%\n"
             "CLOSE #1\nOPEN " +
             quoted +
             " FOR INPUT AS FILE #2\nS = 0\nFOR I% = 1 TO 200\nINPUT #2, A, B\n"
             "S = S + A * B\nNEXT I%\nPRINT S\nCLOSE #2\nOPEN " +
             quoted +
             " FOR OUTPUT AS FILE #3\n"
             "C$ = \"" +
             std::string(3000, 'y') + "\"\nPRINT #3; S; \"end\"; " + join("C$", 30) + ", " + join("C$", 25) +
             "\nCLOSE\n",
         ""},
        {"READ of several variables",
         "S = 0\nFOR I% = 1 TO 100\nREAD A, B, C, D, E, F\nS = S + A + B * 2 + C * 3 + D + E + F\nNEXT I%\n"
         "READ Z\nPRINT S; Z\n" +
             data,
         ""},
        {"INPUT of several answers", "FOR I% = 1 TO 60\nINPUT A, B, C\nPRINT A + B * C;\nNEXT I%\n", answers},
        {"DIM of a large array",
         "FOR K% = 1 TO 3\nDIM A(5000), B$(2000), C%(30, 30)\nA(K% * 100) = K%\nPRINT A(K% * 100); LEN%(B$(5))\n"
         "NEXT K%\n",
         ""},
        {"joins",
         "A$ = \"\"\nFOR I% = 1 TO 200\nA$ = A$ + D2STR$(I%) + \",\" + \"yy\"\nNEXT I%\nPRINT LEN%(A$)\nPRINT "
         "A$\n",
         ""},
        {"host calls in argument lists",
         "FOR I% = 1 TO 200\nX = ABS(TICK%(I%) + 1) + LEN%(D2STR$(TICK%(2)))\nPRINT X; D2STR$(TICK%(1))\nNEXT I%\n"
         "PRINT TICK%(0)\n",
         ""},
        {"random draws", "FOR I% = 1 TO 200\nPRINT INT%(RND(1) * 1000); \" \"; INT%(RND(1) * 10)\nNEXT I%\n", ""},
        {"FOR and IF not entered",
         "C% = 0\nFOR J% = 1 TO 40\nFOR I = J% + TICK%(0) TO 0\n" + skipped + "NEXT I\nIF TICK%(0) < 0 THEN\n" +
             skipped + "ENDIF\nIF TICK%(0) > 0 THEN\nC% = C% + 1\nELSE\n" + skipped +
             "ENDIF\nIF TICK%(0) < 0 THEN" + long_line + "\nNEXT J%\nPRINT C%; I; TICK%(0)\n",
         ""},
    };
}

TEST(exact_stops, stopped_and_resumed_runs_do_what_an_uninterrupted_run_does) {
    const std::filesystem::path file = yb_test::scratch_dir() / "data.txt";
    for (const program_case& program : programs(file.string())) {
        SCOPED_TRACE(program.name);
        const result reference = run_program(program.text, program.answers, file, caches[0], stoppers[0]);
        ASSERT_EQ(reference.error, 0);
        ASSERT_EQ(reference.runs, 0);
        for (const cache_setting& cache : caches) {
            SCOPED_TRACE(cache.name);
            for (const stopper& how : stoppers) {
                SCOPED_TRACE(how.name);
                const result got = run_program(program.text, program.answers, file, cache, how);
                EXPECT_EQ(got.error, 0);
                // Compared by size first: a long output shows its difference poorly.
                EXPECT_EQ(got.output.size(), reference.output.size());
                EXPECT_TRUE(got.output == reference.output);
                EXPECT_TRUE(got.file == reference.file);
                // Without the token cache every token is read from the stream,
                // so requests made there stop the run again and again.
                if (how.program_views != 0 && cache.token_bytes == 0) {
                    EXPECT_GT(got.runs, 1);
                }
            }
        }
    }
}

}  // namespace

// A snapshot holds where statements start, not a place inside one: it is
// refused while a stopped PRINT waits to go on, and taken once it has.
TEST(exact_stops, a_snapshot_waits_for_the_statement_a_stop_left_half_done) {
    stopping_output sink;
    std::ostream out(&sink);
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    std::istringstream program("PRINT 1; 2; 3; 4\nPRINT 'end'\n");
    engine.load(&program);
    engine.set_program_stream(&program);
    sink.engine = &engine;
    sink.interval = 1;
    ASSERT_EQ(engine.run(), INTERRUPTEND);
    ASSERT_FALSE(sink.str().empty());
    int refused = 0;
    try {
        engine.snapshot();
    } catch (const yb_err& error) {
        refused = error.code();
    }
    EXPECT_EQ(refused, err_snapshot_inside_statement);
    sink.interval = 0;
    engine.set_statement_budget(1);
    ASSERT_EQ(engine.run(), INTERRUPTEND);
    EXPECT_EQ(sink.str(), "1234\n");
    EXPECT_FALSE(engine.snapshot().empty());
}
