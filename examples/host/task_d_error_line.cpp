// Task d: report a program's error with its message and line.
#include <ybasic/ybasic.h>

#include <iostream>
#include <sstream>

using namespace yb_charspace;

int main() {
    std::ostringstream output;
    yb_ybasic engine(&output, &std::cin);
    yb_program_text program("X = 0\nPRINT 'start'\nPRINT 10 / X\nPRINT 'never'\n");
    try {
        engine.load(&program);
        engine.run();
    } catch (const yb_err& error) {
        const yb_location where = engine.location();
        std::cout << "line " << where.line << ": error " << error.code() << ": " << error.what() << '\n';
        return where.line == 3 ? 0 : 1;
    }
    return 1;
}
