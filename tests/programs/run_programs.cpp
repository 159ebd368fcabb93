// Runs every BASIC fixture through the console and compares what it prints.
//
// A fixture is NAME.bas with NAME.expected, the console's whole standard
// output with the two time lines masked as "Start time=*" and "Stop  time=*"
// (the banner's version is not compared: a release changes it).
// Optional companions:
//   NAME.args    the command line instead of the fixture itself; $DIR stands
//                for the fixture's directory
//   NAME.in      what the standard input holds (empty otherwise)
//   NAME.status  the expected exit status (0 otherwise)
//   NAME.stderr  what the standard error holds, $DIR as in NAME.args (not
//                compared otherwise)
//   NAME.file.F  the exact bytes file F in the run's scratch directory must hold
//   NAME.seed.F  the bytes file F holds in the scratch directory before the run
// Each fixture runs in a fresh scratch directory.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../unit/test_support.h"

namespace fs = std::filesystem;
using yb_test::read_file;

namespace {

std::string trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string mask_times(const std::string& output) {
    std::string masked;
    std::istringstream lines(output);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        if (!first) masked += '\n';
        first = false;
        if (line.rfind("Start time=", 0) == 0) line = "Start time=*";
        if (line.rfind("Stop  time=", 0) == 0) line = "Stop  time=*";
        const std::string banner_end = " - an embeddable BASIC interpreter";
        if (line.rfind("ybasic ", 0) == 0 && line.size() > banner_end.size() &&
            line.compare(line.size() - banner_end.size(), banner_end.size(), banner_end) == 0)
            line = "ybasic *" + banner_end;
        masked += line;
    }
    if (!output.empty() && output.back() == '\n') masked += '\n';
    return masked;
}

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::vector<fs::path> find_fixtures() {
    std::vector<fs::path> found;
    std::string dirs = YB_FIXTURE_DIRS;
    std::stringstream list(dirs);
    std::string dir;
    while (std::getline(list, dir, ':')) {
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (entry.path().extension() != ".bas") continue;
            fs::path expected = entry.path();
            expected.replace_extension(".expected");
            if (fs::exists(expected)) found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The fixture's path below the source folder without its extension, as a test name
// ("tests/programs/files/x.bas" gives "tests_programs_files_x"), so that fixtures with
// the same file name in different folders get different names.
std::string fixture_name(const fs::path& path, const fs::path& root = YB_SOURCE_DIR) {
    fs::path relative = path.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") relative = path.relative_path();
    std::string name = relative.replace_extension().generic_string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class program_fixture : public ::testing::TestWithParam<fs::path> {};

TEST_P(program_fixture, prints_expected_output) {
    const fs::path bas = GetParam();
    const fs::path dir = bas.parent_path();
    auto companion = [&](const std::string& ext) {
        fs::path p = bas;
        p.replace_extension(ext);
        return p;
    };

    fs::path scratch = fs::path(YB_SCRATCH_DIR) / fixture_name(bas);
    fs::remove_all(scratch);
    fs::create_directories(scratch);

    const std::string seed_prefix = bas.stem().string() + ".seed.";
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(seed_prefix, 0) == 0)
            fs::copy_file(entry.path(), scratch / name.substr(seed_prefix.size()));
    }

    std::string args = shell_quote(bas.string());
    if (fs::exists(companion(".args"))) {
        args = trim(read_file(companion(".args")));
        for (std::size_t at; (at = args.find("$DIR")) != std::string::npos;) args.replace(at, 4, dir.string());
    }
    std::string input = "/dev/null";
    if (fs::exists(companion(".in"))) input = companion(".in").string();

    fs::path out = scratch / "stdout.txt";
    fs::path err = scratch / "stderr.txt";
    std::string command = "cd " + shell_quote(scratch.string()) + " && " + shell_quote(YB_CONSOLE_PATH) + " " +
                          args + " < " + shell_quote(input) + " > " + shell_quote(out.string()) + " 2> " +
                          shell_quote(err.string());
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << "the console did not exit normally: " << command;
    int status = WEXITSTATUS(raw);

    int expected_status = 0;
    if (fs::exists(companion(".status"))) expected_status = std::stoi(read_file(companion(".status")));

    EXPECT_EQ(mask_times(read_file(companion(".expected"))), mask_times(read_file(out))) << command;
    if (fs::exists(companion(".stderr"))) {
        std::string expected_err = read_file(companion(".stderr"));
        for (std::size_t at; (at = expected_err.find("$DIR")) != std::string::npos;)
            expected_err.replace(at, 4, dir.string());
        EXPECT_EQ(expected_err, read_file(err)) << command;
    }
    EXPECT_EQ(expected_status, status) << command;

    const std::string prefix = bas.stem().string() + ".file.";
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        fs::path produced = scratch / name.substr(prefix.size());
        ASSERT_TRUE(fs::exists(produced)) << produced;
        EXPECT_EQ(read_file(entry.path()), read_file(produced)) << produced;
    }
}

TEST(fixture_names, differ_for_the_same_file_in_different_folders) {
    const fs::path root = "/src";
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {"/src/examples/two_files.bas", "examples_two_files"},
        {"/src/docs/examples/two_files.bas", "docs_examples_two_files"},
        {"/src/tests/programs/statements/two_files.bas", "tests_programs_statements_two_files"},
        {"/src/tests/programs/files/two-files.bas", "tests_programs_files_two_files"},
        {"/elsewhere/examples/two_files.bas", "elsewhere_examples_two_files"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(name, fixture_name(path, root)) << path;
}

INSTANTIATE_TEST_SUITE_P(programs, program_fixture, ::testing::ValuesIn(find_fixtures()),
                         [](const ::testing::TestParamInfo<fs::path>& info) { return fixture_name(info.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(program_fixture);

}  // namespace
