// Calls into the program from the host: a routine run as GOSUB would run it,
// whose RETURN comes back to the host, and the re-run of a loaded program.
// Each open call keeps a frame with the place the program stood, so the next
// run goes on there; a routine that fails drops what it pushed.
#include <string>
#include <vector>

#include "engine/yb_engine.h"

namespace yb_charspace {

yb_ybasic::yb_busy_guard::yb_busy_guard(yb_ybasic& engine) : engine_(engine) {
    if (engine_.busy_) throw_error(err_engine_running);
    engine_.busy_ = true;
}

void yb_ybasic::drop_run_records() {
    for_loops.clear();
    gosub_stack.clear();
    host_frames_.clear();
    set_host_return_floor();
    host_return_ = false;
    resume_.reset();
    end_detected = 0;
    stop_code = 0;
    break_before_taken_ = false;
}

void yb_ybasic::restart() {
    yb_busy_guard busy(*this);
    drop_run_records();
    if (programs_discarded_) read_programs_again();
    // READ starts again from the first DATA item, as after RESTORE.
    if (data_text != nullptr) {
        data_context.seek_to(data_context.reader.start_position);
        data_context.get_token();
    }
    for (const yb_loaded_program& program : programs_) {
        if (!program.complete) continue;
        if (get_program_stream() != program.stream) set_program_stream(program.stream);
        program_context.seek_to(program.start);
        stop_position = program.start;
        return;
    }
}

StopCode yb_ybasic::call(std::string_view label) {
    yb_busy_guard busy(*this);
    if (programs_discarded_) read_programs_again();
    // Label names are kept with their NUL, so the lookup needs one too.
    std::string key(label);
    yb_label* target = labels.find(yb_text_view{key.c_str(), static_cast<std::uint32_t>(key.size() + 1)});
    if (target == nullptr) throw_error(err_label_not_found);
    if (gosub_limit != 0 && gosub_stack.count >= static_cast<unsigned>(gosub_limit)) throw_error(err_gosub_nesting);

    yb_host_frame frame;
    if (resume_) {
        // After a failed routine the program still stands where it was called.
        frame = *resume_;
        resume_.reset();
    } else {
        yb_istream& reader = program_context.reader;
        frame.outer.reader_state.share_stream(reader);
        if (reader.stream != nullptr) frame.outer.position = reader.position_or_end();
        frame.stop_code = stop_code;
        frame.end_detected = end_detected;
        // A break before the statement the program stands at was taken already.
        frame.break_before_taken = break_before_taken_ || stop_code == BREAKBEFOREOPERATOR;
    }
    frame.gosub_floor = gosub_stack.count;
    host_frames_.push_back(frame);
    set_host_return_floor();
    stop_code = 0;
    end_detected = 0;
    break_before_taken_ = false;
    jump_to(program_context, *target);
    return run_settling_faults();
}

void yb_ybasic::return_to_host() {
    returning_frame_ = host_frames_.back();
    host_frames_.pop_back();
    set_host_return_floor();
    host_return_ = true;
    // The handler leaves the token at the program's place current, as every
    // handler leaves the token after its statement; a program without a
    // stream is detached again when the run stops.
    const yb_data_for_jump& outer = returning_frame_.outer;
    if (outer.reader_state.stream != nullptr) jump_to(program_context, outer);
    program_context.get_token();
}

void yb_ybasic::finish_return_to_host() {
    host_return_ = false;
    program_context.step_back();
    if (returning_frame_.outer.reader_state.stream == nullptr) program_context.reader.set_input_stream(nullptr);
    stop_code = RETURNEND;
    end_detected = returning_frame_.end_detected;
    break_before_taken_ = returning_frame_.break_before_taken;
}

void yb_ybasic::unwind_failed_routine() {
    if (host_return_) {
        // A functor failed after the routine's RETURN: the routine is over.
        host_return_ = false;
        resume_ = returning_frame_;
        return;
    }
    if (host_frames_.empty()) return;
    const yb_host_frame frame = host_frames_.back();
    host_frames_.pop_back();
    set_host_return_floor();
    while (gosub_stack.count > frame.gosub_floor) gosub_stack.pop();
    // The loops entered inside the routine go with it.
    const std::uint32_t depth = open_calls();
    std::vector<std::string> entered;
    for_loops.for_each([&entered, depth](yb_forfor* loop) {
        if (loop->call_depth > depth) entered.emplace_back(loop->c_str(), loop->length - 1);
    });
    for (const std::string& name : entered)
        for_loops.erase(yb_text_view{name.c_str(), static_cast<std::uint32_t>(name.size() + 1)});
    resume_ = frame;
}

void yb_ybasic::apply_resume() {
    const yb_host_frame frame = *resume_;
    resume_.reset();
    if (frame.outer.reader_state.stream == nullptr) {
        program_context.reader.set_input_stream(nullptr);
    } else {
        jump_to(program_context, frame.outer);
    }
    stop_code = frame.stop_code;
    end_detected = frame.end_detected;
    break_before_taken_ = frame.break_before_taken;
}

}  // namespace yb_charspace
