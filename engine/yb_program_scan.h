// The token stream of a whole program text as loading reads it: every token
// with its place and what loading takes it for (a label, a comment's word, a
// DATA item). The checker and read_tokens are built on it.
#ifndef YBASIC_ENGINE_YB_PROGRAM_SCAN_H
#define YBASIC_ENGINE_YB_PROGRAM_SCAN_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yb_charspace {

// What loading takes a token for.
enum yb_scan_flag : std::uint8_t {
    scan_comment = 1,           // a word of the text after REM
    scan_data = 2,              // an item of a DATA statement
    scan_label_definition = 4,  // a label at a line's start, which loading records
    scan_label_use = 8,         // the token after GOTO or GOSUB
};

struct yb_scanned_token {
    std::int32_t kind = 0;    // a TokenKind, names looked up in the statement and function tables
    std::int64_t offset = 0;  // the token's first byte (after its leading blanks)
    std::int64_t length = 0;  // its bytes; a label's colon included
    std::uint8_t flags = 0;
    bool has(yb_scan_flag flag) const { return (flags & flag) != 0; }
};

struct yb_program_scan {
    // Line ends included; the end of the text is not a token.
    std::vector<yb_scanned_token> tokens;
    // The first error the token reader raised, or 94 for a bad character
    // where loading refuses it; 0 when the whole text was read. The tokens
    // stop before it.
    std::int32_t error = 0;
    std::int64_t error_offset = 0;
    bool error_in_comment = false;  // raised by a word of a comment
};

// Reads the text as loading does; `functions` names the functions a host
// registers beside the built-ins.
yb_program_scan scan_program_text(std::string_view text, const std::vector<std::string>& functions = {});

// Line starts of a text, where a carriage return and line feed end one line.
class yb_line_starts {
public:
    explicit yb_line_starts(std::string_view text);
    // Line and column, both from 1, the column in bytes.
    void place(std::int64_t offset, int& line, int& column) const;

private:
    std::vector<std::int64_t> starts_;
};

}  // namespace yb_charspace

#endif
