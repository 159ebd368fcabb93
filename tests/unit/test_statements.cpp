// Statement behaviour that program fixtures cannot show: INPUT from a stream
// the host gives, files on disk after an engine ends badly, the mode bits of
// OPEN, KILL's deletions and the host's GOSUB limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "ybasic/ybasic.h"

#include "test_support.h"

namespace fs = std::filesystem;
using namespace yb_charspace;

namespace {

// An engine over string streams with one program loaded from memory.
struct program_fixture : yb_test::engine_fixture {
    explicit program_fixture(const std::string& text, const std::string& answers = "")
        : yb_test::engine_fixture(answers) {
        load(text);
    }
    // The error code run raised, or -1 when it returned normally.
    int run_for_error() {
        try {
            engine.run();
        } catch (const yb_err& error) {
            return error.code();
        }
        return -1;
    }
    float value_of(const char* name) {
        float value = -1.0f;
        EXPECT_TRUE(engine.readvar(name, value)) << name;
        return value;
    }
};

float failing_host_function(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                            const float*, const std::int32_t*, const char*) {
    throw std::runtime_error("host failure");
}

}  // namespace

TEST(input_statement, reads_answers_separated_by_commas_or_line_ends) {
    for (const char* answers : {"5,6", "5\n6", "5\r\n6\n"}) {
        program_fixture run("INPUT A, B\nPRINT A, B\n", answers);
        EXPECT_EQ(-1, run.run_for_error()) << answers;
        EXPECT_EQ("5\t6\n", run.out.str()) << answers;
    }
}

TEST(input_statement, past_the_end_of_the_answers_keeps_earlier_values_and_raises_error_9) {
    program_fixture run("B = 3\nINPUT A, B, C\n", "7");
    EXPECT_EQ(err_read_input, run.run_for_error());
    EXPECT_EQ(7.0f, run.value_of("A"));
    EXPECT_EQ(3.0f, run.value_of("B"));
    EXPECT_EQ(type_none, run.engine.identvar("C"));
}

TEST(input_statement, consecutive_inputs_continue_in_the_same_answer_stream) {
    program_fixture run("INPUT A\nINPUT B, C\nPRINT A; B; C\n", "1\n2\n3\n");
    EXPECT_EQ(-1, run.run_for_error());
    EXPECT_EQ("123\n", run.out.str());
}

// An answer read ahead of its target is evaluated in the tables as they are
// when its turn comes: the target's index list calls F, which registers G
// anew, and the answer G(2), read before that, calls the new G.
TEST(input_statement, answer_read_ahead_calls_the_function_registered_since) {
    program_fixture run("DIM A(3)\nINPUT X, A(F(1))\nPRINT X; A(1)\n", "1 G(2)\n");
    run.engine.add_float_function("G", [](yb_ybasic&, const yb_args&) { return 10.0f; });
    run.engine.add_float_function("F", [](yb_ybasic& engine, const yb_args&) {
        engine.add_float_function("G", [](yb_ybasic&, const yb_args&) { return 20.0f; });
        return 1.0f;
    });
    EXPECT_EQ(-1, run.run_for_error());
    EXPECT_EQ("120\n", run.out.str());
}

// Whatever ends the run, the engine's reset or destruction leaves every
// output file complete on disk.
struct ending_case {
    const char* name;
    bool host_exception;  // else an engine error
    bool destroy;         // else reset
};

class output_file_after_failure : public ::testing::TestWithParam<ending_case> {};

TEST_P(output_file_after_failure, holds_everything_printed) {
    const ending_case& c = GetParam();
    fs::path log = yb_test::scratch_dir() / "log.txt";
    std::string program = "OPEN '" + log.string() +
                          "' FOR OUTPUT AS FILE #1\n"
                          "FOR I% = 1 TO 2000\n"
                          "PRINT #1, I%\n"
                          "NEXT I%\n" +
                          (c.host_exception ? "FAIL()\n" : "GOTO NOWHERE\n");
    std::string expected;
    for (int i = 1; i <= 2000; ++i) expected += "\t" + std::to_string(i) + "\n";

    auto* run = new program_fixture(program);
    run->engine.add_apif("FAIL", failing_host_function);
    if (c.host_exception)
        EXPECT_THROW(run->engine.run(), std::runtime_error);
    else
        EXPECT_EQ(err_label_not_found, run->run_for_error());
    if (c.destroy) {
        delete run;
        run = nullptr;
    } else {
        run->engine.reset();
    }
    EXPECT_EQ(expected, yb_test::read_file(log));
    delete run;
}

INSTANTIATE_TEST_SUITE_P(endings, output_file_after_failure,
                         ::testing::Values(ending_case{"engine_error_then_destroy", false, true},
                                           ending_case{"engine_error_then_reset", false, false},
                                           ending_case{"host_exception_then_destroy", true, true},
                                           ending_case{"host_exception_then_reset", true, false}),
                         [](const ::testing::TestParamInfo<ending_case>& info) {
                             return std::string(info.param.name);
                         });

