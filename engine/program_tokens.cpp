// The token view of a program text for editors and other tools: the tokens
// as loading reads them (engine/yb_program_scan.h) in the interface's terms,
// and the words a new engine knows.
#include <ybasic/interpreter.h>

#include <algorithm>
#include <iterator>
#include <sstream>

#include "engine/yb_engine.h"
#include "engine/yb_program_scan.h"

namespace ybasic {

namespace {

using yb_charspace::yb_program_scan;
using yb_charspace::yb_scanned_token;
namespace yb = yb_charspace;

// The words a statement recognises beside the statement keywords.
constexpr const char* statement_words[] = {"THEN", "TO", "STEP"};
// These count as keywords only between an OPEN and the end of its line; elsewhere read_tokens
// leaves them as names, and keywords() does not list them.
constexpr const char* open_words[] = {"OUTPUT", "AS", "FILE", "UNICODE", "UNICODE_REVERSE", "UTF8", "CHAR"};

// An engine as a new one is, for its tables of words only.
struct word_tables {
    std::vector<std::string> keywords;
    std::vector<std::string> functions;
    std::vector<std::string> library_functions;  // those the standard library adds
    // The order matters: the functions are listed before enable_standard_library() adds to the
    // same engine, so the difference of the two lists is what the library brought.
    word_tables() {
        std::ostringstream no_output;
        std::istringstream no_input;
        yb::yb_ybasic engine(&no_output, &no_input);
        // The stored length counts one character beyond the word, hence the length - 1; an entry
        // of length 1 would give an empty word and is passed over.
        for (const yb::yb_operator_entry& entry : engine.operators)
            if (entry.keyword.length > 1) keywords.emplace_back(entry.keyword.data, entry.keyword.length - 1);
        for (const char* word : statement_words) keywords.emplace_back(word);
        functions = function_names(engine);
        engine.enable_standard_library();
        const std::vector<std::string> all = function_names(engine);
        // set_difference needs both ranges sorted alike, which function_names ensures.
        std::set_difference(all.begin(), all.end(), functions.begin(), functions.end(),
                            std::back_inserter(library_functions));
    }
    // The names of the functions registered with the engine, in alphabetical order.
    static std::vector<std::string> function_names(yb::yb_ybasic& engine) {
        std::vector<std::string> names;
        engine.functions.for_each([&](const yb::yb_api* function) {
            const yb::yb_text_view name = function->view();
            names.emplace_back(name.data, name.length - 1);
        });
        std::sort(names.begin(), names.end());
        return names;
    }
};

const word_tables& words() {
    // Built on the first call and kept for the life of the program, so an engine is set up once
    // however often the lists are asked for.
    static const word_tables tables;
    return tables;
}

}  // namespace

std::vector<std::string> keywords() { return words().keywords; }

std::vector<std::string> builtin_functions() { return words().functions; }

std::vector<std::string> standard_library_functions() { return words().library_functions; }

// Turns each scanned token into the interface's terms, in text order, except that a comment's
// words are joined into one token. An error in the text is not thrown: the tokens before it are
// still returned.
std::vector<token> read_tokens(std::string_view text) {
    const yb_program_scan scan = yb::scan_program_text(text);
    const yb::yb_line_starts lines(text);
    std::vector<token> all;
    all.reserve(scan.tokens.size());
    bool in_open = false;
    for (std::size_t i = 0; i < scan.tokens.size(); ++i) {
        const yb_scanned_token& t = scan.tokens[i];
        const std::string_view word = text.substr(static_cast<std::size_t>(t.offset),
                                                  static_cast<std::size_t>(t.length));
        token out;
        out.offset = t.offset;
        out.length = t.length;
        out.in_data = t.has(yb::scan_data);
        lines.place(t.offset, out.line, out.column);
        // REM itself is scanned before the comment mode starts, so it comes out as a keyword and
        // only what follows it lands here. The line end carries no flags and so ends the run.
        if (t.has(yb::scan_comment)) {
            // The words of a comment, to its line end, as one token.
            std::size_t last = i;
            while (last + 1 < scan.tokens.size() && scan.tokens[last + 1].has(yb::scan_comment)) ++last;
            out.type = COMMENT_TOKEN;
            // From the first word's start to the last word's end, blanks between included: in "REM
            // a b" the words lie at 4 and 6, giving 6 + 1 - 4 = 3.
            out.length = scan.tokens[last].offset + scan.tokens[last].length - t.offset;
            out.in_data = false;
            all.push_back(out);
            // The loop's own increment then moves on to the token after the comment.
            i = last;
            continue;
        }
        switch (t.kind) {
            case yb::TK_OPERATOR_NAME:
                out.type = KEYWORD_TOKEN;
                if (word == "OPEN") in_open = true;
                break;
            case yb::TK_FUNCTION_NAME: out.type = FUNCTION_TOKEN; break;
            case yb::TK_INT_NUMBER:
            case yb::TK_HEX_NUMBER:
            case yb::TK_FLOAT_NUMBER: out.type = NUMBER_TOKEN; break;
            case yb::TK_STRING: out.type = STRING_TOKEN; break;
            case yb::TK_END_OF_LINE:
                out.type = LINE_END_TOKEN;
                in_open = false;
                break;
            case yb::TK_BREAKPOINT: out.type = BREAKPOINT_TOKEN; break;
            case yb::TK_BAD_CHAR: out.type = BAD_TOKEN; break;
            case yb::TK_LABEL_NAME:
            case yb::TK_NEW_NAME: {
                out.type = t.kind == yb::TK_LABEL_NAME ? LABEL_TOKEN : NAME_TOKEN;
                // The engine's reader has no keyword kind for these words, so they arrive as plain
                // names and are told apart by their spelling.
                for (const char* w : statement_words)
                    if (word == w) out.type = KEYWORD_TOKEN;
                if (in_open)
                    for (const char* w : open_words)
                        if (word == w) out.type = KEYWORD_TOKEN;
                break;
            }
            default: out.type = SYMBOL_TOKEN; break;
        }
        // Comes after the switch to override its choice: in "10 GOTO 20" both numbers were set to
        // NUMBER_TOKEN and become labels here, but only 10 is a definition.
        if (t.has(yb::scan_label_definition) || t.has(yb::scan_label_use)) out.type = LABEL_TOKEN;
        out.label_definition = t.has(yb::scan_label_definition);
        all.push_back(out);
    }
    // The scan stops at such a character without adding it to its tokens, so it is appended here
    // as the last one.
    if (scan.error == yb::err_load_syntax) {
        // The bad character itself, so an editor can mark it.
        token bad;
        bad.type = BAD_TOKEN;
        bad.offset = scan.error_offset;
        bad.length = 1;
        lines.place(bad.offset, bad.line, bad.column);
        all.push_back(bad);
    }
    return all;
}

}  // namespace ybasic
