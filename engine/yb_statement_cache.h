// The compiled-statement cache of the program context: what running a
// statement on the token path did, recorded as the evaluator and the run loop
// did it (the numbers and variables it read, the operations it applied, the
// variable it assigned, the token that ended it), so that the next time the
// same statement starts it runs from the record without reading its tokens.
// An entry is keyed by the stream buffer and the statement's start and
// stamped with the generations of the tables its lookups consulted; the
// cache has a fixed size, so a program of any length runs in constant memory.
#ifndef YBASIC_ENGINE_YB_STATEMENT_CACHE_H
#define YBASIC_ENGINE_YB_STATEMENT_CACHE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "../lexer/yb_cache_table.h"
#include "../lexer/yb_parse_context.h"
#include "../lexer/yb_token_cache.h"
#include "../values/yb_values.h"

namespace yb_charspace {

class yb_varone;

// One step of a compiled statement, applied to a stack of numbers.
struct yb_compiled_step {
    enum code_type : std::uint8_t { push_number, push_scalar, add, subtract, multiply, divide, power, negate };
    code_type code = push_number;
    yb_number number = {false, 0, 0.0f};  // push_number
    const yb_varone* scalar = nullptr;    // push_scalar: its value when the step runs
};

// A statement as its last run on the token path did it.
struct yb_compiled_statement {
    static constexpr std::uint32_t step_capacity = 24;

    const void* buffer = nullptr;  // key: the stream buffer read
    std::int64_t start = 0;        // key: the statement's first token_start
    std::uint32_t epoch = 0;       // the cache's epoch when recorded; 0: empty
    bool compiled = false;         // false: the statement stays on the token path
    std::uint8_t step_count = 0;
    std::int32_t depth = 0;        // the deepest expression nesting it reached
    std::uint64_t stamp = 0;       // table generations behind the pointers below
    yb_varone* target = nullptr;   // the variable assigned
    // The last scalar a name in the statement found: the found fields a
    // read of its name leaves; null when no name was read.
    yb_varone* last_scalar = nullptr;
    std::int64_t exit_start = 0;   // token_start of the token after the statement
    yb_compiled_step steps[step_capacity];
};

class yb_statement_cache {
public:
    static constexpr std::size_t default_bytes = std::size_t(256) << 10;

    // The tables a record depends on are those its names were looked up in.
    explicit yb_statement_cache(const yb_lookup_generations& generations)
        : generations_(generations), table_(default_bytes) {}
    yb_statement_cache(const yb_statement_cache&) = delete;
    yb_statement_cache& operator=(const yb_statement_cache&) = delete;

    // Sets the most bytes the entries may take (0 turns the cache off) and
    // empties the cache; the entries are allocated when first needed.
    void resize(std::size_t bytes) { table_.resize(bytes); }
    std::size_t size_bytes() const { return table_.size_bytes(); }
    bool on() const { return table_.size_bytes() != 0; }
    // Forgets every entry.
    void empty() { table_.empty(); }

    // What the run loop does with the assignment whose first token (a scalar
    // or a new name) is the context's current token.
    enum class outcome { ran, token_path, recording };
    // Runs the assignment from its record (ran: the token after it is
    // current, as the token path leaves it), or leaves it to the token path,
    // recording it when no valid record is held. Any record that cannot
    // tell the token path's result (a zero divisor, a limit changed, a
    // value of another class) leaves the statement, untouched, to the token path.
    outcome run_assignment(yb_parse_context& context, std::int32_t step_mode);
    // After the token path ran a statement it was recording, without error.
    void finish(yb_parse_context& context);
    // A recording that did not finish (an error left the statement).
    void abandon(yb_parse_context& context) {
        context.recording = nullptr;
        recording_ = false;
    }

    // --- what the token path reports while it records ------------------------
    void note_target(yb_varone* target) { scratch_.target = target; }
    void note_number(yb_parse_context& context, yb_number number) {
        if (yb_compiled_step* step = add_step(context, yb_compiled_step::push_number)) step->number = number;
    }
    void note_scalar(yb_parse_context& context, yb_varone* scalar) {
        scratch_.last_scalar = scalar;
        if (yb_compiled_step* step = add_step(context, yb_compiled_step::push_scalar)) step->scalar = scalar;
    }
    void note_operation(yb_parse_context& context, yb_compiled_step::code_type code) { add_step(context, code); }
    void note_depth(std::int32_t depth) {
        if (depth - base_depth_ > scratch_.depth) scratch_.depth = depth - base_depth_;
    }
    // Something the record cannot hold (a string, an array, a call): the
    // statement stays on the token path.
    void stop(yb_parse_context& context) {
        context.recording = nullptr;
        scratch_.compiled = false;
    }

private:
    yb_compiled_step* add_step(yb_parse_context& context, yb_compiled_step::code_type code) {
        if (scratch_.step_count == yb_compiled_statement::step_capacity) {
            stop(context);
            return nullptr;
        }
        yb_compiled_step& step = scratch_.steps[scratch_.step_count++];
        step.code = code;
        return &step;
    }
    std::uint64_t stamp() const { return *generations_.functions + *generations_.scalars + *generations_.arrays; }
    bool execute(const yb_compiled_statement& entry, yb_parse_context& context);

    yb_lookup_generations generations_;
    yb_cache_table<yb_compiled_statement> table_;
    // The statement being recorded, and the nesting depth it started at.
    yb_compiled_statement scratch_;
    bool recording_ = false;
    std::int32_t base_depth_ = 0;
};

}  // namespace yb_charspace

#endif
