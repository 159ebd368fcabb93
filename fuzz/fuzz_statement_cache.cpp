// Runs every input four times, traced, with both caches off, with the token
// cache only, with both, and with a statement cache of one record or of a
// few, and stops the fuzzer when the runs differ in anything a host can
// observe (see compare_runs.h). Each input is run in one
// of the ways statement_cache_differences knows (free in slices of a
// statement budget or in step mode; through a string stream, small views or
// the whole text in view), picked by the input's bytes, so the corpus covers
// them all.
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
    unsigned mode = 0;
    for (std::size_t i = 0; i < size; ++i) mode = mode * 31u + data[i];
    const std::string differences = yb_bounded_run::statement_cache_differences(
        std::string(reinterpret_cast<const char*>(data), size), mode % yb_bounded_run::compared_modes);
    if (!differences.empty()) {
        std::fprintf(stderr, "The caches changed what the run did:\n%s", differences.c_str());
        __builtin_trap();
    }
    return 0;
}
