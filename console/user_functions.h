// The console's demonstration functions, which show a host how to register
// functions of every result type and how to reach the program's variables,
// and the console's own error class with its message table.
#ifndef YBASIC_CONSOLE_USER_FUNCTIONS_H
#define YBASIC_CONSOLE_USER_FUNCTIONS_H

#include <cstdint>
#include <ostream>

#include <ybasic/ybasic.h>

// The console's failures, thrown and caught by value like the engine's yb_err;
// the code indexes user_error_messages.
class example_usererror {
public:
    explicit example_usererror(std::int32_t code) : code_(code) {}
    example_usererror(const example_usererror&) = default;
    example_usererror& operator=(const example_usererror&) = default;
    // A line end, the message, two line ends, "code error= " and the code,
    // and a line end.
    virtual std::ostream& print(std::ostream& stream, const char* const* messages) const;
    virtual std::int32_t code() const;
    virtual ~example_usererror();

private:
    std::int32_t code_;
};

constexpr std::int32_t user_error_message_count = 13;
extern const char* const user_error_messages[user_error_message_count];
// The message for a code; the empty text for a code the table has no entry for.
const char* user_error_message(std::int32_t code);

// Codes of the table that the console raises by name.
enum user_error_code : std::int32_t { user_error_bad_break_name = 11 };

// Registers USER_FUN1, USER_FUN2%, USER_FUN3, USER_FUN4 and
// CONSOLE_VERSION_FLAG%, in this order.
void register_user_functions(yb_charspace::yb_ybasic& engine);

#endif
