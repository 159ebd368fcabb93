// The compiled-statement cache of the program context: what running a
// statement on the token path did, recorded as the evaluator and the handlers
// did it (the numbers and variables read, the operations applied, the number
// built-ins called, the variable assigned, the relation tested, the label
// jumped to, the token that ended it), so that the next time the same
// statement starts it runs from the record without reading its tokens. An
// entry is keyed by the stream buffer and the statement's start and stamped
// with the generations of the tables its lookups consulted; the cache has a
// fixed size, so a program of any length runs in constant memory.
#ifndef YBASIC_ENGINE_YB_STATEMENT_CACHE_H
#define YBASIC_ENGINE_YB_STATEMENT_CACHE_H

#include <cstddef>
#include <cstdint>

#include "../functions/yb_functions.h"
#include "../lexer/yb_cache_table.h"
#include "../lexer/yb_parse_context.h"
#include "../lexer/yb_token_cache.h"
#include "../values/yb_values.h"

namespace yb_charspace {

class yb_varone;
class yb_vararray;
class yb_label;
class yb_forfor;

// One step of a compiled statement, applied to a stack of numbers.
struct yb_compiled_step {
    // call_builtin: the number on top becomes a number built-in's value for it.
    // push_element: the element of `array` the indices on top of the stack
    // select (number.i of them, the first deepest) takes their place;
    // select_element: they select the element an assignment stores into.
    enum code_type : std::uint8_t {
        push_number, push_scalar, add, subtract, multiply, divide, power, negate, call_builtin, push_element,
        select_element
    };
    code_type code = push_number;
    yb_number number = {false, 0, 0.0f};  // push_number; push_element and select_element: number.i indices
    // One variable a step reads, which keeps the steps small.
    union {
        const yb_varone* scalar = nullptr;  // push_scalar: its value when the step runs
        yb_vararray* array;                 // push_element and select_element
    };
    yb_number_builtin builtin = nullptr;  // call_builtin
};

// The elements a compiled statement's steps selected, in the order the token
// path selects them, left selected when the statement commits; and the slot
// an assignment to an element stores into.
struct yb_element_choices {
    static constexpr std::uint32_t capacity = 20;  // one per step at most
    std::uint32_t count;  // set by the ways out that run steps which may read elements
    yb_vararray* arrays[capacity];
    std::uint32_t cells[capacity];
    yb_var** target;  // set by the select_element step
};

// How a compiled statement leaves the program context: the token after it,
// read again from its start, and the found fields the statement's lookups
// left (those it wrote; the others keep what they held before it).
struct yb_statement_exit {
    std::int64_t start = -1;  // token_start of the token after the statement; -1: not known yet
    std::int64_t after = 0;   // where the stream stands after that token
    // The start of the statement the run loop reaches from that token when
    // only line ends and labels lie between (step mode off); -1: not known.
    std::int64_t next = -1;
    std::uint8_t found_written = 0;  // bit i: found field i (operator, function, scalar, array)
    void* found[4] = {};
};

// A statement as its last run on the token path did it.
struct yb_compiled_statement {
    enum kind_type : std::uint8_t { assignment, if_then, go_to, next_loop, go_sub, go_back, for_loop };
    static constexpr std::uint32_t step_capacity = 20;

    const void* buffer = nullptr;  // key: the stream buffer read
    std::int64_t start = 0;        // key: the statement's first token_start
    std::uint32_t epoch = 0;       // the cache's epoch when recorded; 0: empty
    kind_type kind = assignment;
    bool compiled = false;         // false: the statement stays on the token path
    std::uint8_t step_count = 0;
    std::int8_t relation = 0;      // if_then: the relation of the two values
    // for_loop: the steps of the start value; those after it compute the
    // limit and the step, reading the counter as the start value left it.
    std::uint8_t split = 0;
    std::int32_t depth = 0;        // the deepest expression nesting it reached
    std::uint64_t stamp = 0;       // table generations behind the pointers here
    // assignment, next_loop and for_loop: the yb_varone assigned; go_to and
    // go_sub: the yb_label jumped to.
    void* target = nullptr;
    yb_forfor* loop = nullptr;  // next_loop and for_loop: the loop's record
    std::int64_t resume = 0;    // go_sub: where RETURN resumes reading (after the label)
    yb_operator_entry* keyword = nullptr;  // if_then and go_to: the statement's entry
    // assignment and go_to: exits[0]; if_then: exits[1] when the relation
    // holds, exits[0] when it does not; next_loop: exits[1] back into the
    // loop (while the loop starts where it did), exits[0] past it; each
    // recorded when first taken. for_loop: exits[1] into the loop (a loop
    // not entered is the token path's, which reads forward to its NEXT). go_sub: exits[0]; go_back: exits[0], while
    // the GOSUB returned to is the one it recorded.
    yb_statement_exit exits[2];
    yb_compiled_step steps[step_capacity];
    // The most memory the calls' argument records and values take on the
    // token path (0: no call): the record runs only while the budget has
    // that much room, since there the token path could fail with error 107.
    std::uint64_t call_cost = 0;
    // assignment: the target is an element, selected by the select_element
    // step; `target` is then its yb_vararray.
    bool element_target = false;
    bool has_elements = false;  // a step reads or selects an element
};
static_assert(yb_element_choices::capacity == yb_compiled_statement::step_capacity, "a selection for every step");

// The generations of the tables a record depends on: those its names were
// looked up in, the labels and the FOR loop records.
struct yb_statement_generations {
    yb_lookup_generations lookups;
    const std::uint64_t* labels = nullptr;
    const std::uint64_t* for_loops = nullptr;
};

class yb_statement_cache {
public:
    static constexpr std::size_t default_bytes = std::size_t(256) << 10;
    // What the records take when first allocated (4 records); they double as
    // statements are recorded, up to the size set.
    static constexpr std::size_t first_bytes = 2 * sizeof(yb_compiled_statement);

