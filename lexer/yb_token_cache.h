// The decoded-token cache of the program context: what reading a token at a
// stream position produced, so that a loop passing over the same text again
// takes the token from here instead of re-reading its bytes. An entry is
// keyed by the stream buffer and the position where the read began; a name's
// lookup result is stamped with the generations of the tables it consulted
// and looked up again when any of them has changed. The cache has a fixed
// size, so a program of any length still runs in constant memory.
#ifndef YBASIC_LEXER_YB_TOKEN_CACHE_H
#define YBASIC_LEXER_YB_TOKEN_CACHE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ios>
#include <memory>

#include "yb_cache_table.h"
#include "yb_parse_context.h"

namespace yb_charspace {

// One remembered token: 64 bytes.
struct yb_cached_token {
    static constexpr std::uint32_t text_capacity = 16;  // bytes, the NUL included

    // User-provided, so that a table made by make_unique runs only the member
    // initializers below and is not zero-filled before them as well.
    yb_cached_token() noexcept {}

    const void* buffer = nullptr;  // key: the stream buffer read
    std::int64_t start = 0;        // key: the position where the read began
    void* found = nullptr;         // a name's lookup result
    std::uint64_t stamp = 0;       // table generations behind `found`
    std::uint32_t epoch = 0;       // the cache's epoch when filled; 0: empty
    std::uint32_t span = 0;        // from `start` to where the stream stands after
    std::uint32_t literal = 0;     // a number's value: an int's or a float's bits
    std::int8_t kind = 0;
    std::uint8_t length = 0;     // text length, the NUL included
    bool literal_valid = false;  // `literal` holds the number's value
    char text[text_capacity] = {};
};

// The generations of the name tables a lookup may consult.
struct yb_lookup_generations {
    const std::uint64_t* functions = nullptr;
    const std::uint64_t* scalars = nullptr;
    const std::uint64_t* arrays = nullptr;
};

class yb_token_cache {
public:
    static constexpr std::size_t default_bytes = std::size_t(1) << 20;
    // What the entries take when first allocated (64 tokens); they double as
    // the program's loops fill them, up to the size set.
    static constexpr std::size_t first_bytes = std::size_t(4) << 10;

    explicit yb_token_cache(const yb_lookup_generations& generations)
        : generations_(generations), table_(default_bytes, first_bytes) {}
    yb_token_cache(const yb_token_cache&) = delete;
    yb_token_cache& operator=(const yb_token_cache&) = delete;

    // Sets the most bytes the entries may take (0 turns the cache off) and
    // empties the cache; the entries are allocated when first needed.
    void resize(std::size_t bytes) { table_.resize(bytes); }
    std::size_t size_bytes() const { return table_.size_bytes(); }
    // The bytes the entries take now.
    std::size_t allocated_bytes() const { return table_.allocated_bytes(); }
    // Forgets every entry.
    void empty() { table_.empty(); }

