// The hashed name tables: 111 buckets of cursor lists holding pointers to
// elements the table owns and destroys, keyed by name (variables, functions,
// labels, FOR records) or by file number (open files).
#ifndef YBASIC_STORAGE_YB_NAME_TABLE_H
#define YBASIC_STORAGE_YB_NAME_TABLE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "yb_containers.h"

namespace yb_charspace {

class yb_file_base;

constexpr std::uint8_t name_table_buckets = 111;
// The buckets a light table starts with (see mhashtable), and the elements
// per bucket it holds before it takes its full count.
constexpr std::uint8_t light_table_buckets = 8;
constexpr unsigned light_table_load = 4;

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
    using bucket = mlist<T*, unsigned>;

    std::unique_ptr<bucket[]> buckets;  // null in a light table that has held nothing yet
    std::uint8_t bucket_count;          // the buckets allocated now
    // Counts the changes of what the table holds (never what a lookup
    // rearranges), so a remembered lookup result can tell it is still valid.
    std::uint64_t generation = 0;

    // A table of `count` buckets. A light one (`first_count` not 0) has no
    // buckets until its first element comes, then `first_count` of them
    // until it holds more than light_table_load elements per bucket, and
    // `count` from then on: an engine whose program uses few names stays small.
    explicit mhashtable(std::uint8_t count = name_table_buckets, std::uint8_t first_count = 0)
        : buckets(first_count == 0 ? std::make_unique<bucket[]>(count) : nullptr),
          bucket_count(first_count == 0 ? count : 0),
          full_count_(count),
          first_count_(first_count != 0 && first_count < count ? first_count : count) {}
    mhashtable(const mhashtable&) = delete;
    mhashtable& operator=(const mhashtable&) = delete;
    ~mhashtable() { clear(); }

    bucket& bucket_for(key_type key) {
        if (bucket_count == 0) allocate_buckets();
        return buckets[key_hash(key) % bucket_count];
    }

    T* find(key_type key) {
        if (bucket_count == 0) return nullptr;
        bucket& b = buckets[key_hash(key) % bucket_count];
        return search(b, key) ? b.current->value : nullptr;
    }
    // The elements held.
    std::size_t size() const { return size_; }

    // Buckets of more elements than this are searched through the index.
    static constexpr unsigned crowded_bucket = 16;

    // Every change below either completes or, when an allocation fails,
    // leaves the table as it was: the table takes an element over only once
    // nothing can fail any more, so an element handed in is either in the
    // table or destroyed by its unique_ptr on the way out of the exception.

    // Puts the element, whose key the table does not hold yet, first in its
    // bucket; returns it, now owned by the table.
    T* insert_front(std::unique_ptr<T> element) {
        ++generation;
        const key_type key = key_of(*element);
        put_front(bucket_for(key), key, element.get());
        return element.release();
    }

    // Puts the element first in its bucket; an element with the same key is
    // taken out and handed back to the caller (null when there was none).
    std::unique_ptr<T> replace(std::unique_ptr<T> element) {
        ++generation;
        const key_type key = key_of(*element);
        bucket& b = bucket_for(key);
        if (!search(b, key)) {
            put_front(b, key, element.get());
            element.release();
            return nullptr;
        }
        // The new element takes the old one's node: nothing is allocated
        // except the index entry, whose key is the new element's name.
        node* n = b.current;
        std::unique_ptr<T> displaced(n->value);
        if (index_) index_->erase(index_key(key));
        n->value = element.release();
        if (index_) index_add(key, n);
        move_to_front(b, n);
        return displaced;
    }

    // Takes the element with the key out of its bucket and hands it back
    // (null when there is none).
    std::unique_ptr<T> take(key_type key) {
        ++generation;
        if (bucket_count == 0) return nullptr;
        bucket& b = bucket_for(key);
        if (!search(b, key)) return nullptr;
        T* old = nullptr;
        b.remove(&old);
        --size_;
        if (index_) index_->erase(index_key(key));
        return std::unique_ptr<T>(old);
    }

    // Destroys the element with the key; false when there is none.
    bool erase(key_type key) { return take(key) != nullptr; }

    // Destroys every element.
    void clear() {
        ++generation;
        index_.reset();
        size_ = 0;
        index_retry_size_ = 0;
        for (unsigned i = 0; i < bucket_count; ++i) {
            bucket& b = buckets[i];
            for (unsigned n = b.count; n > 0; --n) {
                T* element = nullptr;
                b.remove(&element);
                std::unique_ptr<T> gone(element);
            }
            b.clear();  // the bucket's spare node
        }
    }

