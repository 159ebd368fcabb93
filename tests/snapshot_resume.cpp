// The second process of the snapshot slice test: loads the program, takes up
// the snapshot the first process wrote and runs the slices left, then writes
// what it printed, how the run ended and every variable.
//   snapshot_resume PROGRAM SNAPSHOT CACHES RESULT
// SNAPSHOT holds where INPUT reads on (position, state flags), the slices
// left, each 8 bytes little-endian, and then the snapshot's bytes.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/sliced_run.h"

namespace {

std::string read_all(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::int64_t field(const std::string& bytes, std::size_t at) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return static_cast<std::int64_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const std::string saved = read_all(argv[2]);
    if (saved.size() < 24) return 2;
    yb_sliced_run::session session(read_all(argv[1]), std::atoi(argv[3]));
    std::string result;
    try {
        session.answers().rdbuf()->pubseekpos(field(saved, 0), std::ios::in);
        session.answers().setstate(static_cast<std::ios::iostate>(field(saved, 8)));
        session.engine().restore(std::string_view(saved).substr(24));
        session.run(static_cast<int>(field(saved, 16)));
        result = session.result();
    } catch (const yb_charspace::yb_err& error) {
        result = "restore error " + std::to_string(error.code());
    }
    std::ofstream(argv[4], std::ios::binary) << result;
    return 0;
}