    // Hands out the token at the context's read position when its stream
    // buffer is viewed and the entry holds, moving the stream past it; false
    // when get_token_rest must read it.
    bool serve_inline(yb_parse_context& context) {
        yb_viewed_streambuf* view = context.reader.trusted_view();
        if (view == nullptr) {
            if (context.reader.stream == nullptr) return false;
            view = context.reader.direct_view();
            if (view == nullptr) return false;
        }
        const std::int64_t start = view->view_offset();
        const yb_cached_token& entry = table_.entry_for(view, start);
        const std::int32_t kind = entry.kind;
        if (!table_.holds(entry, view, start) || (is_looked_up(kind) && entry.stamp != stamp_for(kind)) ||
            !view->view_skip(entry.span))
            return false;
        // The stream now stands after the token, good, as reading it left it.
        hand_out(entry, context, kind, start);
        return true;
    }
    // True when reading the context's current token again would give the very
    // same token: the stream stands, good, right after the token a read at
    // `token_start` gives, and that read's remembered result still holds.
    // The context's fields come from the last read at `token_start`, so they
    // are that result already.
    bool reads_the_same_again(yb_parse_context& context) {
        yb_viewed_streambuf* view = context.reader.trusted_view();
        if (view == nullptr) {
            if (context.reader.stream == nullptr) return false;
            view = context.reader.direct_view();
            if (view == nullptr) return false;
        }
        const std::int64_t start = std::streamoff(context.token_start);
        const yb_cached_token& entry = table_.entry_for(view, start);
        const std::int32_t kind = entry.kind;
        return table_.holds(entry, view, start) && kind == context.kind &&
               view->view_offset() == start + entry.span &&
               (!is_looked_up(kind) || entry.stamp == stamp_for(kind));
    }
    // Every other read through the cache: other stream buffers, entries to
    // fill, lookups to make again.
    std::int32_t get_token_rest(yb_parse_context& context);

private:
    // The fields a read at the entry's start leaves, its lookup result taken
    // as it stands; the stream is moved by the caller.
    static void hand_out(const yb_cached_token& entry, yb_parse_context& context, std::int32_t kind,
                         std::int64_t start) {
        std::memcpy(context.buffer, entry.text, yb_cached_token::text_capacity);
        context.text = {context.buffer, entry.length};
        context.token_start = std::streampos(start);
        context.token_end = start + entry.span;
        if (is_looked_up(kind))
            set_found(context, kind, entry.found);
        else
            take_literal(entry, context);
        context.kind = kind;
    }
    static bool is_looked_up(std::int32_t kind) { return kind >= TK_FUNCTION_NAME && kind <= TK_NEW_NAME; }
    // The generations of the tables a lookup with this result consulted,
    // summed: each only grows, so the sum changes whenever one of them does.
    // The statement keywords never change, so a keyword's result holds for good.
    std::uint64_t stamp_for(std::int32_t kind) const {
        switch (kind) {
            case TK_OPERATOR_NAME: return 0;
            case TK_FUNCTION_NAME: return *generations_.functions;
            case TK_VARIABLE_NAME: return *generations_.functions + *generations_.scalars;
            default: return *generations_.functions + *generations_.scalars + *generations_.arrays;
        }
    }
    // The found fields exactly as the lookups that led to this result left
    // them: each lookup that ran before the hit recorded null.
    static void set_found(yb_parse_context& context, std::int32_t kind, void* found) {
        context.found_operator = kind == TK_OPERATOR_NAME ? static_cast<yb_operator_entry*>(found) : nullptr;
        if (kind == TK_OPERATOR_NAME) return;
        context.found_function = kind == TK_FUNCTION_NAME ? static_cast<yb_api*>(found) : nullptr;
        if (kind == TK_FUNCTION_NAME) return;
        context.found_scalar = kind == TK_VARIABLE_NAME ? static_cast<yb_varone*>(found) : nullptr;
        if (kind == TK_VARIABLE_NAME) return;
        if (kind == TK_ARRAY_NAME) {
            context.found_array = static_cast<yb_vararray*>(found);
            return;
        }
        context.found_array = nullptr;
        context.lookup_missed = true;
    }
    // A number token's value from its entry into the context.
    static void take_literal(const yb_cached_token& entry, yb_parse_context& context) {
        context.literal_ready = entry.literal_valid;
        if (!entry.literal_valid) return;
        if (entry.kind == TK_FLOAT_NUMBER)
            std::memcpy(&context.literal_float, &entry.literal, sizeof context.literal_float);
        else
            std::memcpy(&context.literal_int, &entry.literal, sizeof context.literal_int);
    }
    void fill(yb_cached_token& entry, yb_parse_context& context, const void* buffer, std::int64_t start);

    yb_lookup_generations generations_;
    yb_cache_table<yb_cached_token> table_;
};

inline std::int32_t yb_parse_context::get_token() {
    if (cache != nullptr && cache->serve_inline(*this)) return kind;
    return read_next_token();
}

inline void yb_parse_context::read_again() {
    if (cache != nullptr && cache->reads_the_same_again(*this)) return;
    step_back();
    get_token();
}

}  // namespace yb_charspace

#endif
