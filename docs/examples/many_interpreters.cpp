// A thousand scripts side by side, one interpreter each, every one held to
// its own caches, memory and files.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include <ybasic/interpreter.h>

int main() {
    std::vector<ybasic::interpreter> scripts(1000);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        ybasic::interpreter& script = scripts[i];
        script.set_output(nullptr);
        script.set_token_cache_size(16 << 10);  // at most 16 KiB of decoded tokens
        script.set_memory_budget(1 << 20);      // its text and its files are charged too
        script.set_open_file_limit(4);          // BASIC files and program files together
        script.set("ID%", static_cast<std::int32_t>(i));
        script.load_text("SCORE% = 0\nFOR K% = 1 TO 10\n  SCORE% = SCORE% + ID% * K%\nNEXT K%\n");
        script.run();
        total += script.get<std::int32_t>("SCORE%").value_or(0);
    }
    std::cout << scripts.size() << " scripts, total score " << total << '\n';

    // A fifth file is one too many (a missing file opened for input holds a number, not a file).
    ybasic::interpreter& greedy = scripts[0];
    greedy.reset();
    std::string program;
    for (int n = 1; n <= 5; ++n)
        program += "OPEN 'missing" + std::to_string(n) + ".txt' FOR INPUT AS FILE #" + std::to_string(n) + "\n";
    greedy.load_text(program, "greedy.bas");
    std::cout << greedy.run().describe() << '\n';
}
