// Decodes the fuzzer's input character by character through an input adapter
// in one of the eight encoding modes (chosen by the first byte) and encodes
// every character again through a file's output adapter in the same mode.
#include <ybasic/ybasic.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using namespace yb_charspace;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::int32_t mode = data[0] & 7;
    std::istringstream text(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    std::ostringstream encoded;
    yb_istream in;
    yb_ostream_for_file out;
    in.set_input_stream(&text);
    out.set_output_stream(&encoded);
    in.mode = mode;
    out.mode = mode;
    try {
        // Every character consumes at least one byte, so the input bounds the loop.
        for (std::size_t n = 0; n <= size; ++n) {
            char16_t ch = 0;
            in.get(ch);
            if (in.eof()) break;
            out.put(ch);
        }
    } catch (const yb_err&) {
    }
    return 0;
}
