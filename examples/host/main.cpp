// A small host on ybasic::interpreter: registers a function of each result
// type, runs a BASIC program held in a string with its output caught, and
// reads and writes the program's variables by name.
#include <ybasic/interpreter.h>

#include <cstdio>
#include <string>

int main() {
    ybasic::interpreter basic;
    std::string output;
    int prints = 0;
    basic.set_output([&](std::string_view text) {
        output += text;
        ++prints;  // once per PRINT statement
    });

    // TWICE(x): a float result; COUNT%(...): an int; GREET$(name$): a string.
    basic.add_function("TWICE", [](const ybasic::args& a) { return 2.0f * a.number(0); });
    basic.add_function("COUNT%", [](const ybasic::args& a) { return a.size(); });
    basic.add_function("GREET$", [](const ybasic::args& a) {
        // Host access from inside a host function: the program sees GREETED% afterwards.
        a.caller().set("GREETED%", 1);
        return "hello, " + std::string(a.size() > 0 ? a.text(0) : "nobody");
    });

    ybasic::outcome result = basic.load_text(
        "X = TWICE(21)\n"
        "N% = COUNT%(1, 2.5, 'three')\n"
        "PRINT GREET$('world'); ' '; X; ' '; N%\n"
        "FOR I = 1 TO LIMIT\n"
        "TOTAL = TOTAL + I\n"
        "NEXT I\n"
        "PRINT 'total '; TOTAL\n",
        "example.bas");
    // Variables the program reads must exist before it runs.
    if (result.ok() && basic.set("LIMIT", 10.0f) && basic.set("TOTAL", 0.0f)) result = basic.run();
    if (!result.ok()) {
        std::printf("%s\n", result.describe().c_str());
        return 1;
    }
    const float total = basic.get<float>("TOTAL").value_or(0.0f);
    std::printf("%sstop %s, TOTAL read by the host: %g, %d PRINT statements, GREETED%% = %d\n", output.c_str(),
                std::string(result.message()).c_str(), total, prints, basic.get<std::int32_t>("GREETED%").value_or(0));
    return result.stop_code() == ybasic::ENDFILEEND && total == 55.0f && prints == 2 ? 0 : 1;
}
