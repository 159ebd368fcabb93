// The token reader: turns the bytes of a context's stream into one token per
// call. A token that lies wholly in view of a viewed stream buffer is scanned
// in place; every other token is read through the adapter one byte at a time.
// The two scanners take their rules from the same tables and helpers (the
// byte classes, the separators, the number rule, the line-end partner), so
// they cannot disagree on where a token ends or what it is.
// It allocates nothing: the token text lives in the context's fixed buffer,
// and a position in a program is simply a stream position, so every stream it
// reads must seek.
#include <cstdint>
#include <cstring>
#include <istream>
#include <new>

#include "engine/yb_engine.h"
#include "lexer/yb_parse_context.h"
#include "lexer/yb_token_cache.h"

namespace yb_charspace {

namespace {

// Bytes that end a name. Everything else, bytes 128 to 255 included, is a
// name character, so names may hold multi-byte characters.
struct separator_table {
    bool is[256] = {};
    constexpr separator_table() {
        for (int b : {9, 10, 12, 13, 32, 34, 35, 64, 92, 94}) is[b] = true;
        for (int b = 39; b <= 47; ++b) is[b] = true;  // ' ( ) * + , - . /
        for (int b = 58; b <= 62; ++b) is[b] = true;  // : ; < = >
    }
};
constexpr separator_table separators;

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits, hexadecimal letters, "x" and the point: the bytes a number text takes.
inline bool is_number_char(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == 'x' || c == 'X' || c == '.';
}

// A number text, one byte at a time: what the byte after those taken so far
// does to the token. A fault is raised by the byte reader with the byte
// consumed; the in-view scanner leaves the token to it.
enum class number_step : std::uint8_t { takes, ends, fails };
struct number_rule {
    bool point;
    bool hex = false;
    std::int32_t fault = 0;  // the error code once a step fails

