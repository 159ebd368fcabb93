// A call of a registered function from the program text, as an expression's
// primary or as a statement: the argument list read, the function called.
#ifndef YBASIC_FUNCTIONS_YB_CALL_H
#define YBASIC_FUNCTIONS_YB_CALL_H

#include "../engine/yb_engine.h"
#include "../lexer/yb_callargs.h"
#include "../engine/yb_statement_cache.h"
#include "../values/yb_operand.h"

namespace yb_charspace {

// The call of the function the context's current TK_FUNCTION_NAME token
// found: its argument list read, then `noted` given the argument record
// before the call frees it, the call made by `make_call(function, args)`,
// and `called` given what `noted` returned.
template <class Noted, class MakeCall, class Called>
inline void call_function_by(yb_parse_context& context, Noted noted, MakeCall make_call, Called called) {
    // Pinned before the arguments are read: a function called among them may
    // replace this one.
    yb_function_pin function(context.found_function);
    const std::streamoff name_at = std::streamoff(context.token_start);
    yb_callargs args;
    read_call_args(context, args);
    const auto note = noted(static_cast<const yb_callargs&>(args));
    // The function may be host code, which may do anything to the stream,
    // and whose effects a statement going on from its start would repeat.
    if (!function->effect_free) context.engine->note_effect();
    const bool trusted = context.reader.distrust();
    // An error the function raises is placed at its name, not at the ")"
    // the context stands after.
    const std::streamoff outer_fault = context.fault_token;
    context.fault_token = name_at;
    make_call(*function, args);
    context.fault_token = outer_fault;
    if (trusted) context.reader.trust_view();
    called(note);
}

// The same call with its value stored into the empty result slot.
template <class Noted, class Called>
inline void call_function_with(yb_parse_context& context, yb_var** result, Noted noted, Called called) {
    call_function_by(
        context, noted,
        [&context, result](yb_api& function, yb_callargs& args) { function.call(context.engine, args, result); },
        called);
}

// The call while a statement is recorded (see yb_statement_cache::call_begins).
void call_recorded_function(yb_parse_context& context, yb_var** result);

// Calls the function the context's current TK_FUNCTION_NAME token found:
// reads its argument list and stores its value into the empty result slot.
// Leaves TK_RPAREN current, or the line end put back to be read again.
inline void call_found_function(yb_parse_context& context, yb_var** result) {
    if (context.recording != nullptr) {
        call_recorded_function(context, result);
        return;
    }
    call_function_with(context, result, [](const yb_callargs&) { return 0; }, [](int) {});
}

// The same call for an expression's operand: a number result stays a number,
// with no value object made for it.
inline void call_found_function(yb_parse_context& context, yb_operand& out) {
    if (context.recording != nullptr) {
        yb_value_guard result;
        call_recorded_function(context, result.slot());
        out.take(result.release());
        return;
    }
    call_function_by(
        context, [](const yb_callargs&) { return 0; },
        [&context, &out](yb_api& function, yb_callargs& args) { function.call_operand(context.engine, args, out); },
        [](int) {});
}

}  // namespace yb_charspace

#endif
