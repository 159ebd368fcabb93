// Task c: set the program's variables before it runs and read its results.
#include <ybasic/ybasic.h>

#include <iostream>
#include <string>

using namespace yb_charspace;

int main() {
    yb_ybasic engine(&std::cout, &std::cin);
    yb_program_text program("SCORE% = SCORE% + BONUS%\nRANK$ = 'gold'\nRATIO = SCORE% / 4\n");
    engine.load(&program);
    engine.writevar("SCORE%", 123456789);
    engine.writevar("BONUS%", 11);
    engine.run();
    std::int32_t score = 0;
    std::string rank;
    float ratio = 0;
    engine.readvar("SCORE%", score);
    engine.readvar("RANK$", rank);
    engine.readvar("RATIO", ratio);
    std::cout << score << ' ' << rank << ' ' << ratio << '\n';
    return score == 123456800 ? 0 : 1;
}
