// A REPL's lines run against a paused program: its variables, its routines,
// its place kept for the next run.
#include <iostream>
#include <string>

#include <ybasic/interpreter.h>

int main() {
    ybasic::interpreter basic;
    basic.set_output([](std::string_view text) { std::cout << text; });
    basic.load_text("SCORE% = 10\n@\nPRINT 'final '; SCORE%\nEND\nBONUS: SCORE% = SCORE% * 2\nRETURN\n", "game.bas");
    basic.run();  // stops at the "@"

    const char* lines[] = {
        "PRINT 'score '; SCORE%",
        "GOSUB BONUS\nFOR I = 1 TO 3\nSCORE% = SCORE% + I\nNEXT I",
        "PRINT 1 / 0",
    };
    for (const char* line : lines) {
        const ybasic::outcome result = basic.execute(line, "repl");
        if (!result.ok()) std::cout << result.describe() << '\n';
    }
    basic.run();  // goes on after the "@"
}