    explicit yb_statement_cache(const yb_statement_generations& generations)
        : generations_(generations), table_(default_bytes, first_bytes) {}
    yb_statement_cache(const yb_statement_cache&) = delete;
    yb_statement_cache& operator=(const yb_statement_cache&) = delete;

    // Sets the most bytes the entries may take (0 turns the cache off) and
    // empties the cache; the entries are allocated when first needed.
    void resize(std::size_t bytes) {
        folding_ = nullptr;
        table_.resize(bytes);
    }
    std::size_t size_bytes() const { return table_.size_bytes(); }
    bool on() const { return table_.size_bytes() != 0; }
    // Forgets every entry.
    void empty() { table_.empty(); }

    // The record of the statement that starts at `start` in the viewed
    // buffer, when it holds (the tables unchanged: their stamp as
    // current_stamp gave it) and its expressions nest within the limit from
    // the depth given; null otherwise. A chain of compiled statements takes
    // the stamp once, since none of them changes a table (no name is
    // created, no label or loop record added or dropped).
    const yb_compiled_statement* find(const void* view, std::int64_t start, std::int32_t depth,
                                      std::int32_t depth_limit, std::uint64_t tables) {
        const yb_compiled_statement& entry = table_.entry_for(view, start);
        if (!table_.holds(entry, view, start) || !entry.compiled || entry.stamp != tables) return nullptr;
        if (std::int64_t(depth) + entry.depth > depth_limit) return nullptr;
        return &entry;
    }
    // The way out the record takes now, computed without changing anything
    // (an assignment's value into values[0]; a FOR's start, limit and step
    // into values[0] to values[2]): its index in `exits`, or -1 when the
    // token path must run the statement: a zero divisor, a value of another
    // class, a way out not recorded yet.
    static int choose_exit(const yb_compiled_statement& entry, yb_number (&values)[3]);
    // The same for a record whose steps read or select elements (an
    // assignment, an IF, a FOR: has_elements set); the elements they select
    // go into `elements`, for commit_with_elements.
    static int choose_exit_with_elements(const yb_compiled_statement& entry, yb_number (&values)[3],
                                         yb_element_choices& elements);
    // The effects of a record whose steps read or select elements (an
    // assignment, an IF, a FOR), from what choose_exit gave: the elements
    // are left selected as the token path leaves them, and the value goes
    // to the target.
    static void commit_with_elements(const yb_compiled_statement& entry, const yb_number (&values)[3],
                                     const yb_element_choices& elements);
    std::uint64_t current_stamp() const { return stamp(); }
    // A FOR's effects, as its handler leaves them, from the values
    // choose_exit gave: the counter, the loop's limit, step, relation and start.
    static void enter_loop(const yb_compiled_statement& entry, const yb_number (&values)[3]);
    // Leaves the found fields as the statement's lookups left them.
    static void leave_by(const yb_statement_exit& exit, yb_parse_context& context) {
        const std::uint8_t written = exit.found_written;
        if (written & 1u) context.found_operator = static_cast<yb_operator_entry*>(exit.found[0]);
        if (written & 2u) context.found_function = static_cast<yb_api*>(exit.found[1]);
        if (written & 4u) context.found_scalar = static_cast<yb_varone*>(exit.found[2]);
        if (written & 8u) context.found_array = static_cast<yb_vararray*>(exit.found[3]);
    }

    // Records the statement of this kind whose first token is current, as the
    // token path runs it now, unless it is known to stay on the token path.
    // An assignment's first token names a scalar or a new name. True when
    // the recording began.
    bool record(yb_parse_context& context, yb_compiled_statement::kind_type kind);
    // After the token path ran a statement it was recording, without error.
    void finish(yb_parse_context& context);

