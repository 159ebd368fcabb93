// The decoded-token cache: a token read at a position is remembered with
// everything its read produced (kind, text, where the stream stood after it,
// a number's value, a name's lookup), and handed out again, with the stream
// moved past it, the next time a read begins at that position.
#include "lexer/yb_token_cache.h"

#include <cstring>
#include <limits>

#include "lexer/yb_parse_context.h"
#include "values/yb_values.h"

namespace yb_charspace {

namespace {

static_assert(sizeof(yb_cached_token) == 64, "a cache entry is one cache line");

void* found_of(const yb_parse_context& context, std::int32_t kind) {
    switch (kind) {
        case TK_OPERATOR_NAME: return context.found_operator;
        case TK_FUNCTION_NAME: return context.found_function;
        case TK_VARIABLE_NAME: return context.found_scalar;
        case TK_ARRAY_NAME: return context.found_array;
        default: return nullptr;
    }
}

}  // namespace

std::int32_t yb_token_cache::get_token_rest(yb_parse_context& context) {
    yb_istream& reader = context.reader;
    std::istream& s = *reader.stream;
    // Only a good stream with nothing tied to it is read and positioned
    // through its buffer, which a remembered token's flags then match.
    if (s.rdstate() != std::ios::goodbit || s.tie() != nullptr || !table_.ready()) return context.read_token();
    std::streambuf* const buffer = s.rdbuf();
    yb_viewed_streambuf* const view = reader.view();
    // A viewed buffer is keyed by its viewed part, as the inline path does.
    const void* const key = view != nullptr ? static_cast<const void*>(view) : buffer;
    const std::int64_t start = view != nullptr
                                   ? view->view_offset()
                                   : std::streamoff(buffer->pubseekoff(0, std::ios::cur, std::ios::in));
    if (start < 0) return context.read_token();
    yb_cached_token& entry = table_.entry_for(key, start);
    if (!table_.holds(entry, key, start)) {
        context.read_token();
        fill(table_.entry_to_fill(key, start), context, key, start);
        return context.kind;
    }

    // The stream goes past the token as reading it left it: good, after it.
    const std::int64_t end = start + entry.span;
    if (view == nullptr || !view->view_seek(end)) reader.seek(std::streampos(end));
    if (is_looked_up(entry.kind) && entry.stamp != stamp_for(entry.kind)) {
        // A table consulted has changed since: look the name up again.
        std::memcpy(context.buffer, entry.text, yb_cached_token::text_capacity);
        context.text = {context.buffer, entry.length};
        const std::int32_t kind = look_up_name(context);
        entry.kind = static_cast<std::int8_t>(kind);
        entry.found = found_of(context, kind);
        entry.stamp = stamp_for(kind);
    }
    hand_out(entry, context, entry.kind, start);
    return context.kind;
}

void yb_token_cache::fill(yb_cached_token& entry, yb_parse_context& context, const void* buffer,
                          std::int64_t start) {
    const std::int32_t kind = context.kind;
    // The end of the text leaves the stream ended, and a bad character keeps
    // the previous text: neither is a token to hand out again.
    if (kind == TK_END_OF_TEXT || kind == TK_BAD_CHAR) return;
    if (context.text.length > yb_cached_token::text_capacity) return;
    if (context.reader.stream->rdstate() != std::ios::goodbit) return;
    const std::int64_t end = std::streamoff(context.reader.tell());
    if (end < start || end - start > std::numeric_limits<std::uint32_t>::max()) return;

    entry.buffer = buffer;
    entry.start = start;
    entry.epoch = table_.epoch();
    entry.span = static_cast<std::uint32_t>(end - start);
    entry.kind = static_cast<std::int8_t>(kind);
    entry.length = static_cast<std::uint8_t>(context.text.length);
    // Copied whole: the bytes after the NUL are the buffer's own, as a hit
    // leaves them too.
    std::memcpy(entry.text, context.text.data, yb_cached_token::text_capacity);
    entry.found = found_of(context, kind);
    entry.stamp = is_looked_up(kind) ? stamp_for(kind) : 0;
    std::int32_t int_value = 0;
    float float_value = 0.0f;
    entry.literal_valid = true;
    switch (kind) {
        case TK_INT_NUMBER:
            int_value = read_int(context.text.data);
            std::memcpy(&entry.literal, &int_value, sizeof int_value);
            break;
        case TK_HEX_NUMBER:
            entry.literal_valid = hex_value(context.text.data, int_value);
            std::memcpy(&entry.literal, &int_value, sizeof int_value);
            break;
        case TK_FLOAT_NUMBER:
            float_value = read_float(context.text.data);
            std::memcpy(&entry.literal, &float_value, sizeof float_value);
            break;
        default: entry.literal_valid = false; break;
    }
    take_literal(entry, context);
}

}  // namespace yb_charspace
