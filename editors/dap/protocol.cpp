// Framing of the Debug Adapter Protocol: header lines, a blank line, a JSON body.
#include "protocol.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace ybasic_dap {

namespace {

// One header line without its line end; false at the end of the stream.
// A line longer than max_header_line is cut there and the rest dropped.
bool read_header_line(std::istream& in, std::string& line, bool& too_long) {
    line.clear();
    too_long = false;
    for (;;) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) return false;
        if (c == '\n') break;
        if (line.size() < max_header_line)
            line.push_back(static_cast<char>(c));
        else
            too_long = true;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool starts_with_ignoring_case(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// The number after "Content-Length:"; false when there is none or it is too large.
bool parse_length(const std::string& value, std::size_t& length) {
    std::size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    if (i == value.size()) return false;
    length = 0;
    for (; i < value.size(); ++i) {
        const char c = value[i];
        if (c == ' ' || c == '\t') break;
        if (c < '0' || c > '9') return false;
        length = length * 10 + static_cast<std::size_t>(c - '0');
        if (length > max_message_bytes) return false;
    }
    for (; i < value.size(); ++i)
        if (value[i] != ' ' && value[i] != '\t') return false;
    return true;
}

}  // namespace

incoming read_message(std::istream& in) {
    incoming result;
    std::string line;
    bool too_long = false;
    bool have_length = false;
    bool bad_header = false;
    std::size_t length = 0;
    // Header lines up to the blank line; blank lines before any header are skipped.
    bool any_header = false;
    for (;;) {
        if (!read_header_line(in, line, too_long)) return result;
        if (line.empty() && !too_long) {
            if (any_header) break;
            continue;
        }
        any_header = true;
        if (too_long) {
            bad_header = true;
        } else if (starts_with_ignoring_case(line, "Content-Length:")) {
            std::size_t parsed = 0;
            if (parse_length(line.substr(15), parsed)) {
                length = parsed;
                have_length = true;
            } else {
                bad_header = true;
            }
        }
    }
    if (!have_length) {
        result.status = incoming::malformed;
        result.problem = bad_header ? "bad Content-Length header" : "no Content-Length header";
        return result;
    }
    std::string body(length, '\0');
    in.read(body.data(), static_cast<std::streamsize>(length));
    if (static_cast<std::size_t>(in.gcount()) != length) return result;
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded()) {
        result.status = incoming::malformed;
        result.problem = "the message is not JSON";
    } else if (!parsed.is_object()) {
        result.status = incoming::malformed;
        result.problem = "the message is not a JSON object";
    } else {
        result.status = incoming::message;
        result.body = std::move(parsed);
    }
    return result;
}

void write_message(std::ostream& out, const nlohmann::json& message) {
    const std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out << "Content-Length: " << body.size() << "\r\n\r\n" << body;
    out.flush();
}

}  // namespace ybasic_dap
