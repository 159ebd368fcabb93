// The recording side of the compiled-statement cache: while the token path
// runs a statement, the evaluator and the statement's handler tell the
// recorder what they did, and the recorder fills the statement's draft,
// which the cache stores as its record. A handler reports once, where it has
// decided what it did; the evaluator reports each number read, operation
// applied and built-in called. Nothing is reported while no statement is
// recorded: the parse context's `recording` is then null.
#ifndef YBASIC_ENGINE_YB_STATEMENT_RECORDER_H
#define YBASIC_ENGINE_YB_STATEMENT_RECORDER_H

#include <cstddef>
#include <cstdint>
#include <ios>

#include "yb_statement_cache.h"

namespace yb_charspace {

class yb_varbase;
class yb_callargs;

class yb_statement_recorder {
public:
    explicit yb_statement_recorder(yb_statement_cache& cache) : cache_(cache) {}
    yb_statement_recorder(const yb_statement_recorder&) = delete;
    yb_statement_recorder& operator=(const yb_statement_recorder&) = delete;

    // --- the run loop: one statement on the token path ------------------------
    // Begins recording the statement of this kind whose first token (a
    // keyword, a scalar's or an element's name) is current, as the token path
    // runs it now, unless it is known to stay on the token path. True when
    // the recording began.
    bool begin(yb_parse_context& context, yb_compiled_statement::kind_type kind);
    // The statement ran without error: its draft goes to the cache.
    void finish(yb_parse_context& context);
    // A recording that did not finish: an error or a stop left the statement.
    void abandon(yb_parse_context& context) {
        if (!recording_) return;
        recording_ = false;
        context.recording = nullptr;
        settle_found(context);
    }

    // --- what a handler did, once, where it has decided -----------------------
    // An assignment's target, taken before its expression is read: a scalar,
    // or the element the index list just read selects.
    void assigns_to(yb_parse_context& context, yb_varbase* target, bool element);
    // A FOR has set its loop's record: its counter of the kind its name read
    // as (only a scalar's is recorded; a new one is, the next time), whether
    // the loop was entered (one not entered stays the token path's) and
    // whether STEP was given (else the record steps by 1).
    void ran_for(yb_parse_context& context, std::int32_t counter_kind, yb_varbase* counter, yb_forfor* loop,
                 bool entered, bool step_given);
    // A NEXT has stepped its counter of this kind (only a scalar's is
    // recorded) and goes on into its loop (`again`) or past it.
    void ran_next(yb_parse_context& context, std::int32_t counter_kind, yb_varbase* counter, yb_forfor* loop,
                  bool again);
    // An IF compared its two values by `relation`; `holds`: the THEN way.
    void ran_if(std::int32_t relation, bool holds) {
        scratch_.relation = static_cast<std::int8_t>(relation);
        branch_ = holds ? 1 : 0;
    }
    // A GOTO to the label.
    void ran_goto(yb_label* label) { scratch_.target = label; }
    // A GOSUB to the label, whose RETURN resumes reading at `resume`.
    void ran_gosub(yb_label* label, std::int64_t resume) {
        scratch_.target = label;
        scratch_.resume = resume;
    }

