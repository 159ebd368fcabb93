// Task h: a script that handles the host's events. The script sets itself up
// and waits at "@"; the host calls its subroutine once per event, passing the
// event in a variable and taking the reply through a host function. A handler
// that fails leaves the script ready for the next event.
#include <ybasic/ybasic.h>

#include <iostream>
#include <string>

using namespace yb_charspace;

int main() {
    yb_ybasic engine(&std::cout, &std::cin);
    std::string replies;
    engine.add_float_function("REPLY", [&replies](yb_ybasic&, const yb_args& args) {
        replies += std::to_string(args.integer(0)) + ' ';
        return 0.0f;
    });
    engine.load_text(
        "TOTAL% = 0\n"
        "@\n"
        "ONEVENT: TOTAL% = TOTAL% + EVENT%\n"
        "REPLY(100 / (EVENT% - 3))\n"
        "RETURN\n",
        "events.bas");
    engine.run();  // sets up and stops at the "@"
    int failed = 0;
    for (std::int32_t event = 1; event <= 5; ++event) {
        engine.writevar("EVENT%", event);
        try {
            engine.call("ONEVENT");
        } catch (const yb_err& error) {
            std::cout << "event " << event << ": " << engine.describe(error) << '\n';
            ++failed;
        }
    }
    std::int32_t total = 0;
    engine.readvar("TOTAL%", total);
    std::cout << "replies: " << replies << "\ntotal: " << total << '\n';
    return failed == 1 && total == 15 ? 0 : 1;
}
