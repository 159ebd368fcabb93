// Task c: set the program's variables before it runs and read its results.
#include <ybasic/interpreter.h>

#include <iostream>

int main() {
    ybasic::interpreter basic;
    basic.load_text("SCORE% = SCORE% + BONUS%\nRANK$ = 'gold'\nRATIO = SCORE% / 4\n");
    basic.set("SCORE%", 123456789);
    basic.set("BONUS%", 11);
    basic.run();
    const std::int32_t score = basic.get<std::int32_t>("SCORE%").value_or(0);
    std::cout << score << ' ' << basic.get<std::string>("RANK$").value_or("?") << ' '
              << basic.get<float>("RATIO").value_or(0) << '\n';
    return score == 123456800 ? 0 : 1;
}
