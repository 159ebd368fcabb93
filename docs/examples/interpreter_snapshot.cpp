// A paused program saved as bytes and resumed by a second interpreter, as a
// game saves its script's state and a later session takes it up.
#include <iostream>
#include <optional>
#include <string>

#include <ybasic/interpreter.h>

const char* const script =
    "DATA 'north', 'east', 'south'\n"
    "DIM VISITS%(3)\n"
    "FOR ROOM% = 1 TO 3\n"
    "  READ NAME$\n"
    "  VISITS%(ROOM%) = ROOM% * 10\n"
    "  PRINT 'room '; NAME$\n"
    "  @\n"
    "NEXT ROOM%\n"
    "PRINT 'done'; VISITS%(3)\n";

int main() {
    std::string saved;
    {
        ybasic::interpreter first;
        first.set_output([](std::string_view text) { std::cout << "first:  " << text; });
        first.load_text(script, "script.bas");
        first.run();  // stops at the "@" after the first room
        std::optional<std::string> bytes = first.snapshot();
        if (!bytes) return 1;  // refused: a file is open, or inside a callback
        saved = *bytes;        // a host would write it to a file
    }
    ybasic::interpreter second;
    second.set_output([](std::string_view text) { std::cout << "second: " << text; });
    second.load_text(script, "script.bas");  // the same program, as the snapshot's hash checks
    const ybasic::outcome restored = second.restore(saved);
    if (!restored.ok()) {
        std::cout << restored.describe() << '\n';
        return 1;
    }
    while (second.run().stop_code() == ybasic::BREAKPOINTEND) {
    }
}
