// Calls into the program from the host: a routine run as GOSUB would run it,
// whose RETURN comes back to the host, and the re-run of a loaded program.
// Each open call keeps a frame with the place the program stood, so the next
// run goes on there; a routine that fails drops what it pushed.
#include <string>
#include <vector>

#include "engine/yb_engine.h"

namespace yb_charspace {

yb_ybasic::yb_busy_guard::yb_busy_guard(yb_ybasic& engine) : engine_(engine) {
    if (engine_.call_in_.busy) throw_error(err_engine_running);
    engine_.call_in_.busy = true;
}

void yb_ybasic::drop_run_records() {
    // Emptying a table walks all its buckets; one that has not changed since
    // it was emptied here is empty still.
    if (for_loops.generation != call_in_.for_loops_emptied) {
        for_loops.clear();
        call_in_.for_loops_emptied = for_loops.generation;
    }
    gosub_stack.clear();
    call_in_.host_frames.clear();
    set_host_return_floor();
    host_return_ = false;
    call_in_.resume.reset();
    paused.clear();
    end_detected = 0;
    stop_code = 0;
    run_.break_before_taken = false;
}

void yb_ybasic::restart() {
    yb_busy_guard busy(*this);
    const yb_meter_scope charged = metered();
    drop_run_records();
    if (call_in_.programs_discarded) read_programs_again();
    // READ starts again from the first DATA item, as after RESTORE, unless
    // the DATA context still stands on it.
    if (data_text != nullptr && data_context.token_start != data_context.reader.start_position) {
        data_context.seek_to(data_context.reader.start_position);
        data_context.get_token();
    }
    for (const yb_loaded_program& program : call_in_.programs) {
        if (!program.complete) continue;
        if (get_program_stream() != program.stream) set_program_stream(program.stream);
        program_context.seek_to(program.start);
        stop_position = program.start;
        return;
    }
}

// A call refused before its routine began counts no statement, and the
// fault an earlier run noted is no longer the one the place tells of.
void yb_ybasic::refuse_call(std::int32_t code) {
    run_.statements_from = run_.statements_left;
    run_.call_refused = true;
    fault_ = {};
    program_context.fault_token = -1;
    throw_error(code);
}

yb_label* yb_ybasic::find_label_to_call(std::string_view label) {
    if (labels.generation != called_labels_generation_) {
        for (yb_called_label& slot : called_labels_) slot.target = nullptr;
        called_labels_generation_ = labels.generation;
    }
    // Label names are kept with their NUL, so the lookup needs one too.
    char short_key[64];
    std::string long_key;
    const char* key = short_key;
    if (label.size() < sizeof short_key) {
        label.copy(short_key, label.size());
        short_key[label.size()] = '\0';
    } else {
        long_key = label;
        key = long_key.c_str();
    }
    yb_label* target = labels.find(yb_text_view{key, static_cast<std::uint32_t>(label.size() + 1)});
    if (target != nullptr && label.size() < sizeof called_labels_[0].name) {
        yb_called_label& slot = called_labels_[called_label_next_];
        called_label_next_ = (called_label_next_ + 1) % called_label_slots;
        label.copy(slot.name, label.size());
        slot.size = static_cast<std::uint8_t>(label.size());
        slot.target = target;
    }
    return target;
}

StopCode yb_ybasic::call(std::string_view label) {
    yb_busy_guard busy(*this);
    run_.call_refused = false;
    const yb_meter_scope charged = metered();
    if (call_in_.programs_discarded) read_programs_again();
    yb_label* target = called_label(label);
    const bool too_deep = gosub_limit != 0 && gosub_stack.count >= static_cast<unsigned>(gosub_limit);
    if (target == nullptr || too_deep) refuse_call(target == nullptr ? err_label_not_found : err_gosub_nesting);

    call_in_.host_frames.emplace_back();
    yb_host_frame& frame = call_in_.host_frames.back();
    // The stream's state is asked once here, so that the positions and the
    // seek below go through its view. Nothing here throws before the run
    // begins, and the run distrusts the view again however it ends.
    program_context.reader.trust_view();
    if (call_in_.resume) {
        // After a failed routine the program still stands where it was called.
        frame = *call_in_.resume;
        call_in_.resume.reset();
    } else {
        yb_istream& reader = program_context.reader;
        frame.outer.reader_state.share_stream(reader);
        if (reader.stream != nullptr) frame.outer.position = reader.position_or_end();
        frame.stop_code = stop_code;
        frame.end_detected = end_detected;
        // A break before the statement the program stands at was taken already.
        frame.break_before_taken = run_.break_before_taken || stop_code == BREAKBEFOREOPERATOR;
    }
    frame.gosub_floor = gosub_stack.count;
    call_in_.host_return_floor = frame.gosub_floor;
    stop_code = 0;
    end_detected = 0;
    run_.break_before_taken = false;
    // Straight to the routine's first statement, past the line end and the label.
    program_context.reader.share_stream(target->reader_state);
    program_context.seek_to(target->body);
    return run_settling_faults();
}

void yb_ybasic::return_to_host() {
    // The frame stays until the run has stopped; a RETURN from here on
    // belongs to the frame below it.
    host_return_ = true;
    const std::size_t open = call_in_.host_frames.size();
    call_in_.host_return_floor = open >= 2 ? call_in_.host_frames[open - 2].gosub_floor : no_host_frame;
    // The stream goes back to where the program stood, which becomes the
    // current token's start, so the run loop stops there as after a break
    // before a statement. A program without a stream is detached again when
    // the run stops.
    const yb_data_for_jump& outer = call_in_.host_frames.back().outer;
    if (outer.reader_state.stream != nullptr) {
        jump_to(program_context, outer);
        program_context.token_start = program_context.reader.tell();
    }
}

void yb_ybasic::finish_return_to_host() {
    host_return_ = false;
    const yb_host_frame& frame = call_in_.host_frames.back();
    // The run loop still reads the stream's position as it stops.
    call_in_.detach_after_return = frame.outer.reader_state.stream == nullptr;
    stop_code = RETURNEND;
    end_detected = frame.end_detected;
    run_.break_before_taken = frame.break_before_taken;
    call_in_.host_frames.pop_back();
}

void yb_ybasic::unwind_failed_routine() {
    // A failed execute unwinds itself; the routine it may have interrupted stays open.
    if (call_in_.host_frames.empty() || executing_) return;
    if (host_return_) {
        // A functor failed after the routine's RETURN: the routine is over.
        host_return_ = false;
        call_in_.resume = call_in_.host_frames.back();
        call_in_.host_frames.pop_back();
        return;
    }
    const yb_host_frame frame = call_in_.host_frames.back();
    call_in_.host_frames.pop_back();
    set_host_return_floor();
    while (gosub_stack.count > frame.gosub_floor) gosub_stack.pop();
    // The loops entered inside the routine go with it.
    drop_loops_entered_above(open_calls());
    call_in_.resume = frame;
}

void yb_ybasic::drop_loops_entered_above(std::uint32_t depth) {
    std::vector<std::string> entered;
    for_loops.for_each([&entered, depth](yb_forfor* loop) {
        if (loop->call_depth > depth) entered.emplace_back(loop->c_str(), loop->length - 1);
    });
    for (const std::string& name : entered)
        for_loops.erase(yb_text_view{name.c_str(), static_cast<std::uint32_t>(name.size() + 1)});
}

void yb_ybasic::apply_resume() {
    const yb_host_frame frame = *call_in_.resume;
    call_in_.resume.reset();
    if (frame.outer.reader_state.stream == nullptr) {
        program_context.reader.set_input_stream(nullptr);
    } else {
        jump_to(program_context, frame.outer);
    }
    stop_code = frame.stop_code;
    end_detected = frame.end_detected;
    run_.break_before_taken = frame.break_before_taken;
}

}  // namespace yb_charspace
