// The demonstration functions: each prints what it received straight to the
// console (every item on a line of its own) and USER_FUN1 and USER_FUN2% read
// and write the program's variables by name.
#include "console/user_functions.h"

#include <cstring>
#include <iostream>

using namespace yb_charspace;

// Implements the console's demonstration functions and the errors they raise. The engine calls the
// registered callbacks with counted descriptors, value arrays and packed texts; USER_FUN1 to
// USER_FUN4 pass these to one shared printer, and USER_FUN1 then writes program variables and
// reads them back, throwing example_usererror with a different code for each failed step. A code
// is an index into this table, so inserting or reordering entries would attach the wrong message
// to a thrown code. USER_FUN1 also needs USER_FUN2% registered, because one of its array reads
// calls it.
const char* const user_error_messages[user_error_message_count] = {
    "End program OK",
    "Error name var in writevar",
    "Error name var in readvar",
    "Not equal read and write var",
    "Error name array in writevar",
    "Error name array in readvar",
    "Not equal read and write element of array",
    "Error ident var",
    "Error ident array",
    "Error size array",
    "Error name var in string writevar",
    "Error name operator in set break before/after mode",
    "stop message",
};

std::ostream& example_usererror::print(std::ostream& stream, const char* const* messages) const {
    // The code indexes the caller's table directly, so messages must have an entry for it; code 1
    // with user_error_messages prints "Error name var in writevar".
    stream << '\n' << messages[code_] << "\n\ncode error= " << code_ << '\n';
    return stream;
}

std::int32_t example_usererror::code() const { return code_; }

const char* user_error_message(std::int32_t code) {
    // Codes 0 to 12 have an entry; -1 or 13 takes the other branch, so the result is never null.
    return code >= 0 && code < user_error_message_count ? user_error_messages[code] : "";
}

example_usererror::~example_usererror() = default;

