// Charged heap blocks: the meter is charged before the heap is asked, and
// credited once the block is back.
#include "storage/yb_memory_meter.h"

namespace yb_charspace {

void* charged_new(std::size_t size) {
    charge_block(size);
    try {
        return ::operator new(size);
    } catch (...) {
        credit_block(size);
        throw;
    }
}

void charged_delete(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    credit_block(size);
    ::operator delete(block);
}

// Out of line, so that a compiler never pairs a charged object's delete with
// the global new inside charged_new.
void* yb_metered::operator new(std::size_t size) { return charged_new(size); }
void yb_metered::operator delete(void* block, std::size_t size) noexcept { charged_delete(block, size); }

}  // namespace yb_charspace
