// The console's diagnostics on the standard error, in the form compilers and
// linters print and editors jump to: "FILE:LINE:COLUMN: error CODE: MESSAGE",
// then the line's text and a caret under the column.
#ifndef YBASIC_CONSOLE_DIAGNOSTIC_H
#define YBASIC_CONSOLE_DIAGNOSTIC_H

#include <cstdint>
#include <ostream>
#include <string_view>

struct console_diagnostic {
    std::string_view file;    // as the command line gave it; never empty
    std::int32_t line = 0;    // from 1; 0: the error lies on no line
    std::int32_t column = 0;  // in bytes, from 1
    std::int32_t code = 0;
    std::string_view message;
    std::string_view line_text;  // the text of the line, without its line end
};

// Writes the diagnostic; without a line only "FILE: error CODE: MESSAGE".
void print_diagnostic(std::ostream& stream, const console_diagnostic& diagnostic);

#endif
