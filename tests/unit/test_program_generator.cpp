// The program generator behind the fuzzers' custom mutator: its programs are
// mostly valid, use the grammar's main forms and run in bounded runs
// without a fault, and the mutator keeps to the size it is given.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/bounded_run.h"
#include "fuzz/compare_runs.h"
#include "fuzz/program_generator.h"

namespace {

// A byte-level mutation that is easy to recognise.
std::size_t mark_first_byte(std::uint8_t* data, std::size_t size, std::size_t) {
    if (size > 0) data[0] = '#';
    return size;
}

}  // namespace

TEST(program_generator, builds_programs_that_load_and_run_within_the_bounds) {
    int loaded = 0, completed = 0;
    std::string all;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        const std::string program = yb_program_generator::generator(seed).program();
        EXPECT_EQ(program, yb_program_generator::generator(seed).program()) << "seed " << seed;
        // A program may loop for ever; the cap on run calls ends it then.
        const yb_bounded_run::outcome result = yb_bounded_run::run(program);
        // Errors found while loading: duplicate labels and malformed tokens.
        if (result.error != 10 && result.error != 54 && result.error != 55 && result.error != 57) ++loaded;
        if (result.error == -1) ++completed;
        all += program;
    }
    std::printf("%d of 300 loaded, %d completed\n", loaded, completed);
    EXPECT_GT(loaded, 270);
    EXPECT_GT(completed, 10);
    for (const char* form :
         {"IF ",   " THEN\n", "ELSE", "ENDIF", "FOR ",   "NEXT ", "GOSUB ", "RETURN",  "GOTO ",   "DATA ",
          "READ ", "INPUT ",  "DIM ", "HOST(", "HOST$(", ": ",    "PRINT ", "RESTORE", "D2STR$(", "\r\n"})
        EXPECT_NE(std::string::npos, all.find(form)) << form;
}

TEST(program_generator, mutates_within_the_size_and_keeps_the_answers) {
    const std::string input = std::string("PRINT 1\nPRINT 2\n") + '\0' + "5\n";
    int byte_level = 0, spliced = 0;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::vector<std::uint8_t> data(64);
        std::memcpy(data.data(), input.data(), input.size());
        const std::size_t size = yb_program_generator::mutate(data.data(), input.size(), data.size(), seed,
                                                              mark_first_byte);
        ASSERT_LE(size, data.size());
        const std::string result(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
        if (result[0] == '#') {
            ++byte_level;
        } else if (size < data.size() && result.find('\0') != std::string::npos) {
            // Lines spliced into the program leave the answers after the NUL.
            EXPECT_EQ("5\n", result.substr(result.rfind('\0') + 1)) << seed;
            ++spliced;
        }
    }
    EXPECT_GT(byte_level, 50);
    EXPECT_GT(spliced, 10);
}

// Programs in which DIM replaces the arrays that DATA items, INPUT answers
// read ahead and host access name: each reference finds the array that
// exists when it is evaluated, alike with the token cache on and off (and,
// under the sanitizers, without touching a replaced array).
TEST(program_generator, redim_programs_run_alike_with_the_token_cache_on_and_off) {
    int replaced_then_read = 0;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        const std::string program = yb_program_generator::generator(seed).redim_program();
        EXPECT_EQ("", yb_bounded_run::token_cache_differences(program)) << "seed " << seed << "\n" << program;
        const std::size_t dim = program.find("DIM", 10);
        if (dim != std::string::npos && program.find("READ", dim) != std::string::npos) ++replaced_then_read;
    }
    EXPECT_GT(replaced_then_read, 100);
}
