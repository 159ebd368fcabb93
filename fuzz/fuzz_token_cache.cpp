// Runs every input twice as fuzz_run does, traced, once with the token cache
// at its default size and once with the cache off, and stops the fuzzer when
// the two runs differ in anything a host can observe: the output, the error
// and the position report, the stream positions, token and stop fields at
// every stop, and what the host functions saw and read back at every call
// (see compare_runs.h). RND, DAT$ and CLK$ repeat their results in both runs,
// so only the cache can make the runs differ.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/compare_runs.h"
#include "fuzz/program_generator.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

// Half byte-level mutation, half programs from the grammar (program_generator.h).
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
    return yb_program_generator::mutate(data, size, max_size, seed, LLVMFuzzerMutate);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string differences = yb_bounded_run::token_cache_differences(
        std::string(reinterpret_cast<const char*>(data), size));
    if (!differences.empty()) {
        std::fprintf(stderr, "The token cache changed what the run did:\n%s", differences.c_str());
        __builtin_trap();
    }
    return 0;
}
