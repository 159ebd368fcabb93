// The value objects' block allocator: for each of the two block sizes (a
// number, a string object) a bounded per-thread free list over operator new,
// emptied by an engine's reset and when the thread ends. A block in use is
// charged to the memory meter; the free lists' few blocks are not.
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

constexpr std::size_t number_block_size = number_value_block_size;
constexpr std::size_t string_block_size = sizeof(yb_str);

#if YB_VALUE_FREE_LIST
// The released blocks of one size on this thread. Trivially destructible, so
// it stays usable after thread-exit cleanup (values freed by static
// destructors then go straight back to the heap).
struct free_blocks {
    void* head;
    std::uint32_t count;
    bool closed;  // the thread is ending: no more caching

    void empty() noexcept {
        while (head != nullptr) {
            void* block = head;
            head = *static_cast<void**>(block);
            ::operator delete(block);
        }
        count = 0;
    }
};
thread_local free_blocks number_blocks = {nullptr, 0, false};
thread_local free_blocks string_blocks = {nullptr, 0, false};
thread_local bool cleanup_armed = false;
// Enough for the values of a busy statement; more would only pin the heap.
constexpr std::uint32_t free_block_limit = 1024;

struct free_blocks_cleanup {
    ~free_blocks_cleanup() {
        number_blocks.closed = string_blocks.closed = true;
        empty_value_blocks();
    }
};

void arm_cleanup() {
    static thread_local free_blocks_cleanup cleanup;
    (void)cleanup;
    cleanup_armed = true;
}

void* take_block(free_blocks& blocks, std::size_t size) {
    if (void* block = blocks.head) {
        charge_block(size);
        blocks.head = *static_cast<void**>(block);
        --blocks.count;
        return block;
    }
    return charged_new(size);
}

void give_block(free_blocks& blocks, void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    credit_block(size);
    if (blocks.closed || blocks.count >= free_block_limit) {
        ::operator delete(block);
        return;
    }
    if (!cleanup_armed) arm_cleanup();
    *static_cast<void**>(block) = blocks.head;
    blocks.head = block;
    ++blocks.count;
}
#endif

}  // namespace

#if YB_VALUE_FREE_LIST
void* take_value_block() { return take_block(number_blocks, number_block_size); }
void give_value_block(void* block) noexcept { give_block(number_blocks, block, number_block_size); }
void empty_value_blocks() noexcept {
    number_blocks.empty();
    string_blocks.empty();
}
void* yb_str::operator new(std::size_t) { return take_block(string_blocks, string_block_size); }
void yb_str::operator delete(void* block) noexcept { give_block(string_blocks, block, string_block_size); }
#else
void* take_value_block() { return charged_new(number_block_size); }
void give_value_block(void* block) noexcept { charged_delete(block, number_block_size); }
void empty_value_blocks() noexcept {}
void* yb_str::operator new(std::size_t) { return charged_new(string_block_size); }
void yb_str::operator delete(void* block) noexcept { charged_delete(block, string_block_size); }
#endif

// The value classes' destructors live beside their operator delete, so the
// deleting destructor reaches the free list without a call.
yb_int::~yb_int() = default;
yb_float::~yb_float() = default;
yb_str::~yb_str() { forget_room(); }

void* yb_int::operator new(std::size_t) { return take_value_block(); }
void yb_int::operator delete(void* block) noexcept { give_value_block(block); }
void* yb_float::operator new(std::size_t) { return take_value_block(); }
void yb_float::operator delete(void* block) noexcept { give_value_block(block); }

}  // namespace yb_charspace
