// The engine's own containers: the exact-size element store with its vector
// layer (names, texts, dimension lists), the circular list with a cursor that
// holds the name-table buckets, and the stack of GOSUB return points.
#ifndef YBASIC_STORAGE_YB_CONTAINERS_H
#define YBASIC_STORAGE_YB_CONTAINERS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "yb_memory_meter.h"

namespace yb_charspace {

// Longest text the bounded copy keeps, without its terminating NUL.
constexpr unsigned max_text_chars = 4095;

// A (pointer, length) view of a counted text; the length counts the NUL.
struct yb_text_view {
    const char* data;
    std::uint32_t length;
};

// The view of a NUL-terminated text, its NUL counted; a null text is the
// empty view, which names nothing.
inline yb_text_view c_text_view(const char* text) {
    if (text == nullptr) return {nullptr, 0};
    return {text, static_cast<std::uint32_t>(std::strlen(text) + 1)};
}

template <class T, class C>
class mstore_basestore {
public:
    using element_type = T;
    using count_type = C;
    T* data = nullptr;
    C length = 0;
};

// The element store's allocator: the one place its arrays are allocated and
// released, each charged to the memory meter for as long as it is held. The
// arrays are the store's own raw storage (data, length), held without a
// unique_ptr so that texts and vectors stay two words and a text buffer is
// not zeroed before it is written. Public, so that code building a text in
// place (a join) allocates what the store will release; `count` at release
// is the count the block was allocated with.
// The bytes a text block of `count` bytes is allocated with: short texts are
// rounded up to the most a heap block of the same cost holds (24, 40 or 56
// bytes), so that any text block released with a count of at most the one it
// was allocated with can serve another text of that count.
constexpr std::size_t text_block_bytes(std::size_t count) {
    return count <= 24 ? 24 : count <= 40 ? 40 : count <= 56 ? 56 : count;
}

template <class T, class C>
class mstore_dynamicallocbase : public mstore_basestore<T, C> {
public:
    static T* allocate(C count) {
        if (count == 0) return nullptr;
        // Texts are plain heap blocks, so that a string value may hand its
        // text to the value allocator's free list, or take one from it.
        if constexpr (std::is_same_v<T, char>) {
            charge_block(count);
            try {
                return static_cast<char*>(::operator new(text_block_bytes(count)));
            } catch (...) {
                credit_block(count);
                throw;
            }
        }
        charge_block(std::uint64_t(count) * sizeof(T));
        try {
            return new T[count];
        } catch (...) {
            credit_block(std::uint64_t(count) * sizeof(T));
            throw;
        }
    }
    static void release(T* block, C count) noexcept {
        if (block == nullptr) return;
        if constexpr (std::is_same_v<T, char>) {
            charged_delete(block, count);
            return;
        }
        credit_block(std::uint64_t(count) * sizeof(T));
        delete[] block;
    }
};

// Owns exactly `length` elements; every change of length reallocates.
template <class T, class C>
class mstore_dynamicalloc : public mstore_dynamicallocbase<T, C> {
protected:
    // Replaces the array by `count` elements copied from `source`.
    void store_copy(const T* source, C count) {
        T* fresh = this->allocate(count);
        for (C i = 0; i < count; ++i) fresh[i] = source[i];
        this->release(this->data, this->length);
        this->data = fresh;
        this->length = count;
    }
    // Replaces the array by the old elements followed by `count` new ones.
    void store_append(const T* source, C count) {
        C total = this->length + count;
        T* fresh = this->allocate(total);
        for (C i = 0; i < this->length; ++i) fresh[i] = this->data[i];
        for (C i = 0; i < count; ++i) fresh[this->length + i] = source[i];
        this->release(this->data, this->length);
        this->data = fresh;
        this->length = total;
    }
    void store_clear() {
        this->release(this->data, this->length);
        this->data = nullptr;
        this->length = 0;
    }
};

template <class S>
class mvect_common : public S {
public:
    using T = typename S::element_type;
    using C = typename S::count_type;

    mvect_common() = default;
    mvect_common(const mvect_common& other) : S() { this->store_copy(other.data, other.length); }
    mvect_common(const T* elements, C count) { this->store_copy(elements, count); }
    mvect_common& operator=(const mvect_common& other) {
        copy_from(other);
        return *this;
    }
    ~mvect_common() { this->release(this->data, this->length); }

    void copy_from(const mvect_common& other) {
        if (&other != this) this->store_copy(other.data, other.length);
    }
    void assign(const T* elements, C count) { this->store_copy(elements, count); }
    void append(const T* elements, C count) { this->store_append(elements, count); }
    void clear() { this->store_clear(); }

    // Takes over the other's array, leaving it empty.
    void take(mvect_common& other) {
        if (&other == this) return;
        this->release(this->data, this->length);
        this->data = other.data;
        this->length = other.length;
        other.data = nullptr;
        other.length = 0;
    }

    bool equal(const mvect_common& other) const {
        if (this->length != other.length) return false;
        for (C i = 0; i < this->length; ++i)
            if (!(this->data[i] == other.data[i])) return false;
        return true;
    }
    bool differ(const mvect_common& other) const { return !equal(other); }
};

using yb_text_store = mvect_common<mstore_dynamicalloc<char, unsigned>>;
using yb_index_vector = mvect_common<mstore_dynamicalloc<std::uint32_t, unsigned>>;

// A name or text: the NUL is stored and counted in `length`.
class yb_type_name : public yb_text_store {
public:
    yb_type_name() = default;
    yb_type_name(const yb_type_name&) = default;
    yb_type_name& operator=(const yb_type_name&) = default;
    // The bounded copy: at most max_text_chars characters, then the NUL.
    explicit yb_type_name(const char* text) { assign_bounded(text); }
    // An exact copy of a counted text (a token text, a view of a name).
    explicit yb_type_name(yb_text_view view) { assign(view.data, view.length); }

