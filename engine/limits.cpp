// What keeps a hostile program or a careless host within an engine's limits
// beside the budgets: the files it holds open, the texts it keeps charged, and
// the freeing of large arrays in blocks that a stop request can interrupt.
#include "engine/yb_engine.h"

namespace yb_charspace {

std::uint32_t yb_ybasic::open_file_count() const {
    std::size_t count = files.size();
    for (const yb_loaded_program& program : call_in_.programs)
        if (program.file != nullptr && program.file->is_open()) ++count;
    return count < UINT32_MAX ? static_cast<std::uint32_t>(count) : UINT32_MAX;
}

void yb_ybasic::check_open_file_room() const {
    if (limits_.open_file_limit != 0 && open_file_count() >= limits_.open_file_limit)
        throw_error(err_too_many_files);
}

void yb_ybasic::release_array(std::unique_ptr<yb_vararray> array) {
    // A small array goes at once; a stop during a large one's freeing is
    // taken only inside a run.
    if (array->total <= array_free_block) return;
    limits_.released_arrays.push_back(std::move(array));
    free_released_arrays(true);
}

void yb_ybasic::free_released_arrays(bool stoppable) {
    const yb_meter_scope charged = metered();
    while (!limits_.released_arrays.empty()) {
        yb_vararray& array = *limits_.released_arrays.back();
        if (array.elements != nullptr) {
            while (!array.elements->release_values(array_free_block)) {
                // The request stays pending: the run stops before its next statement.
                if (stoppable && run_.running && run_.stop_requested()) return;
            }
        }
        limits_.released_arrays.pop_back();
    }
}

void yb_ybasic::discard_arrays(bool stoppable) {
    if (stoppable) {
        std::vector<yb_vararray*> large;
        arrays.for_each([&large](yb_vararray* array) {
            if (array->total > array_free_block) large.push_back(array);
        });
        limits_.released_arrays.reserve(limits_.released_arrays.size() + large.size());
        for (yb_vararray* array : large) limits_.released_arrays.push_back(arrays.take(key_of(*array)));
    }
    arrays.clear();
    free_released_arrays(stoppable);
}

}  // namespace yb_charspace
