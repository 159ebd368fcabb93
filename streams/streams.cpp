// The character level of the stream adapters: 16-bit characters encoded as
// one byte, two bytes in either order, or UTF-8, moved through the byte level;
// and the operations an adapter refuses for the other direction.
#include "streams/yb_streams.h"

#include <cstdint>
#include <new>

namespace yb_charspace {

namespace {

// Lead-byte classes of UTF-8, by number of continuation bytes.
constexpr std::uint8_t utf8_mask[6] = {0x80, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
constexpr std::uint8_t utf8_pattern[6] = {0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
constexpr std::uint8_t utf8_data[6] = {0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};

// The form a mode selects: the UTF-8 bit wins, exactly CHAR is one byte,
// anything else is two bytes (high byte first when the reverse bit is set).
bool is_utf8(std::int32_t mode) { return (mode & mode_utf8) != 0; }
bool is_single_byte(std::int32_t mode) { return mode == mode_char; }
bool is_reversed(std::int32_t mode) { return (mode & mode_unicode_reverse) != 0; }

std::uint8_t as_byte(char c) { return static_cast<std::uint8_t>(c); }
char as_char(unsigned b) { return static_cast<char>(static_cast<std::uint8_t>(b)); }

}  // namespace

yb_stream_base::~yb_stream_base() = default;

// --- yb_istream ------------------------------------------------------------------

yb_istream::~yb_istream() = default;

char16_t yb_istream::get(char16_t& out) {
    std::uint16_t value = 0;
    char byte = 0;
    if (is_utf8(mode)) {
        get_byte(byte);
        if (eof()) {
            out = 0;
            return out;
        }
        if (!good()) throw_error(err_read_input);
        const std::uint8_t lead = as_byte(byte);
        int extra = 0;
        while (extra < 6 && (lead & utf8_mask[extra]) != utf8_pattern[extra]) ++extra;
        if (extra == 6) throw_error(err_utf8_too_many);
        value = lead & utf8_data[extra];
        for (int i = 0; i < extra; ++i) {
            get_byte(byte);
            if (eof()) throw_error(err_utf8_eof);
            if (!good()) throw_error(err_read_input);
            if ((as_byte(byte) & 0xC0) != 0x80) throw_error(err_utf8_record);
            // Longer sequences keep only the low 16 bits of their code point.
            value = static_cast<std::uint16_t>((value << 6) | (as_byte(byte) & 0x3F));
        }
    } else if (is_single_byte(mode)) {
        get_byte(byte);
        if (!eof()) {
            if (!good()) throw_error(err_read_input);
            value = as_byte(byte);
        }
    } else {
        const int first_shift = is_reversed(mode) ? 8 : 0;
        for (int shift : {first_shift, 8 - first_shift}) {
            get_byte(byte);
            if (eof()) break;  // an odd last byte keeps the half already placed
            if (!good()) throw_error(err_read_input);
            value = static_cast<std::uint16_t>(value | (as_byte(byte) << shift));
        }
    }
    out = static_cast<char16_t>(value);
    return out;
}

void yb_istream::put(const char16_t&) { throw_error(err_put_on_input); }
void yb_istream::put_byte(const char&) { throw_error(err_put_on_input); }
void yb_istream::set_output_stream(std::ostream*) { throw_error(err_set_output_of_input); }
void yb_istream::get_output_stream(std::ostream*&) { throw_error(err_get_output_of_input); }

void yb_istream::set_input_stream(std::istream* s) {
    stream = s;
    // A buffer met before may be gone, and another one live at its address.
    seen_buffer_ = nullptr;
    view_ = nullptr;
    trusted_ = nullptr;
    start_position = s != nullptr ? s->tellg() : std::streampos(0);
}

// --- yb_ostream ------------------------------------------------------------------

yb_ostream::~yb_ostream() = default;

char16_t yb_ostream::get(char16_t&) { throw_error(err_get_on_output); }
void yb_ostream::get_byte(char&) { throw_error(err_get_on_output); }
void yb_ostream::set_input_stream(std::istream*) { throw_error(err_set_input_of_output); }
void yb_ostream::get_input_stream(std::istream*&) { throw_error(err_get_input_of_output); }

void yb_ostream::put(const char16_t& ch) {
    const std::uint16_t c = ch;
    if (is_utf8(mode)) {
        const int n = c <= 0x7F ? 1 : (c <= 0x7FF ? 2 : 3);
        char tail[2];
        std::uint16_t rest = c;
        for (int i = n - 2; i >= 0; --i) {
            tail[i] = as_char((rest & 0x3F) | 0x80);
            rest = static_cast<std::uint16_t>(rest >> 6);
        }
        put_byte(as_char((rest & utf8_data[n - 1]) | utf8_pattern[n - 1]));
        for (int i = 0; i < n - 1; ++i) put_byte(tail[i]);
    } else if (is_single_byte(mode)) {
        put_byte(as_char(c & 0xFF));
    } else if (is_reversed(mode)) {
        put_byte(as_char(c >> 8));
        put_byte(as_char(c & 0xFF));
    } else {
        put_byte(as_char(c & 0xFF));
        put_byte(as_char(c >> 8));
    }
}

void yb_ostream::set_output_stream(std::ostream* s) {
    stream = s;
    start_position = std::streampos(0);
    if (s == nullptr) return;
    // tellp lets a buffer's exception through; the stream fails instead, as
    // it does for every other operation, and has no position.
    start_position = on_buffer(*s, std::streampos(-1), [s] { return s->tellp(); });
}

// --- yb_ostream_for_file ------------------------------------------------------------

void yb_ostream_for_file::put(const char16_t& ch) {
    if (!bom_written && mode != mode_char) {
        bom_written = true;
        yb_ostream::put(u'\uFEFF');
    }
    yb_ostream::put(ch);
}

}  // namespace yb_charspace
