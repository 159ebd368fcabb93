// Helpers shared by the unit tests.
#ifndef YBASIC_TESTS_UNIT_TEST_SUPPORT_H
#define YBASIC_TESTS_UNIT_TEST_SUPPORT_H

#include <cstdint>
#include <filesystem>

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

// This test program's own scratch folder under the build folder (created on first use),
// so tests never write into a folder that other checkouts or runs share.
inline std::filesystem::path scratch_root() {
    const std::filesystem::path root = YB_TEST_SCRATCH_DIR;
    std::filesystem::create_directories(root);
    return root;
}

}  // namespace yb_test

#endif
