// The parse context: one reading position in one input stream, with the
// current token, its text and start position, and the name lookups. The token
// reader, the expression evaluator and every statement handler work on it.
#ifndef YBASIC_LEXER_YB_PARSE_CONTEXT_H
#define YBASIC_LEXER_YB_PARSE_CONTEXT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ios>
#include <istream>

#include "../engine/yb_engine_fwd.h"
#include "../statements/yb_statements.h"
#include "../storage/yb_containers.h"
#include "../streams/yb_streams.h"

namespace yb_charspace {

class yb_api;
class yb_operand;
class yb_var;
class yb_varbase;
class yb_varone;
class yb_vararray;
class yb_data_for_jump;

enum TokenKind : std::int32_t {
    TK_PLUS = 0,
    TK_MINUS,
    TK_MUL,
    TK_DIV,
    TK_POW,
    TK_EQUAL,
    TK_LPAREN,
    TK_RPAREN,
    TK_STRING,
    TK_SEMICOLON,
    TK_COMMA,
    TK_END_OF_TEXT,
    TK_END_OF_LINE,
    TK_LESS,
    TK_GREATER,
    TK_HASH,
    TK_BREAKPOINT,
    TK_INT_NUMBER,
    TK_HEX_NUMBER,
    TK_FLOAT_NUMBER,
    TK_FUNCTION_NAME,
    TK_OPERATOR_NAME,
    TK_VARIABLE_NAME,
    TK_ARRAY_NAME,
    TK_NEW_NAME,
    TK_BAD_CHAR,
    TK_LABEL_NAME
};

// Size of every context's token buffer; a token text holds at most 4095 bytes.
constexpr std::uint32_t token_buffer_size = 4096;

class yb_token_cache;
class yb_statement_recorder;

// Where the stream stands, the rule every reader of a context keeps:
//
// - After get_token, `kind`, `text` and the found fields describe the token
//   whose read began at `token_start` (its leading blanks included), and the
//   stream stands right after that token: after its last byte, or on the byte
//   that ended it, which was read and put back. A text that has ended leaves
//   the stream ended, without a position (tell gives -1); seek_to(-1) and
//   yb_istream::settle_at_end put it back at its end.
// - A statement handler is entered with its keyword current and the stream
//   right after it. It returns with the first token after the statement
//   current, the stream standing either right after that token or at its
//   `token_start` (PRINT steps back there). The run loop then steps back to
//   `token_start` and reads the token again as the start of the next
//   statement (read_again), so a statement's effects (a variable created, a
//   function registered) are seen by the next lookup. Debug builds check the
//   rule after every handler.
// - An expression, an index list and an argument list each leave the first
//   token after what they read current, the stream right after it.
class yb_parse_context {
public:
    yb_ybasic* engine;
    std::int32_t kind = TK_END_OF_TEXT;
    yb_text_view text{nullptr, 0};
    yb_operator_entry* found_operator = nullptr;
    yb_api* found_function = nullptr;
    yb_varone* found_scalar = nullptr;
    yb_vararray* found_array = nullptr;
    std::streampos token_start = std::streampos(0);
    yb_istream reader;
    // Set while a program is loaded: a name that is no statement keyword is
    // then reported as TK_NEW_NAME without the table lookups, which loading
    // does not need.
    bool keyword_lookup_only = false;
    // Set by a name's lookup that found the name in no table (TK_NEW_NAME
    // after all four lookups), which wrote every found field; never
    // cleared by the reader. The statement recorder clears it, which tells
    // it the found fields a statement's lookups wrote.
    bool lookup_missed = false;
    // Set on the contexts that read answers and DATA items: a number there
    // takes the exponent form PRINT writes, the exponent's sign included
    // ("1.23457e+06", "1e-05"), as one float token. Program text keeps its
    // own reading, in which the sign is an operator.
    bool reads_written_numbers = false;
    // The decoded-token cache this context reads through (the program
    // context's, while the cache is on and no program is being loaded); null
    // reads every token from its bytes.
    yb_token_cache* cache = nullptr;
    // The recorder of the statement running now for the compiled-statement
    // cache; null while none is recorded. The evaluator and the handler
    // report to it what they do.
    yb_statement_recorder* recording = nullptr;
    // An operand that reads a variable's string in place while the rest of
    // its statement's expression is evaluated (IF's left side); a function
    // call, which may change any variable, makes it a copy of its own first.
    yb_operand* reading_in_place = nullptr;
    // The value of the current number token, when known: a token taken from
    // the cache carries it, so a literal is not converted on every pass.
    bool literal_ready = false;
    std::int32_t literal_int = 0;
    float literal_float = 0.0f;
    // Debug builds: where the stream stood after the last get_token, for the
    // check of the rule above (-1 at the end of the text).
    std::streamoff token_end = 0;
    // The current token's text when it is not in view of the stream buffer;
    // last, so the fields above stay close to the context's start.
    static constexpr std::uint32_t buffer_size = token_buffer_size;
    char buffer[buffer_size];

    yb_parse_context(std::istream* stream, yb_ybasic* engine);
    yb_parse_context(const yb_parse_context&) = delete;
    yb_parse_context& operator=(const yb_parse_context&) = delete;
    ~yb_parse_context();

