// Task j: load a program once and run it many times, each run from its top
// with new input; the variables it keeps count the runs.
#include <ybasic/ybasic.h>

#include <iostream>
#include <sstream>

using namespace yb_charspace;

int main() {
    std::ostringstream output;
    std::istringstream input;
    yb_ybasic engine(&output, &input);
    engine.load_text(
        "RUNS% = RUNS% + 1\n"
        "SUM = 0\n"
        "FOR I = 1 TO N%\n"
        "SUM = SUM + I\n"
        "NEXT I\n");
    engine.writevar("RUNS%", 0);
    for (std::int32_t n : {10, 100, 1000}) {
        engine.writevar("N%", n);
        engine.restart();
        engine.run();
        float sum = 0;
        engine.readvar("SUM", sum);
        std::cout << "N = " << n << ": SUM = " << sum << '\n';
    }
    std::int32_t runs = 0;
    engine.readvar("RUNS%", runs);
    std::cout << "runs: " << runs << '\n';
    return runs == 3 ? 0 : 1;
}
