// Writing one diagnostic: the located message, the source line and a caret.
#include "console/diagnostic.h"

#include <string>

void print_diagnostic(std::ostream& stream, const console_diagnostic& d) {
    stream << d.file << ':';
    if (d.line > 0) stream << d.line << ':' << d.column << ':';
    stream << " error " << d.code << ": " << d.message << '\n';
    if (d.line <= 0) return;
    stream << d.line_text << '\n';
    // The caret's indent repeats the line's tabs, so it stands under the
    // column whatever width a terminal gives a tab.
    std::string indent;
    for (std::int32_t i = 0; i + 1 < d.column && static_cast<std::size_t>(i) < d.line_text.size(); ++i)
        indent.push_back(d.line_text[static_cast<std::size_t>(i)] == '\t' ? '\t' : ' ');
    stream << indent << "^\n";
}
