// Task a: run a BASIC program held in a string, printing to standard output.
#include <ybasic/ybasic.h>

#include <iostream>

using namespace yb_charspace;

int main() {
    yb_ybasic engine(&std::cout, &std::cin);
    yb_program_text program("FOR I = 1 TO 3\nPRINT 'line '; I\nNEXT I\n");
    engine.load(&program);
    return engine.run() == ENDFILEEND ? 0 : 1;
}