    explicit number_rule(char first) : point(first == '.') {}
    // `count` bytes are taken, the first of them `first`.
    number_step step(char d, std::uint32_t count, char first) {
        if (d == '.') {
            if (point) return fail(err_float_two_points);
            point = true;
            if (hex) return fail(err_hex_point);
        } else if (d == 'x' || d == 'X') {
            if (hex || count != 1 || first != '0') return fail(err_hex_format);
            hex = true;
        } else if (!is_number_char(d)) {
            return number_step::ends;
        }
        return number_step::takes;
    }
    std::int32_t kind() const { return point ? TK_FLOAT_NUMBER : hex ? TK_HEX_NUMBER : TK_INT_NUMBER; }

private:
    number_step fail(std::int32_t code) {
        fault = code;
        return number_step::fails;
    }
};

// A line end joins the next byte when it is the other line-end byte (CR LF, LF CR).
inline char line_end_partner(char c) { return c == '\n' ? '\r' : '\n'; }
// A name followed at once by a colon is a label; the colon belongs to it.
inline bool ends_a_label(char c) { return c == ':'; }

// Reads one byte; true at end-of-stream. A read that fails otherwise is error 9.
inline bool read_byte(yb_istream& reader, char& c) { return reader.next_byte(c); }

// The one-character token texts.
inline std::int32_t single_char(yb_parse_context& context, char c, std::int32_t kind) {
    context.buffer[0] = c;
    context.buffer[1] = '\0';
    context.text = {context.buffer, 2};
    return kind;
}

// The token text may hold at most this many characters before its NUL.
constexpr std::uint32_t max_token_chars = token_buffer_size - 1;
static_assert(max_token_chars == max_text_chars, "hex_value bounds a number text by max_text_chars");

inline void finish_text(yb_parse_context& context, std::uint32_t count) {
    context.buffer[count] = '\0';
    context.text = {context.buffer, count + 1};
}

// A text that would grow past its buffer: rewound, so the report shows where
// the token began.
[[noreturn]] void too_long(yb_parse_context& context) {
    context.seek_to(context.token_start);
    throw_error(err_too_long_name);
}

// The lookups after the statement table's, which loading leaves out.
std::int32_t look_up_tables(yb_parse_context& context) {
    yb_ybasic* engine = context.engine;
    const yb_text_view name = context.text;
    if ((context.found_function = engine->functions.find(name)) != nullptr) return TK_FUNCTION_NAME;
    if ((context.found_scalar = engine->scalars.find(name)) != nullptr) return TK_VARIABLE_NAME;
    if ((context.found_array = engine->arrays.find(name)) != nullptr) return TK_ARRAY_NAME;
    context.lookup_missed = true;
    return TK_NEW_NAME;
}

// Lookups in a fixed order; each one that runs records its result.
inline std::int32_t look_up(yb_parse_context& context) {
    if ((context.found_operator = context.engine->find_operator(context.text)) != nullptr) return TK_OPERATOR_NAME;
    if (context.keyword_lookup_only) return TK_NEW_NAME;
    return look_up_tables(context);
}

// Copies a token's bytes from the view into the text buffer. A short token
// with sixteen bytes in view is copied as one fixed block; the bytes past it
// land after the NUL, outside the text.
inline void copy_from_view(yb_parse_context& context, const char* p, const char* end, std::uint32_t count) {
    if (count <= 16 && end - p >= 16)
        std::memcpy(context.buffer, p, 16);
    else
        std::memcpy(context.buffer, p, count);
    finish_text(context, count);
}

std::int32_t read_string(yb_parse_context& context, char quote) {
    yb_istream& reader = context.reader;
    char* buffer = context.buffer;
    std::uint32_t count = 0;
    buffer[count++] = quote;
    char c;
    for (;;) {
        if (read_byte(reader, c)) {
            context.seek_to(context.token_start);
            throw_error(err_missing_right_quote);
        }
        if (count == max_token_chars) too_long(context);
        buffer[count++] = c;
        if (c == quote) break;
    }
    finish_text(context, count);
    return TK_STRING;
}

std::int32_t read_number(yb_parse_context& context, char first) {
    yb_istream& reader = context.reader;
    char* buffer = context.buffer;
    number_rule rule(first);
    std::uint32_t count = 0;
    buffer[count++] = first;
    char c;
    for (;;) {
        if (read_byte(reader, c)) {
            // Nothing to put back; the stream is settled at its end.
            unget_char(reader);
            break;
        }
        const number_step step = rule.step(c, count, first);
        if (step == number_step::fails) throw_error(rule.fault);
        if (step == number_step::ends) {
            unget_char(reader);
            break;
        }
        if (count == max_token_chars) too_long(context);
        buffer[count++] = c;
    }
    finish_text(context, count);
    return rule.kind();
}

std::int32_t read_name(yb_parse_context& context, char first) {
    yb_istream& reader = context.reader;
    char* buffer = context.buffer;
    std::uint32_t count = 0;
    buffer[count++] = first;
    char c = '\0';
    bool at_end = false;
    for (;;) {
        if (read_byte(reader, c)) {
            at_end = true;
            break;
        }
        if (separators.is[static_cast<unsigned char>(c)]) break;
        if (count == max_token_chars) too_long(context);
        buffer[count++] = c;
    }
    finish_text(context, count);
    if (!at_end && ends_a_label(c)) return TK_LABEL_NAME;  // the colon stays consumed
    unget_char(reader);
    return look_up(context);
}

// What a byte begins, for the in-view scanner: a one-character token's kind,
// or one of the classes after them.
enum byte_class : std::uint8_t {
    starts_blank = 32,  // skipped before a token
    starts_line_end,
    starts_string,
    starts_number,
    starts_name,
    starts_nothing,  // ":" and "\\"
};
struct byte_class_table {
    std::uint8_t of[256] = {};
    constexpr byte_class_table() {
        for (int b = 0; b < 256; ++b) of[b] = separators.is[b] ? starts_nothing : starts_name;
        for (int b = '0'; b <= '9'; ++b) of[b] = starts_number;
        of[static_cast<unsigned char>('.')] = starts_number;
        for (int b = 0; b < 256; ++b)
            if (is_blank(static_cast<unsigned char>(b))) of[b] = starts_blank;
        of[static_cast<unsigned char>('\n')] = of[static_cast<unsigned char>('\r')] = starts_line_end;
        of[static_cast<unsigned char>('"')] = of[static_cast<unsigned char>('\'')] = starts_string;
        const char singles[] = "+-*/^=();,<>#@";
        const std::int32_t kinds[] = {TK_PLUS,  TK_MINUS,   TK_MUL,    TK_DIV,       TK_POW,
                                      TK_EQUAL, TK_LPAREN,  TK_RPAREN, TK_SEMICOLON, TK_COMMA,
                                      TK_LESS,  TK_GREATER, TK_HASH,   TK_BREAKPOINT};
        for (int i = 0; i < 14; ++i)
            of[static_cast<unsigned char>(singles[i])] = static_cast<std::uint8_t>(kinds[i]);
    }
};
constexpr byte_class_table byte_classes;

inline std::uint8_t class_of(char c) { return byte_classes.of[static_cast<unsigned char>(c)]; }

// The token at the read position when it lies wholly in view of the buffer,
// scanned in place with the same result as the byte reader's; -1, with
// nothing consumed, when it does not (it reaches the end of the view, which
// may be the end of the text) or when reading it raises an error, which the
// byte reader then raises.
std::int32_t scan_in_view(yb_parse_context& context, yb_viewed_streambuf& view) {
    const char* const first = view.view_next();
    const char* const end = view.view_end();
    const char* p = first;
    std::uint8_t type;
    do {
        if (p == end) return -1;
        type = class_of(*p++);
    } while (type == starts_blank);
    const char c = p[-1];
    const char* next = p;  // where the stream stands after the token
    --p;                   // the token's first byte
    std::int32_t kind;
    if (type < starts_blank) {
        kind = single_char(context, c, type);
    } else if (type == starts_name) {
        while (next < end && !separators.is[static_cast<unsigned char>(*next)]) ++next;
        if (next == end) return -1;
        const auto count = static_cast<std::uint32_t>(next - p);
        if (count > max_token_chars) return -1;
        copy_from_view(context, p, end, count);
        if (ends_a_label(*next)) {
            ++next;  // the colon stays consumed
            kind = TK_LABEL_NAME;
        } else {
            kind = look_up(context);
        }
    } else if (type == starts_line_end) {
        if (next == end) return -1;
        if (*next == line_end_partner(c)) ++next;
        kind = single_char(context, c, TK_END_OF_LINE);
    } else if (type == starts_number) {
        number_rule rule(c);
        for (; next < end; ++next) {
            const number_step step = rule.step(*next, static_cast<std::uint32_t>(next - p), c);
            if (step == number_step::fails) return -1;
            if (step == number_step::ends) break;
        }
        if (next == end) return -1;
        const auto count = static_cast<std::uint32_t>(next - p);
        if (count > max_token_chars) return -1;
        copy_from_view(context, p, end, count);
        kind = rule.kind();
    } else if (type == starts_string) {
        const void* quote = std::memchr(next, c, static_cast<std::size_t>(end - next));
        if (quote == nullptr) return -1;
        next = static_cast<const char*>(quote) + 1;
        const auto count = static_cast<std::uint32_t>(next - p);
        if (count > max_token_chars) return -1;
        copy_from_view(context, p, end, count);
        kind = TK_STRING;
    } else {
        return -1;  // ":" or "\\": the byte reader gives TK_BAD_CHAR
    }
    context.token_start = std::streampos(view.view_offset_of(first));
    view.view_advance(next);
    return kind;
}

// True for a decimal number text in exponent form: digits with at most one
// point, "e" or "E", an optional sign and at least one digit.
bool is_exponent_form(const char* text) {
    const char* p = text;
    std::uint32_t digits = 0;
    for (; is_digit(*p); ++p) ++digits;
    if (*p == '.')
        for (++p; is_digit(*p); ++p) ++digits;
    if (digits == 0 || (*p != 'e' && *p != 'E')) return false;
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!is_digit(*p)) return false;
    while (is_digit(*p)) ++p;
    return *p == '\0';
}

// A number token of an answer or a DATA item that ends in "e" or "E" takes
// the sign and the digits after it, when digits follow the sign; a number in
// exponent form is then a float token. Anything else is left as it was read.
std::int32_t take_written_exponent(yb_parse_context& context, std::int32_t kind) {
    const std::uint32_t count = context.text.length - 1;
    const char last = context.buffer[count - 1];
    // A float token is in exponent form already unless it ends in the "e".
    if (kind == TK_FLOAT_NUMBER && last != 'e' && last != 'E') return kind;
    if ((last == 'e' || last == 'E') && !context.reader.stream->eof()) {
        yb_istream& reader = context.reader;
        const std::streampos sign_at = reader.tell();
        char sign = '\0';
        if (!read_byte(reader, sign) && (sign == '+' || sign == '-')) {
            std::uint32_t taken = count;
            char c = '\0';
            // The byte after the digits (or the end of the text) is put back.
            for (;;) {
                if (read_byte(reader, c) || !is_digit(c)) break;
                if (taken + 2 > max_token_chars) too_long(context);
                if (taken == count) context.buffer[taken++] = sign;
                context.buffer[taken++] = c;
            }
            if (taken == count) {
                // A sign without digits is an operator after all.
                context.seek_to(sign_at);
            } else {
                unget_char(reader);
                finish_text(context, taken);
            }
        } else {
            context.seek_to(sign_at);
        }
    }
    return is_exponent_form(context.text.data) ? TK_FLOAT_NUMBER : kind;
}

}  // namespace

