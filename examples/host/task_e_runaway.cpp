// Task e: stop a program that never ends, by a statement budget and from
// another thread.
#include <ybasic/ybasic.h>

#include <chrono>
#include <iostream>
#include <thread>

using namespace yb_charspace;

int main() {
    yb_ybasic engine(&std::cout, &std::cin);
    yb_program_text program("10 N = N + 1\nGOTO 10\n");
    engine.load(&program);
    engine.set_statement_budget(100000);
    const StopCode budgeted = engine.run();
    float n = 0;
    engine.readvar("N", n);
    std::cout << "budget spent after N = " << n << '\n';

    engine.set_statement_budget(0);
    std::thread watchdog([&engine] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        engine.request_stop();
    });
    const StopCode stopped = engine.run();
    watchdog.join();
    std::cout << "stopped from another thread\n";
    return budgeted == INTERRUPTEND && stopped == INTERRUPTEND ? 0 : 1;
}
