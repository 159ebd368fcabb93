// The console's check mode. --check FILE... checks each file on its own;
// --check-program FILE... checks the files as one program, loaded together in
// that order as the console runs them (labels and DATA shared). The console's
// demonstration functions count as registered, as they are when it runs, and
// with -x the standard library's too.
#include "console/check_mode.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <ybasic/interpreter.h>
#include <ybasic/ybasic.h>

#include "console/user_functions.h"

namespace {

constexpr const char* check_switch = "--check";
constexpr const char* check_program_switch = "--check-program";

std::vector<std::string> console_functions(bool standard_library) {
    std::ostringstream no_output;
    std::istringstream no_input;
    yb_charspace::yb_ybasic engine(&no_output, &no_input);
    register_user_functions(engine);
    if (standard_library) engine.enable_standard_library();
    std::vector<std::string> names;
    engine.functions.for_each([&](const yb_charspace::yb_api* function) {
        const yb_charspace::yb_text_view name = function->view();
        names.emplace_back(name.data, name.length - 1);
    });
    return names;
}

bool read_file(const char* path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// Prints the findings; true when one of them is an error.
bool print(const std::vector<ybasic::diagnostic>& findings) {
    bool error = false;
    for (const ybasic::diagnostic& d : findings) {
        std::cout << d.program << ':' << d.line << ':' << d.column << ": " << (d.error ? "error " : "warning ")
                  << d.code << ": " << d.message << '\n';
        error = error || d.error;
    }
    return error;
}

}  // namespace

bool wants_check_mode(int argc, const char* const* argv) {
    return argc > 1 &&
           (std::strcmp(argv[1], check_switch) == 0 || std::strcmp(argv[1], check_program_switch) == 0);
}

int run_check_mode(int argc, const char* const* argv) {
    const bool together = std::strcmp(argv[1], check_program_switch) == 0;
    // -x among the files: the standard library's functions are known, as they are when it runs.
    bool standard_library = false;
    for (int i = 2; i < argc; ++i) standard_library = standard_library || std::strcmp(argv[i], "-x") == 0;
    const std::vector<std::string> functions = console_functions(standard_library);
    std::vector<ybasic::program_source> programs;
    bool error = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-x") == 0) continue;
        ybasic::program_source program;
        program.name = argv[i];
        if (!read_file(argv[i], program.text)) {
            std::cout << argv[i] << ":1:1: error E9: Error read input stream (the file cannot be read)\n";
            error = true;
            continue;
        }
        if (together) {
            programs.push_back(std::move(program));
        } else {
            const std::vector<ybasic::program_source> one{std::move(program)};
            if (print(ybasic::check(one, functions))) error = true;
        }
    }
    if (together && print(ybasic::check(programs, functions))) error = true;
    return error ? 1 : 0;
}
