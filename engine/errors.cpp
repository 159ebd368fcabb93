// The message table of the engine errors, indexed by code.
#include "engine/yb_errors.h"

#include <cstdint>

namespace yb_charspace {

// Turns a numeric engine error code into an exception and its message text. throw_error wraps the
// code in a yb_err, and a handler such as the label scan in execute() reads the number back
// through code(). The text is looked up only when asked for: what() takes it from this table,
// print() from a table its caller passes in. A message's position is its code, so an entry
// inserted or removed in the middle shifts the text of each later code; the numbers in the
// comments are not checked by the compiler.
const char* const error_messages[] = {
    /*   0 */ "End program OK",
    /*   1 */ "Divide by zero",
    /*   2 */ "Incompatible operand for this operation",
    /*   3 */ "Sintax error",
    /*   4 */ "Missing ')'",
    /*   5 */ "Missing primary",
    /*   6 */ "Too long name or string",
    /*   7 */ "Use variable before definition",
    /*   8 */ "Missing '='",
    /*   9 */ "Error read input stream",
    /*  10 */ "Duplicate label in program",
    /*  11 */ "System error. Please contact your dealer",
    /*  12 */ "Label not found in GOTO or GOSUB operator",
    /*  13 */ "Missing compare operator in operator IF",
    /*  14 */ "Missing keyword THEN in operator IF",
    /*  15 */ "System error. Please contact your dealer",
    /*  16 */ "System error. Please contact your dealer",
    /*  17 */ "Not GOSUB operator for this RETURN operator",
    /*  18 */ "Counter parameter of FOR operator must be variable or array element",
    /*  19 */ "Missing keyword TO in operator FOR",
    /*  20 */ "System error. Please contact your dealer",
    /*  21 */ "System error. Please contact your dealer",
    /*  22 */ "System error. Please contact your dealer",
    /*  23 */ "Error in parameters built-in function",
    /*  24 */ "Missing name array in DIM operator",
    /*  25 */ "System error. Please contact your dealer",
    /*  26 */ "Too many array dimension",
    /*  27 */ "Missing ',' in DIM operator to separate value",
    /*  28 */ "System error. Please contact your dealer",
    /*  29 */ "Size of array is negative or zero",
    /*  30 */ "System error. Please contact your dealer",
    /*  31 */ "Size of array is zero",
    /*  32 */ "Current index of array too big",
    /*  33 */ "Missing keyword FOR in operator OPEN",
    /*  34 */ "Missing mode opened file in operator OPEN",
    /*  35 */ "Missing keyword 'AS' or 'FILE' or '#' in operator OPEN",
    /*  36 */ "System error. Please contact your dealer",
    /*  37 */ "System error. Please contact your dealer",
    /*  38 */ "File not open",
    /*  39 */ "System error. Please contact your dealer",
    /*  40 */ "System error. Please contact your dealer",
    /*  41 */ "Too many parameters in function call",
    /*  42 */ "System error. Please contact your dealer",
    /*  43 */ "System error. Please contact your dealer",
    /*  44 */ "System error. Please contact your dealer",
    /*  45 */ "System error. Please contact your dealer",
    /*  46 */ "System error. Please contact your dealer",
    /*  47 */ "System error. Please contact your dealer",
    /*  48 */ "System error. Please contact your dealer",
    /*  49 */ "System error. Please contact your dealer",
    /*  50 */ "Unary minus can not use for string type",
    /*  51 */ "Compare with zero can not use for string type",
    /*  52 */ "Arithmetic operator can not use for string type",
    /*  53 */ "Can not compare string and digital type",
    /*  54 */ "Error format of float number (is two point in float number)",
    /*  55 */ "Error format of hex number",
    /*  56 */ "Error format of number (is point and 'x' letter in hex number)",
    /*  57 */ "String do not have right quote",
    /*  58 */ "Current count dimension of array is not equal that DIM operator",
    /*  59 */ "One or many current dimension of array is too big",
    /*  60 */ "System error. Please contact your dealer",
    /*  61 */ "System error. Please contact your dealer",
    /*  62 */ "System error. Please contact your dealer",
    /*  63 */ "System error. Please contact your dealer",
    /*  64 */ "Do not clear left in primary (debug error)",
    /*  65 */ "Do not clear left in run user function (debug error)",
    /*  66 */ "Do not found NEXT operator for FOR operator",
    /*  67 */ "System error. Please contact your dealer",
    /*  68 */ "System error. Please contact your dealer",
    /*  69 */ "Parameter of NEXT operator must be variable or array element",
    /*  70 */ "Do not found ELSE or ENDIF operator for IF operator",
    /*  71 */ "Do not found FOR operator for this NEXT operator",
    /*  72 */ "Missing '(' in DIM operator or array",
    /*  73 */ "Can not cast float to string",
    /*  74 */ "Can not cast int to string",
    /*  75 */ "Can not cast string to float",
    /*  76 */ "Can not cast string to int",
    /*  77 */ "Index of array must not be zero",
    /*  78 */ "Do not clear ptr in setptr for savewrapper (debug error)",
    /*  79 */ "Array dimension less than zero",
    /*  80 */ "Error file name format in OPEN operator",
    /*  81 */ "Error write to output stream",
    /*  82 */ "Error convert Unicode name to ASCII name",
    /*  83 */ "Error convert ASCII name to Unicode name",
    /*  84 */ "Field of 'file name' of OPEN operator must be string or string variable",
    /*  85 */ "Error format for convertion float",
    /*  86 */ "Error format for convertion int",
    /*  87 */ "Error UTF-8 format (too many characters)",
    /*  88 */ "System error. Please contact your dealer",
    /*  89 */ "Error UTF-8 format (error UTF-8 record)",
    /*  90 */ "Error UTF-8 format (too big simbol)",
    /*  91 */ "Error execution 'put' for input  stream",
    /*  92 */ "Error execution 'get' for output stream",
    /*  93 */ "Error UTF-8 format (expect char, but obtain EOF)",
    /*  94 */ "Sintax error during load program",
    /*  95 */ "System error. Please contact your dealer",
    /*  96 */ "System error. Please contact your dealer",
    /*  97 */ "Error execution 'get output stream' for input file",
    /*  98 */ "Error execution 'get input stream' for output file",
    /*  99 */ "Error execution 'get output stream' for input  stream",
    /* 100 */ "Error execution 'get input stream' for output stream",
    /* 101 */ "Error execution 'set output stream' for input  stream",
    /* 102 */ "Error execution 'set input stream' for output stream",
    /* 103 */ "Too many nested GOSUB",
    /* 104 */ "stop message",
    /* 105 */ "Expression is nested too deeply",
    /* 106 */ "File access is not allowed",
    /* 107 */ "Program memory budget exceeded",
    /* 108 */ "The engine is already running",
    /* 109 */ "Too many open files",
    /* 110 */ "Snapshot is corrupt or truncated",
    /* 111 */ "Snapshot does not match the loaded programs",
    /* 112 */ "Snapshot refused: files are open",
    /* 113 */ "Snapshot refused: a statement is stopped inside",
};

// The array takes its size from its initializers, so this ties it to the count that what() uses as
// its bound. Entries 0 to 113 make 114. A forgotten comma is caught here too, since two adjacent
// literals would merge into one entry and leave 113. Two entries swapped by mistake still pass, as
// only the number of entries is compared.
static_assert(sizeof(error_messages) / sizeof(error_messages[0]) == error_message_count,
              "one message per error code");

// The code is stored as given, with no range check; what() does its own check when the text is
// wanted.
yb_err::yb_err(std::int32_t code) : code_(code) {}

// The caller chooses the table, so the wording can differ from what(). The code indexes messages
// directly, so that table needs an entry at this position, in the same order as error_messages.
std::ostream& yb_err::print(std::ostream& stream, const char* const* messages) const {
    // The leading newline ends a line the program may have left half printed. With error_messages
    // and code 107 the output is a line break, "Program memory budget exceeded", then "code error=
    // 107" on its own line. Nothing here flushes the stream.
    stream << '\n' << messages[code_] << '\n' << "code error= " << static_cast<std::uint32_t>(code_) << '\n';
    return stream;
}

// Tell errors apart by this number and not by the text: codes 11, 15 and 16, among others, share
// one message.
std::int32_t yb_err::code() const { return code_; }

// Returns a pointer to a string literal, so nothing is allocated that could throw, and the text
// stays valid after the exception object is gone.
const char* yb_err::what() const noexcept {
    // Valid indexes run from 0 to error_message_count - 1. With 114 messages, 113 still reads the
    // table, while -1 and 114 get the fallback text.
    if (code_ < 0 || code_ >= error_message_count) return "Unknown error code";
    return error_messages[code_];
}

// The message texts are literals with static storage, so there are none to free here.
yb_err::~yb_err() = default;

// Does not return, whatever the code: 0 is thrown like the rest, although its message reads as a
// normal end. The exception is thrown by value, so a handler can catch it by const reference and
// pass it on with a bare throw, as execute() does after settling the fault.
void throw_error(std::int32_t code) { throw yb_err(code); }

}  // namespace yb_charspace
