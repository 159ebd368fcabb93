// A host built with -fno-rtti and -fno-exceptions, as many games and embedded
// programs are, on <ybasic/interpreter.h> alone. It has helpers of its own
// named as helpers of the full interface are, keeps its interpreters in a
// std::vector, and checks each result itself.
#include <ybasic/interpreter.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace ybasic;

static bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }

static int read_int(const std::string& text) {
    int value = 0;
    for (char c : text)
        if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
    return value;
}

static std::size_t locate(const std::string& text, char wanted) { return text.find(wanted); }

static int failures = 0;

static void expect(bool good, const char* what) {
    if (!good) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

int main() {
    std::vector<interpreter> scripts;
    std::vector<std::string> printed(4);
    for (int i = 0; i < 4; ++i) {
        scripts.emplace_back();  // each growth of the vector moves the engines
        scripts.back().set_output([&printed, i](std::string_view text) { printed[i] += text; });
    }
    for (int i = 0; i < 4; ++i) {
        interpreter& script = scripts[i];
        // The host function reaches its interpreter through the call, wherever the handle moved.
        script.add_function("SCALE%", [](const args& a) { return a.integer(0) * a.caller().get<std::int32_t>("K%").value_or(0); });
        expect(script.set("K%", i + 1), "set K%");
        expect(script.load_text("PRINT SCALE%(10); ' '; 'done'\n", "scale.bas").ok(), "load");
    }
    scripts.emplace_back();  // moves them all once more
    for (int i = 0; i < 4; ++i) {
        const outcome result = scripts[i].run();
        expect(result.ok() && result.stop_code() == ENDFILEEND, "run to the end");
        expect(printed[i] == std::to_string(10 * (i + 1)) + " done\n", "printed");
    }

    // An error is a result, not an exception.
    interpreter& last = scripts.back();
    last.set_output(nullptr);
    expect(last.load_text("X = 1\nY = X / 0\n", "fault.bas").ok(), "load fault.bas");
    const outcome fault = last.run();
    expect(!fault.ok() && fault.error_code() == 1 && fault.line() == 2, "divide by zero on line 2");
    expect(fault.describe().rfind("fault.bas:2:", 0) == 0, "described with name and line");

    // The host's own helpers stay its own beside the interpreter's names.
    const std::string reply = "  42 apples";
    std::size_t first = 0;
    while (first < reply.size() && is_blank(static_cast<unsigned char>(reply[first]))) ++first;
    expect(first == 2 && read_int(reply) == 42 && locate(reply, 'a') == 5, "host helpers");

    std::printf("%s\n", failures == 0 ? "strict host: all checks passed" : "strict host: checks failed");
    return failures == 0 ? 0 : 1;
}
