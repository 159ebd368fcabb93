// Takes a snapshot of the input's program after a few slices and restores
// it, kept, changed or cut, into a second engine (see snapshot_round): a
// changed snapshot may be refused but never crashes; a kept one resumes the
// program exactly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/sliced_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string failed = yb_sliced_run::snapshot_round(
        std::string(reinterpret_cast<const char*>(data), size));
    if (!failed.empty()) {
        std::fprintf(stderr, "%s\n", failed.c_str());
        std::abort();
    }
    return 0;
}
