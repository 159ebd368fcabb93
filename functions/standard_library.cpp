// The standard library a host switches on: string, number and file functions
// registered as typed functions, exactly as a host registers its own. Every
// one checks its argument count and kinds and raises error 23 for a wrong
// argument.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <limits>
#include <string>
#include <string_view>

#include "engine/yb_engine.h"
#include "values/yb_values.h"

namespace yb_charspace {

namespace {

[[noreturn]] void wrong_argument() { throw_error(err_builtin_parameters); }

// Error 23 unless the call has from `least` to `most` arguments.
void expect_arguments(const yb_args& args, std::int32_t least, std::int32_t most) {
    if (args.size() < least || args.size() > most) wrong_argument();
}

// A count or a position: a number, taken as an int; error 23 below `lowest`.
std::int32_t count_argument(const yb_args& args, std::int32_t k, std::int32_t lowest) {
    const std::int32_t value = args.integer(k);
    if (value < lowest) wrong_argument();
    return value;
}

std::string_view::size_type to_size(std::int32_t value) { return static_cast<std::string_view::size_type>(value); }

bool is_text_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// --- strings ----------------------------------------------------------------------

// MID$(S$, START [, LENGTH]): START counts from 1; what lies past the end is left out.
std::string mid(yb_ybasic&, const yb_args& args) {
    expect_arguments(args, 2, 3);
    const std::string_view text = args.text(0);
    const std::int32_t start = count_argument(args, 1, 1);
    const std::int32_t length = args.size() == 3 ? count_argument(args, 2, 0) : INT32_MAX;
    if (to_size(start) > text.size()) return {};
    return std::string(text.substr(to_size(start) - 1, to_size(length)));
}

std::string left(yb_ybasic&, const yb_args& args) {
    expect_arguments(args, 2, 2);
    const std::string_view text = args.text(0);
    return std::string(text.substr(0, to_size(count_argument(args, 1, 0))));
}

std::string right(yb_ybasic&, const yb_args& args) {
    expect_arguments(args, 2, 2);
    const std::string_view text = args.text(0);
    const auto count = std::min(to_size(count_argument(args, 1, 0)), text.size());
    return std::string(text.substr(text.size() - count));
}

// A string cannot hold byte 0, so CHR$(0) is the empty string (and ASC% of
// the empty string 0): ASC%(CHR$(N%)) is N% for every code.
std::string chr(yb_ybasic&, const yb_args& args) {
    expect_arguments(args, 1, 1);
    const std::int32_t code = count_argument(args, 0, 0);
    if (code > 255) wrong_argument();
    if (code == 0) return {};
    return std::string(1, static_cast<char>(static_cast<unsigned char>(code)));
}

std::int32_t asc(yb_ybasic&, const yb_args& args) {
    expect_arguments(args, 1, 1);
    const std::string_view text = args.text(0);
    return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

// INSTR%(S$, FIND$ [, START]): where FIND$ first begins at or after START
// (from 1), 0 when it does not; an empty FIND$ is found at START itself.
std::int32_t instr(yb_ybasic&, const yb_args& args) {
    expect_arguments(args, 2, 3);
    const std::string_view text = args.text(0);
    const std::string_view find = args.text(1);
    const std::int32_t start = args.size() == 3 ? count_argument(args, 2, 1) : 1;
    if (to_size(start) - 1 > text.size()) return 0;
    const auto at = text.find(find, to_size(start) - 1);
    return at == std::string_view::npos ? 0 : static_cast<std::int32_t>(at + 1);
}

// Only the letters A to Z change case: other bytes, those of multi-byte
// characters included, stay as they are.
template <char First, char Last, int Shift>
std::string change_case(yb_ybasic&, const yb_args& args) {
    expect_arguments(args, 1, 1);
    std::string text(args.text(0));
    for (char& c : text)
        if (c >= First && c <= Last) c = static_cast<char>(c + Shift);
    return text;
}

std::string trim(yb_ybasic&, const yb_args& args) {
    expect_arguments(args, 1, 1);
    std::string_view text = args.text(0);
    while (!text.empty() && is_text_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_text_blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// A string result keeps at most max_text_chars characters, so no more are made.
std::string repeat(yb_ybasic&, const yb_args& args) {
    expect_arguments(args, 2, 2);
    const std::string_view text = args.text(0);
    std::int32_t times = count_argument(args, 1, 0);
    std::string result;
    while (times-- > 0 && !text.empty() && result.size() < max_text_chars) result += text;
    if (result.size() > max_text_chars) result.resize(max_text_chars);
    return result;
}

// The text PRINT writes for the number.
std::string str(yb_ybasic&, const yb_args& args) {
    expect_arguments(args, 1, 1);
    char text[number_text_size];
    if (args.type(0) == type_int) return std::string(text, format_int(args.integer(0), text));
    return std::string(text, format_float(args.number(0), text));
}

// The number at the start of the text, as an answer to INPUT gives it:
// blanks and a sign first, then a hexadecimal number after "0x" or a decimal
// one with an optional exponent; 0 when the text begins with none.
float val(yb_ybasic&, const yb_args& args) {
    expect_arguments(args, 1, 1);
    const std::string_view text = args.text(0);
    std::string_view::size_type at = 0;
    while (at < text.size() && is_text_blank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const std::string_view rest = text.substr(at);
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        std::string digits = "0x";
        for (char c : rest.substr(2)) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) break;
            digits += c;
        }
        std::int32_t value = 0;
        if (!hex_value(digits.c_str(), value)) return 0.0f;
        const float number = static_cast<float>(value);
        return negative ? -number : number;
    }
    return read_float(text.data());
}

// --- numbers ----------------------------------------------------------------------

// MOD%(A, B): the remainder of the division the language does, truncated
// toward zero, so its sign is A's: MOD%(-7, 3) is -1. B = 0 is error 1.
std::int32_t mod(yb_ybasic&, const yb_args& args) {
    expect_arguments(args, 2, 2);
    const std::int32_t a = args.integer(0);
    const std::int32_t b = args.integer(1);
    if (b == 0) throw_error(err_divide_by_zero);
    if (b == -1) return 0;  // also for the most negative A, whose quotient overflows
    return a % b;
}

template <bool Smallest>
float extreme(yb_ybasic&, const yb_args& args) {
    if (args.size() < 1) wrong_argument();
    float best = args.number(0);
    for (std::int32_t k = 1; k < args.size(); ++k) {
        const float value = args.number(k);
        if (Smallest ? value < best : value > best) best = value;
    }
    return best;
}

// ROUND(X [, DIGITS]): to DIGITS places after the point (before it when
// negative), halves away from zero; the float's exact value decides.
float round_to(yb_ybasic&, const yb_args& args) {
    expect_arguments(args, 1, 2);
    const float x = args.number(0);
    const std::int32_t digits = args.size() == 2 ? args.integer(1) : 0;
    if (!std::isfinite(x) || digits > 45) return x;
    if (digits < -39) return x < 0.0f ? -0.0f : 0.0f;
    const double scale = std::pow(10.0, std::abs(digits));
    const double value = static_cast<double>(x);
    const double rounded = digits >= 0 ? std::round(value * scale) / scale : std::round(value / scale) * scale;
    return static_cast<float>(rounded);
}

// Toward zero; beyond the int range and for NaN the most negative int.
std::int32_t fix(yb_ybasic&, const yb_args& args) {
    expect_arguments(args, 1, 1);
    return args.integer(0);
}

constexpr std::int32_t most_decimals = 20;

// FORMAT$(X, DECIMALS): fixed notation, DECIMALS (0 to 20) digits after the
// point, rounded; no exponent whatever the size.
std::string format_fixed(yb_ybasic&, const yb_args& args) {
    expect_arguments(args, 2, 2);
    const float x = args.number(0);
    const std::int32_t decimals = count_argument(args, 1, 0);
    if (decimals > most_decimals) wrong_argument();
    // The largest float has 39 digits before the point.
    char text[number_text_size + most_decimals + 48];
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const auto result = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
#else
    const int n = std::snprintf(text, sizeof text, "%.*f", static_cast<int>(decimals), static_cast<double>(x));
    return n < 0 ? std::string() : std::string(text, static_cast<std::size_t>(n));
#endif
}

// --- files ------------------------------------------------------------------------

// EOF%(N): 1 when nothing but blanks and line ends is left to read in the
// input file N, so the next INPUT # would find no value; 0 otherwise. The
// file's place is left as it was. Error 38 for a number no file is open
// under, 98 for an output file, 9 for a file that could not be read.
std::int32_t end_of_file(yb_ybasic& engine, const yb_args& args) {
    expect_arguments(args, 1, 1);
    yb_file_base* file = engine.files.find(args.integer(0));
    if (file == nullptr) throw_error(err_file_not_open);
    yb_istream* reader = nullptr;
    file->get_input_stream(reader);
    std::istream* stream = reader->stream;
    if (stream == nullptr) throw_error(err_read_input);
    if (stream->eof()) return 1;
    if (stream->fail()) throw_error(err_read_input);
    const std::streampos here = stream->tellg();
    std::streambuf* buffer = stream->rdbuf();
    bool at_end = true;
    for (;;) {
        const auto c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) break;
        if (!is_text_blank(std::char_traits<char>::to_char_type(c))) {
            at_end = false;
            break;
        }
    }
    stream->clear();
    stream->seekg(here);
    if (stream->fail()) throw_error(err_read_input);
    return at_end ? 1 : 0;
}

}  // namespace

void register_standard_library(yb_ybasic& engine) {
    engine.add_string_function("MID$", mid);
    engine.add_string_function("LEFT$", left);
    engine.add_string_function("RIGHT$", right);
    engine.add_string_function("CHR$", chr);
    engine.add_int_function("ASC%", asc);
    engine.add_int_function("INSTR%", instr);
    engine.add_string_function("UCASE$", change_case<'a', 'z', 'A' - 'a'>);
    engine.add_string_function("LCASE$", change_case<'A', 'Z', 'a' - 'A'>);
    engine.add_string_function("TRIM$", trim);
    engine.add_string_function("REPEAT$", repeat);
    engine.add_string_function("STR$", str);
    engine.add_float_function("VAL", val);
    engine.add_int_function("MOD%", mod);
    engine.add_float_function("MIN", extreme<true>);
    engine.add_float_function("MAX", extreme<false>);
    engine.add_float_function("ROUND", round_to);
    engine.add_int_function("FIX%", fix);
    engine.add_string_function("FORMAT$", format_fixed);
    engine.add_int_function("EOF%", end_of_file);
}

void yb_ybasic::enable_standard_library() { register_standard_library(*this); }

}  // namespace yb_charspace
