// The limits an engine keeps a program within beside the statement budget:
// the memory budget with its meter and the charges of the texts the engine
// keeps, the open-file limit, whether files may be touched at all, what
// INPUT accepts, and the arrays out of use whose elements are still being
// freed. One engine holds one of these by value.
#ifndef YBASIC_ENGINE_YB_LIMITS_H
#define YBASIC_ENGINE_YB_LIMITS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "../storage/yb_memory_meter.h"
#include "../storage/yb_variables.h"

namespace yb_charspace {

// What one array element costs against the memory budget, in bytes, as the
// heap holds it: its slot and its value object's block; a string element also
// the block of its empty text. A string element's longer text is charged
// when it is stored, as every text is.
constexpr std::uint64_t memory_cost_number_element = 8 + block_cost(16);                  // 40
constexpr std::uint64_t memory_cost_string_element = 8 + block_cost(32) + block_cost(1);  // 88
// The most an array holds beside its elements and the block of its name: its
// object, size lists, slot store, table node and the rounding of its slots.
constexpr std::uint64_t memory_cost_array = 288;
// The default memory budget: 1 GiB.
constexpr std::uint64_t default_memory_budget = std::uint64_t(1) << 30;
// The default limit of files open at once, BASIC and program files together.
constexpr std::uint32_t default_open_file_limit = 64;
// Elements freed between two looks for a stop request while an array goes.
constexpr std::uint32_t array_free_block = 64 * 1024;

// The default stack_limit: 224 KiB. Every nesting level costs at most about
// 600 bytes of stack in a release build, and what a run needs outside the
// nesting stays far below the remaining 32 KiB, so a run with the default
// limits keeps within 256 KiB of stack.
constexpr std::size_t default_stack_limit = std::size_t(224) << 10;

struct yb_engine_limits {
    yb_memory_meter meter{default_memory_budget, 0, default_memory_budget};
    std::uint64_t data_text_charge = 0;  // what the DATA text is charged
    // What the texts kept for the program are charged, kept through STOP and END.
    std::uint64_t kept_text_charge = 0;
    std::uint32_t open_file_limit = default_open_file_limit;
    bool file_access = true;
    bool input_literals_only = false;
    // Arrays out of use whose elements are still being freed (see release_array).
    std::vector<std::unique_ptr<yb_vararray>> released_arrays;

    // Charges a kept text's cost (error 107 when it does not fit), and gives
    // back at most what is charged.
    void charge_kept_text(std::uint64_t cost) {
        if (cost == 0) return;
        meter.charge(cost);
        kept_text_charge += cost;
    }
    void credit_kept_text(std::uint64_t cost) noexcept {
        if (cost > kept_text_charge) cost = kept_text_charge;
        kept_text_charge -= cost;
        meter.credit(cost);
    }
};

}  // namespace yb_charspace

#endif
