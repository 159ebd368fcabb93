// Statements from the host: a text of one or more lines read through the
// program context as a program of its own, against the live program state,
// while the program's own place waits to be taken up again.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/yb_engine.h"

namespace yb_charspace {

namespace {

// The labels the pass over a text defined, which go when the text does.
std::vector<std::string> labels_of(mhashtable<yb_label>& labels, const std::istream* text) {
    std::vector<std::string> names;
    labels.for_each([&names, text](yb_label* label) {
        if (label->reader_state.stream == text) names.emplace_back(label->c_str(), label->length - 1);
    });
    return names;
}

}  // namespace

StopCode yb_ybasic::execute(std::string_view statements, std::string name) {
    yb_busy_guard busy(*this);
    const yb_meter_scope charged = metered();
    // After STOP or END the labels are read again, as for call.
    if (call_in_.programs_discarded) read_programs_again();
    // The text's statements are read afresh each time: the caches would keep
    // entries for a stream that goes (and another may be made at its address).
    const yb_scoped_charge text_charge(block_cost(2 * (std::uint64_t(statements.size()) + 1)));
    auto text = std::make_unique<std::istringstream>(std::string(statements),
                                                     std::ios_base::in | std::ios_base::binary);

    // The program's place and run state, taken up again afterwards.
    yb_istream outer;
    outer.share_stream(program_context.reader);
    const std::streampos outer_position = outer.stream != nullptr ? program_context.reader.position_or_end()
                                                                  : std::streampos(0);
    const std::int32_t kept_stop_code = stop_code;
    const std::streampos kept_stop_position = stop_position;
    const std::uint8_t kept_end = end_detected;
    const bool kept_break_taken = run_.break_before_taken;
    yb_operator_entry* const kept_operator = current_operator;
    const auto kept_fault = fault_;
    const std::int32_t kept_step_mode = step_mode;
    yb_token_cache* const kept_cache = program_context.cache;
    const std::uint32_t calls = static_cast<std::uint32_t>(call_in_.host_frames.size());
    // Whether the text defined labels: only then are they looked for among the programs'.
    bool own_labels = false;
    call_in_.executed_place = {};

    const auto take_up_program = [&] {
        call_in_.executed_place.where = location();
        call_in_.executed_place.name = program_context.reader.stream == text.get() ? name
                                                                                   : std::string(program_name());
        if (own_labels)
            for (const std::string& label : labels_of(labels, text.get()))
                labels.erase(yb_text_view{label.c_str(), static_cast<std::uint32_t>(label.size() + 1)});
        while (gosub_stack.count > call_in_.execute_floor) gosub_stack.pop();
        drop_loops_entered_above(calls);
        executing_ = false;
        set_host_return_floor();
        if (step_mode == 0) step_mode = kept_step_mode;
        program_context.cache = kept_cache;
        // An END in the text has ended the program.
        const bool ended = end_detected == 1;
        program_context.reader.set_input_stream(outer.stream);
        if (outer.stream != nullptr) {
            program_context.reader.share_stream(outer);
            program_context.seek_to(outer_position);
        }
        program_context.fault_token = -1;
        fault_ = kept_fault;
        stop_code = kept_stop_code;
        stop_position = kept_stop_position;
        end_detected = ended ? 1 : kept_end;
        run_.break_before_taken = kept_break_taken;
        current_operator = kept_operator;
    };

    // Its labels first, as a load finds them; lexical errors surface here,
    // placed as a run places them.
    const auto scan_labels = [this, &own_labels] {
        struct lookup_mode {
            yb_parse_context& context;
            bool kept;
            explicit lookup_mode(yb_parse_context& c) : context(c), kept(c.keyword_lookup_only) {
                context.keyword_lookup_only = true;
            }
            ~lookup_mode() { context.keyword_lookup_only = kept; }
        } keywords_only(program_context);
        yb_charged_text ignored_data;
        std::vector<yb_data_mark> ignored_marks;
        const std::uint64_t before = labels.generation;
        try {
            scan_program(*this, std::streampos(0), ignored_data, ignored_marks);
        } catch (const yb_err& error) {
            own_labels = labels.generation != before;
            settle_after_fault(error.code());
            throw;
        }
        own_labels = labels.generation != before;
        program_context.seek_to(std::streampos(0));
    };

    program_context.reader.set_input_stream(text.get());
    executing_ = true;
    call_in_.execute_floor = gosub_stack.count;
    set_host_return_floor();
    stop_code = 0;
    end_detected = 0;
    run_.break_before_taken = false;
    step_mode = 0;
    program_context.cache = nullptr;
    StopCode code = ENDFILEEND;
    try {
        scan_labels();
        code = run_settling_faults();
    } catch (...) {
        take_up_program();
        throw;
    }
    take_up_program();
    return code;
}

}  // namespace yb_charspace
