// A replacement of the global operator new and delete for the test programs
// that watch the heap: it counts the blocks and the bytes held (each block
// at the cost the engine's memory meter gives a block of its size) and the
// highest count of bytes, and can fail the Nth allocation. A test program
// includes it in exactly one source file, since it replaces operator new for
// the whole process.
#ifndef YBASIC_TESTS_UNIT_COUNTING_ALLOCATOR_H
#define YBASIC_TESTS_UNIT_COUNTING_ALLOCATOR_H

#include <cstddef>
#include <cstdlib>
#include <new>

#include "storage/yb_memory_meter.h"

namespace {

// While counting, the allocation whose count reaches `allocation_fail_at`
// throws std::bad_alloc. `live_allocations` counts the blocks not yet
// released and `live_bytes` their cost, so a run can be checked for what it
// leaves behind; `peak_bytes` is the highest `live_bytes` since it was last set.
bool allocation_counting = false;
long long allocation_fail_at = 0;
long long allocations_seen = 0;
long long live_allocations = 0;
long long live_bytes = 0;
long long peak_bytes = 0;

// Each block starts with its size, in a header that keeps the alignment.
constexpr std::size_t block_header = alignof(std::max_align_t);

void* allocate(std::size_t size) {
    if (allocation_counting && ++allocations_seen == allocation_fail_at) throw std::bad_alloc();
    void* block = std::malloc(size + block_header);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    ++live_allocations;
    live_bytes += static_cast<long long>(yb_charspace::block_cost(size));
    if (live_bytes > peak_bytes) peak_bytes = live_bytes;
    return static_cast<char*>(block) + block_header;
}

void release(void* block) noexcept {
    if (block == nullptr) return;
    void* start = static_cast<char*>(block) - block_header;
    --live_allocations;
    live_bytes -= static_cast<long long>(yb_charspace::block_cost(*static_cast<std::size_t*>(start)));
    std::free(start);
}

// Counts the allocations while it lives; fails the Nth (none for 0).
struct allocation_failure {
    explicit allocation_failure(long long n) {
        allocations_seen = 0;
        allocation_fail_at = n;
        allocation_counting = true;
    }
    ~allocation_failure() { allocation_counting = false; }
    allocation_failure(const allocation_failure&) = delete;
    allocation_failure& operator=(const allocation_failure&) = delete;
};

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }

#endif
