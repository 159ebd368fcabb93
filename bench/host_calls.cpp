// Instructions per host call into a script, the ybasic side: `call` of an
// empty subroutine, or `restart` + `run` of a two-line program, repeated N
// times. bench/host_calls.sh runs it under callgrind at two counts and takes
// the difference per iteration, beside host_calls_lua.cpp doing the same in Lua.
// The mode reload runs the two-line program as a host had to before restart:
// reset, load and run. The modes function and builtin run a loop of N
// iterations of X = F(I), F a host function of ybasic::interpreter that gives
// back its argument, or X = ABS(I). The mode numbers makes N calls of such a
// function (registered with add_float_function) with an evaluated argument,
// as a compiled statement makes them (call_with_numbers), without the loop.
//   ybasic_host_calls call|rerun|reload|function|builtin|numbers N
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include <ybasic/interpreter.h>
#include <ybasic/ybasic.h>

#include "functions/yb_call.h"

using namespace yb_charspace;

namespace {

// The loop of `count` calls of `function` through the narrow interface.
bool call_loop(const std::string& function, long count) {
    ybasic::interpreter basic;
    basic.set_output(nullptr);
    basic.add_function("F", [](const ybasic::args& a) { return a.number(0); });
    const std::string program = "FOR I = 1 TO " + std::to_string(count) + "\nX = " + function + "(I)\nNEXT I\n";
    if (!basic.load_text(program).ok() || basic.run().stop_code() != ybasic::ENDFILEEND) return false;
    return basic.get<float>("X").value_or(0) == static_cast<float>(count);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: ybasic_host_calls call|rerun|reload|function|builtin|numbers N\n";
        return 2;
    }
    const std::string what = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    if (what == "function" || what == "builtin") return call_loop(what == "function" ? "F" : "ABS", count) ? 0 : 1;
    std::ostringstream output;
    std::istringstream input;
    yb_ybasic engine(&output, &input);
    if (what == "numbers") {
        engine.add_float_function("F", [](yb_ybasic&, const yb_args& a) { return a.number(0); });
        engine.load_text("X = F(I)\n");
        yb_parse_context& context = engine.program_context;
        context.get_token();
        yb_api* function = engine.functions.find({"F", 2});
        const std::string_view texts("I", 2);
        float sum = 0;
        for (long i = 0; i < count; ++i) {
            const yb_number argument = float_number(static_cast<float>(i));
            yb_operand out;
            call_with_numbers(context, *function, &argument, 1, texts, 4, out);
            sum += out.number.f;
        }
        return sum >= 0 ? 0 : 1;
    }
    if (what == "call") {
        engine.load_text("GOTO E\nH: RETURN\nE:\n");
        engine.run();
        for (long i = 0; i < count; ++i)
            if (engine.call("H") != RETURNEND) return 1;
    } else if (what == "reload") {
        yb_program_text program("X = 1\nY = X + 1\n");
        for (long i = 0; i < count; ++i) {
            engine.reset();
            engine.load(&program);
            if (engine.run() != ENDFILEEND) return 1;
        }
    } else {
        engine.load_text("X = 1\nY = X + 1\n");
        for (long i = 0; i < count; ++i) {
            engine.restart();
            if (engine.run() != ENDFILEEND) return 1;
        }
        float y = 0;
        engine.readvar("Y", y);
        if (y != 2) return 1;
    }
    return 0;
}
