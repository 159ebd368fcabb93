// The decoded-token cache: a token read at a position is remembered with
// everything its read produced (kind, text, where the stream stood after it,
// a number's value, a name's lookup), and handed out again, with the stream
// moved past it, the next time a read begins at that position.
#include "lexer/yb_token_cache.h"

#include <cstring>
#include <limits>
#include <new>

#include "engine/yb_engine.h"
#include "lexer/yb_parse_context.h"

namespace yb_charspace {

namespace {

static_assert(sizeof(yb_cached_token) == 64, "a cache entry is one cache line");

bool is_looked_up(std::int32_t kind) { return kind >= TK_FUNCTION_NAME && kind <= TK_NEW_NAME; }

// The generations of the tables a lookup of this result consulted, summed:
// each only grows, so the sum changes whenever one of them does. The
// statement keywords never change, so a keyword's result holds for good.
std::uint64_t lookup_stamp(const yb_ybasic& engine, std::int32_t kind) {
    switch (kind) {
        case TK_OPERATOR_NAME:
            return 0;
        case TK_FUNCTION_NAME:
            return engine.functions.generation;
        case TK_VARIABLE_NAME:
            return engine.functions.generation + engine.scalars.generation;
        default:
            return engine.functions.generation + engine.scalars.generation + engine.arrays.generation;
    }
}

void* found_of(const yb_parse_context& context, std::int32_t kind) {
    switch (kind) {
        case TK_OPERATOR_NAME: return context.found_operator;
        case TK_FUNCTION_NAME: return context.found_function;
        case TK_VARIABLE_NAME: return context.found_scalar;
        case TK_ARRAY_NAME: return context.found_array;
        default: return nullptr;
    }
}

// The found fields exactly as the lookups that led to this result left them:
// each lookup that ran before the hit recorded null.
void set_found(yb_parse_context& context, std::int32_t kind, void* found) {
    context.found_operator = kind == TK_OPERATOR_NAME ? static_cast<yb_operator_entry*>(found) : nullptr;
    if (kind == TK_OPERATOR_NAME) return;
    context.found_function = kind == TK_FUNCTION_NAME ? static_cast<yb_api*>(found) : nullptr;
    if (kind == TK_FUNCTION_NAME) return;
    context.found_scalar = kind == TK_VARIABLE_NAME ? static_cast<yb_varone*>(found) : nullptr;
    if (kind == TK_VARIABLE_NAME) return;
    context.found_array = kind == TK_ARRAY_NAME ? static_cast<yb_vararray*>(found) : nullptr;
}

// A number token's value from its entry into the context.
void take_literal(const yb_cached_token& entry, yb_parse_context& context) {
    context.literal_ready = entry.literal_valid;
    if (!entry.literal_valid) return;
    if (entry.kind == TK_FLOAT_NUMBER)
        std::memcpy(&context.literal_float, &entry.literal, sizeof context.literal_float);
    else
        std::memcpy(&context.literal_int, &entry.literal, sizeof context.literal_int);
}

}  // namespace

void yb_token_cache::resize(std::size_t bytes) {
    entries_.reset();
    mask_ = 0;
    bytes_ = bytes;
    epoch_ = 1;
}

void yb_token_cache::empty() {
    if (++epoch_ != 0) return;
    // After four billion emptyings the epochs start again from a clean table.
    const std::size_t count = mask_ + 1;
    for (std::size_t i = 0; entries_ && i < count; ++i) entries_[i].epoch = 0;
    epoch_ = 1;
}

bool yb_token_cache::allocate() {
    std::size_t count = bytes_ / sizeof(yb_cached_token);
    if (count == 0) return false;
    // The largest power of two that fits, so an entry is found by a mask.
    while ((count & (count - 1)) != 0) count &= count - 1;
    // Without the memory the reader simply reads every token.
    entries_.reset(new (std::nothrow) yb_cached_token[count]);
    if (!entries_) {
        bytes_ = 0;
        return false;
    }
    mask_ = count - 1;
    return true;
}

std::int32_t yb_token_cache::get_token(yb_parse_context& context) {
    yb_istream& reader = context.reader;
    std::istream& s = *reader.stream;
    // Only a good stream with nothing tied to it is read and positioned
    // through its buffer, which a remembered token's flags then match.
    if (s.rdstate() != std::ios::goodbit || s.tie() != nullptr || (mask_ == 0 && !allocate()))
        return context.read_token();
    std::streambuf* const buffer = s.rdbuf();
    yb_viewed_streambuf* const view = reader.view();
    const std::int64_t start = view != nullptr ? view->view_offset()
                                               : std::streamoff(buffer->pubseekoff(0, std::ios::cur, std::ios::in));
    if (start < 0) return context.read_token();
    yb_cached_token& entry = entry_for(buffer, start);
    if (entry.epoch != epoch_ || entry.start != start || entry.buffer != buffer) {
        context.read_token();
        fill(entry, context, buffer, start);
        return context.kind;
    }

    // The stream goes past the token as reading it left it: good, after it.
    const std::int64_t end = start + entry.span;
    if (view == nullptr || !view->view_seek(end)) reader.seek(std::streampos(end));
    std::int32_t kind = entry.kind;
    std::memcpy(context.buffer, entry.text, entry.length);
    context.text = {context.buffer, entry.length};
    context.token_start = std::streampos(start);
    if (is_looked_up(kind)) {
        if (entry.stamp == lookup_stamp(*context.engine, kind)) {
            set_found(context, kind, entry.found);
        } else {
            // A table consulted has changed since: look the name up again.
            kind = look_up_name(context);
            entry.kind = static_cast<std::int8_t>(kind);
            entry.found = found_of(context, kind);
            entry.stamp = lookup_stamp(*context.engine, kind);
        }
    }
    take_literal(entry, context);
    return context.kind = kind;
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
    entry.epoch = epoch_;
    entry.span = static_cast<std::uint32_t>(end - start);
    entry.kind = static_cast<std::int8_t>(kind);
    entry.length = static_cast<std::uint8_t>(context.text.length);
    std::memcpy(entry.text, context.text.data, context.text.length);
    entry.found = found_of(context, kind);
    entry.stamp = is_looked_up(kind) ? lookup_stamp(*context.engine, kind) : 0;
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
        default:
            entry.literal_valid = false;
            break;
    }
    take_literal(entry, context);
}

}  // namespace yb_charspace