    // The way out a statement just took, whose next statement is not known:
    // the run loop tells where the next statement starts (fold_at) when it
    // reaches it over line ends and labels only, and forgets it (drop_fold)
    // when anything else comes first.
    void expect_fold(const yb_compiled_statement& entry, int way) {
        folding_ = &entry;
        fold_way_ = way;
        fold_buffer_ = entry.buffer;
        fold_start_ = entry.start;
        fold_epoch_ = entry.epoch;
    }
    bool folding() const { return folding_ != nullptr; }
    void fold_at(std::int64_t next) {
        if (table_.holds(*folding_, fold_buffer_, fold_start_) && folding_->epoch == fold_epoch_)
            const_cast<yb_compiled_statement*>(folding_)->exits[fold_way_].next = next;
        folding_ = nullptr;
    }
    void drop_fold() { folding_ = nullptr; }
    // A recording that did not finish: an error left the statement.
    void abandon(yb_parse_context& context) {
        if (!recording_) return;
        recording_ = false;
        context.recording = nullptr;
        settle_found(context);
    }

    // --- what the token path reports while it records ------------------------
    void note_target(void* target) { scratch_.target = target; }
    void note_loop(yb_forfor* loop) { scratch_.loop = loop; }
    void note_resume(std::int64_t position) { scratch_.resume = position; }
    // A FOR's start value is computed: the steps after this compute its limit and step.
    void note_split() { scratch_.split = scratch_.step_count; }
    void note_number(yb_parse_context& context, yb_number number) {
        if (yb_compiled_step* step = add_step(context, yb_compiled_step::push_number)) step->number = number;
    }
    void note_scalar(yb_parse_context& context, const yb_varone* scalar) {
        if (yb_compiled_step* step = add_step(context, yb_compiled_step::push_scalar)) step->scalar = scalar;
    }
    void note_operation(yb_parse_context& context, yb_compiled_step::code_type code) { add_step(context, code); }
    // A call of the function the current token found begins: its compiled
    // form when it is a number built-in, else null, the recording stopped.
    yb_number_builtin call_begins(yb_parse_context& context);
    // A call of a number built-in returned, its argument's steps recorded;
    // its argument record held `text_bytes` of texts.
    void note_call(yb_parse_context& context, yb_number_builtin builtin, std::size_t text_bytes);
    // An element read: its array, selected by the last `count` values.
    void note_element(yb_parse_context& context, yb_vararray* array, std::uint32_t count) {
        if (yb_compiled_step* step = add_step(context, yb_compiled_step::push_element)) {
            step->number = int_number(static_cast<std::int32_t>(count));
            step->array = array;
            scratch_.has_elements = true;
        }
    }
    // The element just noted is the assignment's target rather than a value read.
    void note_element_target(yb_parse_context& context) {
        if (scratch_.step_count == 0 || scratch_.steps[scratch_.step_count - 1].code != yb_compiled_step::push_element) {
            stop(context);
            return;
        }
        yb_compiled_step& step = scratch_.steps[scratch_.step_count - 1];
        step.code = yb_compiled_step::select_element;
        scratch_.target = step.array;
        scratch_.element_target = true;
    }
    void note_depth(std::int32_t depth) {
        if (depth - base_depth_ > scratch_.depth) scratch_.depth = depth - base_depth_;
    }
    void note_relation(std::int32_t relation) { scratch_.relation = static_cast<std::int8_t>(relation); }
    void note_branch(bool holds) { branch_ = holds ? 1 : 0; }
    // Something the record cannot hold (a string, an array, a call): the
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
        step.code = code;
        return &step;
    }
    std::uint64_t stamp() const {
        return *generations_.lookups.functions + *generations_.lookups.scalars + *generations_.lookups.arrays +
               *generations_.labels + *generations_.for_loops;
    }

    // Puts back the found fields no lookup has written since the recording
    // began; the bits of those that were written.
    std::uint8_t settle_found(yb_parse_context& context);

    yb_statement_generations generations_;
    yb_cache_table<yb_compiled_statement> table_;
    // The statement being recorded: its record, the nesting depth and the
    // stream it started at, the way out it took, the found fields before it.
    yb_compiled_statement scratch_;
    bool recording_ = false;
    std::int32_t base_depth_ = 0;
    const std::istream* stream_ = nullptr;
    int branch_ = 0;
    std::int32_t first_kind_ = 0;
    // The found fields the first token's lookup wrote (the first this many),
    // and what the others held before the statement.
    int first_written_ = 0;
    void* found_before_[4] = {};
    // The way out waiting for its next statement (see expect_fold), and its
    // record's key, which a later record may have taken over.
    const yb_compiled_statement* folding_ = nullptr;
    int fold_way_ = 0;
    const void* fold_buffer_ = nullptr;
    std::int64_t fold_start_ = 0;
    std::uint32_t fold_epoch_ = 0;
    // While a statement is recorded, the found fields hold this address until
    // a lookup writes them, which tells the fields it wrote.
    alignas(16) unsigned char unwritten_[16] = {};
};

}  // namespace yb_charspace

#endif
