// The arguments after "--" on the console's command line, for the program:
// ARGC% is their count and ARG$(n) the n-th of them (ARG$(0) the start
// program's name as the command line gave it; an n beyond ARGC%, or below
// 0, the empty text).
#ifndef YBASIC_CONSOLE_PROGRAM_ARGUMENTS_H
#define YBASIC_CONSOLE_PROGRAM_ARGUMENTS_H

#include <string>
#include <vector>

#include <ybasic/ybasic.h>

// Registers ARGC% and ARG$ over `arguments`, whose first element is the
// start program's name.
void register_program_arguments(yb_charspace::yb_ybasic& engine, std::vector<std::string> arguments);

#endif
