// Task g: two interpreters running programs at the same time, one per thread.
#include <ybasic/interpreter.h>

#include <iostream>
#include <string>
#include <thread>

namespace {

// The interpreter lives inside the call, so each thread runs its own engine.
void count_to(const std::string& name, int limit, std::string& output) {
    ybasic::interpreter basic;
    basic.set_output([&output](std::string_view text) { output += text; });
    basic.load_text("FOR I = 1 TO LIMIT%\nT = T + I\nNEXT I\nPRINT NAME$; T\n");
    basic.set("LIMIT%", limit);
    basic.set("NAME$", name);
    basic.run();
}

}  // namespace

int main() {
    std::string first, second;
    // std::thread copies its arguments; std::ref makes each thread append to main's string.
    std::thread a(count_to, "first ", 100, std::ref(first));
    std::thread b(count_to, "second ", 1000, std::ref(second));
    // The strings may be read only once both writers have ended.
    a.join();
    b.join();
    std::cout << first << second;
    // 1000 * 1001 / 2 = 500500; such whole sums stay below 2^24, so a float holds them exactly.
    return first == "first 5050\n" && second == "second 500500\n" ? 0 : 1;
}
