// A call of a registered function from the program text, as an expression's
// primary or as a statement: the argument list read, the function called.
#ifndef YBASIC_FUNCTIONS_YB_CALL_H
#define YBASIC_FUNCTIONS_YB_CALL_H

#include "../engine/yb_engine.h"
#include "../lexer/yb_callargs.h"
#include "../engine/yb_statement_recorder.h"
#include "../values/yb_operand.h"

namespace yb_charspace {

// The call of the function the context's current TK_FUNCTION_NAME token
// found: its argument list read, then `noted` given the function and the
// argument record before the call frees it, the call made by
// `make_call(function, args)`, and `called` given what `noted` returned.
template <class Noted, class MakeCall, class Called>
inline void call_function_by(yb_parse_context& context, Noted noted, MakeCall make_call, Called called) {
    // Pinned before the arguments are read: a function called among them may
    // replace this one.
    yb_function_pin function(context.found_function);
    const std::streamoff name_at = std::streamoff(context.token_start);
    yb_callargs args;
    read_call_args(context, args);
    const auto note = noted(static_cast<const yb_api&>(*function), static_cast<const yb_callargs&>(args));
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

// A call whose argument list is read while a statement is recorded: a call
// of a number built-in is recorded (after the steps of its argument); any
// other function is host code the record cannot hold, and the recording
// stops before it runs. Its argument record's texts are room the compiled
// call must find under the memory budget.
inline int note_recorded_call(yb_parse_context& context, const yb_api& function, const yb_callargs& args) {
    if (context.recording != nullptr)
        context.recording->note_call(context, function, args.partext->size() + args.parc->size());
    return 0;
}

// The same call with its value stored into the empty result slot.
template <class Noted, class Called>
inline void call_function_with(yb_parse_context& context, yb_var** result, Noted noted, Called called) {
    call_function_by(
        context, noted,
        [&context, result](yb_api& function, yb_callargs& args) { function.call(context.engine, args, result); },
        called);
}

// Calls the function the context's current TK_FUNCTION_NAME token found:
// reads its argument list and stores its value into the empty result slot.
// Leaves TK_RPAREN current, or the line end put back to be read again.
// A statement being recorded takes the same frames as one that is not, so
// nested calls meet the stack limit at the same depth either way.
inline void call_found_function(yb_parse_context& context, yb_var** result) {
    const auto noted = [&context](const yb_api& function, const yb_callargs& args) {
        return note_recorded_call(context, function, args);
    };
    call_function_with(context, result, noted, [](int) {});
}

// The same call for an expression's operand: a number result stays a number,
// with no value object made for it. While a statement is recorded the value
// object is made, as the recording reads it; both ways take the same frames,
// so nested calls meet the stack limit at the same depth with and without
// the statement cache.
inline void call_found_function(yb_parse_context& context, yb_operand& out) {
    const bool recorded = context.recording != nullptr;
    const auto noted = [&context](const yb_api& function, const yb_callargs& args) {
        return note_recorded_call(context, function, args);
    };
    call_function_by(
        context, noted,
        [&context, &out, recorded](yb_api& function, yb_callargs& args) {
            if (!recorded) {
                function.call_operand(context.engine, args, out);
                return;
            }
            yb_value_guard result;
            function.call(context.engine, args, result.slot());
            out.take(result.release());
        },
        [](int) {});
}

}  // namespace yb_charspace

#endif
