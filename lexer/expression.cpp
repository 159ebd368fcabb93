// The expression evaluator: recursive descent straight off the token stream,
// applying every operator as soon as both operands are known. Each level fills
// the empty result slot it is given; every operand owns its value object, so an
// error on any level releases every temporary.
#include <cstring>

#include "engine/yb_engine.h"
#include "engine/yb_inline.h"
#include "engine/yb_statement_recorder.h"
#include "functions/yb_call.h"
#include "lexer/yb_expression_steps.h"
#include "lexer/yb_parse_context.h"
#include "values/yb_operand.h"

namespace yb_charspace {

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define YB_STACK_MOVED_BY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YB_STACK_MOVED_BY_SANITIZER 1
#endif
#endif

// Where the native stack stands at a nesting level: the address of its guard,
// a local of the level's frame, which costs nothing to take. AddressSanitizer
// may move such locals to a stack of its own, so there the frame address
// tells instead.
inline std::uintptr_t stack_position(const yb_nesting_guard* guard) {
#if defined(YB_STACK_MOVED_BY_SANITIZER)
    static_cast<void>(guard);
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#else
    return reinterpret_cast<std::uintptr_t>(guard);
#endif
}

}  // namespace

yb_nesting_guard::yb_nesting_guard(yb_ybasic* engine) : engine_(engine) {
    const std::uintptr_t here = stack_position(this);
    if (engine->nesting_depth == 0) {
        // The stack grows down on every platform the engine is built for; on
        // one where it grew up the floor would never be reached.
        const std::size_t limit = engine->stack_limit;
        engine->nesting_stack_floor = limit != 0 && here > limit ? here - limit : 0;
    }
    // Both refusals come before the count goes up: the destructor does not
    // run for a constructor that throws.
    if (engine->nesting_depth >= engine->nesting_limit || here < engine->nesting_stack_floor)
        throw_error(err_nesting_too_deep);
    ++engine->nesting_depth;
    // A statement being recorded nests one level deeper (here rather than in
    // the levels, whose stack frames stay as they are).
    if (yb_statement_recorder* recording = engine->program_context.recording)
        recording->note_depth(engine->nesting_depth, here);
}

yb_nesting_guard::~yb_nesting_guard() { --engine_->nesting_depth; }

