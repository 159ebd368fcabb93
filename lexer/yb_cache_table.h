// The table behind the program context's caches: a fixed number of entries,
// found by hashing a stream buffer and a position, emptied by an epoch, and
// allocated when first needed. An entry type has `buffer`, `start` and
// `epoch` members; epoch 0 marks an empty entry.
#ifndef YBASIC_LEXER_YB_CACHE_TABLE_H
#define YBASIC_LEXER_YB_CACHE_TABLE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace yb_charspace {

template <class Entry>
class yb_cache_table {
public:
    explicit yb_cache_table(std::size_t bytes) : bytes_(bytes) {}
    yb_cache_table(const yb_cache_table&) = delete;
    yb_cache_table& operator=(const yb_cache_table&) = delete;

    // Sets the most bytes the entries may take (0: none) and empties the
    // table; the entries are allocated when first needed.
    void resize(std::size_t bytes) {
        table_.reset();
        entries_ = no_entries_;
        mask_ = 0;
        bytes_ = bytes;
        epoch_ = 1;
    }
    std::size_t size_bytes() const { return bytes_; }
    // Forgets every entry.
    void empty() {
        if (++epoch_ != 0) return;
        // After four billion emptyings the epochs start again from a clean table.
        const std::size_t count = mask_ + 1;
        for (std::size_t i = 0; i < count; ++i) entries_[i].epoch = 0;
        epoch_ = 1;
    }
    // True when the entries are allocated, allocating them first if need be;
    // false when the size leaves no room for one or the memory is not there
    // (the size is then 0).
    bool ready() { return mask_ != 0 || allocate(); }
    std::uint32_t epoch() const { return epoch_; }
    // The one entry a key may occupy. Until the table is allocated, every key
    // meets one empty entry.
    Entry& entry_for(const void* buffer, std::int64_t start) {
        // An odd multiplier maps any run of consecutive positions as long as
        // the table to distinct entries, so a loop's tokens do not collide.
        const std::uint64_t key = static_cast<std::uint64_t>(start) * 0x9E3779B97F4A7C15ull ^
                                  (reinterpret_cast<std::uintptr_t>(buffer) >> 4);
        return entries_[key & mask_];
    }
    // True when the entry holds a key filled since the last emptying.
    bool holds(const Entry& entry, const void* buffer, std::int64_t start) const {
        return entry.epoch == epoch_ && entry.start == start && entry.buffer == buffer;
    }

private:
    bool allocate() {
        std::size_t count = bytes_ / sizeof(Entry);
        if (count == 0) return false;
        // The largest power of two that fits, so an entry is found by a mask.
        while ((count & (count - 1)) != 0) count &= count - 1;
        // Without the memory the cache simply stays empty.
        try {
            table_ = std::make_unique<Entry[]>(count);
        } catch (const std::bad_alloc&) {
            bytes_ = 0;
            return false;
        }
        entries_ = table_.get();
        mask_ = count - 1;
        return true;
    }

    Entry no_entries_[1];
    std::unique_ptr<Entry[]> table_;
    Entry* entries_ = no_entries_;
    std::size_t bytes_;
    std::size_t mask_ = 0;
    std::uint32_t epoch_ = 1;
};

}  // namespace yb_charspace

#endif
