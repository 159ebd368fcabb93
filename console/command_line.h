// The console's settings: program files and one-letter switches from the
// command line, or from a switch file whose lines stand in for it.
#ifndef YBASIC_CONSOLE_COMMAND_LINE_H
#define YBASIC_CONSOLE_COMMAND_LINE_H

#include <cstdint>
#include <ostream>
#include <vector>

#include <ybasic/ybasic.h>

constexpr int max_program_files = 30;
constexpr int max_switch_lines = 50;
constexpr int switch_line_size = 512;

class console_settings {
public:
    std::uint8_t help = 0;                // -?
    std::uint8_t step = 0;                // -s
    std::int32_t file_count = 0;          // program files taken, 0 to 30
    std::uint8_t output_given = 0;        // -oNAME
    std::uint8_t input_given = 0;         // -rNAME
    std::uint8_t switch_file_given = 0;   // -pNAME
    std::uint8_t break_name_given = 0;    // -nNAME
    std::uint8_t break_before_given = 0;  // -b
    std::uint8_t break_after_given = 0;   // -a
    std::uint8_t direct_io = 0;           // -d
    std::uint8_t standard_library = 0;    // -x
    // The names point into the argument texts (or into switch_lines).
    const char* file_names[max_program_files] = {};
    // Opened (read-only, as bytes) and kept open by the driver.
    yb_charspace::yb_program_file file_streams[max_program_files];
    const char* output_name = nullptr;
    const char* input_name = nullptr;
    const char* break_name = nullptr;
    const char* switch_file_name = nullptr;
    char switch_lines[max_switch_lines][switch_line_size] = {};
    std::int32_t switch_line_count = 0;

    // Beyond the one-letter switches above; like them, every setting below is
    // made anew by each parse.
    std::uint8_t quiet = 0;           // -q: the program's output alone
    std::uint8_t literal_input = 0;   // -l: INPUT takes literals only
    std::uint8_t interactive = 0;     // -i: an interactive session after loading
    std::uint8_t usage_wanted = 0;    // --help or -h: the usage text alone
    std::uint8_t version_wanted = 0;  // --version
    // The texts of the -e switches, in order: the lines of one program, which
    // is loaded after the first eval_position program files.
    std::vector<const char*> eval_lines;
    std::int32_t eval_position = 0;
    // The arguments after "--", given to the program rather than taken as
    // program files or switches.
    std::vector<const char*> program_arguments;

    // Fills the settings from `count` texts; the first one (the program's own
    // name, or a switch file's title line) is not examined.
    void parse(const char* const* arguments, int count);
    // Reads the lines of the file named by switch_file_name into switch_lines.
    void read_switch_file();
    // Parses switch_lines in place of the command line.
    void parse_switch_lines();
};

// The name a program file of "-" (the standard input) stands for.
constexpr const char* standard_input_name = "-";

// The usage text for -?, naming the program by argument 0 without its directory.
void print_usage(const char* const* arguments, std::ostream& stream);

#endif
