// Messages of the Debug Adapter Protocol on a byte stream: a header
// "Content-Length: N", a blank line, then N bytes of JSON.
#ifndef YBASIC_DAP_PROTOCOL_H
#define YBASIC_DAP_PROTOCOL_H

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace ybasic_dap {

// The largest message the adapter reads; a longer one is skipped as malformed.
constexpr std::size_t max_message_bytes = std::size_t(64) << 20;
// The longest header line; the rest of a longer one is skipped.
constexpr std::size_t max_header_line = 1024;

struct incoming {
    enum kind { message, malformed, end } status = end;
    nlohmann::json body;  // a JSON object when status is message
    std::string problem;  // what was wrong when status is malformed
};

// Reads the next message. A header without a usable length, a body that is
// no JSON object, or one too long gives `malformed` and leaves the stream at
// the next message; the end of the stream (also inside a message) gives `end`.
incoming read_message(std::istream& in);

// Writes one message with its header and flushes. Text that is not UTF-8
// (a program may print any byte) is sent with U+FFFD in place of each bad byte.
void write_message(std::ostream& out, const nlohmann::json& message);

}  // namespace ybasic_dap

#endif
