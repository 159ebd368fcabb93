// Runs a program from a string and tells where it failed.
#include <iostream>
#include <sstream>

#include <ybasic/ybasic.h>

using namespace yb_charspace;

int main() {
    std::ostringstream output;
    std::istringstream input;
    yb_ybasic engine(&output, &input);
    yb_program_text program("X = 0\nPRINT 'before'\nPRINT 10 / X\nPRINT 'never printed'\n");
    try {
        engine.load(&program);
        engine.run();
    } catch (const std::exception& error) {   // a yb_err, or the host's own
        const yb_location where = engine.location();
        char line[4096];
        engine.position_report(line, nullptr, nullptr);
        std::cout << "line " << where.line << ", column " << where.column << ": "
                  << error.what() << "\n    " << line << "\n";
    }
    std::cout << "output: " << output.str();
}
