// Untrusted input: every input the fuzzers once broke the engine with runs
// through the fuzzers' bounded run to a clear end, and runs alike with the
// token cache on and off; the resource limits end in engine errors; and the
// console copes with inputs a fixture cannot hold (a line of a million
// characters, closed standard streams).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/bounded_run.h"
#include "fuzz/compare_runs.h"
#include "fuzz/sliced_run.h"
#include "ybasic/ybasic.h"

#include "test_support.h"

namespace fs = std::filesystem;
using namespace yb_charspace;

namespace {

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Runs the console in `dir` with a shell redirection tail (for example
// "< /dev/null" or "<&-"); gives its exit status and standard output.
struct console_result {
    int status = -1;
    std::string output;
};

console_result run_console(const fs::path& dir, const std::string& args, const std::string& redirections) {
    const fs::path out = dir / "stdout.txt";
    const std::string command = "cd '" + dir.string() + "' && '" YB_CONSOLE_PATH "' " + args + " " + redirections +
                                " > '" + out.string() + "' 2>&1";
    const int raw = std::system(command.c_str());
    console_result result;
    EXPECT_TRUE(WIFEXITED(raw)) << command;
    if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    result.output = yb_test::read_file(out);
    return result;
}

// Runs program text on an engine over string streams; the error code, or -1.
int run_for_error(const std::string& text, std::string* output = nullptr, std::uint32_t array_limit = 1u << 16,
                  std::uint64_t memory_budget = default_memory_budget) {
    std::istringstream program(text);
    std::istringstream input;
    std::ostringstream out;
    yb_ybasic engine(&out, &input);
    engine.array_limit = array_limit;
    engine.set_memory_budget(memory_budget);
    int error = -1;
    try {
        engine.load(&program);
        engine.run();
    } catch (const yb_err& e) {
        error = e.code();
    }
    if (output != nullptr) *output = out.str();
    return error;
}

std::vector<fs::path> regression_inputs() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(YB_FUZZ_REGRESSIONS_DIR))
        if (entry.is_regular_file()) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

// --- fuzz regressions --------------------------------------------------------------

class fuzz_regression : public ::testing::TestWithParam<fs::path> {};

// Under the sanitizers a fault shows as a report; here the run must also end
// by itself before the cap on run calls.
TEST_P(fuzz_regression, runs_to_a_clear_end_within_the_bounds) {
    const yb_bounded_run::outcome result = yb_bounded_run::run(yb_test::read_file(GetParam()));
    EXPECT_LT(result.calls, yb_bounded_run::max_run_calls) << GetParam();
}

// The token cache changes nothing a host can observe (see compare_runs.h).
TEST_P(fuzz_regression, runs_alike_with_the_token_cache_on_and_off) {
    EXPECT_EQ("", yb_bounded_run::token_cache_differences(yb_test::read_file(GetParam()))) << GetParam();
}

// Nor does the compiled-statement cache, in any way of running.
TEST_P(fuzz_regression, runs_alike_with_both_caches_the_token_cache_only_and_neither) {
    const std::string input = yb_test::read_file(GetParam());
    for (unsigned mode = 0; mode < yb_bounded_run::compared_modes; ++mode)
        EXPECT_EQ("", yb_bounded_run::statement_cache_differences(input, mode)) << GetParam() << " mode " << mode;
}

// A snapshot after a few slices resumes the program exactly in a second
// engine, and a changed one is refused or taken up without a fault.
TEST_P(fuzz_regression, resumes_alike_from_a_snapshot) {
    EXPECT_EQ("", yb_sliced_run::snapshot_round(yb_test::read_file(GetParam()))) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(inputs, fuzz_regression, ::testing::ValuesIn(regression_inputs()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                             std::string name = info.param.stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(fuzz_regression);

// The trace holds every stop and what the host functions saw, and the
// comparison names the fields that differ, so the cache check on the
// regressions cannot pass for want of looking.
TEST(fuzz_trace, records_the_stops_and_host_calls_and_tells_them_apart) {
    yb_bounded_run::options traced;
    traced.trace = true;
    const yb_bounded_run::outcome first = yb_bounded_run::run("X = HOST('A', 2)\nPRINT X; HOST$('B$')\n", traced);
    EXPECT_EQ("2host\n", first.output);
    ASSERT_EQ(3u, first.stops.size());
    EXPECT_EQ(EOLEND, first.stops[0].code);
    EXPECT_EQ(17, first.stops[0].program.position);
    EXPECT_EQ(ENDFILEEND, first.stops[2].code);
    ASSERT_EQ(2u, first.host_calls.size());
    const yb_bounded_run::host_call& host = first.host_calls[0];
    EXPECT_EQ(std::string("'A'\0 2\0", 7), host.argument_texts);
    EXPECT_EQ(3, host.steps);
    EXPECT_TRUE(host.read);
    EXPECT_EQ(yb_bounded_run::float_bits(2.0f), host.read_bits);
    EXPECT_EQ("HOST$", first.host_calls[1].function);
    EXPECT_TRUE(first.host_calls[1].wrote);

    const yb_bounded_run::outcome second = yb_bounded_run::run("X = HOST('A', 3)\nPRINT X; HOST$('B$')\n", traced);
    const std::string found = yb_bounded_run::differences(first, second, "one", "other");
    for (const char* field : {"run: output: \"2host\\x0a\" | \"3host\\x0a\"",
                              "host call 0: argument texts:", "host call 0: readvar value (bits):"})
        EXPECT_NE(std::string::npos, found.find(field)) << field << "\n" << found;
    EXPECT_EQ("", yb_bounded_run::differences(first, first, "one", "again"));
    // Every array's selected element at every stop.
    const yb_bounded_run::outcome selected = yb_bounded_run::run("DIM M(3), N%(2, 2)\nM(2) = N%(2, 1)\n", traced);
    ASSERT_FALSE(selected.stops.empty());
    EXPECT_EQ("M=1;N%=1;", selected.stops.back().selections);
    // The random draws and the clock repeat in the compared runs.
    EXPECT_EQ("", yb_bounded_run::token_cache_differences(
                      "PRINT RND(); DAT$(); CLK$()\nRANDOMIZE\nX = HOST('R', RND())\n"));
}

// What the fuzzers found, with the outcome each input must have now.
TEST(fuzz_findings, end_as_the_language_says) {
    struct finding {
        const char* input;
        int error;
        const char* output;
    };
    const finding findings[] = {
        // PRINT ended by a keyword steps back to it; the keyword runs next,
        // once, and step mode stops once per line.
        {"PRINT PRINT 3\n", -1, "\n3\n"},
        {"PRINT 1\nPRINT 2\n", -1, "1\n2\n"},
    };
    for (const finding& f : findings) {
        const yb_bounded_run::outcome result = yb_bounded_run::run(f.input);
        EXPECT_EQ(f.error, result.error) << f.input;
        EXPECT_EQ(f.output, result.output) << f.input;
        // One stop at each line end; the run that finds the end of the text
        // is not counted.
        EXPECT_EQ(std::count(f.input, f.input + std::strlen(f.input), '\n'), result.calls) << f.input;
    }
}

// --- resource limits ---------------------------------------------------------------

TEST(resource_limits, end_in_engine_errors) {
    struct limit_case {
        const char* what;
        std::string program;
        int error;
    };
    const std::string name_4095(4095, 'N');
    const std::string text_4093(4093, 's');
    std::string nested_calls;
    for (int i = 0; i < 2000; ++i) nested_calls += "ABS(";
    nested_calls += "1" + std::string(2000, ')');
    const limit_case cases[] = {
        {"nested parentheses", "X = " + std::string(5000, '(') + "1\n", err_nesting_too_deep},
        {"nested unary signs", "X = " + std::string(5000, '-') + "1\n", err_nesting_too_deep},
        {"nested function calls", "X = " + nested_calls + "\n", err_nesting_too_deep},
        {"array over the limit", "DIM A(256, 257)\n", err_dimension_too_big},
        {"array over 32 bits", "DIM A(65536, 65536, 2)\n", err_memory_budget},
        {"array at the limit", "DIM A%(256, 256)\nA%(256, 256) = 1\n", -1},
        {"GOSUB without RETURN", "10 GOSUB 10\n", err_gosub_nesting},
        {"4095-character name", name_4095 + " = 1\n", -1},
        {"4096-character name", name_4095 + "N = 1\n", err_too_long_name},
        {"4095-character string", "A$ = '" + text_4093 + "'\n", -1},
        {"4096-character string", "A$ = '" + text_4093 + "s'\n", err_too_long_name},
        {"4096-digit number", "X = " + std::string(4096, '1') + "\n", err_too_long_name},
    };
    for (const limit_case& c : cases) EXPECT_EQ(c.error, run_for_error(c.program)) << c.what;
    // Without a memory budget the element count is refused on its own.
    EXPECT_EQ(err_dimension_too_big, run_for_error("DIM A(65536, 65536, 2)\n", nullptr, 1u << 16, 0));
}

// A variable keeps every character a join gave it, so a loop that doubles a
// string grows it until the memory budget stops it with error 107.
TEST(resource_limits, a_doubling_string_is_stopped_by_the_memory_budget) {
    std::string output;
    EXPECT_EQ(err_memory_budget, run_for_error("A$ = 'x'\n"
                                               "FOR I% = 1 TO 40\n"
                                               "A$ = A$ + A$\n"
                                               "NEXT I%\n",
                                               &output, 1u << 16, 4u << 20));
    EXPECT_EQ(-1, run_for_error("A$ = 'x'\n"
                                "FOR I% = 1 TO 13\n"
                                "A$ = A$ + A$\n"
                                "NEXT I%\n"
                                "B$ = A$ + A$\n"
                                "PRINT LEN%(A$); ' '; LEN%(B$); ' '; LEN%(B$ + 'y')\n",
                                &output, 1u << 16, 4u << 20));
    EXPECT_EQ("8192 16384 16385\n", output);
}

// --- the console on inputs no fixture holds ----------------------------------------

TEST(console_input, a_line_of_a_million_characters_runs) {
    const fs::path dir = yb_test::scratch_dir();
    std::string comment;
    while (comment.size() < 1000000) comment += " word";
    write_file(dir / "long.bas", "PRINT 1;" + std::string(1000000, ' ') + "2\nREM" + comment + "\nPRINT 3\n");
    const console_result result = run_console(dir, "long.bas", "< /dev/null");
    EXPECT_EQ(0, result.status);
    EXPECT_NE(std::string::npos, result.output.find("SN=101\n12\n3\n\nStop by stop code\n"))
        << result.output.substr(0, 400);
}

TEST(console_input, a_million_character_line_with_a_fault_reports_its_first_4095) {
    const fs::path dir = yb_test::scratch_dir();
    write_file(dir / "long.bas", "X = 1" + std::string(1000000, '+') + "\n");
    const console_result result = run_console(dir, "long.bas", "< /dev/null");
    EXPECT_EQ(err_nesting_too_deep, result.status);
    const std::string label = "String current: ";
    const std::size_t at = result.output.find(label);
    ASSERT_NE(std::string::npos, at);
    const std::size_t end = result.output.find('\n', at);
    EXPECT_EQ(label.size() + 4095, end - at);
}

// A closed standard input is an ended one: INPUT fails with error 9 and the
// step-mode question counts as "N"; the program file is never read as input.
TEST(console_input, closed_standard_input_is_an_ended_one) {
    const fs::path dir = yb_test::scratch_dir();
    write_file(dir / "input.bas", "INPUT A\nPRINT A\n");
    write_file(dir / "step.bas", "PRINT 1\nINPUT A\n");
    struct closed_case {
        const char* args;
        int status;
        const char* shows;
    };
    const closed_case cases[] = {
        {"input.bas", err_read_input, "\nError read input stream\ncode error= 9\n"},
        {"-d input.bas", err_read_input, "\nError read input stream\ncode error= 9\n"},
        {"-s step.bas", 0, "\nDo you want continue? (Y/N):\nStop by stop code\nStop code=EOLEND\n"},
    };
    for (const closed_case& c : cases) {
        const console_result result = run_console(dir, c.args, "<&-");
        EXPECT_EQ(c.status, result.status) << c.args;
        EXPECT_NE(std::string::npos, result.output.find(c.shows)) << c.args << "\n" << result.output;
    }
}

// With the standard output closed, the -o file receives the program's output
// only, not the console's messages.
TEST(console_input, closed_standard_output_keeps_the_output_file_to_the_program) {
    const fs::path dir = yb_test::scratch_dir();
    write_file(dir / "print.bas", "PRINT 'to the file'\n");
    const std::string command = "cd '" + dir.string() +
                                "' && '" YB_CONSOLE_PATH "' -d -oout.txt print.bas < /dev/null >&- 2>&-";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(0, WEXITSTATUS(raw));
    EXPECT_EQ("to the file\n", yb_test::read_file(dir / "out.txt"));
}

// --- host calls ----------------------------------------------------------------------

// A null name finds nothing and registers nothing; a malformed name either
// finds nothing or fails with an engine error, never with anything worse.
TEST(host_calls, null_and_malformed_names_find_nothing) {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    float value = 0.0f;
    std::uint32_t count = 0;
    EXPECT_FALSE(engine.writevar(nullptr, 1.0f));
    EXPECT_FALSE(engine.writevar(nullptr, "text"));
    EXPECT_FALSE(engine.readvar(nullptr, value));
    EXPECT_EQ(type_none, engine.identvar(nullptr));
    EXPECT_EQ(type_none, engine.identarray(nullptr));
    EXPECT_EQ(nullptr, engine.sizearray(nullptr, count));
    EXPECT_FALSE(engine.set_break_mode(nullptr, 1, 1));
    EXPECT_FALSE(engine.set_break_functor(nullptr, nullptr));
    EXPECT_FALSE(engine.add_apif(nullptr, nullptr));
    EXPECT_TRUE(engine.writevar("S$", static_cast<const char*>(nullptr)));
    EXPECT_EQ(type_string, engine.identvar("S$"));

    const std::string malformed[] = {"",
                                     "(",
                                     "A(",
                                     "1+",
                                     "'",
                                     "A(1)",
                                     "@",
                                     ":",
                                     "\\",
                                     "S$(1, 2)",
                                     "S$ + 1",
                                     "A(((((((1",
                                     std::string(5000, '('),
                                     std::string(5000, 'N')};
    for (const std::string& name : malformed) {
        try {
            engine.readvar(name.c_str(), value);
            engine.writevar(name.c_str(), 2.0f);
            engine.writevar(name.c_str(), "text");
            engine.identvar(name.c_str());
            engine.identarray(name.c_str());
            engine.sizearray(name.c_str(), count);
        } catch (const yb_err&) {
        }
    }
    EXPECT_EQ(0, engine.nesting_depth);
}

// A program that cannot be read again from its start (a pipe) cannot run: its
// jumps and the loader's second pass seek back. It is refused with error 9
// instead of running as an empty program.
TEST(program_streams, a_stream_that_cannot_seek_back_is_refused) {
    // A buffer over a text that reads forward only.
    struct forward_only : std::streambuf {
        std::string text;
        explicit forward_only(std::string t) : text(std::move(t)) {
            setg(&text[0], &text[0], &text[0] + text.size());
        }
    } buffer("PRINT 1\nGOTO 10\n10 PRINT 2\n");
    std::istream program(&buffer);
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    int error = -1;
    try {
        engine.load(&program);
    } catch (const yb_err& e) {
        error = e.code();
    }
    EXPECT_EQ(err_read_input, error);
    EXPECT_EQ("", out.str());
}

// OPEN of a named pipe, in either direction, and the -r file of direct I/O
// fail as files that cannot be opened do, at once; every run is bounded by a
// timeout, so a regression fails rather than hangs.
TEST(program_streams, files_that_could_wait_fail_as_unopenable_files) {
    const fs::path dir = fs::current_path() / "scratch_would_wait_console";
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(0, std::system(("mkfifo '" + (dir / "pipe").string() + "'").c_str()));
    write_file(dir / "in.bas", "OPEN 'pipe' FOR INPUT AS FILE #1\nINPUT #1, A\n");
    write_file(dir / "out.bas", "OPEN 'pipe' FOR OUTPUT AS FILE #1\nPRINT #1, 1\n");
    write_file(dir / "answer.bas", "INPUT A\n");
    struct pipe_case {
        const char* args;
        int status;
        const char* message;
    };
    const pipe_case cases[] = {
        {"in.bas", err_read_input, "\nError read input stream\n"},
        {"out.bas", err_write_output, "\nError write to output stream\n"},
        {"-d -rpipe answer.bas", err_read_input, "\nError read input stream\n"},
    };
    for (const pipe_case& c : cases) {
        const std::string command = "cd '" + dir.string() + "' && timeout 20 '" YB_CONSOLE_PATH "' " + c.args +
                                    " < /dev/null > out.txt 2>&1";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.args;
        EXPECT_EQ(c.status, WEXITSTATUS(raw)) << c.args;
        EXPECT_NE(std::string::npos, yb_test::read_file(dir / "out.txt").find(c.message)) << c.args;
    }
    fs::remove_all(dir);
}

TEST(program_streams, the_console_refuses_a_named_pipe_as_a_program_file_without_waiting) {
    const fs::path dir = yb_test::scratch_dir();
    const fs::path fifo = dir / "fifo.bas";
    ASSERT_EQ(0, std::system(("mkfifo '" + fifo.string() + "'").c_str()));
    struct pipe_case {
        const char* what;
        std::string command;
    };
    const pipe_case cases[] = {
        {"a named pipe without a writer", "timeout 20 '" YB_CONSOLE_PATH "' fifo.bas < /dev/null"},
    };
    for (const pipe_case& c : cases) {
        const std::string command = "cd '" + dir.string() + "' && " + c.command + " > out.txt 2>&1";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.what;
        EXPECT_EQ(err_read_input, WEXITSTATUS(raw)) << c.what;
        EXPECT_NE(std::string::npos, yb_test::read_file(dir / "out.txt").find("\nError read input stream\n"))
            << c.what;
    }
}
