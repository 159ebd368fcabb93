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

void grow_charged(std::string& text, std::size_t extra, std::uint64_t& charged) {
    const std::size_t need = text.size() + extra;
    if (need <= text.capacity()) return;
    // Twice the room, as the string would grow, unless the budget cannot hold it.
    const std::size_t doubled = need > 2 * text.capacity() ? need : 2 * text.capacity();
    const auto want = static_cast<std::size_t>(room_to_ask(need + 1, std::uint64_t(doubled) + 1) - 1);
    // The old block and the new one are both held while the text is copied.
    const std::uint64_t expected = block_cost(std::uint64_t(want) + 1);
    charge_cost(expected);
    const std::uint64_t old_cost = string_block_cost(text);
    // A fresh string is given the room asked for; reserve on the old one
    // would double it whatever was asked.
    try {
        std::string grown;
        grown.reserve(want);
        grown.append(text);
        text.swap(grown);
    } catch (...) {
        credit_cost(expected);
        throw;
    }
    const std::uint64_t now = string_block_cost(text);
    if (now < expected) credit_cost(expected - now);
    if (now > expected) charge_cost_held(now - expected);
    credit_cost(old_cost);
    charged += now - old_cost;
}

// Out of line, so that a compiler never pairs a charged object's delete with
// the global new inside charged_new.
void* yb_metered::operator new(std::size_t size) { return charged_new(size); }
void yb_metered::operator delete(void* block, std::size_t size) noexcept { charged_delete(block, size); }

}  // namespace yb_charspace
