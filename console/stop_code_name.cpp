// The names the console prints for the engine's stop codes, shared with the
// other hosts that report a stop as the console does.
#include "console/stop_code_name.h"

#include <ybasic/ybasic.h>

using namespace yb_charspace;

const char* stop_code_name(std::int32_t code) {
    static const char* const names[] = {"ENDFILEEND",          "ENDOPERATORDETECT", "EOLEND",
                                        "BREAKPOINTEND",       "NOLOADEND",         "BREAKBEFOREOPERATOR",
                                        "BREAKAFTEROPERATOR",  "INTERRUPTEND",      "RETURNEND"};
    if (code < ENDFILEEND || code > RETURNEND) return "Unknown stop code";
    return names[code - ENDFILEEND];
}
