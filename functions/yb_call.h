// A call of a registered function from the program text, as an expression's
// primary or as a statement: the argument list read, the function called.
#ifndef YBASIC_FUNCTIONS_YB_CALL_H
#define YBASIC_FUNCTIONS_YB_CALL_H

#include <cstdint>
#include <string_view>

#include "../engine/yb_engine.h"
#include "../engine/yb_statement_recorder.h"
#include "../lexer/yb_callargs.h"
#include "../values/yb_operand.h"

namespace yb_charspace {

// The call of `function` once its argument record is built, as every call
// from the program makes it: `make_call(function)` runs between the steps
// host code needs around it. The function must be pinned by the caller.
template <class MakeCall>
inline void call_with_record(yb_parse_context& context, yb_api& function, std::streamoff name_at,
                             MakeCall make_call) {
    // The function may be host code, which may do anything to the stream,
    // and whose effects a statement going on from its start would repeat.
    if (!function.effect_free) context.engine->note_effect();
    const bool trusted = context.reader.distrust();
    // An error the function raises is placed at its name, not at the ")"
    // the context stands after.
    const std::streamoff outer_fault = context.fault_token;
    context.fault_token = name_at;
    make_call(function);
    context.fault_token = outer_fault;
    if (trusted) context.reader.trust_view();
}

// The call of the function the context's current TK_FUNCTION_NAME token
// found: its argument list read, then `noted` given the function, the
// argument record before the call frees it and the name's position, the call made by
// `make_call(function, args)`, and `called` given what `noted` returned.
template <class Noted, class MakeCall, class Called>
inline void call_function_by(yb_parse_context& context, Noted noted, MakeCall make_call, Called called) {
    // Pinned before the arguments are read: a function called among them may
    // replace this one.
    yb_function_pin function(context.found_function);
    const std::streamoff name_at = std::streamoff(context.token_start);
    yb_callargs args;
    read_call_args(context, args);
    const auto note = noted(*function, static_cast<const yb_callargs&>(args), name_at);
    call_with_record(context, *function, name_at,
                     [&args, &make_call](yb_api& called_function) { make_call(called_function, args); });
    called(note);
}

// A call whose argument list is read while a statement is recorded: a call
// of a number built-in is recorded (after the steps of its argument); a host
// function's call the record can make (see note_host_call) is recorded, the
// recording set aside while host code runs, and the recorder to take it up
// again after the call is returned; any other function is host code the
// record cannot hold, and the recording stops before it runs. Its argument
// record's texts are room the compiled call must find under the memory budget.
inline yb_statement_recorder* note_recorded_call(yb_parse_context& context, yb_api& function,
                                                 const yb_callargs& args, std::streamoff name_at) {
    yb_statement_recorder* const recorder = context.recording;
    if (recorder == nullptr) return nullptr;
    if (recorder->note_host_call(context, function, args, name_at)) return recorder;
    recorder->note_call(context, function, args.partext->size() + args.parc->size());
    return nullptr;
}

// The call noted returned: a recording set aside goes on.
inline void end_noted_call(yb_parse_context& context, yb_statement_recorder* recorder) {
    if (recorder != nullptr) recorder->host_call_returned(context);
}

// Calls a registered function with number arguments already evaluated, as a
// call read from the program text with the same arguments would call it,
// reading no token: for a compiled statement, which evaluated them itself.
// `arguments` holds `count` numbers in call order; `texts` the argument
// record's partext without its final NUL (each argument's source text
// followed by a NUL, in call order: what the call's text gives, kept by the
// caller); `name_at` the stream position of the function's name, where an
// error of the call is placed. The argument record comes from the pooled
// blocks, so a call allocates nothing once the pool holds one. Each argument
// is charged to the memory budget as read_call_args charges it, the call
// counts as one nesting level as an argument list does, a stop request is
// taken before the function runs as after an argument list (error 41 for
// more than 63 arguments, after the 64th is stored). The result is left in
// `out`: a number function's as a number, any other as its value object.
void call_with_numbers(yb_parse_context& context, yb_api& function, const yb_number* arguments, std::int32_t count,
                       std::string_view texts, std::streamoff name_at, yb_operand& out);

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
    const auto noted = [&context](yb_api& function, const yb_callargs& args, std::streamoff name_at) {
        return note_recorded_call(context, function, args, name_at);
    };
    call_function_with(context, result, noted,
                       [&context](yb_statement_recorder* recorder) { end_noted_call(context, recorder); });
}

// The same call for an expression's operand: a number result stays a number,
// with no value object made for it. While a statement is recorded the value
// object is made, as the recording reads it; both ways take the same frames,
// so nested calls meet the stack limit at the same depth with and without
// the statement cache.
inline void call_found_function(yb_parse_context& context, yb_operand& out) {
    const bool recorded = context.recording != nullptr;
    const auto noted = [&context](yb_api& function, const yb_callargs& args, std::streamoff name_at) {
        return note_recorded_call(context, function, args, name_at);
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
        [&context](yb_statement_recorder* recorder) { end_noted_call(context, recorder); });
}

}  // namespace yb_charspace

#endif
