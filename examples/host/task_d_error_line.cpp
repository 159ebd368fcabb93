// Task d: report a program's error with its message and place.
#include <ybasic/interpreter.h>

#include <iostream>

int main() {
    ybasic::interpreter basic;
    basic.set_output(nullptr);  // the program's own output is not wanted here
    basic.load_text("X = 0\nPRINT 'start'\nPRINT 10 / X\nPRINT 'never'\n", "divide.bas");
    const ybasic::outcome result = basic.run();
    std::cout << result.describe() << " (error " << result.error_code() << ")\n";
    return !result.ok() && result.line() == 3 ? 0 : 1;
}