std::int32_t look_up_name(yb_parse_context& context) { return look_up(context); }

bool is_separator(unsigned char byte) { return separators.is[byte]; }

void unget_char(yb_istream& reader) {
    if (reader.stream->eof()) {
        reader.settle_at_end();
        return;
    }
    if (reader.unget_byte()) return;
    std::streampos here = reader.tell();
    if (here == std::streampos(0)) return;
    reader.seek(here - std::streamoff(1));
}

void skip_eol_partner(yb_parse_context& context, char partner) {
    char c;
    if (read_byte(context.reader, c)) {
        // The line end stands alone; the stream is settled at its end.
        unget_char(context.reader);
        return;
    }
    if (c != partner) unget_char(context.reader);
}

bool yb_parse_context::stands_by_current_token() {
    std::istream& s = *reader.stream;
    // A stream that has failed, or fails to give its position, stands
    // nowhere; the next read or seek reports it.
    if (s.bad() || (s.fail() && !s.eof())) return true;
    const std::streampos here = s.eof() ? std::streampos(-1) : reader.tell();
    if (!s.eof() && here == std::streampos(-1)) return true;
    return here == token_start || std::streamoff(here) == token_end;
}

std::int32_t yb_parse_context::read_next_token() {
    if (reader.stream == nullptr) throw_error(err_read_input);
    try {
        if (cache != nullptr)
            cache->get_token_rest(*this);
        else
            read_token();
#ifndef NDEBUG
        token_end = reader.stream->eof() ? std::streamoff(-1) : std::streamoff(reader.tell());
#endif
        return kind;
    } catch (const yb_err&) {
        throw;
    } catch (const yb_interrupt&) {
        throw;
    } catch (const std::bad_alloc&) {
        // Out of memory (in the token cache, say) is no read error.
        throw;
    } catch (...) {
        // A stream buffer that failed a read by throwing (a file buffer does on
        // a directory): the stream is bad, as istream::get would leave it.
        reader.stream->setstate(std::ios::badbit);
        throw_error(err_read_input);
    }
}