    void assign_bounded(const char* text) {
        unsigned count = 0;
        while (count < max_text_chars && text[count] != '\0') ++count;
        char* fresh = allocate(count + 1);
        std::memcpy(fresh, text, count);
        fresh[count] = '\0';
        release(data, length);
        data = fresh;
        length = count + 1;
    }
    yb_text_view view() const { return {data, length}; }
    // The text for C string use; "" for a name without storage.
    const char* c_str() const { return data ? data : ""; }
};

// Circular doubly linked list with a cursor; owns its nodes and their values.
template <class T, class C>
class mlist {
public:
    // Charged to the memory meter: a stack or table of many entries is
    // program memory like any other.
    struct node : yb_metered {
        T value;
        node* next;
        node* prev;
    };

    C count = 0;
    C index = 0;
    node* first = nullptr;
    node* current = nullptr;

    mlist() = default;
    mlist(const mlist&) = delete;
    mlist& operator=(const mlist&) = delete;
    virtual ~mlist() { clear(); }

    // Places a copy of the value before the cursor; the cursor stays on its element.
    void insert(const T& value) {
        // The spare node, or a new one; once linked in, the list owns it.
        // The value is copied before the node leaves the unique_ptr, so a
        // copy that throws leaks nothing.
        if (spare_ == nullptr) spare_ = std::make_unique<node>();
        spare_->value = value;
        node* fresh = spare_.release();
        if (count == 0) {
            fresh->next = fresh->prev = fresh;
            first = current = fresh;
            count = 1;
            index = 0;
            return;
        }
        fresh->next = current;
        fresh->prev = current->prev;
        current->prev->next = fresh;
        current->prev = fresh;
        ++index;
        if (first == current) first = fresh;
        ++count;
    }

    // Unlinks the cursor element; its successor (or, for the last element,
    // its predecessor) becomes the cursor.
    bool remove(T* destination = nullptr) {
        if (count == 0) return false;
        --count;
        node* gone = current;
        node* cursor = nullptr;
        if (count == 0) {
            first = nullptr;
            index = 0;
        } else if (gone->next == first) {
            cursor = gone->prev;
            --index;
        } else {
            cursor = gone->next;
            if (gone == first) first = gone->next;
        }
        if (destination) *destination = gone->value;
        gone->prev->next = gone->next;
        gone->next->prev = gone->prev;
        // One node is kept for the next insert: a stack that is pushed and
        // popped in a loop (GOSUB and RETURN) then allocates nothing.
        std::unique_ptr<node> unlinked(gone);
        if (spare_ == nullptr) spare_ = std::move(unlinked);
        current = cursor;
        return true;
    }

    // Moves the cursor to `target` along the shortest of three walks.
    void seek(C target) {
        if (count == 0) return;
        if (target == 0) {
            index = 0;
            current = first;
            return;
        }
        if (target >= count) target = count - 1;
        C from_cursor = target > index ? target - index : index - target;
        C forward = target;
        C backward = count - target;
        C from_first = backward < forward ? backward : forward;
        if (from_first < from_cursor) {
            node* walk = first;
            if (backward < forward)
                for (C i = 0; i < backward; ++i) walk = walk->prev;
            else
                for (C i = 0; i < forward; ++i) walk = walk->next;
            current = walk;
        } else if (target > index) {
            for (C i = 0; i < from_cursor; ++i) current = current->next;
        } else {
            for (C i = 0; i < from_cursor; ++i) current = current->prev;
        }
        index = target;
    }

    // Removes every element and frees the spare node too.
    void clear() {
        while (remove()) {
        }
        spare_.reset();
    }

protected:
    // The spare node, made when there is none, for a value written in place
    // before the node is linked in. Out of memory, nothing has changed.
    T& spare_value() {
        if (spare_ == nullptr) spare_ = std::make_unique<node>();
        return spare_->value;
    }
    // Links the spare node in as the first element, which becomes the cursor.
    void link_spare_first() noexcept {
        node* fresh = spare_.release();
        if (count == 0) {
            fresh->next = fresh->prev = fresh;
        } else {
            fresh->next = first;
            fresh->prev = first->prev;
            first->prev->next = fresh;
            first->prev = fresh;
        }
        first = current = fresh;
        index = 0;
        ++count;
    }
    // Unlinks the first element, whose successor becomes the first and the
    // cursor; its node is kept as the spare when there is none.
    void unlink_first() noexcept {
        node* gone = first;
        if (--count == 0) {
            first = current = nullptr;
        } else {
            gone->prev->next = gone->next;
            gone->next->prev = gone->prev;
            first = current = gone->next;
        }
        index = 0;
        std::unique_ptr<node> unlinked(gone);
        if (spare_ == nullptr) spare_ = std::move(unlinked);
    }

private:
    std::unique_ptr<node> spare_;  // an unlinked node for the next insert
};

// Stack on a list: the top is always both `first` and `current`.
template <class T, class C>
class mstack : public mlist<T, C> {
public:
    void push(const T& value) {
        this->insert(value);
        if (this->current != this->first) {
            this->current = this->current->prev;
            --this->index;
        }
    }
    bool pop(T* destination = nullptr) { return this->remove(destination); }

    // Pushes a value that `fill` writes into the node in place (the spare
    // node or a new one), so nothing is built or copied around the push.
    // `fill` must not throw; out of memory, the stack stays as it was.
    template <class F>
    void push_in_place(F&& fill) {
        fill(this->spare_value());
        this->link_spare_first();
    }
    // Drops the top, which must exist, keeping its node for the next push.
    void drop_top() noexcept { this->unlink_first(); }
};

}  // namespace yb_charspace

#endif
