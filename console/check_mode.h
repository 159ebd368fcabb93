// The console's check mode: --check and --check-program report the load
// errors and the warnings of ybasic::check for program files without running them.
#ifndef YBASIC_CONSOLE_CHECK_MODE_H
#define YBASIC_CONSOLE_CHECK_MODE_H

// True when the command line asks for check mode (its first argument is
// --check or --check-program).
bool wants_check_mode(int argc, const char* const* argv);
// Checks the files named after the switch and prints one line per finding,
// "FILE:LINE:COLUMN: warning|error CODE: MESSAGE"; the exit status is 0 when
// no file has an error, 1 when one has.
int run_check_mode(int argc, const char* const* argv);

#endif
