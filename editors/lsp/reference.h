// The hover texts of the language server: for each statement keyword its
// syntax lines and first sentence, for each built-in function its row of the
// table, both taken from the language reference the server carries.
#ifndef YBASIC_EDITORS_LSP_REFERENCE_H
#define YBASIC_EDITORS_LSP_REFERENCE_H

#include <map>
#include <string>
#include <string_view>

namespace ybasic_lsp {

// Markdown for each keyword and built-in function that the reference
// describes, read from the reference's text.
std::map<std::string, std::string> read_reference(std::string_view markdown);

// The same, read once from the reference built into the server.
const std::map<std::string, std::string>& language_reference();

}  // namespace ybasic_lsp

#endif
