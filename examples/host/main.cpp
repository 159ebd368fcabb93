// A small host: registers a function of each result type, loads a BASIC program
// from an in-memory stream, watches every PRINT with a break functor, and reads
// and writes the program's variables by name.
#include <ybasic/ybasic.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

using namespace yb_charspace;

namespace {

// TWICE(x): twice its first float or int argument.
float twice(yb_ybasic*, const char*, const std::int32_t* descrf, const std::int32_t* descri,
            const std::int32_t*, const float* parf, const std::int32_t* pari, const char*) {
    if (descrf[0] > 0) return 2.0f * parf[0];
    if (descri[0] > 0) return 2.0f * static_cast<float>(pari[0]);
    throw_error(err_builtin_parameters);
}

// COUNT%(...): the number of arguments, whatever their types.
std::int32_t count_args(yb_ybasic*, const char*, const std::int32_t* descrf,
                        const std::int32_t* descri, const std::int32_t* descrc, const float*,
                        const std::int32_t*, const char*) {
    return descrf[0] + descri[0] + descrc[0];
}

// GREET$(name$): a new text that the engine releases (registered with nodelete 0).
const char* greet(yb_ybasic* engine, const char*, const std::int32_t*, const std::int32_t*,
                  const std::int32_t* descrc, const float*, const std::int32_t*, const char* parc) {
    const char* name = descrc[0] > 0 ? parc : "nobody";
    std::string text = std::string("hello, ") + name;
    // Host access from inside a callback: the program sees GREETED% afterwards.
    engine->writevar("GREETED%", 1.0f);
    char* result = new char[text.size() + 1];
    std::memcpy(result, text.c_str(), text.size() + 1);
    return result;
}

// Counts the PRINT statements the program executes.
class print_counter : public yb_functor_break_base {
public:
    int before = 0;
    int after = 0;
    void before_operator(yb_ybasic*) override { ++before; }
    void after_operator(yb_ybasic*) override { ++after; }
};

const char* program_text =
    "X = TWICE(21)\n"
    "N% = COUNT%(1, 2.5, 'three')\n"
    "G$ = GREET$('world')\n"
    "PRINT G$; ' '; X; ' '; N%\n"
    "FOR I = 1 TO LIMIT\n"
    "TOTAL = TOTAL + I\n"
    "NEXT I\n"
    "PRINT 'total '; TOTAL\n";

}  // namespace

int main() {
    std::ostringstream output;
    std::istringstream input;
    yb_ybasic engine(&output, &input);
    engine.add_apif("TWICE", twice);
    engine.add_apii("COUNT%", count_args);
    engine.add_apic("GREET$", greet, 0);

    print_counter counter;
    engine.set_break_functor("PRINT", &counter);

    // The program text in memory, scanned in place by the token reader.
    yb_program_text program(program_text);
    try {
        engine.load(&program);
        // Variables the program reads must exist before it runs.
        engine.writevar("LIMIT", 10.0f);
        engine.writevar("TOTAL", 0.0f);
        StopCode stop = engine.run();
        float total = 0.0f;
        engine.readvar("TOTAL", total);
        std::cout << output.str();
        std::cout << "stop code " << stop << ", TOTAL read by the host: " << total
                  << ", PRINT executed " << counter.after << " times, GREETED% type "
                  << engine.identvar("GREETED%") << "\n";
        if (stop != ENDFILEEND || total != 55.0f || counter.before != 2 || counter.after != 2)
            return 1;
    } catch (const yb_err& error) {
        error.print(std::cout, error_messages);
        return error.code();
    }
    return 0;
}
