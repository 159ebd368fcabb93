// The recording side of the compiled-statement cache: the draft of a
// statement is filled from what the token path reports while it runs it, and
// handed to the cache when the statement has run without error.
#include "engine/yb_statement_recorder.h"

#include <cstring>

#include "engine/yb_compiled_strings.h"
#include "engine/yb_engine.h"
#include "lexer/yb_callargs.h"
#include "storage/yb_variables.h"

namespace yb_charspace {

namespace {

// How a step changes the height of the stack it runs on.
int stack_effect(const yb_compiled_step& step) {
    switch (step.code) {
        case yb_compiled_step::push_number:
        case yb_compiled_step::push_scalar:
        case yb_compiled_step::push_text:
        case yb_compiled_step::push_string:
        case yb_compiled_step::push_length:
        case yb_compiled_step::count_in_place: return 1;
        case yb_compiled_step::negate:
        case yb_compiled_step::call_builtin:
        case yb_compiled_step::host_place:
        case yb_compiled_step::host_text: return 0;
        case yb_compiled_step::call_host: return 1 - static_cast<int>(step.count);
        case yb_compiled_step::push_element: return 1 - static_cast<int>(step.count);
        case yb_compiled_step::select_element: return -static_cast<int>(step.count);
        default: return -1;  // a binary operation
    }
}

// A FOR's steps compute its start value, its limit and its step one after
// another, and those of the limit and the step never take the stack below
// the start value: the start value's steps end after the last step that
// leaves one value on the stack. 0 when the steps leave other than three.
std::uint8_t start_value_steps(const yb_statement_draft& draft) {
    int height = 0;
    std::uint8_t split = 0;
    for (std::uint8_t i = 0; i < draft.step_count; ++i) {
        height += stack_effect(draft.steps[i]);
        if (height == 1) split = static_cast<std::uint8_t>(i + 1);
    }
    return height == 3 ? split : 0;
}

}  // namespace

bool yb_statement_recorder::begin(yb_parse_context& context, yb_compiled_statement::kind_type kind) {
    yb_viewed_streambuf* const view = context.reader.trusted_view();
    if (view == nullptr || !cache_.ready()) return false;
    const std::int64_t start = std::streamoff(context.token_start);
    // A verdict that the statement stays on the token path holds while the
    // tables do.
    if (const yb_compiled_statement* entry = cache_.lookup(view, start);
        entry != nullptr && entry->stamp == cache_.stamp() && entry->kind == kind && !entry->compiled())
        return false;
    scratch_.buffer = view;
    scratch_.start = start;
    scratch_.kind = kind;
    scratch_.compiled = true;
    scratch_.step_count = 0;
    scratch_.relation = 0;
    scratch_.split = 0;
    scratch_.depth = 0;
    // Inside an expression the stack a statement takes from its outermost
    // level is not seen: its record then runs only without a stack limit.
    scratch_.stack_span = context.engine->nesting_depth == 0 ? 0 : ~std::uintptr_t(0);
    outermost_level_ = 0;
    scratch_.target = nullptr;
    scratch_.loop = nullptr;
    scratch_.resume = 0;
    scratch_.call_cost = 0;
    scratch_.element_target = false;
    scratch_.has_elements = false;
    scratch_.has_strings = false;
    scratch_.text_bytes = 0;
    levels_seen_ = 0;
    host_step_ = -1;
    host_running_ = false;
    call_statement_ = context.kind == TK_FUNCTION_NAME;
    scratch_.keyword = kind == yb_compiled_statement::assignment ? nullptr : context.found_operator;
    scratch_.exits[0] = yb_exit_draft{};
    scratch_.exits[1] = yb_exit_draft{};
    base_depth_ = context.engine->nesting_depth;
    stream_ = context.reader.stream;
    branch_ = 0;
    // The fields the first token's lookup wrote belong to it, and the
    // statement reads them; the others hold null until a lookup writes them
    // (see found_written).
    first_written_ = context.kind == TK_OPERATOR_NAME   ? 1
                     : context.kind == TK_FUNCTION_NAME ? 2
                     : context.kind == TK_VARIABLE_NAME ? 3
                                                        : 4;
    found_before_[0] = context.found_operator;
    found_before_[1] = context.found_function;
    found_before_[2] = context.found_scalar;
    found_before_[3] = context.found_array;
    if (first_written_ < 2) context.found_function = nullptr;
    if (first_written_ < 3) context.found_scalar = nullptr;
    if (first_written_ < 4) context.found_array = nullptr;
    context.lookup_missed = false;
    recording_ = true;
    context.recording = this;
    return true;
}

void yb_statement_recorder::assigns_to(yb_parse_context& context, yb_varbase* target, bool element) {
    if (!element) {
        scratch_.target = static_cast<yb_varone*>(target);
        return;
    }
    // The element the index list selected is the target rather than a value read.
    if (scratch_.step_count == 0 ||
        scratch_.steps[scratch_.step_count - 1].code != yb_compiled_step::push_element) {
        stop(context);
        return;
    }
    yb_compiled_step& step = scratch_.steps[scratch_.step_count - 1];
    step.code = yb_compiled_step::select_element;
    scratch_.target = step.array;
    scratch_.element_target = true;
}

void yb_statement_recorder::ran_for(yb_parse_context& context, std::int32_t counter_kind, yb_varbase* counter,
                                    yb_forfor* loop, bool entered, bool step_given) {
    // An element counter keeps the statement on the token path. A new
    // counter's next run starts with a scalar's lookup and is recorded then;
    // a loop not entered reads on to its NEXT, which the record cannot, and
    // may be entered the next time.
    if (counter_kind != TK_VARIABLE_NAME && counter_kind != TK_NEW_NAME) {
        stop(context);
        return;
    }
    if (counter_kind == TK_NEW_NAME || !entered) {
        abandon(context);
        return;
    }
    if (!step_given) note_number(context, int_number(1));
    scratch_.target = static_cast<yb_varone*>(counter);
    scratch_.loop = loop;
    branch_ = 1;
}

void yb_statement_recorder::ran_next(yb_parse_context& context, std::int32_t counter_kind, yb_varbase* counter,
                                     yb_forfor* loop, bool again) {
    if (counter_kind != TK_VARIABLE_NAME) {
        stop(context);
        return;
    }
    scratch_.target = static_cast<yb_varone*>(counter);
    scratch_.loop = loop;
    branch_ = again ? 1 : 0;
}

void yb_statement_recorder::note_call(yb_parse_context& context, const yb_api& function, std::size_t text_bytes) {
    if (is_length_builtin(&function) && note_length(context, text_bytes)) return;
    const yb_number_builtin builtin = number_builtin(&function);
    if (builtin == nullptr) {
        stop(context);
        return;
    }
    yb_compiled_step* const step = add_step(context, yb_compiled_step::call_builtin);
    if (step == nullptr) return;
    step->builtin = builtin;
    note_call_cost(text_bytes);
}

void yb_statement_recorder::note_call_cost(std::size_t text_bytes) {
    // What the token path's call holds at most: a new argument record, the
    // argument's and the result's values, and each text grown to its size
    // (a growth holds the old block and one of up to twice the size).
    scratch_.call_cost += builtin_call_cost(text_bytes);
}

bool yb_statement_recorder::note_length(yb_parse_context& context, std::size_t text_bytes) {
    // One argument, a string scalar: its argument list, a nesting level one
    // deeper than the call's, recorded one push_string step.
    const std::int64_t level = std::int64_t(context.engine->nesting_depth) + 1 - base_depth_;
    if (level <= 0 || level >= level_capacity || level > levels_seen_ ||
        scratch_.step_count != level_steps_[level] + 1)
        return false;
    yb_compiled_step& step = scratch_.steps[scratch_.step_count - 1];
    if (step.code != yb_compiled_step::push_string) return false;
    const yb_var* const value = step.scalar->value;
    if (!value->is_string()) return false;
    // The argument record's texts: the argument's source text and the string, each with a NUL, and one more NUL.
    const std::uint64_t string_bytes = std::uint64_t(static_cast<const yb_str*>(value)->chars()) + 2;
    if (text_bytes < string_bytes || text_bytes - string_bytes > UINT32_MAX) return false;
    step.code = yb_compiled_step::push_length;
    step.argument_text = static_cast<std::uint32_t>(text_bytes - string_bytes);
    scratch_.has_strings = false;
    for (std::uint32_t i = 0; i < scratch_.step_count; ++i)
        if (scratch_.steps[i].code == yb_compiled_step::push_text ||
            scratch_.steps[i].code == yb_compiled_step::push_string)
            scratch_.has_strings = true;
    return true;
}

void yb_statement_recorder::note_text(yb_parse_context& context, const char* bytes, std::uint32_t count) {
    if (count == 0 || count > yb_statement_draft::text_capacity - scratch_.text_bytes) {
        stop(context);
        return;
    }
    yb_compiled_step* const step = add_step(context, yb_compiled_step::push_text);
    if (step == nullptr) return;
    char* const copy = scratch_.texts + scratch_.text_bytes;
    std::memcpy(copy, bytes, count - 1);
    copy[count - 1] = '\0';
    step->text_at = scratch_.text_bytes;
    step->text_count = count;
    scratch_.text_bytes += count;
    scratch_.has_strings = true;
}

bool yb_statement_recorder::note_host_call(yb_parse_context& context, yb_api& function, const yb_callargs& args,
                                           std::streamoff name_at) {
    // The call is the whole expression of an assignment to a number scalar,
    // in no parenthesis, or the statement itself: its arguments are the only values the steps left,
    // all numbers, its list closed by ")", its result a number, no other
    // host call before it.
    if (!recording_ || host_step_ >= 0 || context.engine->nesting_depth != base_depth_ ||
        scratch_.kind != yb_compiled_statement::assignment || (scratch_.target == nullptr) != call_statement_ ||
        scratch_.element_target || scratch_.has_elements || context.kind != TK_RPAREN ||
        number_builtin(&function) != nullptr || !returns_number(function) || args.descrc[0] != 0)
        return false;
    const std::int32_t count = args.descrf[0] + args.descri[0];
    int height = 0;
    for (std::uint8_t i = 0; i < scratch_.step_count; ++i) height += stack_effect(scratch_.steps[i]);
    if (height != count || count > std::int32_t(yb_compiled_step_texts::capacity)) return false;
    // The texts without the final NUL, in steps after the call and its place.
    const std::string& texts = *args.partext;
    if (texts.empty() || texts.back() != '\0') return false;
    const std::size_t text_bytes = texts.size() - 1;
    const std::size_t text_steps = (text_bytes + yb_compiled_step_texts::bytes - 1) /
                                   yb_compiled_step_texts::bytes;
    if (scratch_.step_count + 2 + text_steps > yb_compiled_statement::step_capacity) return false;
    const std::int64_t name_offset = std::int64_t(name_at) - scratch_.start;
    if (name_offset < 0 || name_offset > INT32_MAX) return false;
    // What the token path's call holds at most, as for a built-in's call.
    note_call_cost(texts.size() + args.parc->size());
    host_step_ = scratch_.step_count;
    yb_compiled_step* const call = add_step(context, yb_compiled_step::call_host);
    call->count = static_cast<std::uint32_t>(count);
    call->text_bytes = static_cast<std::uint16_t>(text_bytes);
    call->function = &function;
    yb_compiled_step* const place = add_step(context, yb_compiled_step::host_place);
    place->name_offset = static_cast<std::int32_t>(name_offset);
    place->end_at = std::streamoff(context.token_start);
    for (std::size_t i = 0; i < text_steps; ++i) {
        yb_compiled_step* const text = add_step(context, yb_compiled_step::host_text);
        const std::size_t from = i * yb_compiled_step_texts::bytes;
        yb_compiled_step_texts::put(*text, texts.data() + from,
                                    std::min(text_bytes - from, yb_compiled_step_texts::bytes));
    }
    // Set aside: host code finds the found fields as the token path has them.
    host_written_ = found_written(context);
    settle_found(context);
    host_stamp_ = cache_.stamp();
    host_running_ = true;
    context.recording = nullptr;
    return true;
}

void yb_statement_recorder::host_call_returned(yb_parse_context& context) {
    if (!recording_ || !host_running_) return;
    host_running_ = false;
    // The fields no lookup had written hold null again, as while recorded.
    if (host_written_ < 2) context.found_function = nullptr;
    if (host_written_ < 3) context.found_scalar = nullptr;
    if (host_written_ < 4) context.found_array = nullptr;
    if (host_written_ > first_written_) first_written_ = host_written_;
    // Host code that changed a table leaves a record of pointers it may
    // have made stale: the statement stays on the token path.
    if (cache_.stamp() != host_stamp_) scratch_.compiled = false;
    context.recording = this;
}

bool yb_statement_recorder::host_call_ends() const {
    if (host_step_ < 0) return true;
    std::uint32_t i = std::uint32_t(host_step_) + 2;
    while (i < scratch_.step_count && scratch_.steps[i].code == yb_compiled_step::host_text) ++i;
    return i == scratch_.step_count;
}

int yb_statement_recorder::found_written(const yb_parse_context& context) const {
    // A lookup writes the fields in the order of its tables (operator,
    // function, scalar, array) up to the one that holds the name, null
    // into each before it. A field beyond the first token's that is not
    // null was written, and so was every field before it; the nulls after
    // the last such field were written only by a lookup that reached every
    // table and found the name in none, which says so.
    if (context.lookup_missed) return 4;
    if (first_written_ < 4 && context.found_array != nullptr) return 4;
    if (first_written_ < 3 && context.found_scalar != nullptr) return 3;
    if (first_written_ < 2 && context.found_function != nullptr) return 2;
    return first_written_;
}

std::uint8_t yb_statement_recorder::settle_found(yb_parse_context& context) {
    const int written = found_written(context);
    if (written < 2) context.found_function = static_cast<yb_api*>(found_before_[1]);
    if (written < 3) context.found_scalar = static_cast<yb_varone*>(found_before_[2]);
    if (written < 4) context.found_array = static_cast<yb_vararray*>(found_before_[3]);
    return static_cast<std::uint8_t>((1u << written) - 1);
}

void yb_statement_recorder::store_verdict() {
    // Only the key and the verdict: the statement stays on the token path
    // until a table it looked names up in changes.
    scratch_.compiled = false;
    scratch_.stamp = cache_.stamp();
    cache_.store(scratch_, nullptr);
}

bool yb_statement_recorder::holds_together() const {
    using kinds = yb_compiled_statement;
    if (scratch_.has_strings) return compiled_string_form(scratch_) >= 0;
    switch (scratch_.kind) {
        case kinds::assignment: {
            // It ends with one value assigned to a number variable; a call
            // as a statement with a host function's call.
            if (scratch_.target == nullptr) return call_statement_ && host_step_ >= 0;
            yb_number value;
            return value_number(scratch_.element_target ? *static_cast<yb_vararray*>(scratch_.target)->value_slot()
                                                        : static_cast<yb_varone*>(scratch_.target)->value,
                                value);
        }
        case kinds::go_to:
        case kinds::go_sub: return scratch_.target != nullptr;
        case kinds::next_loop: return scratch_.target != nullptr && scratch_.loop != nullptr;
        case kinds::for_loop: {
            // It ends with its three values computed, into a number counter.
            if (scratch_.target == nullptr || scratch_.loop == nullptr) return false;
            yb_number value;
            return value_number(static_cast<yb_varone*>(scratch_.target)->value, value) && scratch_.split != 0 &&
                   scratch_.split < scratch_.step_count;
        }
        default: return true;
    }
}

void yb_statement_recorder::finish(yb_parse_context& context) {
    if (!recording_) return;
    recording_ = false;
    // A recording stopped inside the statement has settled the found
    // fields already and leaves only its verdict.
    if (context.recording == nullptr) {
        store_verdict();
        return;
    }
    context.recording = nullptr;
    yb_exit_draft exit;
    exit.found_written = settle_found(context);
    exit.found[0] = context.found_operator;
    exit.found[1] = context.found_function;
    exit.found[2] = context.found_scalar;
    exit.found[3] = context.found_array;
    exit.start = std::streamoff(context.token_start);
    // As tell gives it, without the fail flag tell sets on a stream that is not good.
    std::istream* const stream = context.reader.stream;
    exit.after = stream != nullptr && stream->rdstate() == std::ios::goodbit
                     ? std::streamoff(context.reader.tell())
                     : -1;
    // A statement that ended in another stream or buffer is not one a
    // record could end; a jump's way out is its label, whatever the stream.
    const bool by_label = scratch_.kind == yb_compiled_statement::go_to ||
                          scratch_.kind == yb_compiled_statement::go_sub;
    if (!by_label && (context.reader.stream != stream_ || context.reader.stream == nullptr ||
                      context.reader.view() != scratch_.buffer))
        scratch_.compiled = false;
    if (scratch_.kind == yb_compiled_statement::for_loop) scratch_.split = start_value_steps(scratch_);
    if (scratch_.compiled && (!holds_together() || !host_call_ends())) scratch_.compiled = false;
    if (!scratch_.compiled) {
        store_verdict();
        return;
    }
    scratch_.stamp = cache_.stamp();
    // An IF and a NEXT have two ways out; the others one.
    const bool two_ways = scratch_.kind == yb_compiled_statement::if_then ||
                          scratch_.kind == yb_compiled_statement::next_loop;
    const int way = two_ways ? branch_ : 0;
    // The same statement with the same tables records the same steps: a way
    // out recorded before is kept beside the one taken now.
    yb_exit_draft other;
    if (const yb_compiled_statement* entry = cache_.lookup(scratch_.buffer, scratch_.start);
        two_ways && entry != nullptr && entry->compiled() && entry->stamp == scratch_.stamp &&
        entry->kind == scratch_.kind)
        other = yb_statement_cache::draft_of(*entry, 1 - way);
    scratch_.exits[way] = exit;
    scratch_.exits[1 - way] = other;
    if (const yb_compiled_statement* entry = cache_.store(scratch_, &exit)) cache_.expect_fold(*entry, way);
}

}  // namespace yb_charspace
