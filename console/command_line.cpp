// Classifying the console's arguments into program files, value switches and
// flag switches, reading a switch file, and the usage text.
#include "console/command_line.h"

#include <cstring>
#include <fstream>

namespace {

// A switch begins with "-", or with "/" when no further "/" follows: an
// absolute path such as /home/me/prog.bas is a program file, not a switch.
bool is_switch(const char* argument) {
    if (argument[0] == '-') return true;
    return argument[0] == '/' && std::strchr(argument + 1, '/') == nullptr;
}

// The first argument that is the switch, or null.
const char* find_switch(const char* const* arguments, int count, char letter) {
    for (int i = 1; i < count; ++i) {
        const char* argument = arguments[i];
        if (argument != nullptr && is_switch(argument) && argument[1] == letter) return argument;
    }
    return nullptr;
}

// A value switch: the flag, and the rest of the first matching argument.
void take_value(const char* const* arguments, int count, char letter, std::uint8_t& given, const char*& name) {
    const char* argument = find_switch(arguments, count, letter);
    given = argument != nullptr ? 1 : 0;
    name = argument != nullptr ? argument + 2 : nullptr;
}

std::uint8_t take_flag(const char* const* arguments, int count, char letter) {
    return find_switch(arguments, count, letter) != nullptr ? 1 : 0;
}

}  // namespace

void console_settings::parse(const char* const* all_arguments, int all_count) {
    // The -e texts and what follows "--" are taken out first; the switches
    // and program files are then found among the arguments left.
    eval_lines.clear();
    eval_position = 0;
    program_arguments.clear();
    usage_wanted = 0;
    version_wanted = 0;
    std::vector<const char*> kept{all_count > 0 ? all_arguments[0] : nullptr};
    int files_before = 0;
    for (int i = 1; i < all_count; ++i) {
        const char* argument = all_arguments[i];
        if (argument == nullptr) continue;
        if (std::strcmp(argument, "--") == 0) {
            program_arguments.assign(all_arguments + i + 1, all_arguments + all_count);
            break;
        }
        if (is_switch(argument) && argument[1] == 'e') {
            if (eval_lines.empty()) eval_position = files_before;
            // -eTEXT, or -e with the text as the next argument.
            const char* text = argument + 2;
            if (*text == '\0')
                text = i + 1 < all_count && all_arguments[i + 1] != nullptr ? all_arguments[++i] : "";
            eval_lines.push_back(text);
            continue;
        }
        if (std::strcmp(argument, "--help") == 0) usage_wanted = 1;
        if (std::strcmp(argument, "--version") == 0) version_wanted = 1;
        if (std::strcmp(argument, standard_input_name) == 0 || (argument[0] != '\0' && !is_switch(argument)))
            ++files_before;
        kept.push_back(argument);
    }
    const char* const* arguments = kept.data();
    const int count = static_cast<int>(kept.size());

    file_count = 0;
    for (const char*& name : file_names) name = nullptr;
    for (int i = 1; i < count && file_count < max_program_files; ++i) {
        const char* argument = arguments[i];
        // A dash alone is the standard input, a program file like any other.
        const bool standard_input = std::strcmp(argument, standard_input_name) == 0;
        if (argument[0] == '\0' || (is_switch(argument) && !standard_input)) continue;
        file_names[file_count++] = argument;
    }
    if (eval_position > file_count) eval_position = file_count;

    take_value(arguments, count, 'o', output_given, output_name);
    take_value(arguments, count, 'r', input_given, input_name);
    take_value(arguments, count, 'n', break_name_given, break_name);
    take_value(arguments, count, 'p', switch_file_given, switch_file_name);

    help = take_flag(arguments, count, '?');
    step = take_flag(arguments, count, 's');
    break_before_given = take_flag(arguments, count, 'b');
    break_after_given = take_flag(arguments, count, 'a');
    direct_io = take_flag(arguments, count, 'd');
    quiet = take_flag(arguments, count, 'q');
    literal_input = take_flag(arguments, count, 'l');
    interactive = take_flag(arguments, count, 'i');
    if (take_flag(arguments, count, 'h') != 0) usage_wanted = 1;
    standard_library = take_flag(arguments, count, 'x');
}

void console_settings::read_switch_file() {
    std::memset(switch_lines, 0, sizeof switch_lines);
    switch_line_count = 0;
    std::ifstream file;
    if (switch_file_name != nullptr) file.open(switch_file_name);
    // A file that cannot be read gives one empty line, hence no settings.
    while (switch_line_count < max_switch_lines && !file.eof()) {
        char* line = switch_lines[switch_line_count++];
        file.getline(line, switch_line_size);
        // A line written with a carriage return before its line feed.
        const std::size_t length = std::strlen(line);
        if (length > 0 && line[length - 1] == '\r') line[length - 1] = '\0';
        // A line longer than the buffer (its first 511 characters are kept),
        // or a file that cannot be read, ends the reading.
        if (file.fail() && !file.eof()) break;
    }
}

void console_settings::parse_switch_lines() {
    const char* lines[max_switch_lines];
    for (int i = 0; i < max_switch_lines; ++i) lines[i] = switch_lines[i];
    parse(lines, switch_line_count);
}

void print_usage(const char* const* arguments, std::ostream& stream) {
    const char* program = arguments != nullptr && arguments[0] != nullptr ? arguments[0] : "";
    // The name without its directory, whichever separator the path uses.
    for (const char* p = program; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/') program = p + 1;
    stream << "\nUsage: " << program << " [-sw1 -sw2 ...] f1 [f2...]"
           << "\nswitch are:"
           << "\nfX       - name of *.bas file (max " << max_program_files << " files) f1 is start file"
           << "\n-oXXXXXX - name of output file (default cout)"
           << "\n-rXXXXXX - name of input file (default cin)"
           << "\n-pXXXXXX - name of file of switch"
           << "\n-nXXXXXX - name of operator break"
           << "\n-b       - break before"
           << "\n-a       - break after"
           << "\n-?       - help"
           << "\n-s       - step mode (stop after each line and print current line)"
           << "\n-d       - direct I/O to/from cout/cin (default through functors)"
           << "\n-x       - standard library (MID$, MOD%, EOF% and more string, number and file functions)"
           << "\n-q       - quiet: the program's output alone (no banner, report or times)"
           << "\n-l       - INPUT takes only numbers and quoted strings (no variable names)"
           << "\n-e TEXT  - run TEXT as a program (several -e are its lines, in order)"
           << "\n-        - read a program file from the standard input"
           << "\n-- ARGS  - give ARGS to the program: ARGC% counts them, ARG$(n) is the n-th"
           << "\n-h       - this text alone (also --help); --version prints the version"
           << "\n-i       - interactive: type statements to run after the files are loaded"
           << "\n--check F - check files without running them (--check-program: as one program)";
}
