// ARGC% and ARG$: the console's arguments for the program, as two functions.
#include "console/program_arguments.h"

#include <cstdint>
#include <memory>

using namespace yb_charspace;

// Moves the arguments into one read-only vector that the ARG$ callback shares, so the texts
// outlive this call; ARGC% captures only a number.
void register_program_arguments(yb_ybasic& engine, std::vector<std::string> arguments) {
    auto shared = std::make_shared<const std::vector<std::string>>(std::move(arguments));
    // The start program's name is not counted: three elements give 2, and an empty vector gives
    // -1.
    const auto count = static_cast<std::int32_t>(shared->size()) - 1;
    engine.add_int_function("ARGC%", [count](yb_ybasic&, const yb_args&) { return count; });
    engine.add_string_function("ARG$", [shared](yb_ybasic&, const yb_args& args) {
        if (args.size() != 1) throw_error(err_builtin_parameters);
        const std::int32_t n = args.integer(0);
        return n >= 0 && static_cast<std::size_t>(n) < shared->size() ? (*shared)[static_cast<std::size_t>(n)]
                                                                      : std::string();
    });
}
