// The allocator behind the value objects: one block size for yb_int and
// yb_float, one for yb_str objects, each with a bounded per-thread free list
// of released blocks, so that the values an expression creates and drops
// rarely reach the heap.
#ifndef YBASIC_VALUES_YB_VALUE_ALLOCATOR_H
#define YBASIC_VALUES_YB_VALUE_ALLOCATOR_H

namespace yb_charspace {

// A block for one number value: from this thread's free list when it has one.
// Throws std::bad_alloc as operator new does.
void* take_value_block();
// Gives a block of take_value_block back (null is ignored). In a sanitizer
// build both go straight to the heap, so every block is checked.
void give_value_block(void* block) noexcept;
// Error 107 where making a number value object would raise it: its block
// does not fit beside what the budget holds. A number kept by value where a
// value object used to be made holds the budget to the same place.
void require_number_room();
// Frees the blocks this thread's free lists hold (reset calls it, so a
// program's values do not keep the heap pinned after it).
void empty_value_blocks() noexcept;

}  // namespace yb_charspace

#endif
