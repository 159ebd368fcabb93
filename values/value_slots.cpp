// Value slots: the single-value result slot that every operation producing a
// value fills, and the slot array that holds an array variable's elements.
#include <memory>
#include <new>

#include "engine/yb_errors.h"
#include "values/yb_values.h"

namespace yb_charspace {

// The slot takes ownership of `value` in every case, so a fault leaks nothing:
// on a filled slot both values are destroyed before error 78 is raised.
// Storing null empties the slot, destroying what it held.
void store_value(yb_var** slot, yb_var* value) {
    yb_var* old = *slot;
    if (old != nullptr) {
        *slot = nullptr;
        delete old;
        if (value != nullptr) {
            if (value != old) delete value;
            throw_error(err_slot_not_clear_store);
        }
    }
    *slot = value;
}

// Storage that cannot be had is the program's fault (too big a DIM), not
// the engine's: error 59.
yb_value_slots::yb_value_slots(std::uint32_t n) {
    try {
        slots = std::make_unique<yb_var*[]>(n);
    } catch (const std::bad_alloc&) {
        throw_error(err_dimension_too_big);
    }
    count = n;
}

yb_value_slots::~yb_value_slots() {
    for (std::uint32_t i = 0; i < count; ++i) delete slots[i];
}

}  // namespace yb_charspace
