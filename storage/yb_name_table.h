// The hashed name tables: 111 buckets of cursor lists holding pointers to
// elements the table owns, keyed by name (variables, functions, labels, FOR
// records) or by file number (open files).
#ifndef YBASIC_STORAGE_YB_NAME_TABLE_H
#define YBASIC_STORAGE_YB_NAME_TABLE_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "yb_containers.h"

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
    if (a.length != b.length) return false;
    // Names are short: compared in line, without a library call.
    if (a.length <= 16) {
        for (std::uint32_t i = 0; i < a.length; ++i)
            if (a.data[i] != b.data[i]) return false;
        return true;
    }
    return std::memcmp(a.data, b.data, a.length) == 0;
}
inline bool key_equal(std::int32_t a, std::int32_t b) { return a == b; }

// Keys as the index of a crowded table holds them.
inline std::string_view index_key(yb_text_view key) { return {key.data, key.length}; }
inline std::int32_t index_key(std::int32_t number) { return number; }

template <class T>
class mhashtable {
public:
    using key_type = decltype(key_of(std::declval<const T&>()));
    using bucket = mlist<void*, unsigned>;

    bucket* buckets;
    std::uint8_t bucket_count;
    // Counts the changes of what the table holds (never what a lookup
    // rearranges), so a remembered lookup result can tell it is still valid.
    std::uint64_t generation = 0;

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

    // Buckets of more elements than this are searched through the index.
    static constexpr unsigned crowded_bucket = 16;

    // Puts the element first in its bucket; an element with the same key is
    // taken out and handed back through `displaced`.
    bool replace(key_type key, T* element, T** displaced) {
        ++generation;
        bucket& b = bucket_for(key);
        bool found = search(b, key);
        if (found) {
            void* old = nullptr;
            b.remove(&old);
            if (index_) index_->erase(index_key(key));
            if (displaced) *displaced = static_cast<T*>(old);
        }
        put_front(b, key, element);
        return found;
    }

    void insert_front(key_type key, T* element) {
        ++generation;
        put_front(bucket_for(key), key, element);
    }

    // Takes the element with the key out of its bucket without destroying it.
    T* take(key_type key) {
        ++generation;
        bucket& b = bucket_for(key);
        if (!search(b, key)) return nullptr;
        void* old = nullptr;
        b.remove(&old);
        if (index_) index_->erase(index_key(key));
        return static_cast<T*>(old);
    }

    void clear() {
        ++generation;
        index_.reset();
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
    using node = typename bucket::node;
    using index_type =
        std::unordered_map<decltype(index_key(std::declval<key_type>())), node*>;
    // Every element's node by key, built once a bucket grows crowded
    // (thousands of numbered lines share few buckets) and kept until the table
    // is cleared, so loading and jumping do not slow down with the number of
    // labels. A match in a crowded bucket moves to its front, where the
    // cursor then stands; the order within a bucket means nothing else.
    std::unique_ptr<index_type> index_;

    // Leaves the cursor on the match, or where it was when nothing matches.
    bool search(bucket& b, key_type key) {
        if (index_ && b.count > crowded_bucket) {
            auto entry = index_->find(index_key(key));
            if (entry == index_->end()) return false;
            node* n = entry->second;
            if (n != b.first) {
                n->prev->next = n->next;
                n->next->prev = n->prev;
                n->next = b.first;
                n->prev = b.first->prev;
                b.first->prev->next = n;
                b.first->prev = n;
                b.first = n;
            }
            b.current = n;
            b.index = 0;
            return true;
        }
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
    void put_front(bucket& b, key_type key, T* element) {
        if (b.count != 0) {
            b.index = 0;
            b.current = b.first;
        }
        b.insert(element);
        if (index_) {
            index_->emplace(index_key(key), b.first);
        } else if (b.count > crowded_bucket) {
            index_ = std::make_unique<index_type>();
            for (unsigned i = 0; i < bucket_count; ++i) {
                node* n = buckets[i].first;
                for (unsigned k = 0; k < buckets[i].count; ++k, n = n->next)
                    index_->emplace(index_key(key_of(*static_cast<const T*>(n->value))), n);
            }
        }
    }
};

}  // namespace yb_charspace

#endif
