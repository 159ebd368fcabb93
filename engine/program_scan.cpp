// The token stream of a whole program text as loading reads it, for the
// checker and read_tokens: the engine's token reader on a context of its own,
// with the loader's rules for labels, comments and DATA.
#include "engine/yb_program_scan.h"

#include <sstream>

#include "engine/yb_engine.h"
#include "streams/yb_program_text.h"

namespace yb_charspace {

yb_line_starts::yb_line_starts(std::string_view text) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (text[i] != '\n') {
            continue;
        }
        starts_.push_back(static_cast<std::int64_t>(i + 1));
    }
}

void yb_line_starts::place(std::int64_t offset, int& line, int& column) const {
    std::size_t low = 0, high = starts_.size();
    // The last start at or before the offset.
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (starts_[middle] <= offset)
            low = middle;
        else
            high = middle;
    }
    line = static_cast<int>(low + 1);
    column = static_cast<int>(offset - starts_[low] + 1);
}

yb_program_scan scan_program_text(std::string_view text, const std::vector<std::string>& functions) {
    std::ostringstream no_output;
    std::istringstream no_input;
    yb_ybasic engine(&no_output, &no_input);
    for (const std::string& name : functions)
        engine.add_float_function(name.c_str(), [](yb_ybasic&, const yb_args&) { return 0.0f; });
    yb_program_text source{std::string(text)};
    yb_parse_context context(&source, &engine);

    const std::int64_t size = static_cast<std::int64_t>(text.size());
    auto first_byte = [&](std::streampos start) {
        std::int64_t at = static_cast<std::streamoff>(start);
        while (at < size && is_blank(static_cast<unsigned char>(text[static_cast<std::size_t>(at)]))) ++at;
        return at;
    };
    auto stream_end = [&]() {
        const std::int64_t at = static_cast<std::streamoff>(context.position());
        return at < 0 ? size : at;
    };

    yb_program_scan scan;
    // The rest of the line is a comment's words or DATA items.
    std::uint8_t line_mode = 0;
    bool line_start = true;
    bool after_jump = false;
    try {
        for (;;) {
            const std::int32_t kind = context.get_token();
            if (kind == TK_END_OF_TEXT) break;
            yb_scanned_token token;
            token.kind = kind;
            token.offset = first_byte(context.token_start);
            token.length = kind == TK_BAD_CHAR ? 1 : stream_end() - token.offset;
            token.flags = line_mode;
            if (kind == TK_END_OF_LINE) {
                token.flags = 0;
                scan.tokens.push_back(token);
                line_mode = 0;
                line_start = true;
                after_jump = false;
                continue;
            }
            if (kind == TK_BAD_CHAR && line_mode != scan_comment) {
                scan.error = err_load_syntax;
                scan.error_offset = token.offset;
                return scan;
            }
            if (line_mode == 0) {
                if (line_start && (kind == TK_INT_NUMBER || kind == TK_LABEL_NAME))
                    token.flags |= scan_label_definition;
                else if (after_jump)
                    token.flags |= scan_label_use;
                after_jump = false;
                if (kind == TK_OPERATOR_NAME) {
                    if (token_is(context, "REM")) line_mode = scan_comment;
                    if (token_is(context, "DATA")) line_mode = scan_data;
                    after_jump = token_is(context, "GOTO") || token_is(context, "GOSUB");
                }
            } else if (line_mode == scan_data && kind == TK_OPERATOR_NAME && token_is(context, "REM")) {
                // Loading takes the rest of a DATA line after a REM as a comment.
                line_mode = scan_comment;
            }
            line_start = false;
            scan.tokens.push_back(token);
        }
    } catch (const yb_err& error) {
        scan.error = error.code();
        scan.error_in_comment = line_mode == scan_comment;
        // Where a run reports the error: the start of the faulty token (a
        // text too long and a string without its closing quote rewind there).
        scan.error_offset = first_byte(context.token_start);
    }
    return scan;
}

}  // namespace yb_charspace
