// Hands a script an array, reads its results back in one call each, and logs
// its errors with the host's own message and the statements each run used.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include <ybasic/interpreter.h>

int main() {
    ybasic::interpreter basic;
    basic.set_output([](std::string_view text) { std::cout << text; });
    basic.add_function("CHECKED", [](const ybasic::args& a) {
        if (a.number(0) < 0) a.fail(23, "CHECKED wants a number of 0 or more");
        return a.number(0);
    });

    // 1 000 readings in, as one array; the script scales them in place.
    std::vector<float> readings(1000);
    for (std::size_t i = 0; i < readings.size(); ++i) readings[i] = static_cast<float>(i) / 4;
    basic.dim("READING", {1000});
    basic.set_array("READING", readings.data(), readings.size());
    basic.dim("LABEL$", {2});
    basic.set("LABEL$", {1}, std::string(5000, '*'));  // a string keeps every character
    // Ends at the end of its text: END would discard the variables.
    basic.load_text("GOTO MAIN\n"
                    "BAD: X = CHECKED(-1)\n"
                    "RETURN\n"
                    "MAIN: FOR I% = 1 TO 1000\n"
                    "READING(I%) = READING(I%) * 2\n"
                    "NEXT I%\n"
                    "LABEL$(2) = LABEL$(1) + LABEL$(1)\n",
                    "scale.bas");
    const ybasic::outcome ran = basic.run();
    std::cout << ran.message() << " after " << ran.statements() << " statements\n";

    basic.get_array("READING", readings.data(), readings.size());
    std::cout << "READING(1000) = " << readings[999] << ", READING(3) = " << *basic.get<float>("READING", {3})
              << ", LEN of LABEL$(2) = " << basic.get<std::string>("LABEL$", {2})->size() << '\n';

    const ybasic::outcome failed = basic.call("BAD");
    std::cout << failed.describe() << '\n';
    const ybasic::outcome unknown = basic.call("NOWHERE");
    std::cout << unknown.describe() << " (line " << unknown.line() << ")\n";
}