namespace {

// Each level evaluates into an empty operand. Two numbers are computed here
// with the number rules the classes use; as soon as an operand is an object
// (a string), both go to the classes, which raise the same errors at the same
// point. A variable's number is copied when it is read, as the clone did.
// The product and power levels are inlined into the ones above them: most
// operands have no operator after them. The number path of a binary
// operator is inlined only where the compiler optimizes: unoptimized, the
// copies of its operands would swell every nesting level's stack frame. The
// operator loops of the product and power levels, after their first operand,
// are inlined where the compiler optimizes and kept out of line where it
// does not, where their operands and parameters leave the levels' frames as
// they are.
void eval_sum(yb_parse_context& context, yb_operand& out);
YB_ALWAYS_INLINE void eval_sum_rest(yb_parse_context& context, yb_operand& out);
YB_ALWAYS_INLINE void eval_product(yb_parse_context& context, yb_operand& out);
YB_ALWAYS_INLINE void eval_factor(yb_parse_context& context, yb_operand& out);
YB_INLINE_ONLY_OPTIMIZED void eval_product_rest(yb_parse_context& context, yb_operand& out);
YB_INLINE_ONLY_OPTIMIZED void eval_factor_rest(yb_parse_context& context, yb_operand& out);
yb_var* join_or_add(yb_parse_context& context, yb_var* l, yb_var* r);
void joined_literal_rest(yb_parse_context& context, yb_operand& out, std::uint32_t keep,
                         std::streamoff operator_at);
void eval_operand_primary(yb_parse_context& context, yb_operand& out);

// Applies a binary operation to `left` and `right`, leaving the result in
// `left`. Two numbers cannot fail; an error of the values is reported at the
// operator.
template <class ValueOperation>
void combine_objects(yb_parse_context& context, yb_operand& left, yb_operand& right, std::streamoff operator_at,
                     ValueOperation value_operation) {
    // A right side that is a string read in place is read as it stands: an
    // operation with a string on the right either joins it onto the left
    // string, which takes the result, or is refused. The levels have made
    // the left side their own before evaluating the right one.
    context.fault_token = operator_at;
    left.make_object();
    yb_var* kept = value_operation(context, left.object.get(), right.readable());
    if (kept != left.object.get()) left.object = std::move(right.object);
    context.fault_token = -1;
}

// The operation two numbers were combined by, for a statement being recorded.
void note_operation(yb_parse_context& context, yb_number (*operation)(yb_number, yb_number)) {
    const yb_compiled_step::code_type code = operation == number_add        ? yb_compiled_step::add
                                             : operation == number_subtract ? yb_compiled_step::subtract
                                             : operation == number_mul      ? yb_compiled_step::multiply
                                             : operation == number_div      ? yb_compiled_step::divide
                                                                            : yb_compiled_step::power;
    context.recording->note_operation(context, code);
}

template <class NumberOperation, class ValueOperation>
YB_FORCE_INLINE_OPTIMIZED void combine(yb_parse_context& context, yb_operand& left, yb_operand& right,
                                       std::streamoff operator_at, NumberOperation number_operation,
                                       ValueOperation value_operation) {
    if (left.is_number() && right.is_number()) {
        left.number = number_operation(left.number, right.number);
        // A statement being recorded records the operation; here rather than
        // in the levels, whose stack frames stay as they are.
        if (context.recording != nullptr) note_operation(context, number_operation);
        return;
    }
    combine_objects(context, left, right, operator_at, value_operation);
}

// The slow paths of "/" and unary minus: a string fails at the operator.
bool divisor_is_zero(yb_parse_context& context, yb_operand& right, std::streamoff operator_at) {
    context.fault_token = operator_at;
    const bool zero = right.readable()->is_zero();
    context.fault_token = -1;
    return zero;
}

void negate_object(yb_parse_context& context, yb_operand& out, std::streamoff minus_at) {
    out.make_object();
    context.fault_token = minus_at;
    out.object->negate();
    context.fault_token = -1;
}

// "+" of two values; a join is held to the memory budget before it allocates.
yb_var* join_or_add(yb_parse_context& context, yb_var* l, yb_var* r) {
    if (l->is_string() && r->is_string())
        context.engine->check_string_length(std::uint64_t(static_cast<yb_str*>(l)->chars()) +
                                            static_cast<yb_str*>(r)->chars());
    return l->add(r);
}

// A string literal joined onto the string `out` straight from its token,
// with no value object of its own. Should a product or power follow the
// literal (a string there is refused), the literal is taken back out as the
// operand those levels go on with. Out of line: the levels' frames stay as
// they are.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void join_literal(yb_parse_context& context, yb_operand& out, std::streamoff operator_at) {
    yb_str& left = *static_cast<yb_str*>(out.object.get());
    const std::uint32_t keep = left.chars();
    const std::uint32_t count = context.text.length - 2;  // the characters and the closing quote
    context.fault_token = operator_at;
    context.engine->check_string_length(std::uint64_t(keep) + count - 1);
    left.join_text(context.text.data + 1, count);
    left.text.data[left.text.length - 1] = '\0';  // the closing quote's place ends the text
    context.fault_token = -1;
    if (context.recording != nullptr) context.recording->note_text(context, context.text.data + 1, count);
    context.get_token();
    joined_literal_rest(context, out, keep, operator_at);
}

// After a literal joined onto `out` (whose first `keep` characters were there
// before): a product or power that follows takes the literal back out.
void joined_literal_rest(yb_parse_context& context, yb_operand& out, std::uint32_t keep,
                         std::streamoff operator_at) {
    const std::int32_t next = context.kind;
    if (next != TK_MUL && next != TK_DIV && next != TK_POW) return;
    yb_str& left = *static_cast<yb_str*>(out.object.get());
    yb_operand right;
    right.object = make_str(left.text.length - keep, left.text.data + keep);
    left.text.length = keep + 1;
    left.text.data[keep] = '\0';
    eval_factor_rest(context, right);
    eval_product_rest(context, right);
    combine(context, out, right, operator_at, number_add, join_or_add);
}

