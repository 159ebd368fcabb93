// Numbers as text: the decimal and general-notation forms the value printers
// write byte by byte through an adapter, and the readers of number literals
// (decimal, float and hexadecimal) that the evaluator and INPUT use.
#include "values/yb_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include "engine/yb_errors.h"
#include "streams/yb_streams.h"

// A standard library without a floating-point from_chars gets the portable reader.
#if !(defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L)
#include "values/yb_decimal_float.h"
#define YBASIC_DECIMAL_FLOAT_FALLBACK 1
#endif

namespace yb_charspace {

namespace {

// The white space formatted extraction skips in the classic locale.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void put_text(yb_stream_base* out, const char* text, std::size_t count) {
    if (out == nullptr) throw_error(err_write_output);
    for (std::size_t i = 0; i < count; ++i) out->put_byte(text[i]);
}

}  // namespace

std::int32_t float_to_int(double value) {
    // The open interval (-2^31 - 1, 2^31) is exactly what truncates into 32 bits.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::size_t format_int(std::int32_t value, char* buffer) {
    auto result = std::to_chars(buffer, buffer + number_text_size - 1, value);
    *result.ptr = '\0';
    return static_cast<std::size_t>(result.ptr - buffer);
}

std::size_t format_float(float value, char* buffer) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    // Locale-independent, and the same text as "%g" (and so as default
    // stream output of a float), NaN and infinity included.
    auto result = std::to_chars(buffer, buffer + number_text_size - 1, value, std::chars_format::general, 6);
    *result.ptr = '\0';
    return static_cast<std::size_t>(result.ptr - buffer);
#else
    int n = std::snprintf(buffer, number_text_size, "%g", static_cast<double>(value));
    return n < 0 ? 0 : static_cast<std::size_t>(n);
#endif
}

void write_int(yb_stream_base* out, std::int32_t value) {
    char text[number_text_size];
    put_text(out, text, format_int(value, text));
}

void write_float(yb_stream_base* out, float value) {
    char text[number_text_size];
    put_text(out, text, format_float(value, text));
}

// Decimal digits only, after blanks and an optional sign; a text without
// digits or one beyond 32 bits gives 0.
std::int32_t read_int(const char* text) {
    const char* p = text;
    while (is_blank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!is_digit(*p)) return 0;
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    for (; is_digit(*p); ++p) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
        if (magnitude > limit) return 0;
    }
    if (negative) return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(magnitude));
    return static_cast<std::int32_t>(magnitude);
}

// Digits with at most one decimal point, then an optional exponent. The
// prefix is checked by hand and converted by from_chars (or, where the library
// has none for floats, decimal_to_float), which rounds correctly like the
// stream's own conversion but ignores the locale. A lone
// point, an exponent without digits and a value beyond float range give 0.
float read_float(const char* text) {
    const char* p = text;
    while (is_blank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const char* start = p;
    // Decimal magnitude of the leading nonzero digit, to tell overflow from
    // underflow when the conversion is out of range.
    long magnitude = 0;
    bool nonzero = false;
    std::size_t digits = 0;
    for (; is_digit(*p); ++p, ++digits) {
        if (nonzero)
            ++magnitude;
        else if (*p != '0')
            nonzero = true;
    }
    if (*p == '.') {
        for (++p; is_digit(*p); ++p, ++digits) {
            if (nonzero) continue;
            --magnitude;
            if (*p != '0') nonzero = true;
        }
    }
    if (digits == 0) return 0.0f;
    long exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool exponent_negative = false;
        if (*q == '+' || *q == '-') exponent_negative = *q++ == '-';
        if (!is_digit(*q)) return 0.0f;
        for (; is_digit(*q); ++q)
            if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
        if (exponent_negative) exponent = -exponent;
        p = q;
    }
    float value = 0.0f;
#ifdef YBASIC_DECIMAL_FLOAT_FALLBACK
    const std::errc ec = decimal_to_float(start, p, value);
#else
    const std::errc ec = std::from_chars(start, p, value, std::chars_format::general).ec;
#endif
    if (ec == std::errc::result_out_of_range) {
        if (magnitude + exponent >= 0) return 0.0f;  // too large: does not fit
        return negative ? -0.0f : 0.0f;              // too small: rounds to zero
    }
    if (ec != std::errc()) return 0.0f;
    return negative ? -value : value;
}

// The "0x" prefix is not examined: the token reader admits only texts
// that start with it.
std::int32_t hex_to_int(const char* text) {
    std::int32_t value = 0;
    if (!hex_value(text, value)) throw_error(err_hex_format);
    return value;
}

bool hex_value(const char* text, std::int32_t& result) {
    std::size_t n = std::strlen(text);
    // At least one digit after "0x"; no longer than a token text may be.
    if (n + 1 < 4 || n + 1 > max_text_chars) return false;
    // Shifting left by one digit at a time keeps the lowest eight digits of a
    // longer text and never shifts by more than the word's width.
    std::uint32_t value = 0;
    for (std::size_t i = 2; i < n; ++i) {
        char c = text[i];
        std::uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else
            return false;
        value = (value << 4) | digit;
    }
    // The 32-bit pattern read as a two's-complement int.
    result = value <= 0x7FFFFFFFu ? static_cast<std::int32_t>(value) : -static_cast<std::int32_t>(~value) - 1;
    return true;
}

void write_text(std::ostream& stream, const std::string& text) {
    for (char c : text) stream.put(c);
}

}  // namespace yb_charspace
