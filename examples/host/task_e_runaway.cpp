// Task e: stop a program that never ends, by a statement budget and from
// another thread.
#include <ybasic/interpreter.h>

#include <chrono>
#include <iostream>
#include <thread>

int main() {
    ybasic::interpreter basic;
    basic.load_text("10 N = N + 1\nGOTO 10\n");
    basic.set_statement_budget(100000);
    const int budgeted = basic.run().stop_code();
    std::cout << "budget spent after N = " << basic.get<float>("N").value_or(0) << '\n';

    basic.set_statement_budget(0);
    std::thread watchdog([&basic] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        basic.request_stop();
    });
    const int stopped = basic.run().stop_code();
    watchdog.join();
    std::cout << "stopped from another thread\n";
    return budgeted == ybasic::INTERRUPTEND && stopped == ybasic::INTERRUPTEND ? 0 : 1;
}
