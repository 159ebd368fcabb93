// The engine's names for code that only points at the engine: the lexer's and
// the statements' headers, which hold a yb_ybasic* and a statement-table entry
// pointer, include this instead of engine/yb_engine.h and its components.
// Code that reaches the engine's tables includes engine/yb_engine.h.
#ifndef YBASIC_ENGINE_YB_ENGINE_FWD_H
#define YBASIC_ENGINE_YB_ENGINE_FWD_H

namespace yb_charspace {

class yb_ybasic;
struct yb_operator_entry;
class yb_functor_break_base;
struct yb_interrupt;

// The statement table's entries, and how many of them the keywords fill (the
// rest stay empty, the first empty one ending every walk).
constexpr int operator_table_size = 25;
constexpr int operator_count = 22;

}  // namespace yb_charspace

#endif
