// A call of a registered function from the program text, as an expression's
// primary or as a statement: the argument list read, the function called.
#ifndef YBASIC_FUNCTIONS_YB_CALL_H
#define YBASIC_FUNCTIONS_YB_CALL_H

#include "../engine/yb_engine.h"
#include "../lexer/yb_callargs.h"
#include "../engine/yb_statement_cache.h"

namespace yb_charspace {

// Calls the function the context's current TK_FUNCTION_NAME token found:
// reads its argument list and stores its value into the empty result slot.
// Leaves TK_RPAREN current, or the line end put back to be read again.
inline void call_found_function(yb_parse_context& context, yb_var** result) {
    // A statement being recorded records a call of a number built-in (the
    // steps of its argument, then the call); any other function is host code
    // the record cannot hold, and the recording stops before it runs.
    const yb_number_builtin builtin = context.recording != nullptr ? context.recording->call_begins(context) : nullptr;
    // Pinned before the arguments are read: a function called among them may
    // replace this one.
    yb_function_pin function(context.found_function);
    yb_callargs args;
    read_call_args(context, args);
    // The texts the record holds for the call, whose room the compiled call
    // must find under the memory budget.
    const std::size_t text_bytes = builtin != nullptr ? yb_statement_cache::text_bytes(args) : 0;
    // The function may be host code, which may do anything to the stream.
    const bool trusted = context.reader.distrust();
    function->call(context.engine, args, result);
    if (trusted) context.reader.trust_view();
    // Only a call of one number argument returns from a number built-in.
    if (builtin != nullptr && context.recording != nullptr) context.recording->note_call(context, builtin, text_bytes);
}

}  // namespace yb_charspace

#endif
