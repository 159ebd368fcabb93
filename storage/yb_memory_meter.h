// The memory meter: what a program makes its engine hold, counted as it is
// allocated and freed. While an engine call is in progress (run, load, reset,
// host access) the engine's meter is this thread's current one; every block
// the program's state takes (texts, values, variables, records, table nodes,
// argument storage) is charged to it before it is allocated, error 107 when
// it would not fit in the budget, and credited back when it is freed.
#ifndef YBASIC_STORAGE_YB_MEMORY_METER_H
#define YBASIC_STORAGE_YB_MEMORY_METER_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "../engine/yb_errors.h"

namespace yb_charspace {

struct yb_memory_meter {
    std::uint64_t budget = 0;  // 0: no budget
    std::uint64_t in_use = 0;
    // The budget as the most in_use may reach: the largest value for none.
    std::uint64_t limit = UINT64_MAX;

    void set_budget(std::uint64_t bytes) {
        budget = bytes;
        limit = bytes != 0 ? bytes : UINT64_MAX;
    }
    // True when `cost` more bytes stay within the budget.
    bool fits(std::uint64_t cost) const { return in_use <= limit && cost <= limit - in_use; }
    void charge(std::uint64_t cost) {
        if (!fits(cost)) throw_error(err_memory_budget);
        in_use += cost;
    }
    void credit(std::uint64_t cost) noexcept { in_use = in_use > cost ? in_use - cost : 0; }
};

// The meter of the engine whose call is in progress on this thread; null
// outside every engine call, when nothing is charged.
inline thread_local yb_memory_meter* current_memory_meter = nullptr;

// What a heap block of `bytes` really costs: a 64-bit malloc's 8-byte header,
// rounding to 16 bytes and its 32-byte smallest block.
constexpr std::uint64_t block_cost(std::uint64_t bytes) {
    return bytes <= 24 ? 32 : (bytes + 8 + 15) & ~std::uint64_t(15);
}

// Charges a block of `bytes` to the current meter (error 107 when over budget).
inline void charge_block(std::uint64_t bytes) {
    if (yb_memory_meter* meter = current_memory_meter) meter->charge(block_cost(bytes));
}
// Credits a block charge_block charged.
inline void credit_block(std::uint64_t bytes) noexcept {
    if (yb_memory_meter* meter = current_memory_meter) meter->credit(block_cost(bytes));
}
// Charges and credits an amount already in bytes of cost (a sum of block costs).
inline void charge_cost(std::uint64_t cost) {
    if (yb_memory_meter* meter = current_memory_meter) meter->charge(cost);
}
// For a block that is already held: charged whatever the budget says.
inline void charge_cost_held(std::uint64_t cost) noexcept {
    if (yb_memory_meter* meter = current_memory_meter) meter->in_use += cost;
}
inline void credit_cost(std::uint64_t cost) noexcept {
    if (yb_memory_meter* meter = current_memory_meter) meter->credit(cost);
}
// True when `cost` more (or a block of `bytes`) would fit beside what the
// current meter holds.
inline bool cost_fits(std::uint64_t cost) {
    const yb_memory_meter* meter = current_memory_meter;
    return meter == nullptr || meter->fits(cost);
}
inline bool block_fits(std::uint64_t bytes) { return cost_fits(block_cost(bytes)); }

// The room to ask for when a text of `need` bytes outgrows its block:
// `doubled` when the budget holds it beside everything held, else half of
// what the budget has left beyond `need`, so that a text growing near the
// budget is copied only a few more times before the budget refuses it.
inline std::uint64_t room_to_ask(std::uint64_t need, std::uint64_t doubled) {
    if (block_fits(doubled)) return doubled;
    const yb_memory_meter& meter = *current_memory_meter;  // a budget refused `doubled`
    const std::uint64_t left = meter.budget > meter.in_use ? meter.budget - meter.in_use : 0;
    const std::uint64_t half = left > need ? need + (left - need) / 2 : need;
    return half < doubled && block_fits(half) ? half : need;
}

// Makes a meter current for the life of the scope; scopes nest, so a host
// callback may call into another engine.
class yb_meter_scope {
public:
    explicit yb_meter_scope(yb_memory_meter* meter) : previous_(current_memory_meter) {
        current_memory_meter = meter;
    }
    ~yb_meter_scope() { current_memory_meter = previous_; }
    yb_meter_scope(const yb_meter_scope&) = delete;
    yb_meter_scope& operator=(const yb_meter_scope&) = delete;

private:
    yb_memory_meter* previous_;
};

// A charge held for the life of the scope, for blocks a library type
// allocates (charged before they are made, credited after they have gone).
class yb_scoped_charge {
public:
    explicit yb_scoped_charge(std::uint64_t cost) : cost_(cost) { charge_cost(cost); }
    ~yb_scoped_charge() { credit_cost(cost_); }
    yb_scoped_charge(const yb_scoped_charge&) = delete;
    yb_scoped_charge& operator=(const yb_scoped_charge&) = delete;

private:
    std::uint64_t cost_;
};

// A heap block of `size` bytes charged to the current meter before it is
// allocated, and its release with the credit.
void* charged_new(std::size_t size);
void charged_delete(void* block, std::size_t size) noexcept;

// What a std::string's heap block costs; nothing while it holds its text in itself.
inline std::uint64_t string_block_cost(const std::string& text) {
    return text.capacity() > std::string().capacity() ? block_cost(std::uint64_t(text.capacity()) + 1) : 0;
}
// Makes room in `text` for `extra` more bytes, the new block charged in full
// before it is allocated (error 107 over the budget) and the old one credited
// once it has gone; `charged` keeps the text's charge.
void grow_charged(std::string& text, std::size_t extra, std::uint64_t& charged);

// A text charged as it grows through grow_charged and credited when it goes.
struct yb_charged_text {
    std::string text;
    std::uint64_t charged = 0;
    yb_charged_text() = default;
    yb_charged_text(const yb_charged_text&) = delete;
    yb_charged_text& operator=(const yb_charged_text&) = delete;
    ~yb_charged_text() { credit_cost(charged); }
    void append(const char* bytes, std::size_t count) {
        grow_charged(text, count, charged);
        text.append(bytes, count);
    }
};

// A base for classes whose heap objects are charged: the object's size is
// charged as it is allocated and credited as it is deleted. A class deleted
// through a base pointer needs a virtual destructor, so the size is its own.
struct yb_metered {
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
};

// A standard allocator whose blocks are charged, for the library containers
// that hold a program's state (the name tables' indexes).
template <class T>
struct yb_metered_allocator {
    using value_type = T;
    yb_metered_allocator() = default;
    template <class U>
    yb_metered_allocator(const yb_metered_allocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(charged_new(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) noexcept { charged_delete(block, n * sizeof(T)); }
    template <class U>
    bool operator==(const yb_metered_allocator<U>&) const noexcept {
        return true;
    }
    template <class U>
    bool operator!=(const yb_metered_allocator<U>&) const noexcept {
        return false;
    }
};

}  // namespace yb_charspace

#endif
