// Task f: run an untrusted program with no file access, literal INPUT answers
// only and a memory budget.
#include <ybasic/ybasic.h>

#include <iostream>
#include <sstream>

using namespace yb_charspace;

int main() {
    std::istringstream answers("SECRET$\n");
    yb_ybasic engine(&std::cout, &answers);
    engine.set_file_access(false);
    engine.set_input_literals_only(true);
    engine.set_memory_budget(1 << 20);
    const char* attempts[] = {
        "OPEN 'notes.txt' FOR OUTPUT AS FILE #1\n",  // no file system
        "SECRET$ = 'hidden'\nINPUT A$\n",             // the answer names a variable
        "DIM A(1000000)\n",                           // 40 MB against a 1 MiB budget
    };
    int refused = 0;
    for (const char* text : attempts) {
        yb_program_text program(text);
        try {
            engine.reset();
            engine.load(&program);
            engine.run();
        } catch (const yb_err& error) {
            std::cout << "refused: " << error.what() << '\n';
            ++refused;
        }
    }
    return refused == 3 ? 0 : 1;
}