    // --- token reader ---------------------------------------------------------
    // Reads the next token: kind (returned), text, found field, token_start.
    // Defined with the token cache, whose hits it hands out inline.
    std::int32_t get_token();
    // get_token for every token the cache does not hand out inline.
    std::int32_t read_next_token();
    // The body of get_token, for a context with a stream: reads the token's bytes.
    std::int32_t read_token();
    // read_token's byte by byte reader, for every token not scanned in view.
    std::int32_t read_token_bytes();
    // Clears the stream's state flags and seeks to an absolute position; -1
    // (the position of an ended stream) is its end.
    void seek_to(std::streampos position) {
        if (reader.stream == nullptr) throw_error(err_read_input);
        if (position == std::streampos(-1))
            reader.seek_end();
        else
            reader.seek(position);
    }
    // The current read position of the stream (after the current token).
    std::streampos position() { return reader.tell(); }
    // Steps back to the start of the current token, so it is read again.
    void step_back() { seek_to(token_start); }
    // step_back and get_token, as the run loop reads the token after a
    // statement again; the token cache may tell that the read would give the
    // current token once more, and the stream already stands after it.
    void read_again();
    // Debug builds: true when the stream stands as the rule above says after
    // a handler, at the current token's start or right after it.
    bool stands_by_current_token();

    // --- variable references --------------------------------------------------
    // The variable the current token names (TK_VARIABLE_NAME, TK_ARRAY_NAME with
    // its index list read and the element selected), or null.
    yb_varbase* find_variable();
    // As find_variable, but a TK_NEW_NAME creates a scalar variable.
    yb_varbase* get_variable();
    // Reads "=" and an expression and assigns it into the slot's value.
    void parse_assignment(yb_var** slot);

    // --- where an error is reported ---------------------------------------------
    // Where the read of the token an error is about began, when that token is
    // not the current one (an operator, an index expression); -1 otherwise.
    // Set as the error leaves, or around the slow path of an operator that
    // may fail; a failed run or load takes it from the program context.
    std::streamoff fault_token = -1;
    [[noreturn]] void fail_at(std::streamoff token_read_start, std::int32_t code) {
        fault_token = token_read_start;
        throw_error(code);
    }

    // --- statement handlers (statements/yb_statements.h lists them) ---------
#define YB_DECLARE_STATEMENT_HANDLER(name) void name();
    YB_STATEMENT_HANDLERS(YB_DECLARE_STATEMENT_HANDLER)
#undef YB_DECLARE_STATEMENT_HANDLER
};

// True when the current token's text is the keyword (compared with its NUL).
inline bool token_is(const yb_parse_context& context, yb_text_view keyword) {
    return context.text.length == keyword.length &&
           std::memcmp(context.text.data, keyword.data, keyword.length) == 0;
}
template <std::size_t N>
inline bool token_is(const yb_parse_context& context, const char (&keyword)[N]) {
    return token_is(context, yb_text_view{keyword, static_cast<std::uint32_t>(N)});
}

// True for the kinds of a name that may be assigned to: a scalar, an array
// or a name in no table yet (FOR, NEXT, INPUT and READ take these).
inline bool names_variable(std::int32_t kind) {
    return kind == TK_VARIABLE_NAME || kind == TK_ARRAY_NAME || kind == TK_NEW_NAME;
}

// --- token reader helpers ---------------------------------------------------------
// Steps the adapter's stream back one byte (after a token's terminating byte).
void unget_char(yb_istream& reader);
// After a line-end byte, consumes the next byte if it is `partner`.
void skip_eol_partner(yb_parse_context& context, char partner);
// True for the bytes that end a name.
bool is_separator(unsigned char byte);
// True for the blanks skipped before a token (blank, tab, form feed).
constexpr bool is_blank(unsigned char byte) { return byte == ' ' || byte == '\t' || byte == '\f'; }
// Looks the context's name text up in the statement, function, scalar and
// array tables, in that order, stopping at the first hit; records each result
// in its found field and returns the token kind.
std::int32_t look_up_name(yb_parse_context& context);

// --- expressions ------------------------------------------------------------------
// Each level evaluates from the current token into an empty result slot and
// leaves the first token after what it read as the current token.
void eval_expression(yb_parse_context& context, yb_var** result);
void eval_term(yb_parse_context& context, yb_var** result);
void eval_power(yb_parse_context& context, yb_var** result);
void eval_primary(yb_parse_context& context, yb_var** result);
// One literal answer of INPUT into an empty result slot: a number literal,
// optionally after "+" or "-", or a quoted string, with the value the
// expression levels give it, and no "+", "-", "*", "/" or "^" after it.
// Anything else raises error 7.
void eval_literal_answer(yb_parse_context& context, yb_var** result);

// Expression nesting guard: counts parentheses, unary signs, function
// arguments and host-access lookups on the engine, raising error 105 beyond
// the engine's nesting_limit.
class yb_nesting_guard {
public:
    explicit yb_nesting_guard(yb_ybasic* engine);
    yb_nesting_guard(const yb_nesting_guard&) = delete;
    yb_nesting_guard& operator=(const yb_nesting_guard&) = delete;
    ~yb_nesting_guard();

private:
    yb_ybasic* engine_;
};

}  // namespace yb_charspace

// The cache's inline path and get_token, which need the context complete.
#include "yb_token_cache.h"

#endif
