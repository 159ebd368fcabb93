// Loads and runs a program taken from the fuzzer's input in bounded steps (see
// bounded_run.h: step mode, a break after every jumping statement, a cap on the
// run calls, host access through HOST and HOST$, no file system access).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/bounded_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    yb_bounded_run::run(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
