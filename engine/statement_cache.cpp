// The compiled-statement cache: a statement's record, stored from the draft
// the recorder filled while the token path ran it, is run in its place the
// next time the statement starts with the tables it looked names up in
// unchanged.
#include "engine/yb_statement_cache.h"

#include <array>
#include <cstring>
#include <utility>

#include "engine/yb_compiled_strings.h"
#include "engine/yb_engine.h"
#include "engine/yb_inline.h"
#include "storage/yb_variables.h"

namespace yb_charspace {

namespace {

// The block of a number value, an int's or a float's.
constexpr std::uint64_t number_block_size = sizeof(yb_int) > sizeof(yb_float) ? sizeof(yb_int) : sizeof(yb_float);

// The number operations every record runs through are inlined where the
// compiler optimizes (YB_FORCE_INLINE_OPTIMIZED).

// A binary step's operation on two numbers, into `out`: 1; 0 for a zero
// divisor, whose error the token path raises (the evaluator tests it before
// a division); -1 for a step that is no binary operation.
YB_FORCE_INLINE_OPTIMIZED int apply(yb_compiled_step::code_type code, yb_number a, yb_number b, yb_number& out) {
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
YB_FORCE_INLINE_OPTIMIZED bool apply_on_top(yb_compiled_step::code_type code, yb_number* stack,
                                            std::uint32_t& top) {
    if (apply(code, stack[top - 2], stack[top - 1], stack[top - 2]) != 1) return false;
    --top;
    return true;
}

// An IF's way out for the two values compared; -1 when that way is not recorded yet.
inline int if_way(const yb_compiled_statement& entry, yb_number left, yb_number right) {
    const int way = number_relate(left, right, entry.relation) ? 1 : 0;
    return entry.exit(way).start < 0 ? -1 : way;
}

// An assignment's scalar target holds a number, which the value computed replaces in place.
inline bool number_target(const yb_compiled_statement& entry) {
    const std::int32_t target_class = static_cast<const yb_varone*>(entry.target)->value->number_class();
    return target_class == type_int || target_class == type_float;
}

}  // namespace

yb_exit_draft yb_statement_cache::draft_of(const yb_compiled_statement& entry, int way) {
    yb_exit_draft draft;
    const yb_statement_exit& exit = entry.exit(way);
    draft.start = exit.start;
    if (exit.start < 0) return draft;
    draft.after = exit.after();
    draft.next = exit.next_known() ? exit.next() : -1;
    const yb_compiled_statement::word_type* stored = entry.found_after(way);
    for (int field = 0; field < 4; ++field) {
        const unsigned code = (entry.found_codes[way] >> (2 * field)) & 3u;
        if (code == 0) continue;
        draft.found_written = static_cast<std::uint8_t>(draft.found_written | (1u << field));
        draft.found[field] = code == 1 ? nullptr : code == 2 ? entry.target : (stored++)->pointer;
    }
    return draft;
}

namespace {

// How a found field's value is held after a way out: 0 not written, 1 null,
// 2 the record's target (a scalar target in found_scalar, an element's
// array in found_array), 3 a pointer of its own.
unsigned found_code(const yb_statement_draft& draft, const yb_exit_draft& exit, int field) {
    if ((exit.found_written & (1u << field)) == 0) return 0;
    const void* const value = exit.found[field];
    if (value == nullptr) return 1;
    const bool target_is_scalar = draft.kind == yb_compiled_statement::assignment
                                      ? !draft.element_target
                                      : draft.kind == yb_compiled_statement::next_loop ||
                                            draft.kind == yb_compiled_statement::for_loop;
    if (value == draft.target && ((field == 2 && target_is_scalar) || (field == 3 && draft.element_target)))
        return 2;
    return 3;
}

bool is_operand(const yb_compiled_step& step) {
    return step.code == yb_compiled_step::push_number || step.code == yb_compiled_step::push_scalar;
}

// The short forms (see flag_short and flag_short_loop).
bool short_form(const yb_statement_draft& draft) {
    const yb_compiled_step* const steps = draft.steps;
    if (draft.has_elements) {
        // One element of one index: an assignment to it of one operand, an
        // assignment of it, or an IF comparing it with one operand.
        if (draft.step_count < 2 || !is_operand(steps[0])) return false;
        const bool selects = steps[1].code == yb_compiled_step::select_element;
        if ((!selects && steps[1].code != yb_compiled_step::push_element) || steps[1].count != 1) return false;
        if (draft.kind == yb_compiled_statement::assignment && draft.element_target)
            return draft.step_count == 3 && selects && is_operand(steps[2]);
        if (selects) return false;
        if (draft.kind == yb_compiled_statement::assignment) return draft.step_count == 2;
        return draft.kind == yb_compiled_statement::if_then && draft.step_count == 3 && is_operand(steps[2]);
    }
    if (draft.element_target) return false;
    if (draft.kind == yb_compiled_statement::for_loop)
        return draft.step_count == 3 && draft.split == 1 && is_operand(steps[0]) && is_operand(steps[1]) &&
               is_operand(steps[2]);
    if (draft.kind == yb_compiled_statement::if_then)
        return draft.step_count == 2 && is_operand(steps[0]) && is_operand(steps[1]);
    if (draft.kind != yb_compiled_statement::assignment) return false;
    if (draft.step_count == 1) return is_operand(steps[0]);
    return draft.step_count == 3 && is_operand(steps[0]) && is_operand(steps[1]) &&
           steps[2].code >= yb_compiled_step::add && steps[2].code <= yb_compiled_step::power;
}

// The distance from `from` to `to` as a record holds it, when it fits.
bool distance(std::int64_t from, std::int64_t to, std::int16_t& out) {
    const std::int64_t d = to - from;
    if (d <= INT16_MIN || d > INT16_MAX) return false;
    out = static_cast<std::int16_t>(d);
    return true;
}

}  // namespace

const yb_compiled_statement* yb_statement_cache::store(const yb_statement_draft& draft,
                                                       const yb_exit_draft* taken) {
    using kinds = yb_compiled_statement;
    const bool compiled = taken != nullptr;
    const bool two_ways = draft.kind == kinds::if_then || draft.kind == kinds::next_loop;
    const int exit_count = compiled ? (two_ways ? 2 : 1) : 0;
    // The words after the header, as the kind needs them.
    kinds::word_type extras[4];
    std::uint32_t extra_count = 0;
    std::uint8_t flags = 0;
    if (compiled) {
        flags = kinds::flag_compiled;
        if (draft.element_target) flags |= kinds::flag_element_target;
        if (draft.has_elements) flags |= kinds::flag_has_elements;
        if (short_form(draft)) flags |= draft.kind == kinds::for_loop ? kinds::flag_short_loop : kinds::flag_short;
        if (draft.kind != kinds::assignment) extras[extra_count++].pointer = draft.keyword;
        if (draft.kind == kinds::next_loop || draft.kind == kinds::for_loop)
            extras[extra_count++].pointer = draft.loop;
        if (draft.kind == kinds::go_sub) extras[extra_count++].number = draft.resume;
        if (draft.call_cost != 0) {
            flags |= kinds::flag_call_cost;
            extras[extra_count++].unsigned_number = draft.call_cost;
        }
        if (draft.stack_span != 0) {
            flags |= kinds::flag_stack_span;
            extras[extra_count++].unsigned_number = draft.stack_span;
        }
    }
    // The ways out as the record holds them, and the pointers after each.
    yb_statement_exit exits[2] = {};
    unsigned codes[2] = {0, 0};
    void* pointers[2][4];
    std::uint32_t pointer_counts[2] = {0, 0};
    for (int way = 0; way < exit_count; ++way) {
        const yb_exit_draft& exit = draft.exits[way];
        exits[way].start = exit.start;
        exits[way].after_ = yb_statement_exit::none;
        exits[way].next_ = yb_statement_exit::none;
        exits[way].link = yb_statement_exit::no_link;
        if (exit.start < 0) continue;
        // The chain takes the operator field as written by every statement
        // (its first token is a name, whose lookup writes it).
        if ((exit.found_written & 1u) == 0) return store(draft, nullptr);
        // A way out too far to hold leaves the statement on the token path.
        if (exit.after != -1 && !distance(exit.start, exit.after, exits[way].after_)) return store(draft, nullptr);
        if (exit.next >= 0) exits[way].set_next(exit.next);
        for (int field = 0; field < 4; ++field) {
            const unsigned code = found_code(draft, exit, field);
            codes[way] |= code << (2 * field);
            if (code == 3) pointers[way][pointer_counts[way]++] = exit.found[field];
        }
    }
    if (compiled && draft.depth > UINT8_MAX) return store(draft, nullptr);
    const std::uint32_t steps_at = 6 + extra_count;
    // A chain of operations runs from steps of its own (see chain_steps).
    const std::uint8_t shape = compiled ? shape_of(draft) : 0;
    yb_compiled_step chained[kinds::step_capacity];
    const std::uint32_t chain_count = compiled ? chain_steps(draft, chained) : 0;
    const yb_compiled_step* const steps = chain_count != 0 && is_chain_shape(shape) ? chained : draft.steps;
    const std::uint32_t step_count = !compiled ? 0 : steps == chained ? chain_count : draft.step_count;
    const std::uint32_t text_words = compiled ? (draft.text_bytes + 7) / 8 : 0;
    const std::uint32_t exit0_at = steps_at + 2 * step_count + text_words;
    const std::uint32_t exit1_at = exit_count == 2 ? exit0_at + 2 + pointer_counts[0] : 0;
    const std::uint32_t words = exit_count == 0   ? exit0_at
                                : exit_count == 1 ? exit0_at + 2 + pointer_counts[0]
                                                  : exit1_at + 2 + pointer_counts[1];
    forget_lookup();
    unsigned char* const at = make_room(words);
    if (at == nullptr) return nullptr;
    const std::uint32_t place = static_cast<std::uint32_t>((at - store_.get()) / 8);
    yb_compiled_statement* const entry = new (at) yb_compiled_statement{};
    entry->words = static_cast<std::uint8_t>(words);
    entry->kind = static_cast<kinds::kind_type>(draft.kind);
    entry->flags = flags;
    entry->step_count = static_cast<std::uint8_t>(step_count);
    if (draft.kind == kinds::for_loop)
        entry->split = draft.split;
    else
        entry->relation = draft.relation;
    entry->shape = shape;
    entry->depth = static_cast<std::uint8_t>(compiled ? draft.depth : 0);
    entry->exit0_at = static_cast<std::uint8_t>(exit0_at);
    entry->found_codes[0] = static_cast<std::uint8_t>(codes[0]);
    entry->found_codes[1] = static_cast<std::uint8_t>(codes[1]);
    entry->steps_at = static_cast<std::uint8_t>(steps_at);
    entry->exit1_at = static_cast<std::uint8_t>(exit1_at);
    entry->buffer = draft.buffer;
    entry->start = draft.start;
    entry->stamp = draft.stamp;
    entry->target = compiled ? draft.target : nullptr;
    for (std::uint32_t i = 0; i < extra_count; ++i) new (at + 8 * (6 + i)) kinds::word_type(extras[i]);
    for (std::uint32_t i = 0; i < step_count; ++i) new (at + 8 * (steps_at + 2 * i)) yb_compiled_step(steps[i]);
    if (text_words != 0) std::memcpy(at + 8 * (steps_at + 2 * step_count), draft.texts, draft.text_bytes);
    for (int way = 0; way < exit_count; ++way) {
        unsigned char* const exit_place = at + 8 * std::size_t(way == 0 ? exit0_at : exit1_at);
        new (exit_place) yb_statement_exit(exits[way]);
        for (std::uint32_t i = 0; i < pointer_counts[way]; ++i)
            new (exit_place + 16 + 8 * i) yb_compiled_statement::word_type{pointers[way][i]};
    }
    // Into the index: the slot of an earlier record of the key, a free one
    // in either set, or one the first set gives up in turn.
    const key_hash h = hash(draft.buffer, draft.start);
    std::uint32_t set_index = h.sets[0];
    std::uint32_t way = ways;
    for (const std::uint32_t candidate : h.sets) {
        const index_set& set = sets_[candidate];
        for (std::uint32_t w = 0; w < ways && way == ways; ++w)
            if (set.tags[w] == h.tag && record_at(set.places[w])->start == draft.start &&
                record_at(set.places[w])->buffer == draft.buffer) {
                // The earlier record is no longer one a link or a lookup may reach.
                record_at(set.places[w])->buffer = nullptr;
                forget_links();
                set_index = candidate;
                way = w;
            }
    }
    for (const std::uint32_t candidate : h.sets)
        for (std::uint32_t w = 0; w < ways && way == ways; ++w)
            if (sets_[candidate].tags[w] == 0) {
                set_index = candidate;
                way = w;
            }
    if (way == ways) way = victim_++ % ways;
    index_set& set = sets_[set_index];
    set.tags[way] = h.tag;
    set.places[way] = place;
    return entry;
}

bool yb_statement_cache::allocate() {
    if (bytes_ == 0) return false;
    // Sized by records: an index slot for every index_share bytes, in sets
    // of `ways`, a power of two of them; the rest holds the records.
    const std::uint64_t bytes = std::min<std::uint64_t>(capacity_, std::uint64_t(1) << 34);
    std::uint64_t sets = 1;
    while (sets * 2 * ways * index_share <= bytes && sets < (std::uint64_t(1) << 26)) sets *= 2;
    const std::uint64_t index_bytes = sets * sizeof(index_set);
    if (bytes < index_bytes + sizeof(yb_compiled_statement)) return false;
    const std::size_t words = static_cast<std::size_t>(
        std::min<std::uint64_t>((bytes - index_bytes) / 8, UINT32_MAX));
    try {
        sets_ = std::make_unique<index_set[]>(static_cast<std::size_t>(sets));
        store_ = std::make_unique<unsigned char[]>(words * 8);
    } catch (const std::bad_alloc&) {
        // Without the memory the cache simply stays empty.
        sets_.reset();
        store_.reset();
        bytes_ = 0;
        return false;
    }
    set_mask_ = static_cast<std::uint32_t>(sets - 1);
    store_words_ = static_cast<std::uint32_t>(words);
    empty_store();
    return true;
}

void yb_statement_cache::grow() {
    capacity_ = capacity_ > bytes_ / 2 ? bytes_ : 2 * capacity_;
    folding_ = no_fold;
    sets_.reset();
    store_.reset();
    set_mask_ = 0;
    store_words_ = 0;
    empty_store();
    allocate();
}

unsigned char* yb_statement_cache::make_room(std::uint32_t words) {
    // A record that would push an older one out (or wrap past a gap that
    // would) makes a store below its size grow instead.
    const std::uint32_t gap = head_ + words > store_words_ ? store_words_ - head_ : 0;
    if (capacity_ < bytes_ && std::uint64_t(store_words_ - used_) < std::uint64_t(words) + gap) {
        grow();
        if (store_ == nullptr) return nullptr;
    }
    if (words > store_words_) return nullptr;
    if (head_ + words > store_words_) {
        // The words left at the end are a gap: the record starts again at the beginning.
        const std::uint32_t gap = store_words_ - head_;
        while (store_words_ - used_ < gap) drop_oldest();
        unsigned char* const mark = store_.get() + 8 * std::size_t(head_);
        const std::uint8_t none = 0;
        std::memcpy(mark, &none, 1);
        std::memcpy(mark + 4, &gap, 4);
        used_ += gap;
        head_ = 0;
    }
    while (store_words_ - used_ < words) drop_oldest();
    unsigned char* const at = store_.get() + 8 * std::size_t(head_);
    head_ += words;
    if (head_ == store_words_) head_ = 0;
    used_ += words;
    return at;
}

void yb_statement_cache::drop_oldest() {
    forget_lookup();
    const unsigned char* const at = store_.get() + 8 * std::size_t(tail_);
    std::uint8_t words = 0;
    std::uint32_t length = 0;  // a gap's
    std::memcpy(&words, at, 1);
    std::memcpy(&length, at + 4, 4);
    if (words != 0) {
        length = words;
        if (tail_ == folding_) folding_ = no_fold;
        yb_compiled_statement& entry = *record_at(tail_);
        // Its index slot, unless a later record of the key took it (which
        // cleared its buffer) or a full set gave it up.
        if (entry.buffer != nullptr) {
            const key_hash h = hash(entry.buffer, entry.start);
            for (const std::uint32_t candidate : h.sets)
                for (std::uint32_t w = 0; w < ways; ++w)
                    if (sets_[candidate].places[w] == tail_ && sets_[candidate].tags[w] == h.tag)
                        sets_[candidate].tags[w] = 0;
        }
        entry.buffer = nullptr;
        // No link reaches it any more.
        forget_links();
    }
    tail_ += length;
    if (tail_ == store_words_) tail_ = 0;
    used_ -= length;
}

void yb_statement_cache::forget_links() {
    if (++links_generation_ != 0) return;
    // The generation wrapped: no record may keep a link of an older one.
    for (std::uint32_t place = tail_, left = used_; left != 0;) {
        unsigned char* const at = store_.get() + 8 * std::size_t(place);
        std::uint8_t words = 0;
        std::uint32_t length = 0;
        std::memcpy(&words, at, 1);
        std::memcpy(&length, at + 4, 4);
        if (words != 0) {
            length = words;
            record_at(place)->links_made = 0;
        }
        place += length;
        if (place == store_words_) place = 0;
        left -= length;
    }
    links_generation_ = 1;
}

namespace {

// A number as a variable of this class (int or float) holds it.
inline yb_number as_class(std::int32_t number_class, yb_number n) {
    return number_class == type_float ? float_number(number_to_float(n)) : int_number(number_to_int(n));
}

// A step of 0 counts as not negative.
inline bool step_is_negative(yb_number step) { return number_relate(step, int_number(0), rel_less); }

// Runs the steps [begin, end) on the stack, whose top is `top`; with
// `counter` set, that scalar reads as `counter_value` (a FOR's limit and step
// read the counter its start value has set). False when the token path must
// run the statement: a zero divisor, a value not a number. Inlined where the
// compiler optimizes: each statement runs through it.
// Each kind's way out is a function of its own (YB_NEVER_INLINE), so that
// the dispatch on the kind costs a jump and each kind pays only for the
// frame it needs.
// The slot of the element the `count` indices on top of the stack select,
// with the token path's conversion and checks (an index converted as an int,
// positive, as many as the array has dimensions, each within its size); the
// indices are taken off the stack. Null when the token path must raise the error.
inline yb_var** element_slot(const yb_vararray& array, std::uint32_t count, const yb_number* stack,
                             std::uint32_t& top, std::uint32_t& cell) {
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
YB_FORCE_INLINE_OPTIMIZED bool run_steps(const yb_compiled_statement& entry, std::uint32_t begin,
                                         std::uint32_t end, yb_number* stack, std::uint32_t& top,
                                         const yb_varone* counter, yb_number counter_value,
                                         yb_element_choices* elements) {
    const yb_compiled_step* const steps = entry.steps();
    for (std::uint32_t i = begin; i < end; ++i) {
        const yb_compiled_step& step = steps[i];
        switch (step.code) {
            case yb_compiled_step::push_number: stack[top++] = step.number(); break;
            case yb_compiled_step::push_scalar:
                if (with_counter && step.scalar == counter)
                    stack[top] = counter_value;
                else if (!value_number(step.scalar->value, stack[top]))
                    return false;
                ++top;
                break;
            case yb_compiled_step::negate: stack[top - 1] = number_negate(stack[top - 1]); break;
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
                    meter != nullptr && !meter->fits(entry.call_cost() + 2 * block_cost(number_block_size)))
                    return false;
                // The argument as the call's "one number" rule gives it.
                const yb_number argument = stack[top - 1];
                stack[top - 1] = step.builtin(argument.is_float ? argument.f : static_cast<float>(argument.i));
                break;
            }
            case yb_compiled_step::push_text:
            case yb_compiled_step::push_string: return false;  // strings run by their shapes only
            case yb_compiled_step::push_length:
                // With room for a FOR's new limit and step beside the calls.
                if (!string_length(step, entry.call_cost() + 2 * block_cost(number_block_size), stack[top]))
                    return false;
                ++top;
                break;
            case yb_compiled_step::count_in_place:
                if (!string_length_in_place(step, stack[top])) return false;
                ++top;
                break;
            case yb_compiled_step::call_host:
            case yb_compiled_step::host_place:
            case yb_compiled_step::host_text: return false;  // a host call, which its own run makes
            case yb_compiled_step::push_element:
            case yb_compiled_step::select_element: {
                if (elements == nullptr) return false;
                std::uint32_t cell = 0;
                yb_var** const slot = element_slot(*step.array, step.count, stack, top, cell);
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

// A step that pushes a literal or a scalar: 1 with its value, 0 when the
// scalar holds no number, -1 for any other step.
inline int operand_of(const yb_compiled_step& step, yb_number& out) {
    if (step.code == yb_compiled_step::push_number) {
        out = step.number();
        return 1;
    }
    if (step.code == yb_compiled_step::push_scalar) return value_number(step.scalar->value, out) ? 1 : 0;
    return -1;
}

// A FOR's way into its loop: 1, with its start, limit and step in `values`;
// -1 when the token path must run it.
// The elements its steps select go into `elements`, which is null for a
// record whose steps select none.
YB_NEVER_INLINE int choose_for_exit(const yb_compiled_statement& entry, yb_number (&values)[3],
                                    yb_element_choices* elements) {
    // The token path makes the new limit and step before it lets the old ones
    // go: without room for both under the memory budget it fails there.
    if (const yb_memory_meter* meter = current_memory_meter;
        meter != nullptr && !meter->fits(2 * block_cost(number_block_size)))
        return -1;
    const yb_varone* const counter = static_cast<const yb_varone*>(entry.target);
    const std::int32_t counter_class = counter->value->number_class();
    if (counter_class != type_int && counter_class != type_float) return -1;
    yb_number stack[yb_compiled_statement::step_capacity];
    yb_number count{};
    if ((entry.flags & yb_compiled_statement::flag_short_loop) != 0) {
        // Three operands: the limit and the step read the counter as the start value sets it.
        const yb_compiled_step* const steps = entry.steps();
        if (operand_of(steps[0], stack[0]) == 0) return -1;
        count = as_class(counter_class, stack[0]);
        for (int i = 1; i < 3; ++i) {
            if (steps[i].code == yb_compiled_step::push_scalar && steps[i].scalar == counter)
                stack[i] = count;
            else if (operand_of(steps[i], stack[i]) == 0)
                return -1;
        }
    } else {
        std::uint32_t top = 0;
        if (!run_steps<false>(entry, 0, entry.split, stack, top, nullptr, yb_number{}, elements) || top != 1)
            return -1;
        count = as_class(counter_class, stack[0]);
        if (!run_steps<true>(entry, entry.split, entry.step_count, stack, top, counter, count, elements) ||
            top != 3)
            return -1;
    }
    // The loop's record takes a limit and a step of the classes it holds
    // (the token path makes new ones of the classes computed); a loop not
    // entered is the token path's.
    const yb_forfor& loop = *entry.loop();
    yb_number limit, step;
    if (!value_number(loop.limit.get(), limit) || !value_number(loop.step.get(), step) ||
        limit.is_float != stack[1].is_float || step.is_float != stack[2].is_float)
        return -1;
    if (!number_relate(count, stack[1], yb_forfor::relation_for(step_is_negative(stack[2])))) return -1;
    if (entry.exit(0).start < 0) return -1;
    values[0] = stack[0];
    values[1] = stack[1];
    values[2] = stack[2];
    return 0;
}

// A NEXT's way: the counter takes the sum of its value and the step in its
// own class, and the loop goes on while that compares with the limit.
YB_NEVER_INLINE int choose_next_exit(const yb_compiled_statement& entry, yb_number (&values)[3]) {
    const yb_forfor& loop = *entry.loop();
    yb_var* const counter = static_cast<const yb_varone*>(entry.target)->value;
    yb_number count, step, limit;
    if (!value_number(counter, count) || !value_number(loop.step.get(), step) ||
        !value_number(loop.limit.get(), limit))
        return -1;
    values[0] = number_add(count, step);
    const yb_number stored = count.is_float ? float_number(number_to_float(values[0]))
                                            : int_number(number_to_int(values[0]));
    const int way = number_relate(stored, limit, loop.relation) ? 1 : 0;
    if (entry.exit(way).start < 0) return -1;
    if (way == 1 && std::streamoff(loop.position) != entry.exit(1).start) return -1;
    return way;
}

// The short forms with one element (see short_form), computed as the steps
// compute them: the same checks, each sending the statement to the token
// path, and the same selection.
inline int choose_short_element_exit(const yb_compiled_statement& entry, yb_number (&values)[3],
                                     yb_element_choices& elements) {
    const yb_compiled_step* const steps = entry.steps();
    yb_number index{};
    if (operand_of(steps[0], index) == 0) return -1;
    const yb_compiled_step& element = steps[1];
    std::uint32_t top = 1;
    std::uint32_t cell = 0;
    yb_var** const slot = element_slot(*element.array, 1, &index, top, cell);
    if (slot == nullptr) return -1;
    elements.count = 1;
    elements.arrays[0] = element.array;
    elements.cells[0] = cell;
    if (element.code == yb_compiled_step::select_element) {
        if ((*slot)->number_class() != type_int && (*slot)->number_class() != type_float) return -1;
        elements.target = slot;
        return operand_of(steps[2], values[0]) == 0 ? -1 : 0;
    }
    yb_number read{};
    if (!value_number(*slot, read)) return -1;
    if (entry.kind == yb_compiled_statement::if_then) {
        yb_number other{};
        if (operand_of(steps[2], other) == 0) return -1;
        return if_way(entry, read, other);
    }
    if (!number_target(entry)) return -1;
    values[0] = read;
    return 0;
}

YB_FORCE_INLINE_OPTIMIZED int choose_expression_exit(const yb_compiled_statement& entry, yb_number (&values)[3]) {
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
YB_NEVER_INLINE int choose_element_exit(const yb_compiled_statement& entry, yb_number (&values)[3],
                                        yb_element_choices& elements) {
    yb_number stack[yb_compiled_statement::step_capacity];
    std::uint32_t top = 0;
    if (!run_steps<false>(entry, 0, entry.step_count, stack, top, nullptr, yb_number{}, &elements)) return -1;
    if (entry.kind == yb_compiled_statement::if_then) return if_way(entry, stack[0], stack[1]);
    if (!entry.element_target() && !number_target(entry)) return -1;
    values[0] = stack[0];
    return 0;
}

}  // namespace

namespace {

// --- Typed records ---------------------------------------------------------------
// Each shape reads its operands straight from the record or the variable,
// one class check per read, and computes in the classes the shape names,
// through the same number rules as the steps: no step loop, no stack.

// How a shaped record holds an operand (a push_number or push_scalar step).
enum operand_kind { int_literal, float_literal, int_scalar, float_scalar, operand_kinds };

template <int kind>
inline bool read_operand(const yb_compiled_step& step, yb_number& out) {
    if constexpr (kind == int_literal) {
        out = int_number(step.i);
    } else if constexpr (kind == float_literal) {
        out = float_number(step.f);
    } else {
        const yb_var* const value = step.scalar->value;
        if constexpr (kind == int_scalar) {
            if (value->number_class() != type_int) return false;
            out = int_number(static_cast<const yb_int*>(value)->value);
        } else {
            if (value->number_class() != type_float) return false;
            out = float_number(static_cast<const yb_float*>(value)->value);
        }
    }
    return true;
}

// A value of the class `is_float` names, read; false for another class.
template <bool is_float>
inline bool read_value(const yb_var* value, yb_number& out) {
    if (value->number_class() != (is_float ? type_float : type_int)) return false;
    out = is_float ? float_number(static_cast<const yb_float*>(value)->value)
                   : int_number(static_cast<const yb_int*>(value)->value);
    return true;
}

// The number into a target known to be of the class `is_float` names.
template <bool is_float>
inline void store_value_of(yb_var* target, yb_number n) {
    if constexpr (is_float)
        static_cast<yb_float*>(target)->value = number_to_float(n);
    else
        static_cast<yb_int*>(target)->value = number_to_int(n);
}

// number_relate for operands of the classes named, each class pair's
// relation inlined where it runs.
template <bool a_float, bool b_float>
inline bool relate_typed(yb_number a, yb_number b, std::int32_t relation) {
    if constexpr (!a_float && !b_float)
        return relate(a.i, b.i, relation);
    else if constexpr (a_float && b_float)
        return relate(a.f, b.f, relation);
    else
        return relate(number_as_double(a), number_as_double(b), relation);
}

inline yb_var* target_of(const yb_compiled_statement& entry) {
    return static_cast<const yb_varone*>(entry.target)->value;
}

// X = operand.
template <int kind, bool target_float>
int run_assign_one(const yb_compiled_statement& entry, yb_ybasic&) {
    yb_number a{};
    if (!read_operand<kind>(entry.steps()[0], a)) return -1;
    yb_var* const target = target_of(entry);
    if (target->number_class() != (target_float ? type_float : type_int)) return -1;
    store_value_of<target_float>(target, a);
    return 0;
}

// X = a op b, op one of + - * /.
constexpr int typed_operations = 4;
template <int operation, int a_kind, int b_kind, bool target_float>
int run_assign_two(const yb_compiled_statement& entry, yb_ybasic&) {
    const yb_compiled_step* const steps = entry.steps();
    yb_number a{}, b{}, result{};
    if (!read_operand<a_kind>(steps[0], a) || !read_operand<b_kind>(steps[1], b)) return -1;
    if (apply(static_cast<yb_compiled_step::code_type>(yb_compiled_step::add + operation), a, b, result) != 1)
        return -1;
    yb_var* const target = target_of(entry);
    if (target->number_class() != (target_float ? type_float : type_int)) return -1;
    store_value_of<target_float>(target, result);
    return 0;
}

// IF a relation b.
template <int a_kind, int b_kind>
int run_if_two(const yb_compiled_statement& entry, yb_ybasic&) {
    const yb_compiled_step* const steps = entry.steps();
    yb_number a{}, b{};
    if (!read_operand<a_kind>(steps[0], a) || !read_operand<b_kind>(steps[1], b)) return -1;
    const int way = relate_typed<(a_kind & 1) != 0, (b_kind & 1) != 0>(a, b, entry.relation) ? 1 : 0;
    return entry.exit(way).start < 0 ? -1 : way;
}

// NEXT of a scalar counter, its loop's step and limit of the classes named.
template <bool counter_float, bool step_float, bool limit_float>
int run_next(const yb_compiled_statement& entry, yb_ybasic& engine) {
    yb_forfor& loop = *entry.loop();
    yb_var* const counter = target_of(entry);
    yb_number count{}, step{}, limit{};
    if (!read_value<counter_float>(counter, count) || !read_value<step_float>(loop.step.get(), step) ||
        !read_value<limit_float>(loop.limit.get(), limit))
        return -1;
    const yb_number sum = number_add(count, step);
    const yb_number stored = counter_float ? float_number(number_to_float(sum)) : int_number(number_to_int(sum));
    const int way = relate_typed<counter_float, limit_float>(stored, limit, loop.relation) ? 1 : 0;
    const yb_statement_exit& exit = entry.exit(way);
    if (exit.start < 0) return -1;
    if (way == 1 && std::streamoff(loop.position) != exit.start) return -1;
    store_value_of<counter_float>(counter, stored);
    engine.for_loops.remember(static_cast<const yb_varone*>(entry.target), &loop);
    return way;
}

// An assignment or an IF whose expressions read no element, by the steps.
int run_assign_steps(const yb_compiled_statement& entry, yb_ybasic&) {
    yb_number values[3] = {};
    if (choose_expression_exit(entry, values) < 0) return -1;
    assign_number(target_of(entry), values[0]);
    return 0;
}
int run_if_steps(const yb_compiled_statement& entry, yb_ybasic&) {
    yb_number values[3];
    return choose_expression_exit(entry, values);
}

// An assignment or an IF that reads or stores elements: one element of one
// index by the short form, others by the steps; the elements selected stay
// selected, as the token path leaves them.
template <bool short_form>
int run_with_elements(const yb_compiled_statement& entry, yb_ybasic&) {
    yb_number values[3] = {};
    yb_element_choices elements;
    elements.count = 0;
    elements.target = nullptr;
    const int way = short_form ? choose_short_element_exit(entry, values, elements)
                               : choose_element_exit(entry, values, elements);
    if (way < 0) return -1;
    yb_statement_cache::commit_with_elements(entry, values, elements);
    return way;
}

// A chain: an assignment of an operand followed by operations each of
// which takes one more operand (K / 2 * 3 + 4 - 5), run from steps of its
// own, one an operation, with the class of the value so far and the
// operand's kind in its code: computed in the classes the recorded run
// had, each scalar read checked for its class.
constexpr std::uint8_t chain_code_first = 64;
static_assert(yb_compiled_step::power - yb_compiled_step::add == 4, "a chain's operations: + - * / ^");
constexpr std::uint8_t chain_code(int operation, bool value_float, int kind) {
    return static_cast<std::uint8_t>(chain_code_first + (operation * 2 + (value_float ? 1 : 0)) * operand_kinds +
                                     kind);
}

template <int operation, bool value_float, int kind>
YB_FORCE_INLINE_OPTIMIZED bool chain_step(yb_number& value, const yb_compiled_step& step) {
    yb_number b{};
    if (!read_operand<kind>(step, b)) return false;
    const yb_number a = value_float ? float_number(value.f) : int_number(value.i);
    return apply(static_cast<yb_compiled_step::code_type>(yb_compiled_step::add + operation), a, b, value) == 1;
}

template <int first_kind, bool target_float>
int run_chain(const yb_compiled_statement& entry, yb_ybasic&) {
    const yb_compiled_step* const steps = entry.steps();
    yb_number value{};
    if (!read_operand<first_kind>(steps[0], value)) return -1;
    for (std::uint32_t i = 1, count = entry.step_count; i < count; ++i) {
        const yb_compiled_step& step = steps[i];
        switch (static_cast<std::uint8_t>(step.code)) {
#define YB_CHAIN_CASE(operation, value_float, kind)                            \
    case chain_code(operation, value_float, kind):                             \
        if (!chain_step<operation, value_float, kind>(value, step)) return -1; \
        break;
#define YB_CHAIN_KINDS(operation, value_float)           \
    YB_CHAIN_CASE(operation, value_float, int_literal)   \
    YB_CHAIN_CASE(operation, value_float, float_literal) \
    YB_CHAIN_CASE(operation, value_float, int_scalar)    \
    YB_CHAIN_CASE(operation, value_float, float_scalar)
#define YB_CHAIN_OPERATION(operation) YB_CHAIN_KINDS(operation, false) YB_CHAIN_KINDS(operation, true)
            YB_CHAIN_OPERATION(0)
            YB_CHAIN_OPERATION(1)
            YB_CHAIN_OPERATION(2)
            YB_CHAIN_OPERATION(3)
            YB_CHAIN_OPERATION(4)
#undef YB_CHAIN_OPERATION
#undef YB_CHAIN_KINDS
#undef YB_CHAIN_CASE
            default: return -1;
        }
    }
    yb_var* const target = target_of(entry);
    if (target->number_class() != (target_float ? type_float : type_int)) return -1;
    store_value_of<target_float>(target, value);
    return 0;
}

// A FOR whose expressions read no element, entering its loop.
int run_for(const yb_compiled_statement& entry, yb_ybasic& engine) {
    yb_number values[3] = {};
    if (choose_for_exit(entry, values, nullptr) < 0) return -1;
    yb_statement_cache::enter_loop(entry, values, engine.open_calls());
    return 0;
}

// GOTO: a label in another loaded stream is the handler's to jump to.
int run_go_to(const yb_compiled_statement& entry, yb_ybasic& engine) {
    const yb_label* const label = static_cast<const yb_label*>(entry.target);
    yb_istream& reader = engine.program_context.reader;
    if (label->reader_state.stream != nullptr && label->reader_state.stream != reader.stream) return -1;
    enter_stream_of(reader, *label);
    return 0;
}

// The jumps of GOSUB and RETURN, a FOR whose expressions read elements and
// a NEXT of other classes: the stack, the loop and the elements changed as
// their handlers change them.

// GOSUB: a label in another loaded stream, or a stack the limit refuses, is
// the handler's. Out of memory on the push, the chain reads the statement's
// tokens again as the handler had read them (see run_compiled).
int run_go_sub(const yb_compiled_statement& entry, yb_ybasic& engine) {
    const yb_label* const label = static_cast<const yb_label*>(entry.target);
    yb_istream& reader = engine.program_context.reader;
    if (label->reader_state.stream != nullptr && label->reader_state.stream != reader.stream) return -1;
    if (!push_return_place(engine.gosub_stack, engine.gosub_limit, reader, std::streampos(entry.resume())))
        return -1;
    enter_stream_of(reader, *label);
    return 0;
}

// RETURN to the GOSUB it recorded; one to another, with nothing to return
// to, or to the host, is the handler's.
int run_go_back(const yb_compiled_statement& entry, yb_ybasic& engine) {
    if (engine.gosub_stack.count == 0 || engine.returns_to_host()) return -1;
    const yb_data_for_jump& back = engine.gosub_stack.current->value;
    yb_istream& reader = engine.program_context.reader;
    if ((back.reader_state.stream != nullptr && back.reader_state.stream != reader.stream) ||
        std::streamoff(back.position) != entry.exit(0).start)
        return -1;
    pop_return_place(engine.gosub_stack, reader);
    return 0;
}

// A FOR whose expressions read elements, left selected as the token path leaves them.
int run_for_elements(const yb_compiled_statement& entry, yb_ybasic& engine) {
    yb_number values[3] = {};
    yb_element_choices elements;
    elements.count = 0;
    elements.target = nullptr;
    if (choose_for_exit(entry, values, &elements) < 0) return -1;
    yb_statement_cache::commit_with_elements(entry, values, elements);
    yb_statement_cache::enter_loop(entry, values, engine.open_calls());
    return 0;
}

// A NEXT no typed shape holds, by the classes its values have as it runs.
int run_next_steps(const yb_compiled_statement& entry, yb_ybasic& engine) {
    yb_number values[3] = {};
    const int way = choose_next_exit(entry, values);
    if (way < 0) return -1;
    assign_number(target_of(entry), values[0]);
    engine.for_loops.remember(static_cast<const yb_varone*>(entry.target), entry.loop());
    return way;
}

// The record holds a host call's steps.
bool calls_host(const yb_statement_draft& draft) {
    for (std::uint32_t i = 0; i < draft.step_count; ++i)
        if (draft.steps[i].code == yb_compiled_step::call_host) return true;
    return false;
}

// The shapes, numbered from 1 in this order.
constexpr std::size_t assign_one_first = 1;
constexpr std::size_t assign_one_count = operand_kinds * 2;
constexpr std::size_t assign_two_first = assign_one_first + assign_one_count;
constexpr std::size_t assign_two_count = typed_operations * operand_kinds * operand_kinds * 2;
constexpr std::size_t if_two_first = assign_two_first + assign_two_count;
constexpr std::size_t if_two_count = operand_kinds * operand_kinds;
constexpr std::size_t next_first = if_two_first + if_two_count;
constexpr std::size_t next_count = 8;
constexpr std::size_t assign_steps_shape = next_first + next_count;
constexpr std::size_t if_steps_shape = assign_steps_shape + 1;
constexpr std::size_t go_to_shape = if_steps_shape + 1;
constexpr std::size_t short_elements_shape = go_to_shape + 1;
constexpr std::size_t elements_shape = short_elements_shape + 1;
constexpr std::size_t for_shape = elements_shape + 1;
constexpr std::size_t chain_first = for_shape + 1;
constexpr std::size_t chain_count = operand_kinds * 2;
constexpr std::size_t go_sub_shape = chain_first + chain_count;
constexpr std::size_t go_back_shape = go_sub_shape + 1;
constexpr std::size_t for_elements_shape = go_back_shape + 1;
constexpr std::size_t next_steps_shape = for_elements_shape + 1;
constexpr std::size_t string_first = next_steps_shape + 1;  // see yb_compiled_strings.h
constexpr std::size_t host_shape = string_first + compiled_string_forms;
constexpr std::size_t shape_count = host_shape + 1;
static_assert(shape_count <= 256, "a shape takes a byte");

template <std::size_t... i>
constexpr std::array<yb_statement_cache::shape_run, sizeof...(i)> assign_one_runs(std::index_sequence<i...>) {
    return {&run_assign_one<int(i / 2), i % 2 != 0>...};
}
template <std::size_t... i>
constexpr std::array<yb_statement_cache::shape_run, sizeof...(i)> assign_two_runs(std::index_sequence<i...>) {
    return {&run_assign_two<int(i / 32), int(i / 8 % 4), int(i / 2 % 4), i % 2 != 0>...};
}
template <std::size_t... i>
constexpr std::array<yb_statement_cache::shape_run, sizeof...(i)> chain_runs(std::index_sequence<i...>) {
    return {&run_chain<int(i / 2), i % 2 != 0>...};
}
template <std::size_t... i>
constexpr std::array<yb_statement_cache::shape_run, sizeof...(i)> if_two_runs(std::index_sequence<i...>) {
    return {&run_if_two<int(i / 4), int(i % 4)>...};
}
template <std::size_t... i>
constexpr std::array<yb_statement_cache::shape_run, sizeof...(i)> next_runs(std::index_sequence<i...>) {
    return {&run_next<(i & 4) != 0, (i & 2) != 0, (i & 1) != 0>...};
}

constexpr std::array<yb_statement_cache::shape_run, shape_count> all_shape_runs() {
    std::array<yb_statement_cache::shape_run, shape_count> runs{};
    const auto put = [&runs](std::size_t first, const auto& part) {
        for (std::size_t k = 0; k < part.size(); ++k) runs[first + k] = part[k];
    };
    put(assign_one_first, assign_one_runs(std::make_index_sequence<assign_one_count>()));
    put(assign_two_first, assign_two_runs(std::make_index_sequence<assign_two_count>()));
    put(if_two_first, if_two_runs(std::make_index_sequence<if_two_count>()));
    put(next_first, next_runs(std::make_index_sequence<next_count>()));
    runs[assign_steps_shape] = &run_assign_steps;
    runs[if_steps_shape] = &run_if_steps;
    runs[go_to_shape] = &run_go_to;
    runs[short_elements_shape] = &run_with_elements<true>;
    runs[elements_shape] = &run_with_elements<false>;
    runs[for_shape] = &run_for;
    put(chain_first, chain_runs(std::make_index_sequence<chain_count>()));
    runs[go_sub_shape] = &run_go_sub;
    runs[go_back_shape] = &run_go_back;
    runs[for_elements_shape] = &run_for_elements;
    runs[next_steps_shape] = &run_next_steps;
    runs[string_first + compiled_string_assignment] = &run_string_assignment;
    runs[string_first + compiled_string_if] = &run_string_if;
    // A host call's record is run by the chain itself (yb_ybasic::run_host_call).
    runs[host_shape] = nullptr;
    return runs;
}

// A literal's or a scalar's operand kind as the recorded run left it; -1 otherwise.
int operand_kind_of(const yb_compiled_step& step) {
    if (step.code == yb_compiled_step::push_number) return step.is_float ? float_literal : int_literal;
    if (step.code != yb_compiled_step::push_scalar) return -1;
    const std::int32_t number_class = step.scalar->value->number_class();
    return number_class == type_int ? int_scalar : number_class == type_float ? float_scalar : -1;
}

// 0 for an int, 1 for a float, -1 for any other value.
int float_bit(const yb_var* value) {
    if (value == nullptr) return -1;
    return value->number_class() == type_int ? 0 : value->number_class() == type_float ? 1 : -1;
}

}  // namespace

static_assert(shape_count == yb_statement_cache::shape_count, "every shape has its run");
static_assert(host_shape == yb_statement_cache::host_call_shape, "the host call's shape is the last");

std::int32_t yb_statement_cache::host_call_arguments(const yb_compiled_statement& entry, yb_number* arguments) {
    const yb_compiled_step* const steps = entry.steps();
    std::uint32_t call = 0;
    while (steps[call].code != yb_compiled_step::call_host) ++call;
    // The call's argument record, texts and values, and the result's, where
    // the token path would find the room.
    if (const yb_memory_meter* meter = current_memory_meter;
        meter != nullptr && !meter->fits(entry.call_cost() + 2 * block_cost(number_block_size)))
        return -1;
    std::uint32_t top = 0;
    if (!run_steps<false>(entry, 0, call, arguments, top, nullptr, yb_number{}, nullptr)) return -1;
    yb_number current;
    if (entry.target != nullptr && !value_number(static_cast<const yb_varone*>(entry.target)->value, current))
        return -1;
    return static_cast<std::int32_t>(call);
}
const std::array<yb_statement_cache::shape_run, yb_statement_cache::shape_count> yb_statement_cache::shape_runs =
    all_shape_runs();

std::uint8_t yb_statement_cache::shape_of(const yb_statement_draft& draft) {
    using kinds = yb_compiled_statement;
    if (draft.kind == kinds::assignment && calls_host(draft)) return host_shape;
    if (draft.kind == kinds::go_to) return go_to_shape;
    if (const int form = draft.has_strings ? compiled_string_form(draft) : -1; draft.has_strings)
        return form < 0 ? 0 : static_cast<std::uint8_t>(string_first + std::size_t(form));
    if (draft.kind == kinds::go_sub) return go_sub_shape;
    if (draft.kind == kinds::go_back) return go_back_shape;
    if (draft.kind == kinds::for_loop && draft.has_elements) return for_elements_shape;
    if (draft.has_elements) {
        if (draft.kind != kinds::assignment && draft.kind != kinds::if_then) return 0;
        return short_form(draft) ? short_elements_shape : elements_shape;
    }
    if (draft.element_target) return 0;
    if (draft.kind == kinds::for_loop) return for_shape;
    // Longer expressions, and those that call built-ins, run by their steps.
    const std::uint8_t by_steps = draft.kind == kinds::assignment ? assign_steps_shape
                                  : draft.kind == kinds::if_then  ? if_steps_shape
                                                                  : 0;
    if (draft.call_cost != 0) return by_steps;
    if (const std::uint8_t typed = typed_shape_of(draft); typed != 0) return typed;
    if (draft.kind == kinds::next_loop) return next_steps_shape;
    yb_compiled_step chained[yb_compiled_statement::step_capacity];
    if (draft.kind == kinds::assignment && chain_steps(draft, chained) != 0) {
        const int first = operand_kind_of(draft.steps[0]);
        const int target = float_bit(static_cast<const yb_varone*>(draft.target)->value);
        return static_cast<std::uint8_t>(chain_first + std::size_t(first) * 2 + std::size_t(target));
    }
    return by_steps;
}

bool yb_statement_cache::is_chain_shape(std::uint8_t shape) {
    return shape >= chain_first && shape < chain_first + chain_count;
}

std::uint32_t yb_statement_cache::chain_steps(const yb_statement_draft& draft, yb_compiled_step* out) {
    if (draft.kind != yb_compiled_statement::assignment || draft.has_elements || draft.element_target ||
        draft.call_cost != 0 || draft.step_count < 3 || draft.step_count % 2 == 0)
        return 0;
    if (float_bit(static_cast<const yb_varone*>(draft.target)->value) < 0) return 0;
    const yb_compiled_step* const steps = draft.steps;
    int kind = operand_kind_of(steps[0]);
    if (kind < 0) return 0;
    out[0] = steps[0];
    bool value_float = (kind & 1) != 0;
    std::uint32_t count = 1;
    for (std::uint32_t i = 1; i + 1 < draft.step_count; i += 2) {
        kind = operand_kind_of(steps[i]);
        const yb_compiled_step& operation = steps[i + 1];
        if (kind < 0 || operation.code < yb_compiled_step::add || operation.code > yb_compiled_step::power)
            return 0;
        yb_compiled_step fused = steps[i];
        fused.code = static_cast<yb_compiled_step::code_type>(
            chain_code(operation.code - yb_compiled_step::add, value_float, kind));
        out[count++] = fused;
        // Two ints give an int, any float a float.
        value_float = value_float || (kind & 1) != 0;
    }
    return count;
}

std::uint8_t yb_statement_cache::typed_shape_of(const yb_statement_draft& draft) {
    using kinds = yb_compiled_statement;
    const yb_compiled_step* const steps = draft.steps;
    switch (draft.kind) {
        case kinds::assignment: {
            const int target = float_bit(static_cast<const yb_varone*>(draft.target)->value);
            if (target < 0) return 0;
            if (draft.step_count == 1) {
                const int a = operand_kind_of(steps[0]);
                return a < 0 ? 0
                             : static_cast<std::uint8_t>(assign_one_first + std::size_t(a) * 2 +
                                                         std::size_t(target));
            }
            if (draft.step_count != 3 || steps[2].code < yb_compiled_step::add ||
                steps[2].code > yb_compiled_step::divide)
                return 0;
            const int a = operand_kind_of(steps[0]);
            const int b = operand_kind_of(steps[1]);
            if (a < 0 || b < 0) return 0;
            const std::size_t operation = std::size_t(steps[2].code - yb_compiled_step::add);
            return static_cast<std::uint8_t>(assign_two_first + operation * 32 + std::size_t(a) * 8 +
                                             std::size_t(b) * 2 + std::size_t(target));
        }
        case kinds::if_then: {
            if (draft.step_count != 2) return 0;
            const int a = operand_kind_of(steps[0]);
            const int b = operand_kind_of(steps[1]);
            if (a < 0 || b < 0) return 0;
            return static_cast<std::uint8_t>(if_two_first + std::size_t(a) * 4 + std::size_t(b));
        }
        case kinds::next_loop: {
            const int counter = float_bit(static_cast<const yb_varone*>(draft.target)->value);
            const int step = float_bit(draft.loop->step.get());
            const int limit = float_bit(draft.loop->limit.get());
            if (counter < 0 || step < 0 || limit < 0) return 0;
            return static_cast<std::uint8_t>(next_first + std::size_t(counter) * 4 + std::size_t(step) * 2 +
                                             std::size_t(limit));
        }
        default: return 0;
    }
}

void yb_statement_cache::commit_with_elements(const yb_compiled_statement& entry, const yb_number (&values)[3],
                                              const yb_element_choices& elements) {
    for (std::uint32_t i = 0; i < elements.count; ++i) elements.arrays[i]->selected = elements.cells[i];
    if (entry.kind == yb_compiled_statement::assignment)
        assign_number(
            entry.element_target() ? *elements.target : static_cast<const yb_varone*>(entry.target)->value,
            values[0]);
}

void yb_statement_cache::enter_loop(const yb_compiled_statement& entry, const yb_number (&values)[3],
                                    std::uint32_t calls) {
    assign_number(static_cast<const yb_varone*>(entry.target)->value, values[0]);
    yb_forfor& loop = *entry.loop();
    assign_number(loop.limit.get(), values[1]);
    assign_number(loop.step.get(), values[2]);
    loop.enter(std::streampos(entry.exit(0).start), step_is_negative(values[2]), calls);
}

}  // namespace yb_charspace