    // True while the crowded buckets are searched through the index.
    bool indexed() const { return index_ != nullptr; }

    // Calls `visit` on every element, bucket by bucket, first to last.
    template <class F>
    void for_each(F visit) {
        for (unsigned i = 0; i < bucket_count; ++i) {
            bucket& b = buckets[i];
            auto* n = b.first;
            for (unsigned k = 0; k < b.count; ++k, n = n->next) visit(n->value);
        }
    }

private:
    using node = typename bucket::node;
    using index_key_type = decltype(index_key(std::declval<key_type>()));
    using index_type =
        std::unordered_map<index_key_type, node*, std::hash<index_key_type>, std::equal_to<index_key_type>,
                           yb_metered_allocator<std::pair<const index_key_type, node*>>>;
    // Every element's node by key, built once a bucket grows crowded
    // (thousands of numbered lines share few buckets) and kept until the table
    // is cleared, so loading and jumping do not slow down with the number of
    // labels. A match in a crowded bucket moves to its front, where the
    // cursor then stands; the order within a bucket means nothing else.
    // The index only speeds searches up: when it cannot take an entry for
    // want of memory it is dropped, the buckets are searched one by one, and
    // an insert into a crowded bucket builds it again once the table has
    // grown to twice the elements it held then, so that a heap that stays
    // short does not make every insert rebuild it in vain.
    std::unique_ptr<index_type> index_;
    std::size_t size_ = 0;              // elements held
    std::size_t index_retry_size_ = 0;  // the size the next build waits for
    std::uint8_t full_count_;
    std::uint8_t first_count_;

    void allocate_buckets() {
        buckets = std::make_unique<bucket[]>(first_count_);
        bucket_count = first_count_;
    }

    // A light table that has outgrown its first buckets takes its full
    // count, every element linked into its new bucket. Without the memory
    // for the new nodes it stays as it is, only slower to search.
    void take_full_count() noexcept {
        try {
            auto larger = std::make_unique<bucket[]>(full_count_);
            for (unsigned i = 0; i < bucket_count; ++i) {
                node* n = buckets[i].first;
                for (unsigned k = 0; k < buckets[i].count; ++k, n = n->next) {
                    bucket& b = larger[key_hash(key_of(*n->value)) % full_count_];
                    if (b.count != 0) {
                        b.index = 0;
                        b.current = b.first;
                    }
                    b.insert(n->value);
                }
            }
            buckets = std::move(larger);
            bucket_count = full_count_;
            // The index held the old nodes; a crowded bucket builds it again.
            index_.reset();
            index_retry_size_ = 0;
        } catch (...) {
        }
    }

    void index_failed() noexcept {
        index_.reset();
        index_retry_size_ = size_ * 2;
    }

    // Relinks a node of the bucket as its first; the cursor stands on it.
    static void move_to_front(bucket& b, node* n) {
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
    }

    // Leaves the cursor on the match, or where it was when nothing matches.
    bool search(bucket& b, key_type key) {
        if (index_ && b.count > crowded_bucket) {
            auto entry = index_->find(index_key(key));
            if (entry == index_->end()) return false;
            move_to_front(b, entry->second);
            return true;
        }
        unsigned remembered = b.index;
        b.seek(0);
        auto* n = b.first;
        for (unsigned k = 0; k < b.count; ++k, n = n->next) {
            if (key_equal(key_of(*n->value), key)) {
                b.current = n;
                b.index = k;
                return true;
            }
        }
        b.seek(remembered);
        return false;
    }

    void index_add(key_type key, node* n) noexcept {
        try {
            index_->emplace(index_key(key), n);
        } catch (...) {
            index_failed();
        }
    }

    // Links the element first in its bucket. Only the node's allocation can
    // fail, and it fails before anything changes.
    void put_front(bucket& b, key_type key, T* element) {
        if (b.count != 0) {
            b.index = 0;
            b.current = b.first;
        }
        b.insert(element);
        ++size_;
        if (bucket_count < full_count_ && size_ > std::size_t(light_table_load) * bucket_count) {
            take_full_count();
            return;
        }
        if (index_) {
            index_add(key, b.first);
        } else if (b.count > crowded_bucket && size_ >= index_retry_size_) {
            try {
                auto built = std::make_unique<index_type>();
                for (unsigned i = 0; i < bucket_count; ++i) {
                    node* n = buckets[i].first;
                    for (unsigned k = 0; k < buckets[i].count; ++k, n = n->next)
                        built->emplace(index_key(key_of(*n->value)), n);
                }
                index_ = std::move(built);
            } catch (...) {
                index_failed();
            }
        }
    }
};

}  // namespace yb_charspace

#endif
