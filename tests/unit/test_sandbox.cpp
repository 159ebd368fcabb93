// The switches a host running an untrusted program turns: file access off
// makes OPEN and KILL fail with error 106 before they reach the file system;
// literal-only input keeps INPUT answers from naming variables or functions.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <ybasic/ybasic.h>

#include "test_support.h"

using namespace yb_charspace;
using yb_test::error_of;

namespace {

// Wires one engine to string streams, so a test supplies the console answers at construction,
// passes program text to run, and compares the exact printed output. The streams are members
// because the engine holds pointers to them, and position_report reads the program stream again
// after a run has failed. The engine is declared last, so the streams are built before it and
// destroyed after it.
struct sandbox_engine {
    std::ostringstream out;
    std::istringstream in;
    std::istringstream program;
    yb_ybasic engine{&out, &in};

    explicit sandbox_engine(const std::string& answers = "") : in(answers) {}

    StopCode run(const std::string& text) {
        // str replaces the text but leaves the stream's state flags alone. Without clear, a second
        // run on the same object could start with end-of-file still set from the first.
        program.clear();
        program.str(text);
        engine.load(&program);
        return engine.run();
    }
};

// A path under the test temporary directory, unique to the running test.
std::string temp_path(const char* suffix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps two builds' suites running at once apart.
    std::string name = std::string("ybasic_sandbox_") + std::to_string(::getpid()) + "_" +
                       info->test_suite_name() + "_" + info->name() + suffix;
    // Parameterised gtest names contain slashes, which the file system would take for directories.
    for (char& c : name)
        if (c == '/') c = '_';
    std::string path = ::testing::TempDir() + name;
    // Drops any leftover from an earlier process with the same id, so the exists checks start from
    // a missing file. A failed removal is the usual case and is ignored.
    std::remove(path.c_str());
    return path;
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// Shared by the tests that register side, so each of them sets it back to zero before running a
// program.
float side_effect_count = 0.0f;

float side(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*, const float*,
           const std::int32_t*, const char*) {
    side_effect_count += 1.0f;
    return 42.0f;
}

}  // namespace

TEST(file_access, is_allowed_by_default_and_open_creates_the_file) {
    const std::string path = temp_path(".txt");
    sandbox_engine sandbox;
    EXPECT_TRUE(sandbox.engine.file_access());
    EXPECT_EQ(ENDFILEEND, sandbox.run("OPEN '" + path + "' FOR OUTPUT AS FILE #1\nPRINT #1, 7\nCLOSE\n"));
    EXPECT_TRUE(exists(path));
    std::remove(path.c_str());
}

TEST(file_access, off_open_raises_106_on_its_line_and_creates_nothing) {
    const std::string path = temp_path(".txt");
    sandbox_engine sandbox;
    sandbox.engine.set_file_access(false);
    EXPECT_FALSE(sandbox.engine.file_access());
    // PRINT 1 comes before the OPEN and PRINT 2 after it, so output of just "1" proves that the
    // program ran up to the OPEN and stopped there.
    EXPECT_EQ(err_file_access,
              error_of([&] { sandbox.run("PRINT 1\nOPEN '" + path + "' FOR OUTPUT AS FILE #1\nPRINT 2\n"); }));
    EXPECT_EQ("1\n", sandbox.out.str());
    EXPECT_FALSE(exists(path));

    char current[4096], before[4096], after[4096];
    position_report(&sandbox.program, current, before, after);
    EXPECT_EQ("OPEN '" + path + "' FOR OUTPUT AS FILE #1", std::string(current));
    EXPECT_STREQ("File access is not allowed", error_messages[err_file_access]);
}

TEST(file_access, off_kill_raises_106_and_the_file_stays) {
    const std::string path = temp_path(".txt");
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before KILL is tried.
    std::ofstream(path) << "keep";
    sandbox_engine sandbox;
    sandbox.engine.set_file_access(false);
    EXPECT_EQ(err_file_access, error_of([&] { sandbox.run("KILL '" + path + "'\n"); }));
    EXPECT_TRUE(exists(path));

    // Turned back on, the same engine deletes it.
    sandbox.engine.set_file_access(true);
    // The previous run ended in an error, so the engine is reset before the same statement is
    // loaded into it again.
    sandbox.engine.reset();
    EXPECT_EQ(ENDFILEEND, sandbox.run("KILL '" + path + "'\n"));
    EXPECT_FALSE(exists(path));
}

TEST(input_literals_only, is_off_by_default) {
    sandbox_engine sandbox;
    EXPECT_FALSE(sandbox.engine.input_literals_only());
}

TEST(input_literals_only, takes_number_and_string_literals_as_the_evaluator_reads_them) {
    const struct {
        const char* answer;
        const char* printed;
    } cases[] = {
        {"5", "5"},       {"-5", "-5"},   {"+5", "5"},     {"0x1F", "31"},
        {"-0x10", "-16"}, {"2.5", "2.5"}, {"-.5", "-0.5"}, {"'hi there'", "hi there"},
        {"  7  ", "7"},
    };
    for (const auto& c : cases) {
        // Literals must give the same value with the switch off and on; 0x1F, for example, prints
        // 31 both ways.
        for (bool only : {false, true}) {
            sandbox_engine sandbox(c.answer);
            sandbox.engine.set_input_literals_only(only);
            const std::string name = c.answer[0] == '\'' ? "A$" : "A";
            EXPECT_EQ(ENDFILEEND, sandbox.run("INPUT " + name + "\nPRINT " + name + "\n")) << c.answer;
            // A second engine assigns the same text in a program line, which ties INPUT to the
            // evaluator. The fixed text in the table then catches the case where both are wrong in
            // the same way.
            sandbox_engine expected_engine;
            expected_engine.run(name + " = " + c.answer + "\nPRINT " + name + "\n");
            EXPECT_EQ(expected_engine.out.str(), sandbox.out.str()) << c.answer << " only=" << only;
            EXPECT_EQ(std::string(c.printed) + "\n", sandbox.out.str()) << c.answer << " only=" << only;
        }
    }
}

TEST(input_literals_only, takes_several_answers_from_console_and_file) {
    // Commas, line ends and blanks separate answers, as they do for expressions;
    // a sign after a blank would continue one, so it needs a comma.
    sandbox_engine console("1, -2\n'x' 0x10, -1.5\n");
    console.engine.set_input_literals_only(true);
    // The answers fill A=1, B=-2, C$=x, D=16 and E=-1.5. Semicolons print them with nothing
    // between, giving 1-2x16-1.5.
    EXPECT_EQ(ENDFILEEND, console.run("INPUT A, B\nINPUT C$, D, E\nPRINT A; B; C$; D; E\n"));
    EXPECT_EQ("1-2x16-1.5\n", console.out.str());

    const std::string path = temp_path(".txt");
    std::ofstream(path) << "3,'y'\nSECRET\n";
    sandbox_engine file;
    file.engine.set_input_literals_only(true);
    // SECRET is defined as 9, so the error comes from refusing a name as an answer, not from a
    // missing variable. The first INPUT #1 has already taken 3 and 'y', which is why 3y is
    // printed.
    EXPECT_EQ(err_undefined_variable, error_of([&] {
                  file.run("SECRET = 9\nOPEN '" + path +
                           "' FOR INPUT AS FILE #1\nINPUT #1, A, B$\nPRINT A; B$\n"
                           "INPUT #1, C\n");
              }));
    EXPECT_EQ("3y\n", file.out.str());
    // The program fails before any CLOSE, so the engine is reset before the file is removed.
    file.engine.reset();
    std::remove(path.c_str());
}

TEST(input_literals_only, refuses_names_calls_and_expressions_with_error_7) {
    // Covers defined and undefined names, a call, parentheses and operators. One sign before a
    // number is a literal, but a doubled sign or a sign before a string is not.
    const char* answers[] = {"SECRET$", "F(1)",    "1+1", "(1)", "-'s'", "--1",
                             "SECRET",  "NEWNAME", "2*3", "2^2", "4/2"};
    for (const char* answer : answers) {
        side_effect_count = 0.0f;
        sandbox_engine sandbox(answer);
        sandbox.engine.add_apif("F", side);
        sandbox.engine.set_input_literals_only(true);
        EXPECT_EQ(err_undefined_variable,
                  error_of([&] { sandbox.run("SECRET$ = 'hidden'\nSECRET = 1\nA$ = ''\nINPUT A$\n"); }))
            << answer;
        // A count of zero shows that F(1) was refused without the function being called first.
        EXPECT_EQ(0.0f, side_effect_count) << answer;
        std::string value;
        EXPECT_TRUE(sandbox.engine.readvar("A$", value));
        EXPECT_EQ("", value) << answer;
    }
}

TEST(input_literals_only, off_answers_stay_expressions) {
    side_effect_count = 0.0f;
    sandbox_engine sandbox("SECRET$\nF(1)\n1+1\n");
    sandbox.engine.add_apif("F", side);
    EXPECT_EQ(ENDFILEEND, sandbox.run("SECRET$ = 'hidden'\nINPUT A$\nINPUT B\nINPUT C\nPRINT A$; B; C\n"));
    // The three answers evaluate to hidden, 42 from side, and 2, printed without gaps.
    EXPECT_EQ("hidden422\n", sandbox.out.str());
    EXPECT_EQ(1.0f, side_effect_count);
}

TEST(input_literals_only, leaves_read_of_data_evaluating_its_items) {
    sandbox_engine sandbox;
    sandbox.engine.set_input_literals_only(true);
    // The switch governs INPUT alone: READ still evaluates the item 1+1 to 2.
    EXPECT_EQ(ENDFILEEND, sandbox.run("DATA 1+1, 'a'\nREAD A, B$\nPRINT A; B$\n"));
    EXPECT_EQ("2a\n", sandbox.out.str());
}
