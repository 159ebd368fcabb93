// The console's command line: program files, value and flag switches in any
// order, the switch file that replaces the command line, and the usage text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "console/repl.h"

#include "test_support.h"

namespace {

// Runs parse on new settings and nothing more: a -p switch is only noted here, and a test that
// wants the file's lines calls read_switch_file and parse_switch_lines itself. Element 0 stands
// for the program's name, so real arguments start at element 1.
std::unique_ptr<console_settings> parsed(const std::vector<const char*>& arguments) {
    auto settings = std::make_unique<console_settings>();
    settings->parse(arguments.data(), static_cast<int>(arguments.size()));
    return settings;
}

// Copies the first file_count names into strings, so that comparing two lists compares the texts
// and their order, not pointers.
std::vector<std::string> files_of(const console_settings& s) {
    std::vector<std::string> names;
    for (int i = 0; i < s.file_count; ++i) names.emplace_back(s.file_names[i]);
    return names;
}

std::string scratch_file(const std::string& name, const std::string& content) {
    const std::string path = (yb_test::scratch_root() / name).string();
    // Binary mode keeps "\r\n" and "\n" exactly as the test wrote them. The unnamed stream is
    // destroyed at the end of this statement, which writes and closes the file before the path is
    // returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

TEST(command_line, program_files_and_switches_come_in_any_order) {
    // The two lines mix '-' and '/' and shuffle the switches, but a.bas stands before b.bas in
    // both, because the order of program files is part of the result.
    auto a = parsed({"ybasic", "a.bas", "-s", "/d", "b.bas", "-nGOTO", "-b"});
    auto b = parsed({"ybasic", "-b", "-nGOTO", "a.bas", "-d", "-s", "b.bas"});
    for (const console_settings* s : {a.get(), b.get()}) {
        EXPECT_EQ((std::vector<std::string>{"a.bas", "b.bas"}), files_of(*s));
        EXPECT_EQ(1, s->step);
        EXPECT_EQ(1, s->direct_io);
        EXPECT_EQ(1, s->break_before_given);
        EXPECT_EQ(0, s->break_after_given);
        EXPECT_EQ(0, s->help);
        EXPECT_EQ(1, s->break_name_given);
        EXPECT_STREQ("GOTO", s->break_name);
        EXPECT_EQ(0, s->output_given);
        EXPECT_EQ(0, s->input_given);
        EXPECT_EQ(0, s->switch_file_given);
    }
}

TEST(command_line, value_switches_take_the_rest_of_their_first_argument) {
    // A value must be joined to its switch: "-o" alone gives an empty output name, and "out.txt"
    // after it becomes a program file.
    auto s = parsed({"ybasic", "-o", "out.txt", "-rone.txt", "/rtwo.txt", "-pswitches", "-n"});
    EXPECT_EQ(1, s->output_given);
    EXPECT_STREQ("", s->output_name);
    EXPECT_EQ((std::vector<std::string>{"out.txt"}), files_of(*s));
    EXPECT_EQ(1, s->input_given);
    // With two -r switches the first one wins, so "/rtwo.txt" changes nothing.
    EXPECT_STREQ("one.txt", s->input_name);
    EXPECT_EQ(1, s->switch_file_given);
    EXPECT_STREQ("switches", s->switch_file_name);
    // The given flag is separate from the name: a bare "-n" sets the flag and leaves the name
    // empty.
    EXPECT_EQ(1, s->break_name_given);
    EXPECT_STREQ("", s->break_name);
}

TEST(command_line, flags_ignore_the_rest_of_their_argument_and_unknown_switches_are_ignored) {
    // Switch letters are case sensitive: step comes from "-sfoo", and "-A" does not set
    // break_after_given. The empty argument is neither a switch nor a program file, so file_count
    // stays 0.
    auto s = parsed({"ybasic", "-sfoo", "/?x", "/z", "-S", "", "-A", "--long"});
    EXPECT_EQ(1, s->step);
    EXPECT_EQ(1, s->help);
    EXPECT_EQ(0, s->break_after_given);
    EXPECT_EQ(0, s->file_count);
    // Argument 0 is never examined.
    auto t = parsed({"-s", "prog.bas"});
    EXPECT_EQ(0, t->step);
    EXPECT_EQ((std::vector<std::string>{"prog.bas"}), files_of(*t));
}

TEST(command_line, absolute_paths_are_program_files_not_slash_switches) {
    // A path with further slashes is a file even when its first letter is a switch letter. Were
    // "/opt/basic/lib.bas" read as -o, the output name would be "pt/basic/lib.bas", since it
    // stands before "/oout.txt".
    auto s = parsed({"ybasic", "/home/me/prog.bas", "/s", "/opt/basic/lib.bas", "/oout.txt", "-o/tmp/x.txt"});
    EXPECT_EQ((std::vector<std::string>{"/home/me/prog.bas", "/opt/basic/lib.bas"}), files_of(*s));
    EXPECT_EQ(1, s->step);
    EXPECT_EQ(0, s->break_after_given);
    EXPECT_EQ(1, s->output_given);
    // "/oout.txt" comes before "-o/tmp/x.txt", and the first value is kept.
    EXPECT_STREQ("out.txt", s->output_name);
}

TEST(command_line, at_most_thirty_program_files_are_taken) {
    std::vector<std::string> names;
    // One name more than the limit, so that the last one, f31.bas, has to be dropped.
    for (int i = 1; i <= 31; ++i) names.push_back("f" + std::to_string(i) + ".bas");
    std::vector<const char*> arguments{"ybasic"};
    // The pointers are taken only after names is complete. Adding a string can move the others in
    // memory and leave earlier c_str() pointers dangling.
    for (const std::string& n : names) arguments.push_back(n.c_str());
    auto s = parsed(arguments);
    // ASSERT rather than EXPECT, because the lines below index up to entry 29.
    ASSERT_EQ(30, s->file_count);
    EXPECT_STREQ("f1.bas", s->file_names[0]);
    EXPECT_STREQ("f30.bas", s->file_names[29]);
}

// As the console does it: the command line first, then the switch file's lines.
std::unique_ptr<console_settings> parsed_with_switch_file(const std::string& content) {
    // Tests may run at the same time in separate processes: one file each.
    const std::string path = scratch_file(std::string("ybasic_switches_") +
                                              testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                                              std::to_string(::getpid()) + ".txt",
                                          content);
    const std::string option = "-p" + path;
    // command_line.bas and -d are there to be lost: the callers check that neither survives once
    // the file's lines are parsed.
    auto s = parsed({"ybasic", option.c_str(), "command_line.bas", "-d"});
    // Checked before the lines are parsed, since parsing them clears the flag again unless the
    // lines hold a -p of their own.
    EXPECT_EQ(1, s->switch_file_given);
    // The order matters: reading fills switch_lines, and parsing then turns those lines into
    // settings.
    s->read_switch_file();
    s->parse_switch_lines();
    std::filesystem::remove(path);
    return s;
}

TEST(command_line, switch_file_lines_replace_the_command_line) {
    auto s = parsed_with_switch_file("a title\n-s\nprog.bas\n");
    EXPECT_EQ(4, s->switch_line_count);  // the empty line after the last line end counts
    EXPECT_EQ(1, s->step);
    EXPECT_EQ(0, s->direct_io);
    EXPECT_EQ(0, s->switch_file_given);
    EXPECT_EQ((std::vector<std::string>{"prog.bas"}), files_of(*s));

    // A line is one argument, blanks and all; a title line is never examined.
    auto blanks = parsed_with_switch_file("-d\nmy prog.bas -s\r\n-oout.txt");
    // No line end follows "-oout.txt", so there is no empty fourth line as in the case above.
    EXPECT_EQ(3, blanks->switch_line_count);
    // Two -d switches are without effect here: one is on the replaced command line, the other on
    // the title line.
    EXPECT_EQ(0, blanks->direct_io);
    EXPECT_EQ(0, blanks->step);
    // The '\r' before the line end is dropped, and " -s" stays part of the file name instead of
    // switching step mode on.
    EXPECT_EQ((std::vector<std::string>{"my prog.bas -s"}), files_of(*blanks));
    EXPECT_STREQ("out.txt", blanks->output_name);
}

TEST(command_line, a_line_too_long_ends_the_switch_file) {
    auto s = parsed_with_switch_file("title\n" + std::string(600, 'L') + "\n-s\n");
    // The title and the cut line count. Reading stops there, so "-s" never becomes a line and step
    // stays 0.
    EXPECT_EQ(2, s->switch_line_count);
    // Of the 600 characters the first 511 are kept, and the next entry is left empty.
    EXPECT_EQ(std::string(511, 'L'), s->switch_lines[1]);
    EXPECT_STREQ("", s->switch_lines[2]);
    EXPECT_EQ(0, s->step);
    // The cut line does not begin with a switch sign, so it is taken as a program file.
    EXPECT_EQ(1, s->file_count);
}

TEST(command_line, an_unreadable_switch_file_gives_no_settings) {
    auto s = parsed({"ybasic", "-p/nonexistent/dir/switches.txt", "prog.bas", "-s"});
    s->read_switch_file();
    s->parse_switch_lines();
    // prog.bas and -s were already parsed from the command line, yet they go too: a failed read
    // does not fall back to the earlier settings.
    EXPECT_EQ(0, s->file_count);
    EXPECT_EQ(0, s->step);
    EXPECT_EQ(0, s->switch_file_given);
}

TEST(command_line, eval_texts_standard_input_and_program_arguments) {
    // "-e" takes the next argument as its text, while "-ePRINT 2" carries the text itself. A lone
    // "-" is listed among the program files. The first "--" ends the switches, and the second is
    // passed on as an ordinary program argument.
    auto s = parsed({"ybasic", "a.bas", "-e", "PRINT 1", "-", "-ePRINT 2", "-q", "-l", "--", "-s", "b.bas", "--"});
    EXPECT_EQ((std::vector<std::string>{"a.bas", "-"}), files_of(*s));
    ASSERT_EQ(2u, s->eval_lines.size());
    EXPECT_STREQ("PRINT 1", s->eval_lines[0]);
    EXPECT_STREQ("PRINT 2", s->eval_lines[1]);
    EXPECT_EQ(1, s->eval_position);  // after a.bas, where the first -e stands
    EXPECT_EQ(1, s->quiet);
    EXPECT_EQ(1, s->literal_input);
    // After "--" nothing is a switch or a program file.
    EXPECT_EQ(0, s->step);
    EXPECT_EQ((std::vector<std::string>{"-s", "b.bas", "--"}),
              std::vector<std::string>(s->program_arguments.begin(), s->program_arguments.end()));
    // An -e text that looks like a switch or a file is still the text.
    auto t = parsed({"ybasic", "-e", "-s", "-e", "x.bas", "-e"});
    EXPECT_EQ(0, t->step);
    EXPECT_EQ(0, t->file_count);
    // The last "-e" has no argument after it and adds an empty text.
    EXPECT_EQ((std::vector<std::string>{"-s", "x.bas", ""}),
              std::vector<std::string>(t->eval_lines.begin(), t->eval_lines.end()));
    EXPECT_EQ(0, t->eval_position);
}

TEST(command_line, help_and_version_switches) {
    // Each case pairs the arguments with the wanted usage_wanted and version_wanted. Long switches
    // must match whole, so "--helpme" asks for nothing; "-?" does not set usage_wanted either; and
    // "--help" after "--" belongs to the program.
    const std::vector<std::pair<std::vector<const char*>, std::pair<int, int>>> cases = {
        {{"ybasic", "--help"}, {1, 0}},       {{"ybasic", "-h"}, {1, 0}},
        {{"ybasic", "/h"}, {1, 0}},           {{"ybasic", "--version", "a.bas"}, {0, 1}},
        {{"ybasic", "--", "--help"}, {0, 0}}, {{"ybasic", "--helpme", "-?"}, {0, 0}},
    };
    for (const auto& [arguments, wanted] : cases) {
        auto s = parsed(arguments);
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(wanted.first, s->usage_wanted);
        EXPECT_EQ(wanted.second, s->version_wanted);
    }
}

TEST(interactive_session, asks_for_more_lines_while_a_block_or_string_is_open) {
    // The flag is true when the text still needs lines. One NEXT closes only the inner of two FOR
    // loops, and an IF opens a block only when nothing follows THEN. Keywords inside strings,
    // after REM or at the start of longer names such as FORMAT do not count.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"PRINT 1\n", false},
        {"FOR I% = 1 TO 3\n", true},
        {"FOR I% = 1 TO 3\nPRINT I%\nNEXT I%\n", false},
        {"FOR I% = 1 TO 2\nFOR J% = 1 TO 2\nNEXT J%\n", true},
        {"IF X > 1 THEN\n", true},
        {"IF X > 1 THEN PRINT 'yes'\n", false},
        {"IF X > 1 THEN\nPRINT 1\nELSE\nPRINT 2\nENDIF\n", false},
        {"PRINT 'FOR THEN'\n", false},
        {"REM FOR a while\n", false},
        {"PRINT 'a string over\n", true},
        {"PRINT 'a string over\nlines'\n", false},
        {"FORMAT = 1\nNEXTONE = 2\n", false},
    };
    for (const auto& [text, more] : cases) EXPECT_EQ(more, repl_needs_more(text)) << text;
}

TEST(command_line, usage_names_the_program_without_its_directory) {
    const std::string body =
        " [-sw1 -sw2 ...] f1 [f2...]"
        "\nswitch are:"
        "\nfX       - name of *.bas file (max 30 files) f1 is start file"
        "\n-oXXXXXX - name of output file (default cout)"
        "\n-rXXXXXX - name of input file (default cin)"
        "\n-pXXXXXX - name of file of switch"
        "\n-nXXXXXX - name of operator break"
        "\n-b       - break before"
        "\n-a       - break after"
        "\n-?       - help"
        "\n-s       - step mode (stop after each line and print current line)"
        "\n-d       - direct I/O to/from cout/cin (default through functors)"
        "\n-x       - standard library (MID$, MOD%, EOF% and more string, number and file functions)"
        "\n-q       - quiet: the program's output alone (no banner, report or times)"
        "\n-l       - INPUT takes only numbers and quoted strings (no variable names)"
        "\n-e TEXT  - run TEXT as a program (several -e are its lines, in order)"
        "\n-        - read a program file from the standard input"
        "\n-- ARGS  - give ARGS to the program: ARGC% counts them, ARG$(n) is the n-th"
        "\n-h       - this text alone (also --help); --version prints the version"
        "\n-i       - interactive: type statements to run after the files are loaded"
        "\n--check F - check files without running them (--check-program: as one program)";
    // Both '/' and '\\' end a directory, and a bare name stays as it is, so all three give the
    // same text.
    for (const char* program : {"/usr/local/bin/ybasic", "C:\\tools\\ybasic", "ybasic"}) {
        SCOPED_TRACE(program);
        std::ostringstream out;
        const char* arguments[] = {program, "-?"};
        print_usage(arguments, out);
        // The whole output is compared, so a new switch or a trailing line end in print_usage
        // needs the same change in body.
        EXPECT_EQ("\nUsage: ybasic" + body, out.str());
    }
}

}  // namespace

TEST(command_line, x_switches_the_standard_library_on) {
    EXPECT_EQ(1, parsed({"ybasic", "a.bas", "-x"})->standard_library);
    EXPECT_EQ(1, parsed({"ybasic", "/x", "a.bas"})->standard_library);
    EXPECT_EQ(0, parsed({"ybasic", "a.bas", "-d"})->standard_library);
}
