// The statement table's contents: each keyword with its handler, in the fixed
// order of the table. ENDIF reads the next token as LET does, and an executed
// DATA line is skipped as a comment is.
#include "lexer/yb_parse_context.h"
#include "statements/yb_statements.h"

namespace yb_charspace {

namespace {

template <std::size_t N>
constexpr yb_text_view keyword_view(const char (&text)[N]) {
    return {text, static_cast<std::uint32_t>(N)};
}

}  // namespace

const yb_statement_definition statement_definitions[] = {
    {keyword_view("PRINT"), &yb_parse_context::op_print},
    {keyword_view("INPUT"), &yb_parse_context::op_input},
    {keyword_view("IF"), &yb_parse_context::op_if},
    {keyword_view("FOR"), &yb_parse_context::op_for},
    {keyword_view("NEXT"), &yb_parse_context::op_next},
    {keyword_view("GOTO"), &yb_parse_context::op_goto},
    {keyword_view("GOSUB"), &yb_parse_context::op_gosub},
    {keyword_view("RETURN"), &yb_parse_context::op_return},
    {keyword_view("LET"), &yb_parse_context::op_let},
    {keyword_view("DIM"), &yb_parse_context::op_dim},
    {keyword_view("STOP"), &yb_parse_context::op_stop},
    {keyword_view("END"), &yb_parse_context::op_end},
    {keyword_view("REM"), &yb_parse_context::op_rem},
    {keyword_view("OPEN"), &yb_parse_context::op_open},
    {keyword_view("CLOSE"), &yb_parse_context::op_close},
    {keyword_view("KILL"), &yb_parse_context::op_kill},
    {keyword_view("READ"), &yb_parse_context::op_read},
    {keyword_view("DATA"), &yb_parse_context::op_rem},
    {keyword_view("RESTORE"), &yb_parse_context::op_restore},
    {keyword_view("RANDOMIZE"), &yb_parse_context::op_randomize},
    {keyword_view("ELSE"), &yb_parse_context::op_else},
    {keyword_view("ENDIF"), &yb_parse_context::op_let},
};
static_assert(sizeof statement_definitions / sizeof statement_definitions[0] == operator_count,
              "one definition for each statement of the table");

}  // namespace yb_charspace
