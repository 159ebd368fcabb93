// The names the console prints for the engine's stop codes, shared with the
// other hosts that report a stop as the console does.
#include "console/stop_code_name.h"

#include <ybasic/ybasic.h>

const char* stop_code_name(std::int32_t code) {
    const char* name = yb_charspace::stop_code_text(code);
    return name != nullptr ? name : "Unknown stop code";
}
