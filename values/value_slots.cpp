// Value slots: the single-value result slot that every operation producing a
// value fills, and the slot array that holds an array variable's elements.
#include <memory>
#include <new>

#include "engine/yb_errors.h"
#include "values/yb_operand.h"
#include "values/yb_values.h"

namespace yb_charspace {

// The slot owns `value` from the call on, so a fault leaks nothing: both
// values are destroyed before error 78 is raised (once, when they are the
// same object).
void store_into_filled_slot(yb_var** slot, yb_value_ptr& value) {
    yb_value_ptr old = take_value(slot);
    if (value == nullptr) return;
    if (value == old) static_cast<void>(value.release());
    value.reset();
    throw_error(err_slot_not_clear_store);
}

// Storage that cannot be had is the program's fault (too big a DIM), not
// the engine's: error 59.
yb_value_slots::yb_value_slots(std::uint32_t n) {
    // Charged before it is allocated: over the budget, error 107.
    charge_block(std::uint64_t(n) * sizeof(yb_var*));
    try {
        slots = std::make_unique<yb_var*[]>(n);
    } catch (const std::bad_alloc&) {
        credit_block(std::uint64_t(n) * sizeof(yb_var*));
        throw_error(err_dimension_too_big);
    }
    count = n;
    held = n;
}

bool yb_value_slots::release_values(std::uint32_t most) {
    const std::uint32_t end = held;
    const std::uint32_t begin = end > most ? end - most : 0;
    for (std::uint32_t i = end; i > begin; --i) release_slot(&slots[i - 1]);
    held = begin;
    return held == 0;
}

yb_value_slots::~yb_value_slots() {
    for (std::uint32_t i = 0; i < held; ++i) release_slot(&slots[i]);
    if (slots != nullptr) credit_block(std::uint64_t(count) * sizeof(yb_var*));
}

void yb_operand::make_string_object() {
    if (borrowed != nullptr) {
        object = borrowed->clone();
        borrowed = nullptr;
        return;
    }
    object = make_str(literal_length, literal);
    literal_length = 0;
}

bool compare_objects(yb_operand& left, yb_operand& right, std::int32_t relation) {
    yb_text_view l;
    yb_text_view r;
    if (left.string_text(l) && right.string_text(r)) return relate_texts(l, r, relation);
    return left.readable()->compare(right.readable(), relation);
}

}  // namespace yb_charspace
