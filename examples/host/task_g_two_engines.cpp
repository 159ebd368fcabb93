// Task g: two engines running programs at the same time, one per thread.
#include <ybasic/ybasic.h>

#include <iostream>
#include <sstream>
#include <thread>

using namespace yb_charspace;

namespace {

void count_to(const std::string& name, int limit, std::ostringstream& output) {
    std::istringstream input;
    yb_ybasic engine(&output, &input);
    yb_program_text program("FOR I = 1 TO LIMIT%\nT = T + I\nNEXT I\nPRINT NAME$; T\n");
    engine.load(&program);
    engine.writevar("LIMIT%", limit);
    engine.writevar("NAME$", name.c_str());
    engine.run();
}

}  // namespace

int main() {
    std::ostringstream first, second;
    std::thread a(count_to, "first ", 100, std::ref(first));
    std::thread b(count_to, "second ", 1000, std::ref(second));
    a.join();
    b.join();
    std::cout << first.str() << second.str();
}
