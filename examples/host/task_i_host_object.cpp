// Task i: a host object whose fields the script reads and writes directly:
// the script's variables are bound to the object's members.
#include <ybasic/interpreter.h>

#include <cstdint>
#include <iostream>

struct player {
    float x = 2;
    float y = 1;
    std::int32_t lives = 3;
};

int main() {
    ybasic::interpreter basic;
    player hero;
    basic.bind("PLAYER_X", hero.x);
    basic.bind("PLAYER_Y", hero.y);
    basic.bind("LIVES%", hero.lives);
    basic.load_text(
        "PLAYER_X = PLAYER_X + 1\n"
        "PLAYER_Y = PLAYER_Y - 0.5\n"
        "IF PLAYER_X > 2 THEN LIVES% = LIVES% - 1\n"
        "PRINT 'moved to '; PLAYER_X; ', '; PLAYER_Y\n");
    basic.run();
    std::cout << "hero: " << hero.x << ' ' << hero.y << ' ' << hero.lives << '\n';
    return hero.x == 3 && hero.y == 0.5f && hero.lives == 2 ? 0 : 1;
}
