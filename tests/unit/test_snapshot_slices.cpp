// Programs of the fuzzers' generator run in slices; after a slice chosen by
// the seed the host takes a snapshot, and a second process loads the same
// program, takes the snapshot up and runs the rest, with the caches in
// another configuration. What the two printed together, how the run ended
// and every variable equal an uninterrupted run's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/program_generator.h"
#include "fuzz/sliced_run.h"
#include "test_support.h"

namespace {

void put_field(std::string& bytes, std::int64_t value) {
    const std::uint64_t bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(bits >> (8 * i)));
}

// What the first process printed before its snapshot after `cut` slices and
// what the second one gave after taking it up, with the caches in the next
// configuration.
std::string resumed_elsewhere(const std::filesystem::path& dir, const std::string& input, int caches, int cut) {
    yb_sliced_run::session first(input, caches);
    EXPECT_EQ(first.run(cut), cut);
    std::string saved;
    std::istringstream& answers = first.answers();
    put_field(saved, static_cast<std::streamoff>(answers.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in)));
    put_field(saved, static_cast<std::int64_t>(answers.rdstate()));
    put_field(saved, yb_sliced_run::max_slices - cut);
    saved += first.engine().snapshot();
    const std::filesystem::path program = dir / "program.bas", snapshot = dir / "snapshot.bin",
                                result = dir / "result.txt";
    std::ofstream(program, std::ios::binary) << input;
    std::ofstream(snapshot, std::ios::binary) << saved;
    const std::string command = std::string("'") + YB_SNAPSHOT_RESUME + "' '" + program.string() + "' '" +
                                snapshot.string() + "' " + std::to_string((caches + 1) % 3) + " '" +
                                result.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return first.printed() + yb_test::read_file(result);
}

}  // namespace

TEST(snapshot_slices, a_second_process_resumes_a_generated_program_where_the_first_stopped) {
    const std::filesystem::path dir = yb_test::scratch_dir();
    int resumed = 0;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        const std::string input = yb_program_generator::generator(seed).program();
        const int caches = static_cast<int>(seed % 3);
        yb_sliced_run::session whole(input, caches);
        const int slices = whole.run(yb_sliced_run::max_slices);
        if (slices < 2) continue;
        // Stopped after `cut` slices, before the program has ended.
        const int cut = 1 + static_cast<int>((seed * 7919u) % static_cast<unsigned>(slices - 1));
        EXPECT_EQ(resumed_elsewhere(dir, input, caches, cut), whole.result())
            << "seed " << seed << ", snapshot after slice " << cut << " of " << slices << "\n"
            << input;
        ++resumed;
    }
    EXPECT_GT(resumed, 100) << resumed;
}

// Loops, subroutines, DATA read on and restored and random draws: a
// snapshot after any slice resumes alike.
TEST(snapshot_slices, every_cut_of_a_program_with_loops_data_and_draws_resumes_alike) {
    const std::string input =
        "DATA 3, 1, 4, 1, 5, 9, 2, 6\n"
        "DIM H%(8), NAME$(2)\n"
        "FOR I% = 1 TO 8\n"
        "  READ V\n"
        "  H%(I%) = V * 100 + INT%(RND() * 100)\n"
        "  GOSUB MIX\n"
        "NEXT I%\n"
        "RESTORE\n"
        "READ FIRST\n"
        "PRINT S; FIRST; T$; H%(8)\n"
        "END\n"
        "MIX: S = S + H%(I%) * RND()\n"
        "  FOR J = 1 TO 2\n"
        "    NAME$(J) = NAME$(J) + D2STR$(J + I%)\n"
        "    IF J = 2 THEN GOSUB JOIN\n"
        "  NEXT J\n"
        "  RETURN\n"
        "JOIN: T$ = NAME$(1) + NAME$(2)\n"
        "  RETURN\n";
    const std::filesystem::path dir = yb_test::scratch_dir();
    yb_sliced_run::session whole(input, 0);
    const int slices = whole.run(yb_sliced_run::max_slices);
    ASSERT_GT(slices, 20);
    ASSERT_NE(whole.result().find("--- stop 2"), std::string::npos) << whole.result();
    for (int cut = 1; cut < slices; ++cut)
        EXPECT_EQ(resumed_elsewhere(dir, input, cut % 3, cut), whole.result()) << "after slice " << cut;
}
