// The compiled-statement cache: a statement's record is filled while the
// token path runs it, and run in its place the next time the statement starts
// with the tables it looked names up in unchanged.
#include "engine/yb_statement_cache.h"

#include "engine/yb_engine.h"
#include "functions/yb_call.h"
#include "lexer/yb_callargs.h"
#include "storage/yb_variables.h"

namespace yb_charspace {

namespace {

// The block of a number value, an int's or a float's.
constexpr std::uint64_t number_block_size = sizeof(yb_int) > sizeof(yb_float) ? sizeof(yb_int) : sizeof(yb_float);

// A binary step's operation on two numbers, into `out`: 1; 0 for a zero
// divisor, whose error the token path raises (the evaluator tests it before
// a division); -1 for a step that is no binary operation.
inline int apply(yb_compiled_step::code_type code, yb_number a, yb_number b, yb_number& out) {
    switch (code) {
        case yb_compiled_step::add: out = number_add(a, b); return 1;
        case yb_compiled_step::subtract: out = number_subtract(a, b); return 1;
        case yb_compiled_step::multiply: out = number_mul(a, b); return 1;
        case yb_compiled_step::divide:
            if (number_is_zero(b)) return 0;
            out = number_div(a, b);
            return 1;
        case yb_compiled_step::power: out = number_pow(a, b); return 1;
        default: return -1;
    }
}
// The same on the two numbers on top of the stack, which the result replaces.
inline bool apply_on_top(yb_compiled_step::code_type code, yb_number* stack, std::uint32_t& top) {
    if (apply(code, stack[top - 2], stack[top - 1], stack[top - 2]) != 1) return false;
    --top;
    return true;
}

// An IF's way out for the two values compared; -1 when that way is not recorded yet.
inline int if_way(const yb_compiled_statement& entry, yb_number left, yb_number right) {
    const int way = number_relate(left, right, entry.relation) ? 1 : 0;
    return entry.exits[way].start < 0 ? -1 : way;
}

// An assignment's scalar target holds a number, which the value computed replaces in place.
inline bool number_target(const yb_compiled_statement& entry) {
    const std::int32_t target_class = static_cast<const yb_varone*>(entry.target)->value->number_class();
    return target_class == type_int || target_class == type_float;
}

}  // namespace

bool yb_statement_cache::record(yb_parse_context& context, yb_compiled_statement::kind_type kind) {
    yb_viewed_streambuf* const view = context.reader.trusted_view();
    if (view == nullptr || !table_.ready()) return false;
    const std::int64_t start = std::streamoff(context.token_start);
    const yb_compiled_statement& entry = table_.entry_for(view, start);
    // A verdict that the statement stays on the token path holds while the
    // tables do.
    if (table_.holds(entry, view, start) && entry.stamp == stamp() && entry.kind == kind && !entry.compiled)
        return false;
    scratch_.buffer = view;
    scratch_.start = start;
    scratch_.kind = kind;
    scratch_.compiled = true;
    scratch_.step_count = 0;
    scratch_.relation = 0;
    scratch_.split = 0;
    scratch_.depth = 0;
    scratch_.target = nullptr;
    scratch_.loop = nullptr;
    scratch_.resume = 0;
    scratch_.call_cost = 0;
    scratch_.element_target = false;
    scratch_.has_elements = false;
    scratch_.keyword = kind == yb_compiled_statement::assignment ? nullptr : context.found_operator;
    base_depth_ = context.engine->nesting_depth;
    stream_ = context.reader.stream;
    branch_ = 0;
    first_kind_ = context.kind;
    // The fields the first token's lookup wrote belong to it, and the
    // statement reads them; the others wait for a lookup to write them.
    first_written_ = context.kind == TK_OPERATOR_NAME   ? 1
                     : context.kind == TK_FUNCTION_NAME ? 2
                     : context.kind == TK_VARIABLE_NAME ? 3
                                                        : 4;
    found_before_[0] = context.found_operator;
    found_before_[1] = context.found_function;
    found_before_[2] = context.found_scalar;
    found_before_[3] = context.found_array;
    if (first_written_ < 2) context.found_function = reinterpret_cast<yb_api*>(unwritten_);
    if (first_written_ < 3) context.found_scalar = reinterpret_cast<yb_varone*>(unwritten_);
    if (first_written_ < 4) context.found_array = reinterpret_cast<yb_vararray*>(unwritten_);
    recording_ = true;
    context.recording = this;
    return true;
}

yb_number_builtin yb_statement_cache::call_begins(yb_parse_context& context) {
    const yb_number_builtin builtin = number_builtin(context.found_function);
    if (builtin == nullptr) stop(context);
    return builtin;
}

void call_recorded_function(yb_parse_context& context, yb_var** result) {
    // A call of a number built-in is recorded (the steps of its argument,
    // then the call); any other function is host code the record cannot
    // hold, and the recording stops before it runs.
    const yb_number_builtin builtin = context.recording->call_begins(context);
    // The texts the record holds for the call, whose room the compiled call
    // must find under the memory budget.
    const auto texts = [builtin](const yb_callargs& args) -> std::size_t {
        return builtin != nullptr ? args.partext->size() + args.parc->size() : 0;
    };
    // Only a call of one number argument returns from a number built-in; its
    // argument may have stopped the recording.
    const auto called = [&context, builtin](std::size_t text_bytes) {
        if (builtin != nullptr && context.recording != nullptr) context.recording->note_call(context, builtin, text_bytes);
    };
    call_function_with(context, result, texts, called);
}

void yb_statement_cache::note_call(yb_parse_context& context, yb_number_builtin builtin, std::size_t text_bytes) {
    yb_compiled_step* const step = add_step(context, yb_compiled_step::call_builtin);
    if (step == nullptr) return;
    step->builtin = builtin;
    // What the token path's call holds at most: a new argument record, the
    // argument's and the result's values, and each text grown to its size
    // (a growth holds the old block and one of up to twice the size).
    const std::uint64_t texts = 2 * block_cost(2 * std::uint64_t(text_bytes) + 2);
    scratch_.call_cost += block_cost(sizeof(yb_callargs_storage)) + 2 * block_cost(number_block_size) + 2 * texts;
}

std::uint8_t yb_statement_cache::settle_found(yb_parse_context& context) {
    const void* const unwritten = unwritten_;
    std::uint8_t written = 0;
    const auto settle = [&](auto*& field, int index) {
        if (static_cast<const void*>(field) == unwritten)
            field = static_cast<std::remove_reference_t<decltype(field)>>(found_before_[index]);
        else
            written = static_cast<std::uint8_t>(written | (1u << index));
    };
    settle(context.found_operator, 0);
    settle(context.found_function, 1);
    settle(context.found_scalar, 2);
    settle(context.found_array, 3);
    return written;
}

void yb_statement_cache::finish(yb_parse_context& context) {
    if (!recording_) return;
    recording_ = false;
    context.recording = nullptr;
    yb_statement_exit exit;
    exit.found_written = settle_found(context);
    exit.found[0] = context.found_operator;
    exit.found[1] = context.found_function;
    exit.found[2] = context.found_scalar;
    exit.found[3] = context.found_array;
    exit.start = std::streamoff(context.token_start);
    // As tell gives it, without the fail flag tell sets on a stream that is not good.
    std::istream* const stream = context.reader.stream;
    exit.after = stream != nullptr && stream->rdstate() == std::ios::goodbit ? std::streamoff(context.reader.tell()) : -1;
    // A statement that ended in another stream or buffer is not one a
    // record could end; a jump's way out is its label, whatever the stream.
    const bool by_label = scratch_.kind == yb_compiled_statement::go_to || scratch_.kind == yb_compiled_statement::go_sub;
    if (!by_label &&
        (context.reader.stream != stream_ || context.reader.stream == nullptr || context.reader.view() != scratch_.buffer))
        scratch_.compiled = false;
    // An assignment's record ends with one value assigned to a number variable.
    yb_number value;
    if (scratch_.kind == yb_compiled_statement::assignment &&
        (scratch_.target == nullptr ||
         !value_number(scratch_.element_target ? *static_cast<yb_vararray*>(scratch_.target)->value_slot()
                                               : static_cast<yb_varone*>(scratch_.target)->value,
                       value)))
        scratch_.compiled = false;
    if (by_label && scratch_.target == nullptr) scratch_.compiled = false;
    if ((scratch_.kind == yb_compiled_statement::next_loop || scratch_.kind == yb_compiled_statement::for_loop) &&
        (scratch_.target == nullptr || scratch_.loop == nullptr))
        scratch_.compiled = false;
    // A FOR's record ends with its three values computed, into a number counter.
    if (scratch_.kind == yb_compiled_statement::for_loop && scratch_.compiled &&
        (!value_number(static_cast<yb_varone*>(scratch_.target)->value, value) || scratch_.split == 0 ||
         scratch_.split >= scratch_.step_count))
        scratch_.compiled = false;
    // A new name's assignment created its variable: its next run starts with
    // a scalar's name, whose lookup writes fewer found fields, and is recorded then.
    if (first_kind_ == TK_NEW_NAME) return;
    scratch_.epoch = table_.epoch();
    scratch_.stamp = stamp();
    // A table that grows moves its records: a way out still waiting for its next statement is forgotten.
    if (table_.grows_at_next_fill(scratch_.buffer, scratch_.start)) folding_ = nullptr;
    yb_compiled_statement& entry = table_.entry_to_fill(scratch_.buffer, scratch_.start);
    if (!scratch_.compiled) {
        // Only the key and the verdict: the statement stays on the token path
        // until a table it looked names up in changes.
        entry.buffer = scratch_.buffer;
        entry.start = scratch_.start;
        entry.epoch = scratch_.epoch;
        entry.stamp = scratch_.stamp;
        entry.kind = scratch_.kind;
        entry.compiled = false;
        return;
    }
    // The same statement with the same tables records the same steps: a way
    // out recorded before is kept beside the one taken now.
    const bool earlier = table_.holds(entry, scratch_.buffer, scratch_.start) && entry.compiled &&
                         entry.stamp == scratch_.stamp && entry.kind == scratch_.kind;
    const yb_statement_exit other = earlier ? entry.exits[1 - branch_] : yb_statement_exit{};
    entry = scratch_;
    entry.exits[branch_] = exit;
    entry.exits[1 - branch_] = other;
    expect_fold(entry, branch_);
}

namespace {

// A number as a variable of this class (int or float) holds it.
inline yb_number as_class(std::int32_t number_class, yb_number n) {
    return number_class == type_float ? float_number(number_to_float(n)) : int_number(number_to_int(n));
}

// The loop's relation for a step: one of 0 counts as not negative.
inline std::int32_t relation_for(yb_number step) {
    return number_relate(step, int_number(0), rel_less) ? rel_greater_equal : rel_less_equal;
}

// Runs the steps [begin, end) on the stack, whose top is `top`; with
// `counter` set, that scalar reads as `counter_value` (a FOR's limit and step
// read the counter its start value has set). False when the token path must
// run the statement: a zero divisor, a value not a number. Inlined where the
// compiler optimizes: each statement runs through it.
#if defined(__GNUC__) && defined(__OPTIMIZE__)
#define YB_STEPS_INLINE __attribute__((always_inline)) inline
#else
#define YB_STEPS_INLINE inline
#endif
// Each kind's way out is a function of its own, so that the dispatch on the
// kind costs a jump and each kind pays only for the frame it needs.
#if defined(__GNUC__)
#define YB_KIND_EXIT __attribute__((noinline))
#else
#define YB_KIND_EXIT
#endif
// The slot of the element the `count` indices on top of the stack select,
// with the token path's conversion and checks (an index converted as an int,
// positive, as many as the array has dimensions, each within its size); the
// indices are taken off the stack. Null when the token path must raise the error.
inline yb_var** element_slot(const yb_vararray& array, std::uint32_t count, const yb_number* stack, std::uint32_t& top,
                             std::uint32_t& cell) {
    top -= count;
    if (count != array.dims.length) return nullptr;
    cell = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t index = number_to_int(stack[top + i]);
        if (index <= 0 || static_cast<std::uint32_t>(index) - 1 >= array.dims.data[i]) return nullptr;
        cell += (static_cast<std::uint32_t>(index) - 1) * array.multipliers.data[i];
    }
    return &array.elements->slots[cell];
}

// With `elements` given, a step may read or select an element, and notes
// its selection there; without (a record whose steps read none), the loop of
// most statements stays free of them.
template <bool with_counter>
YB_STEPS_INLINE bool run_steps(const yb_compiled_statement& entry, std::uint32_t begin, std::uint32_t end, yb_number* stack,
                      std::uint32_t& top, const yb_varone* counter, yb_number counter_value,
                      yb_element_choices* elements) {
    for (std::uint32_t i = begin; i < end; ++i) {
        const yb_compiled_step& step = entry.steps[i];
        switch (step.code) {
            case yb_compiled_step::push_number:
                stack[top++] = step.number;
                break;
            case yb_compiled_step::push_scalar:
                if (with_counter && step.scalar == counter)
                    stack[top] = counter_value;
                else if (!value_number(step.scalar->value, stack[top]))
                    return false;
                ++top;
                break;
            case yb_compiled_step::negate:
                stack[top - 1] = number_negate(stack[top - 1]);
                break;
            // Each with its own code, which the inlined operation folds.
            case yb_compiled_step::add:
                if (!apply_on_top(yb_compiled_step::add, stack, top)) return false;
                break;
            case yb_compiled_step::subtract:
                if (!apply_on_top(yb_compiled_step::subtract, stack, top)) return false;
                break;
            case yb_compiled_step::multiply:
                if (!apply_on_top(yb_compiled_step::multiply, stack, top)) return false;
                break;
            case yb_compiled_step::divide:
                if (!apply_on_top(yb_compiled_step::divide, stack, top)) return false;
                break;
            case yb_compiled_step::power:
                if (!apply_on_top(yb_compiled_step::power, stack, top)) return false;
                break;
            case yb_compiled_step::call_builtin: {
                // Calls whose argument records and values the budget may
                // refuse on the token path are run there (a FOR's new limit
                // and step held beside them).
                if (const yb_memory_meter* meter = current_memory_meter;
                    meter != nullptr && !meter->fits(entry.call_cost + 2 * block_cost(number_block_size)))
                    return false;
                // The argument as the call's "one number" rule gives it.
                const yb_number argument = stack[top - 1];
                stack[top - 1] = step.builtin(argument.is_float ? argument.f : static_cast<float>(argument.i));
                break;
            }
            case yb_compiled_step::push_element:
            case yb_compiled_step::select_element: {
                if (elements == nullptr) return false;
                std::uint32_t cell = 0;
                yb_var** const slot = element_slot(*step.array, static_cast<std::uint32_t>(step.number.i), stack, top, cell);
                if (slot == nullptr) return false;
                elements->arrays[elements->count] = step.array;
                elements->cells[elements->count++] = cell;
                if (step.code == yb_compiled_step::select_element) {
                    if ((*slot)->number_class() != type_int && (*slot)->number_class() != type_float) return false;
                    elements->target = slot;
                    break;
                }
                if (!value_number(*slot, stack[top])) return false;
                ++top;
                break;
            }
        }
    }
    return true;
}

// A FOR's way into its loop: 1, with its start, limit and step in `values`;
// -1 when the token path must run it.
// The elements its steps select go into `elements`, which is null for a
// record whose steps select none.
YB_KIND_EXIT int choose_for_exit(const yb_compiled_statement& entry, yb_number (&values)[3], yb_element_choices* elements) {
    // The token path makes the new limit and step before it lets the old ones
    // go: without room for both under the memory budget it fails there.
    if (const yb_memory_meter* meter = current_memory_meter;
        meter != nullptr && !meter->fits(2 * block_cost(number_block_size)))
        return -1;
    const yb_varone* const counter = static_cast<const yb_varone*>(entry.target);
    const std::int32_t counter_class = counter->value->number_class();
    if (counter_class != type_int && counter_class != type_float) return -1;
    yb_number stack[yb_compiled_statement::step_capacity];
    std::uint32_t top = 0;
    if (!run_steps<false>(entry, 0, entry.split, stack, top, nullptr, yb_number{}, elements) || top != 1) return -1;
    const yb_number count = as_class(counter_class, stack[0]);
    if (!run_steps<true>(entry, entry.split, entry.step_count, stack, top, counter, count, elements) || top != 3)
        return -1;
    // The loop's record takes a limit and a step of the classes it holds
    // (the token path makes new ones of the classes computed); a loop not
    // entered is the token path's.
    const yb_forfor& loop = *entry.loop;
    yb_number limit, step;
    if (!value_number(loop.limit.get(), limit) || !value_number(loop.step.get(), step) ||
        limit.is_float != stack[1].is_float || step.is_float != stack[2].is_float)
        return -1;
    if (!number_relate(count, stack[1], relation_for(stack[2]))) return -1;
    if (entry.exits[1].start < 0) return -1;
    values[0] = stack[0];
    values[1] = stack[1];
    values[2] = stack[2];
    return 1;
}

// A NEXT's way: the counter takes the sum of its value and the step in its
// own class, and the loop goes on while that compares with the limit.
YB_KIND_EXIT int choose_next_exit(const yb_compiled_statement& entry, yb_number (&values)[3]) {
    const yb_forfor& loop = *entry.loop;
    yb_var* const counter = static_cast<const yb_varone*>(entry.target)->value;
    yb_number count, step, limit;
    if (!value_number(counter, count) || !value_number(loop.step.get(), step) || !value_number(loop.limit.get(), limit))
        return -1;
    values[0] = number_add(count, step);
    const yb_number stored = count.is_float ? float_number(number_to_float(values[0])) : int_number(number_to_int(values[0]));
    const int way = number_relate(stored, limit, loop.relation) ? 1 : 0;
    if (entry.exits[way].start < 0) return -1;
    if (way == 1 && std::streamoff(loop.position) != entry.exits[1].start) return -1;
    return way;
}

// An assignment's value, or an IF's way, from the record's steps.
// A step that pushes a literal or a scalar: 1 with its value, 0 when the
// scalar holds no number, -1 for any other step.
inline int operand_of(const yb_compiled_step& step, yb_number& out) {
    if (step.code == yb_compiled_step::push_number) {
        out = step.number;
        return 1;
    }
    if (step.code == yb_compiled_step::push_scalar) return value_number(step.scalar->value, out) ? 1 : 0;
    return -1;
}

// The commonest statements, two operands and at most one operation (a
// counter's step, a loop's test), computed as the steps compute them but
// without their loop; -2 for any other statement.
inline int choose_short_exit(const yb_compiled_statement& entry, yb_number (&values)[3]) {
    const std::uint32_t count = entry.step_count;
    if (count != 2 && count != 3) return -2;
    yb_number a{}, b{};
    const int first = operand_of(entry.steps[0], a);
    if (first < 0) return -2;
    const int second = operand_of(entry.steps[1], b);
    if (second < 0) return -2;
    if (first == 0 || second == 0) return -1;
    if (entry.kind == yb_compiled_statement::if_then) return count == 2 ? if_way(entry, a, b) : -2;
    if (count != 3) return -2;
    const int applied = apply(entry.steps[2].code, a, b, values[0]);
    if (applied < 0) return -2;
    return applied == 1 && number_target(entry) ? 0 : -1;
}

YB_KIND_EXIT int choose_expression_exit(const yb_compiled_statement& entry, yb_number (&values)[3]) {
    if (const int way = choose_short_exit(entry, values); way != -2) return way;
    yb_number stack[yb_compiled_statement::step_capacity];
    std::uint32_t top = 0;
    if (!run_steps<false>(entry, 0, entry.step_count, stack, top, nullptr, yb_number{}, nullptr)) return -1;
    if (entry.kind == yb_compiled_statement::if_then) return if_way(entry, stack[0], stack[1]);
    if (!number_target(entry)) return -1;
    values[0] = stack[0];
    return 0;
}

// The same for a record whose steps read or select elements; an element
// target's class is checked when its step selects it.
YB_KIND_EXIT int choose_element_exit(const yb_compiled_statement& entry, yb_number (&values)[3],
                                     yb_element_choices& elements) {
    yb_number stack[yb_compiled_statement::step_capacity];
    std::uint32_t top = 0;
    if (!run_steps<false>(entry, 0, entry.step_count, stack, top, nullptr, yb_number{}, &elements)) return -1;
    if (entry.kind == yb_compiled_statement::if_then) return if_way(entry, stack[0], stack[1]);
    if (!entry.element_target && !number_target(entry)) return -1;
    values[0] = stack[0];
    return 0;
}

#undef YB_KIND_EXIT
#undef YB_STEPS_INLINE

}  // namespace

