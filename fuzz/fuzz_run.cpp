// Loads and runs a program taken from the fuzzer's input, in bounded steps:
// step mode stops at every line end and a break after every jumping statement
// stops loops on one line, with a cap on the number of run calls. A host
// function exercises host access; OPEN and KILL are refused by a functor so
// that no input touches the file system.
#include <ybasic/ybasic.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using namespace yb_charspace;

namespace {

// HOST(name$ [, value]): writes the value (or 1) to the named variable, then reads it back.
float host_access(yb_ybasic* engine, const char*, const std::int32_t* descrf,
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

const char* host_text(yb_ybasic* engine, const char*, const std::int32_t*, const std::int32_t*,
                      const std::int32_t* descrc, const float*, const std::int32_t*,
                      const char* parc) {
    if (descrc[0] > 0) engine->writevar(parc, "text");
    return "host";
}

struct refuse_files : yb_functor_break_base {
    void before_operator(yb_ybasic*) override { throw_error(err_file_not_open); }
    void after_operator(yb_ybasic*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static refuse_files refuse;
    std::string text(reinterpret_cast<const char*>(data), size);
    // The part after the first NUL, if any, is what INPUT reads.
    std::string answers;
    std::size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        answers = text.substr(nul + 1);
        text.resize(nul);
    }
    std::istringstream program(text);
    std::istringstream input(answers);
    std::ostringstream output;
    yb_ybasic engine(&output, &input);
    engine.array_limit = 1u << 16;
    engine.add_apif("HOST", host_access);
    engine.add_apic("HOST$", host_text, 1);
    engine.set_break_functor("OPEN", &refuse);
    engine.set_break_functor("KILL", &refuse);
    engine.step_mode = 1;
    for (const char* jump : {"GOTO", "GOSUB", "RETURN", "NEXT", "IF", "FOR"})
        engine.set_break_mode(jump, 0, 1);
    try {
        engine.load(&program);
        engine.set_program_stream(&program);
        for (int calls = 0; calls < 2000; ++calls) {
            StopCode stop = engine.run();
            if (stop == ENDFILEEND || stop == ENDOPERATORDETECT || stop == NOLOADEND) break;
        }
    } catch (const yb_err& error) {
        std::ostringstream report;
        error.print(report, error_messages);
    }
    char current[4096], before[4096], after[4096];
    position_report(engine.get_program_stream(), current, before, after);
    return 0;
}
