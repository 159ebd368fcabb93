// Splits the fuzzer's input into tokens until the end of the text or an error.
#include <ybasic/ybasic.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using namespace yb_charspace;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream output;
    yb_ybasic engine(&output, nullptr);
    yb_parse_context context(&text, &engine);
    try {
        // Every token consumes at least one byte, so the input bounds the loop.
        for (std::size_t n = 0; n <= size + 1; ++n) {
            std::int32_t kind = context.get_token();
            if (kind == TK_END_OF_TEXT) break;
            if (kind == TK_HEX_NUMBER) hex_to_int(context.text.data);
        }
    } catch (const yb_err&) {
    }
    return 0;
}