TEST(open_statement, encoding_keywords_set_the_mode_bits_of_the_file_adapter) {
    struct mode_case {
        const char* keywords;
        std::int32_t mode;
    };
    const mode_case cases[] = {
        {"", 0},
        {"UNICODE", 0},
        {"UNICODE_REVERSE", 1},
        {"UTF8", 2},
        {"CHAR", 4},
        {"UNICODE_REVERSE CHAR", 5},
        {"UTF8 UTF8", 4},
        {"UNICODE_REVERSE UTF8", 3},
    };
    fs::path name = yb_test::scratch_dir() / "in.txt";
    std::ofstream(name) << "1\n";
    for (const mode_case& c : cases) {
        program_fixture run("OPEN '" + name.string() + "' FOR INPUT AS " + c.keywords + " FILE #2\n");
        ASSERT_EQ(-1, run.run_for_error()) << c.keywords;
        auto* file = dynamic_cast<yb_input_file*>(run.engine.files.find(2));
        ASSERT_NE(nullptr, file) << c.keywords;
        EXPECT_EQ(c.mode, file->reader.mode) << c.keywords;
    }
}

// A write lost on a full device fails the statement that wrote or flushed
// it, and every file is closed all the same.
TEST(lost_write, raises_error_81_at_the_statement_that_wrote_or_flushed_it) {
    struct lost_case {
        const char* statements;
        float x_after;  // X's value after the error; -1 when the state was discarded
    };
    const lost_case cases[] = {
        {"CLOSE\nX = 2\n", 1.0f},
        {"CLOSE #1\nX = 2\n", 1.0f},
        {"CLOSE 3, 1, 2\nX = 2\n", 1.0f},
        {"CLOSE @\nX = 2\n", 1.0f},
        // An OPEN that reuses the number closes the old file as CLOSE does.
        {"OPEN '/dev/null' FOR OUTPUT AS FILE #1\nX = 2\n", 1.0f},
        {"STOP\n", -1.0f},
        {"END\n", -1.0f},
        // A buffer's worth of text: the write fails at a PRINT #, not later.
        {"FOR I% = 1 TO 2000\nPRINT #1, '0123456789'\nNEXT I%\nX = 2\n", 1.0f},
    };
    for (const lost_case& c : cases) {
        program_fixture f(std::string("OPEN '/dev/full' FOR OUTPUT AS FILE #1\n"
                                      "OPEN '/dev/null' FOR OUTPUT AS FILE #2\n"
                                      "PRINT #1; 'hello'\nX = 1\n") +
                          c.statements);
        EXPECT_EQ(err_write_output, f.run_for_error()) << c.statements;
        float x = -1.0f;
        f.engine.readvar("X", x);
        EXPECT_EQ(c.x_after, x) << c.statements;
        if (c.x_after < 0) {
            EXPECT_EQ(nullptr, f.engine.files.find(2)) << c.statements;
        }
        // The loss was reported once; closing what is left finds nothing more.
        EXPECT_TRUE(f.engine.close_files()) << c.statements;
    }
}

TEST(lost_write, closing_files_that_kept_everything_reports_no_loss) {
    const fs::path dir = yb_test::scratch_dir();
    const std::string program = "OPEN '" + (dir / "a.txt").string() + "' FOR OUTPUT AS FILE #1\n" +
                                "PRINT #1, 5\nSTOP\n";
    program_fixture f(program);
    EXPECT_EQ(-1, f.run_for_error());
    EXPECT_EQ("\t5\n", yb_test::read_file(dir / "a.txt"));
    EXPECT_TRUE(f.engine.close_files());
}

TEST(kill_statement, deletes_every_listed_file_and_passes_over_missing_ones) {
    fs::path dir = yb_test::scratch_dir();
    std::ofstream(dir / "a.tmp") << "a";
    std::ofstream(dir / "b.tmp") << "b";
    std::string d = dir.string() + "/";
    program_fixture run("KILL '" + d + "a.tmp', '" + d + "missing.tmp', '" + d + "b.tmp'\nPRINT 'ok'\n");
    EXPECT_EQ(-1, run.run_for_error());
    EXPECT_EQ("ok\n", run.out.str());
    EXPECT_FALSE(fs::exists(dir / "a.tmp"));
    EXPECT_FALSE(fs::exists(dir / "b.tmp"));
}

TEST(end_statement, stops_every_later_run_and_discards_the_variables) {
    program_fixture run("X = 1\nEND\nPRINT 2\n");
    EXPECT_EQ(ENDOPERATORDETECT, run.engine.run());
    EXPECT_EQ(ENDOPERATORDETECT, run.engine.run());
    EXPECT_EQ("", run.out.str());
    float x = 0.0f;
    EXPECT_FALSE(run.engine.readvar("X", x));
}

TEST(gosub_statement, host_limit_bounds_the_nesting_and_zero_lifts_it) {
    struct limit_case {
        std::int32_t limit;
        int depth;
        int error;
    };
    const limit_case cases[] = {{3, 3, -1}, {3, 4, err_gosub_nesting}, {0, 10000, -1}};
    for (const limit_case& c : cases) {
        program_fixture run("N = 0\nGOSUB DOWN\nEND\nDOWN: N = N + 1\nIF N < " + std::to_string(c.depth) +
                            " THEN GOSUB DOWN\nRETURN\n");
        run.engine.gosub_limit = c.limit;
        EXPECT_EQ(c.error, run.run_for_error()) << c.limit << " " << c.depth;
    }
}