int yb_statement_cache::choose_exit(const yb_compiled_statement& entry, yb_number (&values)[3]) {
    switch (entry.kind) {
        case yb_compiled_statement::go_to:
        case yb_compiled_statement::go_sub:
        case yb_compiled_statement::go_back:
            // The jumps' own conditions (the GOSUB stack, the stream) are the run loop's to check.
            return 0;
        case yb_compiled_statement::next_loop:
            return choose_next_exit(entry, values);
        case yb_compiled_statement::for_loop:
            return choose_for_exit(entry, values, nullptr);
        default:
            return choose_expression_exit(entry, values);
    }
}

int yb_statement_cache::choose_exit_with_elements(const yb_compiled_statement& entry, yb_number (&values)[3],
                                                  yb_element_choices& elements) {
    elements.count = 0;
    if (entry.kind == yb_compiled_statement::for_loop) return choose_for_exit(entry, values, &elements);
    return choose_element_exit(entry, values, elements);
}

void yb_statement_cache::commit_with_elements(const yb_compiled_statement& entry, const yb_number (&values)[3],
                                              const yb_element_choices& elements) {
    for (std::uint32_t i = 0; i < elements.count; ++i) elements.arrays[i]->selected = elements.cells[i];
    if (entry.kind == yb_compiled_statement::for_loop)
        enter_loop(entry, values);
    else if (entry.kind == yb_compiled_statement::assignment)
        assign_number(entry.element_target ? *elements.target : static_cast<const yb_varone*>(entry.target)->value,
                      values[0]);
}

void yb_statement_cache::enter_loop(const yb_compiled_statement& entry, const yb_number (&values)[3]) {
    assign_number(static_cast<const yb_varone*>(entry.target)->value, values[0]);
    yb_forfor& loop = *entry.loop;
    assign_number(loop.limit.get(), values[1]);
    assign_number(loop.step.get(), values[2]);
    loop.relation = relation_for(values[2]);
    loop.position = std::streampos(entry.exits[1].start);
}

}  // namespace yb_charspace