    // --- what the evaluator did ---------------------------------------------
    void note_number(yb_parse_context& context, yb_number number) {
        if (yb_compiled_step* step = add_step(context, yb_compiled_step::push_number)) step->set_number(number);
    }
    void note_scalar(yb_parse_context& context, const yb_varone* scalar) {
        if (yb_compiled_step* step = add_step(context, yb_compiled_step::push_scalar)) step->scalar = scalar;
    }
    void note_operation(yb_parse_context& context, yb_compiled_step::code_type code) { add_step(context, code); }
    // A string literal read: `count` bytes, its characters and the closing
    // quote's place, which ends the value's text. The record holds a copy.
    void note_text(yb_parse_context& context, const char* bytes, std::uint32_t count);
    // A string scalar read in place.
    void note_string(yb_parse_context& context, const yb_varone* scalar) {
        if (yb_compiled_step* step = add_step(context, yb_compiled_step::push_string)) {
            step->scalar = scalar;
            scratch_.has_strings = true;
        }
    }
    // LEN% of the string scalar counted where the string is, with no call.
    void note_length_in_place(yb_parse_context& context, const yb_varone* scalar) {
        if (yb_compiled_step* step = add_step(context, yb_compiled_step::count_in_place)) step->scalar = scalar;
    }
    // The argument list of a call of `function` is read (its steps
    // recorded), its record holding `text_bytes` of texts, and the call is
    // about to be made: a number built-in's call is recorded; any other
    // function is host code the record cannot hold, and the recording stops
    // before it runs.
    void note_call(yb_parse_context& context, const yb_api& function, std::size_t text_bytes);
    // The argument list of a call of a host function is read: true when the
    // call is recorded, as the whole expression of a number assignment with
    // number arguments the steps computed, and the recording is set aside
    // while host code runs (the found fields then hold what the token path
    // has, as after stop); the call's return takes it up again
    // (host_call_returned). False when the call is no such one.
    bool note_host_call(yb_parse_context& context, yb_api& function, const yb_callargs& args,
                        std::streamoff name_at);
    void host_call_returned(yb_parse_context& context);
    // An element read: its array, selected by the last `count` values.
    void note_element(yb_parse_context& context, yb_vararray* array, std::uint32_t count) {
        if (yb_compiled_step* step = add_step(context, yb_compiled_step::push_element)) {
            step->count = count;
            step->array = array;
            scratch_.has_elements = true;
        }
    }
    // A nesting level entered, `depth` deep, its guard at stack address
    // `here`: the stack an expression takes from its outermost level is
    // held to the stack limit, which a later run may have lowered.
    void note_depth(std::int32_t depth, std::uintptr_t here) {
        if (depth - base_depth_ > scratch_.depth) scratch_.depth = depth - base_depth_;
        if (const std::int64_t level = std::int64_t(depth) - base_depth_; level > 0 && level < level_capacity) {
            level_steps_[level] = scratch_.step_count;
            if (level > levels_seen_) levels_seen_ = static_cast<std::int32_t>(level);
        }
        if (depth == 1) outermost_level_ = here;
        if (outermost_level_ > here && outermost_level_ - here > scratch_.stack_span)
            scratch_.stack_span = outermost_level_ - here;
    }
    // Something the record cannot hold (a host call, an element's string): the
    // statement stays on the token path. Called before any host code runs,
    // which then finds the found fields as the token path has them.
    void stop(yb_parse_context& context) {
        context.recording = nullptr;
        scratch_.compiled = false;
        settle_found(context);
    }

private:
    yb_compiled_step* add_step(yb_parse_context& context, yb_compiled_step::code_type code) {
        if (scratch_.step_count == yb_compiled_statement::step_capacity) {
            stop(context);
            return nullptr;
        }
        yb_compiled_step& step = scratch_.steps[scratch_.step_count++];
        step = yb_compiled_step{};
        step.code = code;
        return &step;
    }
    // A call of LEN% whose one argument is a string scalar becomes a
    // push_length step in place of the scalar's; false otherwise.
    bool note_length(yb_parse_context& context, std::size_t text_bytes);
    // Puts back the found fields no lookup has written since the recording
    // began; the bits of those that were written.
    std::uint8_t settle_found(yb_parse_context& context);
    // The found fields a lookup wrote since the recording began: the first
    // this many (a lookup writes a prefix of them, see begin).
    int found_written(const yb_parse_context& context) const;
    // The draft's checks of what its kind needs to run from a record.
    bool holds_together() const;
    // Stores the draft as a statement that stays on the token path.
    void store_verdict();
    // Adds what a call's argument record, values and texts may take.
    void note_call_cost(std::size_t text_bytes);
    // A host call recorded: its steps end the draft's, nothing after them.
    bool host_call_ends() const;

    yb_statement_cache& cache_;
    // The statement being recorded: its draft, the nesting depth and the
    // stream it started at, the way out it took, the found fields before it.
    yb_statement_draft scratch_;
    bool recording_ = false;
    std::int32_t base_depth_ = 0;
    // The stack address of the guard of the outermost nesting level entered last.
    std::uintptr_t outermost_level_ = 0;
    const std::istream* stream_ = nullptr;
    int branch_ = 0;
    // The found fields the first token's lookup wrote (the first this many),
    // and what the others held before the statement, which hold null while
    // it is recorded.
    int first_written_ = 0;
    void* found_before_[4] = {};
    // The steps recorded when each of the first nesting levels was last
    // entered (a call's argument list is one), and the deepest so far.
    static constexpr std::int64_t level_capacity = 16;
    std::uint32_t level_steps_[level_capacity] = {};
    std::int32_t levels_seen_ = 0;
    // The host call recorded: the index of its call_host step (-1: none),
    // and, while it runs, the found fields written before it and the tables' stamp.
    std::int32_t host_step_ = -1;
    bool call_statement_ = false;  // the statement is a function's call, its value discarded
    bool host_running_ = false;
    int host_written_ = 0;
    std::uint64_t host_stamp_ = 0;
};

}  // namespace yb_charspace

#endif
