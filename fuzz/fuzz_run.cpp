// Loads and runs a program taken from the fuzzer's input in bounded steps (see
// bounded_run.h: step mode, a break after every jumping statement, a cap on the
// run calls, host access through HOST and HOST$, no file system access).
// Inputs are mutated byte by byte half of the time and otherwise rebuilt from
// the grammar (see program_generator.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/bounded_run.h"
#include "fuzz/program_generator.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
    return yb_program_generator::mutate(data, size, max_size, seed, LLVMFuzzerMutate);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    yb_bounded_run::run(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
