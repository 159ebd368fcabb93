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
#include <ios>
#include <memory>

namespace yb_charspace {

class yb_parse_context;

// One remembered token: 64 bytes.
struct yb_cached_token {
    static constexpr std::uint32_t text_capacity = 17;  // bytes, the NUL included

    const void* buffer = nullptr;  // key: the stream buffer read
    std::int64_t start = 0;        // key: the position where the read began
    void* found = nullptr;         // a name's lookup result
    std::uint64_t stamp = 0;       // table generations behind `found`
    std::uint32_t epoch = 0;       // the cache's epoch when filled; 0: empty
    std::uint32_t span = 0;        // from `start` to where the stream stands after
    std::uint32_t literal = 0;     // a number's value: an int's or a float's bits
    std::int8_t kind = 0;
    std::uint8_t length = 0;       // text length, the NUL included
    bool literal_valid = false;    // `literal` holds the number's value
    char text[text_capacity] = {};
};

class yb_token_cache {
public:
    static constexpr std::size_t default_bytes = std::size_t(1) << 20;

    yb_token_cache() = default;
    yb_token_cache(const yb_token_cache&) = delete;
    yb_token_cache& operator=(const yb_token_cache&) = delete;

    // Sets the most bytes the entries may take (0 turns the cache off) and
    // empties the cache; the entries are allocated when first needed.
    void resize(std::size_t bytes);
    std::size_t size_bytes() const { return bytes_; }
    // Forgets every entry.
    void empty();

    // get_token of a context that reads through this cache.
    std::int32_t get_token(yb_parse_context& context);

private:
    yb_cached_token& entry_for(const void* buffer, std::int64_t start) {
        // An odd multiplier maps any run of consecutive positions as long as
        // the table to distinct entries, so a loop's tokens do not collide.
        const std::uint64_t key = static_cast<std::uint64_t>(start) * 0x9E3779B97F4A7C15ull ^
                                  (reinterpret_cast<std::uintptr_t>(buffer) >> 4);
        return entries_[key & mask_];
    }
    bool allocate();
    void fill(yb_cached_token& entry, yb_parse_context& context, const void* buffer, std::int64_t start);

    std::unique_ptr<yb_cached_token[]> entries_;
    std::size_t bytes_ = default_bytes;
    std::size_t mask_ = 0;
    std::uint32_t epoch_ = 1;
};

}  // namespace yb_charspace

#endif
