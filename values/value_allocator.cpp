// The value objects' block allocator: for each of the two block sizes (a
// number, a string object) and for three sizes of short texts a bounded
// per-thread free list over operator new, emptied by an engine's reset and
// when the thread ends. A block in use is charged to the memory meter; the
// free lists' few blocks are not.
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
// Short texts in the three block sizes of text_block_bytes, one free list
// each; every text block is allocated rounded up to its size, so any block
// released with a count of a size class holds that class's size.
constexpr std::uint32_t text_block_sizes[] = {24, 40, 56};
constexpr int text_classes = 3;
thread_local free_blocks text_blocks[text_classes] = {
    {nullptr, 0, false}, {nullptr, 0, false}, {nullptr, 0, false}};
// The size class of a text of `count` bytes; -1 past the largest.
inline int text_class(std::uint32_t count) {
    return count <= text_block_sizes[0]   ? 0
           : count <= text_block_sizes[1] ? 1
           : count <= text_block_sizes[2] ? 2
                                          : -1;
}
static_assert(text_block_bytes(1) == 24 && text_block_bytes(25) == 40 && text_block_bytes(41) == 56 &&
                  text_block_bytes(57) == 57,
              "the classes are text_block_bytes's sizes");
static_assert(block_cost(24) == block_cost(1) && block_cost(40) == block_cost(25) &&
                  block_cost(56) == block_cost(41),
              "a class's block costs what its smallest text costs");
thread_local bool cleanup_armed = false;
// Enough for the values of a busy statement; more would only pin the heap.
constexpr std::uint32_t free_block_limit = 1024;
constexpr std::uint32_t free_text_block_limit = 256;

struct free_blocks_cleanup {
    ~free_blocks_cleanup() {
        number_blocks.closed = string_blocks.closed = true;
        for (free_blocks& blocks : text_blocks) blocks.closed = true;
        empty_value_blocks();
    }
};

void arm_cleanup() {
    static thread_local free_blocks_cleanup cleanup;
    (void)cleanup;
    cleanup_armed = true;
}

// A block charged as one of `charged` bytes, of `size` bytes when the heap
// is asked.
void* take_block_charged(free_blocks& blocks, std::size_t charged, std::size_t size) {
    charge_block(charged);
    if (void* block = blocks.head) {
        blocks.head = *static_cast<void**>(block);
        --blocks.count;
        return block;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        credit_block(charged);
        throw;
    }
}

void* take_block(free_blocks& blocks, std::size_t size) { return take_block_charged(blocks, size, size); }

void give_block(free_blocks& blocks, void* block, std::size_t size,
                std::uint32_t limit = free_block_limit) noexcept {
    if (block == nullptr) return;
    credit_block(size);
    if (blocks.closed || blocks.count >= limit) {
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
    for (free_blocks& blocks : text_blocks) blocks.empty();
}

// A text block of a size class comes from its free list; the charge is that
// of `count` bytes, as for any text, whatever block serves it. A block goes
// back to the class of the count it is released with, which is never more
// than it was allocated with.
char* take_text_block(std::uint32_t count) {
    const int size_class = text_class(count);
    if (size_class < 0 || count == 0) return yb_text_store::allocate(count);
    return static_cast<char*>(take_block_charged(text_blocks[size_class], count, text_block_sizes[size_class]));
}
void give_text_block(char* block, std::uint32_t count) noexcept {
    const int size_class = text_class(count);
    if (size_class < 0) {
        yb_text_store::release(block, count);
        return;
    }
    give_block(text_blocks[size_class], block, count, free_text_block_limit);
}
void* yb_str::operator new(std::size_t) { return take_block(string_blocks, string_block_size); }
void yb_str::operator delete(void* block) noexcept { give_block(string_blocks, block, string_block_size); }
#else
char* take_text_block(std::uint32_t count) { return yb_text_store::allocate(count); }
void give_text_block(char* block, std::uint32_t count) noexcept { yb_text_store::release(block, count); }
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
yb_str::~yb_str() { release_text(); }

void* yb_int::operator new(std::size_t) { return take_value_block(); }
void yb_int::operator delete(void* block) noexcept { give_value_block(block); }
void* yb_float::operator new(std::size_t) { return take_value_block(); }
void yb_float::operator delete(void* block) noexcept { give_value_block(block); }

}  // namespace yb_charspace
