// The table behind the program context's caches: entries found by hashing a
// stream buffer and a position, emptied by an epoch, allocated small when
// first needed and doubled as they fill, up to a most bytes. An entry type
// has `buffer`, `start` and `epoch` members; epoch 0 marks an empty entry.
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
    // The table doubles once it has taken this many new keys per entry since
    // it last grew: a loop whose text no longer fits keeps refilling it,
    // while a short run through a program leaves it small.
    static constexpr std::size_t growth_fills = 16;
    // `first_bytes`: what the entries take when they are first allocated.
    yb_cache_table(std::size_t bytes, std::size_t first_bytes) : bytes_(bytes), first_bytes_(first_bytes) {}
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
        fills_ = 0;
    }
    std::size_t size_bytes() const { return bytes_; }
    // Forgets every entry.
    void empty() {
        fills_ = 0;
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
    // The entry a key is filled into: the one entry_for gives, once the
    // table has grown when a new key comes after growth_fills new keys per
    // entry since it last grew. A grown table keeps the entries that hold
    // and moves them: a reference to an entry taken before does not survive
    // this call when grows_at_next_fill gave true for the key.
    Entry& entry_to_fill(const void* buffer, std::int64_t start) {
        Entry* entry = &entry_for(buffer, start);
        if (holds(*entry, buffer, start)) return *entry;
        if (fills_ >= growth_fills * (mask_ + 1) && mask_ + 1 < most_entries()) {
            grow();
            entry = &entry_for(buffer, start);
        }
        ++fills_;
        return *entry;
    }
    bool grows_at_next_fill(const void* buffer, std::int64_t start) {
        return fills_ >= growth_fills * (mask_ + 1) && mask_ + 1 < most_entries() &&
               !holds(entry_for(buffer, start), buffer, start);
    }
    // The bytes the entries take now (0 before they are allocated).
    std::size_t allocated_bytes() const { return mask_ != 0 ? (mask_ + 1) * sizeof(Entry) : 0; }
    // True when the entry holds a key filled since the last emptying.
    bool holds(const Entry& entry, const void* buffer, std::int64_t start) const {
        return entry.epoch == epoch_ && entry.start == start && entry.buffer == buffer;
    }

private:
    // The largest power of two of entries that fits in `bytes` (0: none), so
    // an entry is found by a mask; at least two, or none.
    static std::size_t entries_in(std::size_t bytes) {
        std::size_t count = bytes / sizeof(Entry);
        while ((count & (count - 1)) != 0) count &= count - 1;
        return count >= 2 ? count : 0;
    }
    std::size_t most_entries() const { return entries_in(bytes_); }

    bool allocate() {
        const std::size_t most = most_entries();
        if (most == 0) return false;
        std::size_t count = entries_in(first_bytes_);
        if (count == 0 || count > most) count = most;
        // Without the memory the cache simply stays empty.
        try {
            table_ = std::make_unique<Entry[]>(count);
        } catch (const std::bad_alloc&) {
            bytes_ = 0;
            return false;
        }
        entries_ = table_.get();
        mask_ = count - 1;
        fills_ = 0;
        return true;
    }

    // Twice the entries, with those that hold moved to their new places;
    // without the memory the table stays as it is.
    void grow() {
        const std::size_t count = 2 * (mask_ + 1);
        std::unique_ptr<Entry[]> larger;
        try {
            larger = std::make_unique<Entry[]>(count);
        } catch (const std::bad_alloc&) {
            fills_ = 0;
            return;
        }
        std::unique_ptr<Entry[]> smaller = std::move(table_);
        const std::size_t old_count = mask_ + 1;
        table_ = std::move(larger);
        entries_ = table_.get();
        mask_ = count - 1;
        fills_ = 0;
        for (std::size_t i = 0; i < old_count; ++i) {
            const Entry& entry = smaller[i];
            if (entry.epoch == epoch_) entry_for(entry.buffer, entry.start) = entry;
        }
    }

    Entry no_entries_[1];
    std::unique_ptr<Entry[]> table_;
    Entry* entries_ = no_entries_;
    std::size_t bytes_;
    std::size_t first_bytes_;
    std::size_t mask_ = 0;
    std::uint32_t epoch_ = 1;
    // Entries filled since the table was allocated or last grew.
    std::size_t fills_ = 0;
};

}  // namespace yb_charspace

#endif
