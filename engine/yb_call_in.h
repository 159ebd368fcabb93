// The call-in state: what an engine keeps so that a host can call BASIC
// routines, run the loaded programs again and have lines executed, and the
// programs it loaded (some of them owned) with the variables bound to the
// host's storage. One engine holds one of these by value; the operations on
// it live with the engine (engine/call_in.cpp, engine/execute.cpp).
#ifndef YBASIC_ENGINE_YB_CALL_IN_H
#define YBASIC_ENGINE_YB_CALL_IN_H

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../statements/yb_jump_records.h"
#include "yb_position_report.h"

namespace yb_charspace {

class yb_program_file;

// Where the program stood when a routine was called, and the run state the
// next run needs to go on from there exactly.
struct yb_host_frame {
    yb_data_for_jump outer;    // a null stream: no program stream was attached
    unsigned gosub_floor = 0;  // the GOSUB depth at the call
    std::int32_t stop_code = 0;
    std::uint8_t end_detected = 0;
    bool break_before_taken = false;
};

// A loaded program: the stream, where it starts, its name, and the stream
// itself when the engine owns it (load_text, load_file).
struct yb_loaded_program {
    std::istream* stream = nullptr;
    std::streampos start = std::streampos(0);
    std::string name;
    std::unique_ptr<std::istream> owned;
    bool complete = false;  // the load succeeded
    // The file load_file keeps open (counted against the open-file limit).
    const yb_program_file* file = nullptr;
};

// A scalar the host bound to its own storage (bind_variable).
struct yb_binding {
    std::string name;
    float* float_storage = nullptr;
    std::int32_t* int_storage = nullptr;
};

// Where the last execute stopped or failed, as location and program_name
// would have told while its text was read: the name given to execute (or
// the loaded program's, when it stopped in one) and the line and column.
struct yb_executed_place {
    std::string name;
    yb_location where{0, 0};
};

struct yb_call_in {
    static constexpr unsigned no_host_frame = ~0u;
    // The routines the host called that have not returned, innermost last.
    std::vector<yb_host_frame> host_frames;
    // The GOSUB depth at which a RETURN goes back to the host.
    unsigned host_return_floor = no_host_frame;
    // The routine was called with no program stream attached: none is once the run has stopped.
    bool detach_after_return = false;
    // Where the next run or call starts from after a failed routine.
    std::optional<yb_host_frame> resume;
    std::vector<yb_loaded_program> programs;
    // STOP or END discarded the labels and DATA of the loaded programs.
    bool programs_discarded = false;
    std::vector<yb_binding> bindings;
    // A run, call, load, reset or restart is going on (see yb_busy_guard).
    bool busy = false;
    bool keep_state_on_end = false;
    // The GOSUB depth an execute's RETURN may not go below, and where it last stopped or failed.
    unsigned execute_floor = 0;
    yb_executed_place executed_place;
    // for_loops.generation when drop_run_records last emptied it.
    std::uint64_t for_loops_emptied = ~std::uint64_t(0);
};

}  // namespace yb_charspace

#endif
