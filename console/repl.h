// The console's interactive session (-i): lines of BASIC typed at a prompt
// run at once against the live variables, after the program files named on
// the command line have been loaded (their labels can be called). A FOR
// without its NEXT, a block IF without its ENDIF or an open string asks for
// more lines before the whole runs.
#ifndef YBASIC_CONSOLE_REPL_H
#define YBASIC_CONSOLE_REPL_H

#include <string>
#include <string_view>

#include <ybasic/ybasic.h>

// The name the session's lines have in diagnostics.
constexpr std::string_view repl_name = "<repl>";

// True while `text` (lines typed so far) leaves a FOR, a block IF or a
// string open, so that the session asks for another line.
bool repl_needs_more(std::string_view text);

struct repl_settings {
    bool quiet = false;        // no hint line and no stop code lines
    std::string history_file;  // empty: no history kept
};

// Reads and runs lines until the input ends (Ctrl-D); returns the exit status.
int run_repl(yb_charspace::yb_ybasic& engine, const repl_settings& settings);

#endif