std::int32_t yb_parse_context::read_token() {
    literal_ready = false;
    if (yb_viewed_streambuf* view = reader.direct_view()) {
        const std::int32_t scanned = scan_in_view(*this, *view);
        if (scanned >= 0)
            kind = scanned;
        else
            read_token_bytes();
    } else {
        read_token_bytes();
    }
    if (reads_written_numbers && (kind == TK_INT_NUMBER || kind == TK_FLOAT_NUMBER))
        kind = take_written_exponent(*this, kind);
    return kind;
}

std::int32_t yb_parse_context::read_token_bytes() {
    token_start = reader.tell();

    char c;
    std::uint8_t type;
    std::uint32_t blanks = 0;
    do {
        if (read_byte(reader, c)) return kind = TK_END_OF_TEXT;
        type = class_of(c);
        if (++blanks == long_blank_run) {
            blanks = 0;
            engine->check_stop_in_blanks(*this);
        }
    } while (type == starts_blank);

    if (type < starts_blank) return kind = single_char(*this, c, type);
    switch (type) {
        case starts_line_end:
            skip_eol_partner(*this, line_end_partner(c));
            return kind = single_char(*this, c, TK_END_OF_LINE);
        case starts_string: return kind = read_string(*this, c);
        case starts_number: return kind = read_number(*this, c);
        case starts_name: return kind = read_name(*this, c);
        default:
            // ":" and "\": they begin no token, and the text stays as it was.
            return kind = TK_BAD_CHAR;
    }
}

}  // namespace yb_charspace
