// The hashed name tables: 111 buckets of cursor lists holding pointers to
// elements the table owns, keyed by name (variables, functions, labels, FOR
// records) or by file number (open files).
#ifndef YBASIC_STORAGE_YB_NAME_TABLE_H
#define YBASIC_STORAGE_YB_NAME_TABLE_H

#include <cstdint>
#include <cstring>
#include <utility>

#include "storage/yb_containers.h"

namespace yb_charspace {

class yb_file_base;

constexpr std::uint8_t name_table_buckets = 111;

// Keys: a name is compared by length, then byte for byte; a file number by value.
inline yb_text_view key_of(const yb_type_name& element) { return element.view(); }
std::int32_t key_of(const yb_file_base& element);

// First character, the last two characters and the length, summed in 8 bits.
inline std::uint8_t key_hash(yb_text_view key) {
    if (key.data == nullptr) return 1;
    auto at = [&](std::uint32_t i) { return static_cast<std::uint8_t>(key.data[i]); };
    std::uint8_t h = static_cast<std::uint8_t>(at(0) + static_cast<std::uint8_t>(key.length) + 1);
    if (key.length >= 2) h = static_cast<std::uint8_t>(h + at(key.length - 2));
    if (key.length >= 3) h = static_cast<std::uint8_t>(h + at(key.length - 3));
    return h;
}
inline std::uint8_t key_hash(std::int32_t number) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(number) & 0xFFu);
}

inline bool key_equal(yb_text_view a, yb_text_view b) {
    return a.length == b.length && (a.length == 0 || std::memcmp(a.data, b.data, a.length) == 0);
}
inline bool key_equal(std::int32_t a, std::int32_t b) { return a == b; }

template <class T>
class mhashtable {
public:
    using key_type = decltype(key_of(std::declval<const T&>()));
    using bucket = mlist<void*, unsigned>;

    bucket* buckets;
    std::uint8_t bucket_count;

    explicit mhashtable(std::uint8_t count = name_table_buckets)
        : buckets(new bucket[count]), bucket_count(count) {}
    mhashtable(const mhashtable&) = delete;
    mhashtable& operator=(const mhashtable&) = delete;
    // The owner clears first where the elements must be destroyed.
    ~mhashtable() { delete[] buckets; }

    bucket& bucket_for(key_type key) { return buckets[key_hash(key) % bucket_count]; }

    T* find(key_type key) {
        bucket& b = bucket_for(key);
        return search(b, key) ? static_cast<T*>(b.current->value) : nullptr;
    }

    // Puts the element first in its bucket; an element with the same key is
    // taken out and handed back through `displaced`.
    bool replace(key_type key, T* element, T** displaced) {
        bucket& b = bucket_for(key);
        bool found = search(b, key);
        if (found) {
            void* old = nullptr;
            b.remove(&old);
            if (displaced) *displaced = static_cast<T*>(old);
        }
        put_front(b, element);
        return found;
    }

    void insert_front(key_type key, T* element) { put_front(bucket_for(key), element); }

    // Takes the element with the key out of its bucket without destroying it.
    T* take(key_type key) {
        bucket& b = bucket_for(key);
        if (!search(b, key)) return nullptr;
        void* old = nullptr;
        b.remove(&old);
        return static_cast<T*>(old);
    }

    void clear() {
        for (unsigned i = 0; i < bucket_count; ++i) {
            bucket& b = buckets[i];
            for (unsigned n = b.count; n > 0; --n) {
                void* element = nullptr;
                b.remove(&element);
                delete static_cast<T*>(element);
            }
        }
    }

    // Calls `visit` on every element, bucket by bucket, first to last.
    template <class F>
    void for_each(F visit) {
        for (unsigned i = 0; i < bucket_count; ++i) {
            bucket& b = buckets[i];
            auto* n = b.first;
            for (unsigned k = 0; k < b.count; ++k, n = n->next) visit(static_cast<T*>(n->value));
        }
    }

private:
    // Leaves the cursor on the match, or where it was when nothing matches.
    static bool search(bucket& b, key_type key) {
        unsigned remembered = b.index;
        b.seek(0);
        auto* n = b.first;
        for (unsigned k = 0; k < b.count; ++k, n = n->next) {
            if (key_equal(key_of(*static_cast<const T*>(n->value)), key)) {
                b.current = n;
                b.index = k;
                return true;
            }
        }
        b.seek(remembered);
        return false;
    }
    static void put_front(bucket& b, T* element) {
        if (b.count != 0) {
            b.index = 0;
            b.current = b.first;
        }
        b.insert(element);
    }
};

}  // namespace yb_charspace

#endif