// The operators of a sum after its first term, which `out` holds.
YB_ALWAYS_INLINE void eval_sum_rest(yb_parse_context& context, yb_operand& out) {
    for (;;) {
        const std::int32_t op = context.kind;
        if (op != TK_PLUS && op != TK_MINUS) return;
        // What evaluates the right side may change a variable read in place;
        // a literal becomes the object a join goes on in.
        out.make_strings_object();
        // An operator chain may run for millions of terms, or join long strings.
        context.engine->check_stop();
        yb_operand right;
        const std::streamoff operator_at = context.token_start;
        context.get_token();
        if (op == TK_PLUS && context.kind == TK_STRING && out.object != nullptr && out.object->is_string()) {
            join_literal(context, out, operator_at);
            continue;
        }
        eval_product(context, right);
        if (op == TK_PLUS)
            combine(context, out, right, operator_at, number_add, join_or_add);
        else
            combine(context, out, right, operator_at, number_subtract,
                    [](yb_parse_context&, yb_var* l, yb_var* r) { return l->subtract(r); });
    }
}

YB_ALWAYS_INLINE void eval_product(yb_parse_context& context, yb_operand& out) {
    eval_factor(context, out);
    eval_product_rest(context, out);
}

void eval_sum(yb_parse_context& context, yb_operand& out) {
    eval_product(context, out);
    eval_sum_rest(context, out);
}

// The operators of a product after its first factor, which `out` holds.
YB_INLINE_ONLY_OPTIMIZED void eval_product_rest(yb_parse_context& context, yb_operand& out) {
    for (;;) {
        const std::int32_t op = context.kind;
        if (op != TK_MUL && op != TK_DIV) return;
        // What evaluates the right side may change a variable read in place.
        out.own();
        context.engine->check_stop();
        yb_operand right;
        const std::streamoff operator_at = context.token_start;
        context.get_token();
        eval_factor(context, right);
        if (op == TK_MUL) {
            combine(context, out, right, operator_at, number_mul,
                    [](yb_parse_context&, yb_var* l, yb_var* r) { return l->mul(r); });
        } else {
            // Tested before the division, so int and float zero fail alike and
            // a string divisor fails here whatever the dividend; both at the "/".
            if (right.is_number() ? number_is_zero(right.number) : divisor_is_zero(context, right, operator_at))
                context.fail_at(operator_at, err_divide_by_zero);
            combine(context, out, right, operator_at, number_div,
                    [](yb_parse_context&, yb_var* l, yb_var* r) { return l->div(r); });
        }
    }
}

YB_ALWAYS_INLINE void eval_factor(yb_parse_context& context, yb_operand& out) {
    eval_operand_primary(context, out);
    eval_factor_rest(context, out);
}

// The powers after a factor's first primary, which `out` holds.
YB_INLINE_ONLY_OPTIMIZED void eval_factor_rest(yb_parse_context& context, yb_operand& out) {
    while (context.kind == TK_POW) {
        out.own();
        context.engine->check_stop();
        yb_operand right;
        const std::streamoff operator_at = context.token_start;
        context.get_token();
        eval_operand_primary(context, right);
        combine(context, out, right, operator_at, number_pow,
                [](yb_parse_context&, yb_var* l, yb_var* r) { return l->pow(r); });
    }
}

// A string literal's value: the token text between its quotes.
yb_value_ptr string_literal(const yb_text_view& text) {
    const std::uint32_t count = text.length - 2;  // the characters and the closing quote
    auto value = make_str(count, text.data + 1);
    value->text.data[count - 1] = '\0';  // the closing quote's place ends the text
    return value;
}

// LEN% of a string scalar or a literal, "(" name-or-literal ")", counted
// where the string is: no argument record, no copy. The bytes before the
// first NUL, as the built-in counts its argument text. Any other argument
// list is put back, the stream at the function's name again, for the
// ordinary call: reading tokens changes nothing, and the call reads the same
// ones in the same order. True when answered, with ")" current.
YB_NEVER_INLINE bool length_in_place(yb_parse_context& context, yb_operand& out) {
    const std::streampos name_at = context.token_start;
    if (context.get_token() == TK_LPAREN) {
        const std::int32_t kind = context.get_token();
        yb_text_view text = {nullptr, 0};
        const yb_varone* const scalar = kind == TK_VARIABLE_NAME ? context.found_scalar : nullptr;
        if (scalar != nullptr && scalar->value->is_string())
            text = static_cast<const yb_str*>(scalar->value)->view();
        else if (kind == TK_STRING)
            text = {context.text.data + 1, context.text.length - 2};  // up to the closing quote
        // Counted before the next read, which overwrites a literal's token text.
        const std::uint32_t chars = text.length != 0 ? text.length - 1 : 0;
        const void* nul = chars != 0 ? std::memchr(text.data, '\0', chars) : nullptr;
        const std::uint32_t length = nul != nullptr
                                         ? static_cast<std::uint32_t>(static_cast<const char*>(nul) - text.data)
                                         : chars;
        if (text.length != 0 && context.get_token() == TK_RPAREN) {
            out.number = int_number(static_cast<std::int32_t>(length));
            // A statement being recorded counts the scalar again each run; a
            // literal's length is a number.
            if (context.recording != nullptr) {
                if (scalar != nullptr)
                    context.recording->note_length_in_place(context, scalar);
                else
                    context.recording->note_number(context, out.number);
            }
            return true;
        }
    }
    context.seek_to(name_at);
    context.get_token();
    return false;
}

