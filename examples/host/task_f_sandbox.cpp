// Task f: run an untrusted program with no file access, literal INPUT answers
// only and a memory budget.
#include <ybasic/interpreter.h>

#include <iostream>

int main() {
    ybasic::interpreter basic;
    basic.set_input([](std::string& answer) { answer = "SECRET$"; return true; });
    basic.set_file_access(false);
    basic.set_input_literals_only(true);
    basic.set_memory_budget(1 << 20);
    const char* attempts[] = {
        "OPEN 'notes.txt' FOR OUTPUT AS FILE #1\n",  // no file system
        "SECRET$ = 'hidden'\nINPUT A$\n",             // the answer names a variable
        "DIM A(1000000)\n",                           // 40 MB against a 1 MiB budget
    };
    int refused = 0;
    for (const char* text : attempts) {
        basic.reset();
        basic.load_text(text);
        const ybasic::outcome result = basic.run();
        if (!result.ok()) std::cout << "refused: " << result.message() << '\n';
        refused += result.ok() ? 0 : 1;
    }
    return refused == 3 ? 0 : 1;
}
