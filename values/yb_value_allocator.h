// The allocator behind the value objects: one block size for yb_int and
// yb_float, one for yb_str objects, each with a bounded per-thread free list
// of released blocks, so that the values an expression creates and drops
// rarely reach the heap.
#ifndef YBASIC_VALUES_YB_VALUE_ALLOCATOR_H
#define YBASIC_VALUES_YB_VALUE_ALLOCATOR_H

#include <cstddef>
#include <cstdint>

#include "../storage/yb_memory_meter.h"
#include "yb_values.h"

namespace yb_charspace {

// Ints and floats share one block size, so either reuses the other's blocks.
constexpr std::size_t number_value_block_size = sizeof(yb_int) > sizeof(yb_float) ? sizeof(yb_int)
                                                                                  : sizeof(yb_float);

// A block for one number value: from this thread's free list when it has one.
// Throws std::bad_alloc as operator new does.
void* take_value_block();
// Gives a block of take_value_block back (null is ignored). In a sanitizer
// build both go straight to the heap, so every block is checked.
void give_value_block(void* block) noexcept;
// Error 107 where making a number value object would raise it: its block
// does not fit beside what the budget holds. A number kept by value where a
// value object used to be made holds the budget to the same place.
inline void require_number_room() {
    if (!block_fits(number_value_block_size)) throw_error(err_memory_budget);
}
// A text block of `count` bytes (null for 0), charged as yb_text_store's
// are: from this thread's free list of its size when it is short. Any text
// block may be given back, with the count it is released as (at most the
// count it was taken with); the two sides mix with yb_text_store's own.
char* take_text_block(std::uint32_t count);
void give_text_block(char* block, std::uint32_t count) noexcept;
// Frees the blocks this thread's free lists hold (reset calls it, so a
// program's values do not keep the heap pinned after it).
void empty_value_blocks() noexcept;

}  // namespace yb_charspace

#endif
