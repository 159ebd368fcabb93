// Helpers shared by the unit tests.
#ifndef YBASIC_TESTS_UNIT_TEST_SUPPORT_H
#define YBASIC_TESTS_UNIT_TEST_SUPPORT_H

#include <cstdint>

#include "engine/yb_errors.h"

namespace yb_test {

// The code of the engine error the action raises, or -1 when it raises none.
template <class F>
std::int32_t error_of(F action) {
    try {
        action();
    } catch (const yb_charspace::yb_err& error) {
        return error.code();
    }
    return -1;
}

}  // namespace yb_test

#endif
