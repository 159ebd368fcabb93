// Instructions per host operation through ybasic::interpreter, beside the same
// operation on the engine itself, so that interpreter_calls.sh can show what
// the narrow interface adds: `call` of an empty subroutine, `restart` + `run`
// of a two-line program, a set + get pair of a scalar, and one step of a
// 100-line loop in step mode (a run to the next line end, whose outcome gives
// the line), repeated N times; or a loop of N iterations of X = F(I), F a host
// function that gives back its argument.
//   ybasic_interpreter_calls interpreter|engine call|rerun|access|step|function N
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include <ybasic/interpreter.h>
#include <ybasic/ybasic.h>

namespace {

const char* const routine_program = "GOTO E\nH: RETURN\nE:\n";
const char* const two_lines = "X = 1\nY = X + 1\n";

// N iterations of X = F(I).
std::string function_loop(long count) { return "FOR I = 1 TO " + std::to_string(count) + "\nX = F(I)\nNEXT I\n"; }

// A loop of 100 lines, about 1 KB, that never ends.
std::string loop_of_lines() {
    std::string text = "L: X = X + 1\n";
    for (int i = 0; i < 98; ++i) text += "X = X + 1\n";
    return text + "GOTO L\n";
}

bool through_interpreter(const std::string& what, long count) {
    ybasic::interpreter basic;
    basic.set_output(nullptr);
    if (what == "call") {
        if (!basic.load_text(routine_program).ok() || !basic.run().ok()) return false;
        for (long i = 0; i < count; ++i)
            if (basic.call("H").stop_code() != ybasic::RETURNEND) return false;
    } else if (what == "rerun") {
        if (!basic.load_text(two_lines).ok()) return false;
        for (long i = 0; i < count; ++i) {
            basic.restart();
            if (basic.run().stop_code() != ybasic::ENDFILEEND) return false;
        }
    } else if (what == "function") {
        basic.add_function("F", [](const ybasic::args& a) { return a.number(0); });
        if (!basic.load_text(function_loop(count)).ok() || basic.run().stop_code() != ybasic::ENDFILEEND)
            return false;
    } else if (what == "step") {
        if (!basic.load_text(loop_of_lines()).ok()) return false;
        basic.set_step_mode(true);
        for (long i = 0; i < count; ++i)
            if (basic.run().line() == 0) return false;
    } else {
        double sum = 0;
        for (long i = 0; i < count; ++i) {
            basic.set("X", static_cast<float>(i & 1023));
            sum += basic.get<float>("X").value_or(0);
        }
        return sum >= 0;
    }
    return true;
}

bool through_engine(const std::string& what, long count) {
    using namespace yb_charspace;
    std::ostringstream output;
    std::istringstream input;
    yb_ybasic engine(&output, &input);
    if (what == "call") {
        engine.load_text(routine_program);
        engine.run();
        for (long i = 0; i < count; ++i)
            if (engine.call("H") != RETURNEND) return false;
    } else if (what == "rerun") {
        engine.load_text(two_lines);
        for (long i = 0; i < count; ++i) {
            engine.restart();
            if (engine.run() != ENDFILEEND) return false;
        }
    } else if (what == "function") {
        engine.add_float_function("F", [](yb_ybasic&, const yb_args& a) { return a.number(0); });
        engine.load_text(function_loop(count));
        if (engine.run() != ENDFILEEND) return false;
    } else if (what == "step") {
        engine.load_text(loop_of_lines());
        engine.step_mode = 1;
        for (long i = 0; i < count; ++i)
            if (engine.run() != EOLEND) return false;
    } else {
        double sum = 0;
        for (long i = 0; i < count; ++i) {
            float value = 0;
            engine.writevar("X", static_cast<float>(i & 1023));
            engine.readvar("X", value);
            sum += value;
        }
        return sum >= 0;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: ybasic_interpreter_calls interpreter|engine call|rerun|access|step|function N\n";
        return 2;
    }
    const std::string side = argv[1];
    const long count = std::strtol(argv[3], nullptr, 10);
    const bool good = side == "engine" ? through_engine(argv[2], count) : through_interpreter(argv[2], count);
    return good ? 0 : 1;
}
