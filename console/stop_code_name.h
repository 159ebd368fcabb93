// The names the console prints for the engine's stop codes.
#ifndef YBASIC_CONSOLE_STOP_CODE_NAME_H
#define YBASIC_CONSOLE_STOP_CODE_NAME_H

#include <cstdint>

// "ENDFILEEND" to "RETURNEND" for the codes 1 to 9, "Unknown stop code" otherwise.
const char* stop_code_name(std::int32_t code);

#endif