// A call's result as the operand; a number result stays a number. A
// function may change any variable, so what reads one in place is given its
// own copy first. Out of line, so that the call's frame does not take room
// in the frame of every nesting level.
YB_NEVER_INLINE void call_into_operand(yb_parse_context& context, yb_operand& out) {
    if (yb_operand* reading = context.reading_in_place) {
        context.reading_in_place = nullptr;
        reading->own();
    }
    if (context.found_function->length_in_place && length_in_place(context, out)) {
        context.get_token();
        return;
    }
    call_found_function(context, out);
    // After ")" this is the next token; a list that ended at a line end was
    // put back, so the line end comes again.
    context.get_token();
}

// What the primary read, for a statement being recorded: a number, a
// scalar's number or string, a string literal, an element's number (noted
// when its index list selected it, whose ")" is current now), or something
// the record cannot hold (an element's string; a call has stopped the
// recording already).
void note_primary(yb_parse_context& context, const yb_operand& out, std::int32_t kind) {
    yb_statement_recorder& recording = *context.recording;
    if (!out.is_number()) {
        if (kind == TK_STRING)
            recording.note_text(context, context.text.data + 1, context.text.length - 2);
        else if (kind == TK_VARIABLE_NAME && out.borrowed != nullptr)
            recording.note_string(context, context.found_scalar);
        else
            recording.stop(context);
    } else if (kind == TK_RPAREN)
        return;
    else if (kind == TK_VARIABLE_NAME)
        recording.note_scalar(context, context.found_scalar);
    else if (kind == TK_INT_NUMBER || kind == TK_HEX_NUMBER || kind == TK_FLOAT_NUMBER)
        recording.note_number(context, out.number);
    else
        recording.stop(context);
}

// Unoptimized, the notes to a recording are made out of line, where they
// leave the levels' stack frames as they are; optimized, they are inlined.

// After a primary: what it read is noted, and the token after it read.
YB_OUT_OF_LINE_UNOPTIMIZED void read_after_primary(yb_parse_context& context, const yb_operand& out) {
    if (context.recording != nullptr) note_primary(context, out, context.kind);
    context.get_token();
}

// A unary minus on a number.
YB_OUT_OF_LINE_UNOPTIMIZED void negate_number(yb_parse_context& context, yb_operand& out) {
    out.number = number_negate(out.number);
    if (context.recording != nullptr) context.recording->note_operation(context, yb_compiled_step::negate);
}

void eval_operand_primary(yb_parse_context& context, yb_operand& out) {
    switch (context.kind) {
        case TK_PLUS: {
            // Unary plus takes a whole sum: 2*+3-1 is 2*(3-1).
            yb_nesting_guard nesting(context.engine);
            context.get_token();
            eval_sum(context, out);
            return;
        }
        case TK_MINUS: {
            // Unary minus binds looser than "^": -2^2 is -(2^2).
            yb_nesting_guard nesting(context.engine);
            const std::streamoff minus_at = context.token_start;
            context.get_token();
            eval_factor(context, out);
            if (out.is_number())
                negate_number(context, out);
            else
                negate_object(context, out, minus_at);
            return;
        }
        case TK_LPAREN: {
            yb_nesting_guard nesting(context.engine);
            context.get_token();
            eval_sum(context, out);
            if (context.kind != TK_RPAREN) throw_error(err_missing_rparen);
            context.get_token();
            return;
        }
        case TK_STRING:
            // A short literal is held in the operand: no object until one is needed.
            if (!out.hold_literal(context.text)) out.object = string_literal(context.text);
            break;
        case TK_INT_NUMBER:
            out.number = int_number(context.literal_ready ? context.literal_int : read_int(context.text.data));
            break;
        case TK_HEX_NUMBER:
            out.number = int_number(context.literal_ready ? context.literal_int : hex_to_int(context.text.data));
            break;
        case TK_FLOAT_NUMBER:
            out.number = float_number(context.literal_ready ? context.literal_float
                                                            : read_float(context.text.data));
            break;
        case TK_FUNCTION_NAME: call_into_operand(context, out); return;
        case TK_VARIABLE_NAME:
        case TK_ARRAY_NAME: {
            // A scalar's value is at hand; an element needs its index list read.
            yb_var* value = context.kind == TK_VARIABLE_NAME ? context.found_scalar->value
                                                             : *context.find_variable()->value_slot();
            // A string is read in place: the levels and statements that
            // hold it copy it before anything could change it.
            if (value_number(value, out.number)) break;
            if (value->is_string())
                out.borrowed = value;
            else
                out.object = value->clone();
            break;
        }
        case TK_NEW_NAME: throw_error(err_undefined_variable);
        default:
            // Operators, line ends, keywords, labels, bad characters: no operand.
            throw_error(err_missing_primary);
    }
    read_after_primary(context, out);
}

