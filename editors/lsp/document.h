// One open document of the language server: its text, the tokens and
// findings the library gives for it, and the conversion between byte offsets
// and the editor's line and character positions.
#ifndef YBASIC_EDITORS_LSP_DOCUMENT_H
#define YBASIC_EDITORS_LSP_DOCUMENT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <ybasic/interpreter.h>

namespace ybasic_lsp {

// A position as the protocol gives it: line and character from 0; the
// character counts UTF-16 code units, or bytes when the client chose UTF-8.
struct position {
    std::int64_t line = 0;
    std::int64_t character = 0;
};

class document {
public:
    document() = default;
    // `analyse` false: only the conversion of positions, for applying an edit.
    // `functions`: the names a host registers beside the built-ins, which the
    // checker then knows.
    document(std::string text, bool utf8, bool analyse = true, const std::vector<std::string>& functions = {});

    const std::string& text() const { return text_; }
    const std::vector<ybasic::token>& tokens() const { return tokens_; }
    const std::vector<ybasic::diagnostic>& diagnostics() const { return diagnostics_; }

    position position_of(std::int64_t offset) const;
    // The byte offset of a position; one beyond its line's end is the line's end.
    std::int64_t offset_of(position where) const;
    // The token whose bytes hold the offset (or end at it); null for none.
    const ybasic::token* token_at(std::int64_t offset) const;
    // A token's text, a label without its colon.
    std::string_view word(const ybasic::token& t) const;

private:
    std::string text_;
    bool utf8_ = false;
    std::vector<std::int64_t> line_starts_;
    std::vector<ybasic::token> tokens_;
    std::vector<ybasic::diagnostic> diagnostics_;
};

}  // namespace ybasic_lsp

#endif
