// The compiled forms of string statements: an assignment of a string
// literal, a string scalar or a join of them, and an IF comparing two such
// operands. Their records hold the literals' bytes; a run reads the scalars'
// texts in place and makes what the token path makes, held to the memory
// budget before anything is changed.
#ifndef YBASIC_ENGINE_YB_COMPILED_STRINGS_H
#define YBASIC_ENGINE_YB_COMPILED_STRINGS_H

#include <cstddef>

#include "yb_statement_cache.h"

namespace yb_charspace {

// The forms, in the order of their shapes.
enum compiled_string_form_type : int { compiled_string_assignment, compiled_string_if };
constexpr std::size_t compiled_string_forms = 2;

// The form a draft whose steps push strings takes; -1 when it stays on the
// token path (an element, a nesting level, a number step, an IF of other
// than two operands).
int compiled_string_form(const yb_statement_draft& draft);

// The most memory a call of a built-in takes on the token path, its
// argument record holding `text_bytes` of texts: a new argument record,
// the argument's and the result's values, and each text grown to its size
// (a growth holds the old block and one of up to twice the size).
std::uint64_t builtin_call_cost(std::uint64_t text_bytes);

// The number a push_length step pushes: the scalar's LEN%, false when it
// holds no string or the budget has no room for what the call takes on the
// token path (beside `held`, what the statement's other calls take).
bool string_length(const yb_compiled_step& step, std::uint64_t held, yb_number& out);

// The number a count_in_place step pushes: the scalar's LEN%, counted where
// the string is; false when it holds no string.
bool string_length_in_place(const yb_compiled_step& step, yb_number& out);

// The shapes' runs (see yb_statement_cache::shape_run).
int run_string_assignment(const yb_compiled_statement& entry, yb_ybasic& engine);
int run_string_if(const yb_compiled_statement& entry, yb_ybasic& engine);

}  // namespace yb_charspace

#endif
