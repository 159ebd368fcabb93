// Program texts the console holds in memory: the standard input read to its
// end, the lines of the -e switches, and a script whose first line starts
// with "#!", which is dropped (its line end kept, so lines keep their numbers).
#ifndef YBASIC_CONSOLE_PROGRAM_TEXT_H
#define YBASIC_CONSOLE_PROGRAM_TEXT_H

#include <istream>
#include <string>
#include <vector>

// Every byte the stream gives, to its end.
std::string read_all(std::istream& stream);

// The text with a first line that starts with "#!" emptied, its line end kept.
std::string without_interpreter_line(std::string text);

// The lines joined, a line end after each.
std::string joined_lines(const std::vector<const char*>& lines);

#endif
