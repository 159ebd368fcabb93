// Task a: run a BASIC program held in a string, printing to standard output.
#include <ybasic/interpreter.h>

int main() {
    ybasic::interpreter basic;
    basic.load_text("FOR I = 1 TO 3\nPRINT 'line '; I\nNEXT I\n");
    return basic.run().stop_code() == ybasic::ENDFILEEND ? 0 : 1;
}