namespace {

// The texts follow each other, each ending in a NUL.
const char* next_text(const char* text) { return text + std::strlen(text) + 1; }

// Floats in the text PRINT gives them.
const char* float_text(float value, char (&text)[number_text_size]) {
    // The result points into the caller's buffer, so it holds only until that buffer is filled
    // again.
    format_float(value, text);
    return text;
}

// Element 0 of each descriptor array is a count and the descriptors follow from element 1, while
// the value arrays start at 0. With a count of 2, the float loop prints descrf[1] beside parf[0],
// then descrf[2] beside parf[1].
void print_parameters(const char* partext, const std::int32_t* descrf, const std::int32_t* descri,
                      const std::int32_t* descrc, const float* parf, const std::int32_t* pari, const char* parc) {
    std::ostream& out = std::cout;
    const std::int32_t nf = descrf[0], ni = descri[0], nc = descrc[0];
    const std::int32_t all = nf + ni + nc;
    out << "\nNumber all parameters=" << all;
    const char* text = partext;
    // Only the counts stop this walk: 1 float, 2 integers and 1 text mean that partext must hold
    // four texts.
    for (std::int32_t i = 0; i < all; ++i, text = next_text(text)) out << "\n---string " << i << " ---> " << text;
    out << "\nNumber flo   parameters=" << nf;
    out << "\nNumber int   parameters=" << ni;
    out << "\nNumber char* parameters=" << nc;
    char number[number_text_size];
    for (std::int32_t k = 0; k < nf; ++k)
        out << "\ndescrf(" << k + 1 << ")=" << descrf[k + 1] << " parf(" << k
            << ")=" << float_text(parf[k], number);
    for (std::int32_t k = 0; k < ni; ++k)
        out << "\ndescri(" << k + 1 << ")=" << descri[k + 1] << " pari(" << k << ")=" << pari[k];
    for (std::int32_t k = 0; k < nc; ++k) out << "\ndescrc(" << k + 1 << ")=" << descrc[k + 1];
    text = parc;
    for (std::int32_t i = 0; i < nc; ++i, text = next_text(text)) out << "\n---string " << i << " ---> " << text;
}

// Exercises every host access operation on the program's VARFORUSERFUN1 and
// its three-dimensional float array ARRAYFORUSERFUN1.
float user_fun1(yb_ybasic* engine, const char* partext, const std::int32_t* descrf, const std::int32_t* descri,
                const std::int32_t* descrc, const float* parf, const std::int32_t* pari, const char* parc) {
    std::cout << "\nWork flo userfun";
    print_parameters(partext, descrf, descri, descrc, parf, pari, parc);
    const float written = 3.62f;

    if (!engine->writevar("VARFORUSERFUN1", written)) throw example_usererror(1);
    float read = 0.0f;
    if (!engine->readvar("VARFORUSERFUN1", read)) throw example_usererror(2);
    // Exact equality works here because the same float goes in and comes back with no arithmetic
    // on it in this function.
    if (read != written) throw example_usererror(3);

    // Both texts name the element (2, 3, 1); the second one's index
    // expression calls USER_FUN2%, which returns 3.
    if (!engine->writevar("ARRAYFORUSERFUN1(1+1,5-2,1)", written)) throw example_usererror(4);
    // Evaluating this index runs user_fun2 while this function is still active, so its printout
    // lands in the middle of this one's and jjj$ is written before the element is read.
    if (!engine->readvar("ARRAYFORUSERFUN1(USER_FUN2%()-1,3,1)", read)) throw example_usererror(5);
    if (read != written) throw example_usererror(6);

    if (engine->identvar("VARFORUSERFUN1") != type_float) throw example_usererror(7);
    if (engine->identarray("ARRAYFORUSERFUN1") != type_float) throw example_usererror(8);
    std::uint32_t count = 0;
    // The count comes back through the reference and bounds the loop over sizes below.
    const std::uint32_t* sizes = engine->sizearray("ARRAYFORUSERFUN1", count);
    if (sizes == nullptr) throw example_usererror(9);
    std::cout << "\nsize of array:" << count;
    for (std::uint32_t i = 0; i < count; ++i) std::cout << " dim(" << i << ")=" << sizes[i];
    return 1.123f;
}

std::int32_t user_fun2(yb_ybasic* engine, const char* partext, const std::int32_t* descrf,
                       const std::int32_t* descri, const std::int32_t* descrc, const float* parf,
                       const std::int32_t* pari, const char* parc) {
    std::cout << "\nWork int userfun";
    // The write comes before the printout, so a refused one leaves with code 10 and no parameters
    // are listed.
    if (!engine->writevar("jjj$", "this is string for print syscall")) throw example_usererror(10);
    print_parameters(partext, descrf, descri, descrc, parf, pari, parc);
    // user_fun1 relies on this value: 3 - 1 gives the first index 2 of the element it has just
    // written.
    return 3;
}

// A new text that the engine releases after copying it (nodelete 0).
const char* user_fun3(yb_ybasic* engine, const char* partext, const std::int32_t* descrf,
                      const std::int32_t* descri, const std::int32_t* descrc, const float* parf,
                      const std::int32_t* pari, const char* parc) {
    std::cout << "\nWork char userfun and delete";
    // A null engine is reported but does not end the call, since nothing below uses the pointer.
    if (engine == nullptr) std::cout << "\nerror";
    print_parameters(partext, descrf, descri, descrc, parf, pari, parc);
    return make_result_text("string from userfun3");
}

// A constant text that the engine copies and never releases (nodelete 1).
const char* user_fun4(yb_ybasic* engine, const char* partext, const std::int32_t* descrf,
                      const std::int32_t* descri, const std::int32_t* descrc, const float* parf,
                      const std::int32_t* pari, const char* parc) {
    std::cout << "\nWork char userfun without delete";
    if (engine == nullptr) std::cout << "\nerror";
    print_parameters(partext, descrf, descri, descrc, parf, pari, parc);
    return "string from userfun4";
}

// Lets a program learn that it runs under the console.
std::int32_t console_version_flag(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*,
                                  const std::int32_t*, const float*, const std::int32_t*, const char*) {
    return 1;
}

}  // namespace

void register_user_functions(yb_ybasic& engine) {
    engine.add_apif("USER_FUN1", user_fun1);
    engine.add_apii("USER_FUN2%", user_fun2);
    // The last argument must match how the callback makes its text: 0 for one from
    // make_result_text, 1 for a literal, which must not be released.
    engine.add_apic("USER_FUN3", user_fun3, 0);
    engine.add_apic("USER_FUN4", user_fun4, 1);
    engine.add_apii("CONSOLE_VERSION_FLAG%", console_version_flag);
}
