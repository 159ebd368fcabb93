// Loads and runs an untrusted program in bounded steps; shared by the fuzz_run
// target and the regression test that replays fuzz/regressions.
//
// Step mode stops at every line end and a break after every jumping statement
// stops loops on one line, with a cap on the number of run calls. A host
// function exercises host access; OPEN and KILL are refused by a functor so
// that no input touches the file system; arrays are limited to 2^16 elements.
#ifndef YBASIC_FUZZ_BOUNDED_RUN_H
#define YBASIC_FUZZ_BOUNDED_RUN_H

#include <ybasic/ybasic.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace yb_bounded_run {

using namespace yb_charspace;

// HOST(name$ [, value]): writes the value (or 1) to the named variable, then reads it back.
inline float host_access(yb_ybasic* engine, const char*, const std::int32_t* descrf,
                         const std::int32_t* descri, const std::int32_t* descrc, const float* parf,
                         const std::int32_t* pari, const char* parc) {
    if (descrc[0] == 0) return 0.0f;
    float value = descrf[0] ? parf[0] : descri[0] ? static_cast<float>(pari[0]) : 1.0f;
    engine->writevar(parc, value);
    float back = 0.0f;
    engine->readvar(parc, back);
    engine->identvar(parc);
    engine->identarray(parc);
    std::uint32_t count = 0;
    engine->sizearray(parc, count);
    return back;
}

// HOST$(name$): writes "text" to the named variable and returns "host".
inline const char* host_text(yb_ybasic* engine, const char*, const std::int32_t*,
                             const std::int32_t*, const std::int32_t* descrc, const float*,
                             const std::int32_t*, const char* parc) {
    if (descrc[0] > 0) engine->writevar(parc, "text");
    return "host";
}

struct refuse_files : yb_functor_break_base {
    void before_operator(yb_ybasic*) override { throw_error(err_file_not_open); }
    void after_operator(yb_ybasic*) override {}
};

// What one bounded run did: its output, the error code (-1 for none), the
// number of run calls and the position report at the end.
struct outcome {
    std::string output;
    int error = -1;
    int calls = 0;
    std::string current, before, after;
};

constexpr int max_run_calls = 2000;

// The input is the program text; the part after its last NUL, if any, is
// what INPUT reads (so the program itself may hold NUL bytes too). OPEN and
// KILL are refused unless a file guard is given to vet them; `keep_going`,
// if given, is asked after every run call whether the run may go on.
inline outcome run(const std::string& input, yb_functor_break_base* file_guard = nullptr,
                   bool (*keep_going)() = nullptr) {
    static refuse_files refuse;
    std::string text = input;
    std::string answers;
    const std::size_t nul = text.rfind('\0');
    if (nul != std::string::npos) {
        answers = text.substr(nul + 1);
        text.resize(nul);
    }
    std::istringstream program(text);
    std::istringstream answer_stream(answers);
    std::ostringstream output;
    outcome result;
    yb_ybasic engine(&output, &answer_stream);
    engine.array_limit = 1u << 16;
    engine.add_apif("HOST", host_access);
    engine.add_apic("HOST$", host_text, 1);
    engine.set_break_functor("OPEN", file_guard != nullptr ? file_guard : &refuse);
    engine.set_break_functor("KILL", file_guard != nullptr ? file_guard : &refuse);
    engine.step_mode = 1;
    for (const char* jump : {"GOTO", "GOSUB", "RETURN", "NEXT", "IF", "FOR"})
        engine.set_break_mode(jump, 0, 1);
    try {
        engine.load(&program);
        engine.set_program_stream(&program);
        for (; result.calls < max_run_calls; ++result.calls) {
            StopCode stop = engine.run();
            if (stop == ENDFILEEND || stop == ENDOPERATORDETECT || stop == NOLOADEND) break;
            if (keep_going != nullptr && !keep_going()) break;
        }
    } catch (const yb_err& error) {
        result.error = error.code();
        std::ostringstream report;
        error.print(report, error_messages);
    }
    char current[4096], before[4096], after[4096];
    position_report(engine.get_program_stream(), current, before, after);
    result.output = output.str();
    result.current = current;
    result.before = before;
    result.after = after;
    return result;
}

}  // namespace yb_bounded_run

#endif
