// The names of the stop codes, the one table every host that reports a stop
// by name (the console, the interpreter's outcomes) reads.
#include "engine/yb_engine.h"

namespace yb_charspace {

const char* stop_code_text(std::int32_t code) {
    static const char* const names[] = {"ENDFILEEND",         "ENDOPERATORDETECT", "EOLEND",
                                        "BREAKPOINTEND",      "NOLOADEND",         "BREAKBEFOREOPERATOR",
                                        "BREAKAFTEROPERATOR", "INTERRUPTEND",      "RETURNEND"};
    static_assert(sizeof names / sizeof names[0] == RETURNEND - ENDFILEEND + 1, "one name for each stop code");
    return code >= ENDFILEEND && code <= RETURNEND ? names[code - ENDFILEEND] : nullptr;
}

}  // namespace yb_charspace
