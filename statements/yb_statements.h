// The statements: the handlers of the statement table, the table itself, and
// the helpers the handlers share with the loader, the run loop and the
// variable references. Handlers and helpers are written in this folder.
#ifndef YBASIC_STATEMENTS_YB_STATEMENTS_H
#define YBASIC_STATEMENTS_YB_STATEMENTS_H

#include <cstdint>
#include <ios>

#include "../engine/yb_engine_fwd.h"
#include "../storage/yb_containers.h"

namespace yb_charspace {

class yb_parse_context;
class yb_data_for_jump;

// --- statement handlers ---------------------------------------------------------
// Every handler is a member of yb_parse_context without arguments, called on
// the program context with its keyword current (yb_parse_context.h says where
// the stream stands before and after). The context declares one member for
// each name of this list; the file beside it defines the handler.
#define YB_STATEMENT_HANDLERS(HANDLER)                      \
    HANDLER(op_print)     /* print_input.cpp */             \
    HANDLER(op_input)     /* print_input.cpp */             \
    HANDLER(op_if)        /* if_else.cpp */                 \
    HANDLER(op_else)      /* if_else.cpp */                 \
    HANDLER(op_for)       /* for_next.cpp */                \
    HANDLER(op_next)      /* for_next.cpp */                \
    HANDLER(op_goto)      /* jumps.cpp */                   \
    HANDLER(op_gosub)     /* jumps.cpp */                   \
    HANDLER(op_return)    /* jumps.cpp */                   \
    HANDLER(op_let)       /* let_dim.cpp; also ENDIF */     \
    HANDLER(op_dim)       /* let_dim.cpp */                 \
    HANDLER(op_stop)      /* data_control.cpp */            \
    HANDLER(op_end)       /* data_control.cpp */            \
    HANDLER(op_rem)       /* data_control.cpp; also DATA */ \
    HANDLER(op_read)      /* data_control.cpp */            \
    HANDLER(op_restore)   /* data_control.cpp */            \
    HANDLER(op_randomize) /* data_control.cpp */            \
    HANDLER(op_open)      /* files.cpp */                   \
    HANDLER(op_close)     /* files.cpp */                   \
    HANDLER(op_kill)      /* files.cpp */

// One statement of the table: its keyword (static text, length counting the
// NUL) and its handler.
struct yb_statement_definition {
    yb_text_view keyword;
    void (yb_parse_context::*handler)();
};
// The statements in their fixed order (operator_count of them), from which
// the engine fills its statement table.
extern const yb_statement_definition statement_definitions[];

// --- shared statement helpers -----------------------------------------------------
// Evaluates an expression to a 32-bit int (floats truncate; strings: error 76).
std::int32_t eval_int(yb_parse_context& context);
// The indices of an element reference or the sizes of a DIM, held without
// allocating.
struct yb_index_list {
    std::uint32_t values[20];
    std::uint32_t count = 0;
    // Where the read of each index expression's first token began, so that an
    // index out of range is reported at its expression.
    std::streamoff starts[20];
};
// Reads "(" v1, v2, ... ")" of at most 20 positive ints; ")" stays current.
void read_index_list(yb_parse_context& context, yb_index_list& list);
void read_index_list(yb_parse_context& context, yb_index_vector& vector);
// Builds an array and replaces it into the engine's arrays table.
void create_array(yb_ybasic* engine, yb_text_view name, yb_index_vector& vector);
// Assigns values read from `source` to the variables listed in `target`; each
// value is an expression, or with `literals_only` a literal answer.
void read_into_variables(yb_parse_context& target, yb_parse_context& source, bool literals_only);
// READ or INPUT going on after a stop: both contexts back on the tokens the
// stop left current (the variable, its value's first token).
void resume_read_list(yb_parse_context& target, yb_parse_context& source);
// Reads up to the line end or end of text, which stays current.
void skip_line(yb_parse_context& context);
// Reads forward to the matching `first` (or `second`, when not null) keyword.
void skip_block(yb_parse_context& context, const char* first, const char* second);
// IF or ELSE going on with the skip a stop interrupted (see yb_paused_statements).
void go_on_skipping(yb_parse_context& context);
// Enters the label named by program_context's current token.
void define_label(yb_ybasic* engine, std::streampos position);
// Fills a record with the context's current place.
void save_position(yb_parse_context& context, yb_data_for_jump& record);
// Continues reading the context at the record's place.
void jump_to(yb_parse_context& context, const yb_data_for_jump& record);

}  // namespace yb_charspace

#endif
