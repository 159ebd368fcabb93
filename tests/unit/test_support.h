// Helpers shared by the unit tests.
#ifndef YBASIC_TESTS_UNIT_TEST_SUPPORT_H
#define YBASIC_TESTS_UNIT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <ybasic/ybasic.h>

namespace yb_test {

// The code of the engine error the action raises, or -1 when it raises none.
template <class F>
std::int32_t error_of(F action) {
    try {
        action();
    } catch (const yb_charspace::yb_err& error) {
        return error.code();
    }
    return -1;
}

// This test program's own scratch folder under the build folder (created on first use),
// so tests never write into a folder that other checkouts or runs share.
inline std::filesystem::path scratch_root() {
    const std::filesystem::path root = YB_TEST_SCRATCH_DIR;
    std::filesystem::create_directories(root);
    return root;
}

// A scratch folder of its own for the running test, emptied first.
inline std::filesystem::path scratch_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const std::filesystem::path dir = scratch_root() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The bytes of a file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text a value prints, prefixed by its type code: a full snapshot.
inline std::string describe(yb_charspace::yb_var* value) {
    std::ostringstream text;
    yb_charspace::yb_ostream out;
    out.set_output_stream(&text);
    value->print(&out);
    return std::to_string(value->type_code()) + ":" + text.str();
}

// An engine over string streams: `in` holds the console answers, and `load`
// keeps every program text it loads alive as long as the engine.
struct engine_fixture {
    std::ostringstream out;
    std::istringstream in;
    std::vector<std::unique_ptr<std::istringstream>> programs;
    yb_charspace::yb_ybasic engine{&out, &in};

    engine_fixture() = default;
    explicit engine_fixture(const std::string& answers) : in(answers) {}

    std::istringstream& load(const std::string& text) {
        programs.push_back(std::make_unique<std::istringstream>(text));
        engine.load(programs.back().get());
        return *programs.back();
    }
};

}  // namespace yb_test

#endif
