// What keeps a hostile program or a careless host within an engine's limits
// beside the budgets: the files it holds open, the texts it keeps charged, and
// the freeing of large arrays in blocks that a stop request can interrupt.
#include "engine/yb_engine.h"

namespace yb_charspace {

std::uint32_t yb_ybasic::open_file_count() const {
    std::size_t count = files.size();
    for (const yb_loaded_program& program : programs_)
        if (program.file != nullptr && program.file->is_open()) ++count;
    return count < UINT32_MAX ? static_cast<std::uint32_t>(count) : UINT32_MAX;
}

void yb_ybasic::check_open_file_room() const {
    if (open_file_limit_ != 0 && open_file_count() >= open_file_limit_) throw_error(err_too_many_files);
}

void yb_ybasic::charge_kept_text(std::uint64_t cost) {
    if (cost == 0) return;
    meter_.charge(cost);
    kept_text_charge_ += cost;
}

void yb_ybasic::credit_kept_text(std::uint64_t cost) noexcept {
    if (cost > kept_text_charge_) cost = kept_text_charge_;
    kept_text_charge_ -= cost;
    meter_.credit(cost);
}

void yb_ybasic::release_array(std::unique_ptr<yb_vararray> array) {
    // A small array goes at once; a stop during a large one's freeing is
    // taken only inside a run.
    if (array->total <= array_free_block) return;
    released_arrays_.push_back(std::move(array));
    free_released_arrays(true);
}

void yb_ybasic::free_released_arrays(bool stoppable) {
    const yb_meter_scope charged = metered();
    while (!released_arrays_.empty()) {
        yb_vararray& array = *released_arrays_.back();
        if (array.elements != nullptr) {
            while (!array.elements->release_values(array_free_block)) {
                // The request stays pending: the run stops before its next statement.
                if (stoppable && running_ && (stop_flags_.load(std::memory_order_relaxed) & stop_flag_requested))
                    return;
            }
        }
        released_arrays_.pop_back();
    }
}

void yb_ybasic::discard_arrays(bool stoppable) {
    if (stoppable) {
        std::vector<yb_vararray*> large;
        arrays.for_each([&large](yb_vararray* array) {
            if (array->total > array_free_block) large.push_back(array);
        });
        released_arrays_.reserve(released_arrays_.size() + large.size());
        for (yb_vararray* array : large) released_arrays_.push_back(arrays.take(key_of(*array)));
    }
    arrays.clear();
    free_released_arrays(stoppable);
}

}  // namespace yb_charspace