// The slot form of a level: a filled slot is an internal fault raised before
// anything is read; the value is stored when the level has been evaluated.
template <class Level>
void eval_into_slot(yb_parse_context& context, yb_var** result, Level level) {
    if (*result != nullptr) throw_error(err_slot_not_clear_primary);
    yb_operand value;
    level(context, value);
    store_value(result, value.release());
}

}  // namespace

void eval_operand(yb_parse_context& context, yb_operand& out) { eval_sum(context, out); }

// The steps of a sum for the join written into its target (string_join.cpp).
void eval_term_operand(yb_parse_context& context, yb_operand& out) { eval_product(context, out); }
void eval_sum_after_term(yb_parse_context& context, yb_operand& out) { eval_sum_rest(context, out); }
void join_literal_term(yb_parse_context& context, yb_operand& out, std::streamoff operator_at) {
    join_literal(context, out, operator_at);
}
void go_on_after_joined_literal(yb_parse_context& context, yb_operand& out, std::uint32_t keep,
                                std::streamoff operator_at) {
    joined_literal_rest(context, out, keep, operator_at);
}
void add_term_operand(yb_parse_context& context, yb_operand& out, yb_operand& right, std::streamoff operator_at) {
    eval_factor_rest(context, right);
    eval_product_rest(context, right);
    combine(context, out, right, operator_at, number_add, join_or_add);
}

void eval_operand_after_primary(yb_parse_context& context, yb_operand& out) {
    eval_factor_rest(context, out);
    eval_product_rest(context, out);
    eval_sum_rest(context, out);
}

void eval_expression(yb_parse_context& context, yb_var** result) { eval_into_slot(context, result, eval_sum); }

void eval_term(yb_parse_context& context, yb_var** result) { eval_into_slot(context, result, eval_product); }

void eval_power(yb_parse_context& context, yb_var** result) { eval_into_slot(context, result, eval_factor); }

void eval_primary(yb_parse_context& context, yb_var** result) {
    eval_into_slot(context, result, eval_operand_primary);
}

void eval_literal_answer(yb_parse_context& context, yb_var** result) {
    if (*result != nullptr) throw_error(err_slot_not_clear_primary);
    const std::int32_t sign = context.kind;
    const bool signed_answer = sign == TK_PLUS || sign == TK_MINUS;
    if (signed_answer) context.get_token();
    const std::int32_t kind = context.kind;
    const bool number = kind == TK_INT_NUMBER || kind == TK_HEX_NUMBER || kind == TK_FLOAT_NUMBER;
    // A name, a call, a parenthesis or a signed string would be evaluated.
    if (!number && !(kind == TK_STRING && !signed_answer)) throw_error(err_undefined_variable);
    yb_operand value;
    eval_operand_primary(context, value);
    // A sign before a number literal gives what unary plus and minus give it.
    if (sign == TK_MINUS) value.number = number_negate(value.number);
    // An operator the expression levels would go on with makes the answer an
    // expression; any other token begins the next answer, as it does there.
    const std::int32_t next = context.kind;
    if (next == TK_PLUS || next == TK_MINUS || next == TK_MUL || next == TK_DIV || next == TK_POW)
        throw_error(err_undefined_variable);
    store_value(result, value.release());
}

}  // namespace yb_charspace
