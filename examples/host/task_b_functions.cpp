// Task b: give the program two functions of the host's, one of them keeping
// state between calls.
#include <ybasic/ybasic.h>

#include <cctype>
#include <cmath>
#include <iostream>

using namespace yb_charspace;

int main() {
    yb_ybasic engine(&std::cout, &std::cin);
    engine.add_float_function("HYPOT", [](yb_ybasic&, const yb_args& args) {
        return std::hypot(args.number(0), args.number(1));
    });
    int calls = 0;
    engine.add_string_function("SHOUT$", [&calls](yb_ybasic&, const yb_args& args) {
        std::string text(args.text(0));
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text + std::string(++calls, '!');
    });
    yb_program_text program("PRINT HYPOT(3, 4)\nPRINT SHOUT$('hello')\nPRINT SHOUT$('again')\n");
    engine.load(&program);
    return engine.run() == ENDFILEEND && calls == 2 ? 0 : 1;
}
