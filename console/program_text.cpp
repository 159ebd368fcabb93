// Reading a program text whole and preparing it for load_text.
#include "console/program_text.h"

#include <iterator>

// Gathers program text into one string from a stream or from separate lines, and blanks a leading
// interpreter line.
std::string read_all(std::istream& stream) {
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::string without_interpreter_line(std::string text) {
    if (text.compare(0, 2, "#!") != 0) return text;
    const std::size_t end = text.find_first_of("\r\n");
    // Without a line end the whole text goes; otherwise "#!x\nEND" becomes "\nEND".
    text.erase(0, end == std::string::npos ? text.size() : end);
    return text;
}

std::string joined_lines(const std::vector<const char*>& lines) {
    std::string text;
    for (const char* line : lines) text.append(line).push_back('\n');
    return text;
}
