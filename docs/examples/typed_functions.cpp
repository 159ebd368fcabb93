// Typed host functions: lambdas that keep state, reading their arguments by position.
#include <ybasic/ybasic.h>

#include <iostream>
#include <sstream>
#include <string>

using namespace yb_charspace;

int main() {
    std::ostringstream output;
    std::istringstream input;
    yb_ybasic engine(&output, &input);

    // SCALE(x): x times a factor; the registered function keeps the lambda's copy.
    const float factor = 2.5f;
    engine.add_float_function("SCALE", [factor](yb_ybasic&, const yb_args& args) {
        return args.number(0) * factor;  // an int or a float; a string raises error 23
    });

    // TICKET%(): numbers from a counter that lives in the registered function.
    engine.add_int_function("TICKET%", [next = 100](yb_ybasic&, const yb_args&) mutable {
        return next++;
    });

    // REPEAT$(text$, count): the text count times; the count may be a float.
    engine.add_string_function("REPEAT$", [](yb_ybasic& basic, const yb_args& args) {
        std::string text;
        for (std::int32_t i = 0; i < args.integer(1); ++i) text += args.text(0);
        basic.writevar("REPEATED%", static_cast<std::int32_t>(text.size()));  // host access works here
        return text;
    });

    // DESCRIBE$(...): each argument's type and its text as the program wrote it.
    engine.add_string_function("DESCRIBE$", [](yb_ybasic&, const yb_args& args) {
        const char* kinds[] = {"float", "int", "string"};
        std::string text;
        for (std::int32_t k = 0; k < args.size(); ++k)
            text += std::string(k > 0 ? " " : "") + kinds[args.type(k)] + "[" + std::string(args.source(k)) + "]";
        return text;
    });

    yb_program_text program(
        "PRINT SCALE(4); ' '; SCALE(0.5)\n"
        "PRINT TICKET%(); ' '; TICKET%()\n"
        "PRINT REPEAT$('ab', 3.7); ' '; REPEATED%\n"
        "PRINT DESCRIBE$(1, 2.5,'x' + 'y' , 2 * 3)\n"
        "PRINT SCALE('text')\n");
    try {
        engine.load(&program);
        engine.run();
    } catch (const yb_err& error) {
        std::cout << output.str() << "error " << error.code() << ": " << error_messages[error.code()] << "\n";
    }
}
