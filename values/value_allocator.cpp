// The number values' block allocator: a bounded per-thread free list over
// operator new, emptied by an engine's reset and when the thread ends. A
// block in use is charged to the memory meter; the free list's few blocks
// are not.
#include "values/yb_value_allocator.h"

#include <cstddef>
#include <cstdint>
#include <new>

#include "storage/yb_memory_meter.h"
#include "values/yb_values.h"

namespace yb_charspace {

#if defined(__SANITIZE_ADDRESS__)
#define YB_VALUE_FREE_LIST 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YB_VALUE_FREE_LIST 0
#endif
#endif
#ifndef YB_VALUE_FREE_LIST
#define YB_VALUE_FREE_LIST 1
#endif

namespace {

// Ints and floats share one block size, so either reuses the other's blocks.
constexpr std::size_t value_block_size = sizeof(yb_int) > sizeof(yb_float) ? sizeof(yb_int) : sizeof(yb_float);

#if YB_VALUE_FREE_LIST
// The released blocks of this thread. Trivially destructible, so it stays
// usable after thread-exit cleanup (values freed by static destructors then
// go straight back to the heap).
struct free_blocks {
    void* head;
    std::uint32_t count;
    bool armed;   // the cleanup below is registered
    bool closed;  // the thread is ending: no more caching
};
thread_local free_blocks blocks = {nullptr, 0, false, false};
// Enough for the numbers of a busy statement; more would only pin the heap.
constexpr std::uint32_t free_block_limit = 1024;

struct free_blocks_cleanup {
    ~free_blocks_cleanup() {
        blocks.closed = true;
        empty_value_blocks();
    }
};

void arm_cleanup() {
    static thread_local free_blocks_cleanup cleanup;
    (void)cleanup;
    blocks.armed = true;
}
#endif

}  // namespace

#if YB_VALUE_FREE_LIST
void* take_value_block() {
    if (void* block = blocks.head) {
        charge_block(value_block_size);
        blocks.head = *static_cast<void**>(block);
        --blocks.count;
        return block;
    }
    return charged_new(value_block_size);
}

void give_value_block(void* block) noexcept {
    if (block == nullptr) return;
    credit_block(value_block_size);
    if (blocks.closed || blocks.count >= free_block_limit) {
        ::operator delete(block);
        return;
    }
    if (!blocks.armed) arm_cleanup();
    *static_cast<void**>(block) = blocks.head;
    blocks.head = block;
    ++blocks.count;
}

void empty_value_blocks() noexcept {
    while (blocks.head != nullptr) {
        void* block = blocks.head;
        blocks.head = *static_cast<void**>(block);
        ::operator delete(block);
    }
    blocks.count = 0;
}
#else
void* take_value_block() { return charged_new(value_block_size); }
void give_value_block(void* block) noexcept { charged_delete(block, value_block_size); }
void empty_value_blocks() noexcept {}
#endif

// The number classes' destructors live beside their operator delete, so the
// deleting destructor reaches the free list without a call.
yb_int::~yb_int() = default;
yb_float::~yb_float() = default;

void* yb_int::operator new(std::size_t) { return take_value_block(); }
void yb_int::operator delete(void* block) noexcept { give_value_block(block); }
void* yb_float::operator new(std::size_t) { return take_value_block(); }
void yb_float::operator delete(void* block) noexcept { give_value_block(block); }

}  // namespace yb_charspace
