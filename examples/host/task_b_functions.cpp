// Task b: give the program two functions of the host's, one of them keeping
// state between calls.
#include <ybasic/interpreter.h>

#include <cctype>
#include <cmath>
#include <string>

int main() {
    ybasic::interpreter basic;
    basic.add_function("HYPOT", [](const ybasic::args& a) { return std::hypot(a.number(0), a.number(1)); });
    int calls = 0;
    basic.add_function("SHOUT$", [&calls](const ybasic::args& a) {
        std::string text(a.text(0));
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text + std::string(++calls, '!');
    });
    basic.load_text("PRINT HYPOT(3, 4)\nPRINT SHOUT$('hello')\nPRINT SHOUT$('again')\n");
    return basic.run().ok() && calls == 2 ? 0 : 1;
}
