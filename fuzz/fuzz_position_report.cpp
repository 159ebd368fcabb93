// Runs the position report at every position of the fuzzer's input (at up to
// 256 evenly spaced ones in a longer input: one report walks a whole line, so
// every position of a long line would make one input take seconds) and checks
// that the stream is put back where it stood.
#include <ybasic/ybasic.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

using namespace yb_charspace;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    static char current[4096], before[4096], after[4096];
    const std::size_t stride = size / 256 + 1;
    for (std::size_t at = 0;; at = std::min(at + stride, size)) {
        text.clear();
        text.seekg(static_cast<std::streamoff>(at));
        position_report(&text, current, before, after);
        for (const char* line : {current, before, after})
            if (std::memchr(line, '\0', 4096) == nullptr) std::abort();
        if (at < size && text.tellg() != std::streampos(static_cast<std::streamoff>(at)))
            std::abort();
        if (at == size) break;
    }
    return 0;
}
