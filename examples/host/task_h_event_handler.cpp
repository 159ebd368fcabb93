// Task h: a script that handles the host's events. The script sets itself up
// and waits at "@"; the host calls its subroutine once per event, passing the
// event in a variable and taking the reply through a host function. A handler
// that fails leaves the script ready for the next event.
#include <ybasic/interpreter.h>

#include <iostream>
#include <string>

int main() {
    ybasic::interpreter basic;
    std::string replies;
    basic.add_function("REPLY", [&replies](const ybasic::args& a) {
        replies += std::to_string(a.integer(0)) + ' ';
        return 0.0f;
    });
    basic.load_text(
        "TOTAL% = 0\n"
        "@\n"
        "ONEVENT: TOTAL% = TOTAL% + EVENT%\n"
        "REPLY(100 / (EVENT% - 3))\n"
        "RETURN\n",
        "events.bas");
    basic.run();  // sets up and stops at the "@"
    int failed = 0;
    for (std::int32_t event = 1; event <= 5; ++event) {
        basic.set("EVENT%", event);
        const ybasic::outcome result = basic.call("ONEVENT");
        if (!result.ok()) std::cout << "event " << event << ": " << result.describe() << '\n';
        failed += result.ok() ? 0 : 1;
    }
    const std::int32_t total = basic.get<std::int32_t>("TOTAL%").value_or(0);
    std::cout << "replies: " << replies << "\ntotal: " << total << '\n';
    return failed == 1 && total == 15 ? 0 : 1;
}
