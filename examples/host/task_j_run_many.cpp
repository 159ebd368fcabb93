// Task j: load a program once and run it many times, each run from its top
// with new input; the variables it keeps count the runs.
#include <ybasic/interpreter.h>

#include <iostream>

int main() {
    ybasic::interpreter basic;
    basic.load_text(
        "RUNS% = RUNS% + 1\n"
        "SUM = 0\n"
        "FOR I = 1 TO N%\n"
        "SUM = SUM + I\n"
        "NEXT I\n");
    basic.set("RUNS%", 0);
    for (std::int32_t n : {10, 100, 1000}) {
        basic.set("N%", n);
        basic.restart();
        basic.run();
        std::cout << "N = " << n << ": SUM = " << basic.get<float>("SUM").value_or(0) << '\n';
    }
    const std::int32_t runs = basic.get<std::int32_t>("RUNS%").value_or(0);
    std::cout << "runs: " << runs << '\n';
    return runs == 3 ? 0 : 1;
}
