// The built-in function library: eighteen ordinary callbacks that the engine
// registers at construction exactly as a host registers its own functions.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/yb_engine.h"
#include "values/yb_values.h"

namespace yb_charspace {

namespace {

// What the built-ins look at: the descriptors and the values. None of them
// uses the argument texts, and only RND (its own callback) uses the engine.
struct arguments {
    const std::int32_t* descrf;
    const std::int32_t* descri;
    const std::int32_t* descrc;
    const float* parf;
    const std::int32_t* pari;
    const char* parc;

    std::int32_t floats() const { return descrf[0]; }
    std::int32_t ints() const { return descri[0]; }
    std::int32_t strings() const { return descrc[0]; }
};

// Adapters from the eight-parameter callback to a built-in of one result type.
template <float (*F)(const arguments&)>
float float_callback(yb_ybasic*, const char*, const std::int32_t* descrf, const std::int32_t* descri,
                     const std::int32_t* descrc, const float* parf, const std::int32_t* pari, const char* parc) {
    return F({descrf, descri, descrc, parf, pari, parc});
}
template <std::int32_t (*F)(const arguments&)>
std::int32_t int_callback(yb_ybasic*, const char*, const std::int32_t* descrf, const std::int32_t* descri,
                          const std::int32_t* descrc, const float* parf, const std::int32_t* pari,
                          const char* parc) {
    return F({descrf, descri, descrc, parf, pari, parc});
}
template <const char* (*F)(const arguments&)>
const char* string_callback(yb_ybasic*, const char*, const std::int32_t* descrf, const std::int32_t* descri,
                            const std::int32_t* descrc, const float* parf, const std::int32_t* pari,
                            const char* parc) {
    return F({descrf, descri, descrc, parf, pari, parc});
}

// The "one number" rule: exactly one argument, a float or an int (the int
// converted to float); anything else is error 23.
float one_number(const arguments& a) {
    if (a.floats() + a.ints() + a.strings() != 1 || a.floats() + a.ints() != 1)
        throw_error(err_builtin_parameters);
    return a.floats() == 1 ? a.parf[0] : static_cast<float>(a.pari[0]);
}

// The string results are fresh copies that the engine releases (nodelete 0).
const char* fresh_copy(const std::string& text) { return make_result_text(text.c_str()); }

// The local calendar time now; false when the clock cannot be converted.
bool local_now(std::tm& out) {
    // The reentrant forms fill the caller's tm, so engines on several threads
    // never share the C library's static one.
    const std::time_t now = std::time(nullptr);
#if defined(_WIN32)
    return localtime_s(&out, &now) == 0;
#else
    return localtime_r(&now, &out) != nullptr;
#endif
}

std::string decimal(std::int32_t value) {
    char text[number_text_size];
    return std::string(text, format_int(value, text));
}

// --- float functions -------------------------------------------------------------

// A draw of 0 to 32767 from the engine's own generator, scaled to 0 .. 1 in
// double; the arguments are ignored.
float rnd(yb_ybasic* engine, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
          const float*, const std::int32_t*, const char*) {
    const std::int32_t draw = engine->draw_random();
    return static_cast<float>(static_cast<double>(draw) / static_cast<double>(random_draw_max));
}

// The functions of one number: the callback takes its argument by the "one
// number" rule, and a compiled statement calls the same function with the
// argument it computed (see number_builtin).
template <float (*F)(float)>
float float_of_one(const arguments& a) {
    return F(one_number(a));
}
template <std::int32_t (*F)(float)>
std::int32_t int_of_one(const arguments& a) {
    return F(one_number(a));
}

float abs_value(float x) { return std::fabs(x); }

// The mathematical functions compute in double and round to float; domain
// faults give the platform's not-a-number or infinity.
template <double (*F)(double)>
float math(float x) {
    return static_cast<float>(F(static_cast<double>(x)));
}

double math_sin(double x) { return std::sin(x); }
double math_cos(double x) { return std::cos(x); }
double math_atan(double x) { return std::atan(x); }
double math_sqrt(double x) { return std::sqrt(x); }
double math_exp(double x) { return std::exp(x); }
double math_log(double x) { return std::log(x); }
double math_log10(double x) { return std::log10(x); }

float str2float(const arguments& a) { return a.strings() > 0 ? read_float(a.parc) : 0.0f; }

// --- integer functions -----------------------------------------------------------

std::int32_t str2int(const arguments& a) { return a.strings() > 0 ? read_int(a.parc) : 0; }

// The ceiling; beyond the 32-bit range and for not-a-number the result is the
// most negative int.
std::int32_t ceiling(float x) { return float_to_int(static_cast<double>(std::ceil(x))); }

// Not-a-number is neither above nor equal to 0, so it gives -1.
std::int32_t sign(float x) {
    if (x > 0.0f) return 1;
    if (x == 0.0f) return 0;
    return -1;
}

// Bytes, not characters: a multi-byte character counts several times.
std::int32_t length(const arguments& a) {
    if (a.strings() < 1) throw_error(err_builtin_parameters);
    return static_cast<std::int32_t>(std::strlen(a.parc));
}

// --- string functions ------------------------------------------------------------

// Month-day-year without leading zeros.
const char* date_text(const arguments&) {
    std::tm now{};
    if (!local_now(now)) return fresh_copy("");
    return fresh_copy(decimal(now.tm_mon + 1) + "-" + decimal(now.tm_mday) + "-" + decimal(now.tm_year + 1900));
}

// Hour:minute:second without leading zeros, hours 0 to 23.
const char* clock_text(const arguments&) {
    std::tm now{};
    if (!local_now(now)) return fresh_copy("");
    return fresh_copy(decimal(now.tm_hour) + ":" + decimal(now.tm_min) + ":" + decimal(now.tm_sec));
}

// The text PRINT writes for the first float argument, else the first int one.
const char* d2str(const arguments& a) {
    char text[number_text_size];
    if (a.floats() > 0) return fresh_copy(std::string(text, format_float(a.parf[0], text)));
    if (a.ints() > 0) return fresh_copy(std::string(text, format_int(a.pari[0], text)));
    return fresh_copy("");
}

// "0x" and the 32-bit pattern of the first int argument in lower-case hex.
const char* d2hexstr(const arguments& a) {
    if (a.ints() < 1) return fresh_copy("");
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(a.pari[0]), 16);
    return fresh_copy("0x" + std::string(digits, end.ptr));
}

// The number built-ins: each callback beside the compiled form of the same
// function, which takes the argument as the float one_number gives.
template <float (*F)(float)>
yb_number compiled_float(float x) {
    return float_number(F(x));
}
template <std::int32_t (*F)(float)>
yb_number compiled_int(float x) {
    return int_number(F(x));
}

struct number_function {
    yb_callback_float float_callback;  // null for an int function
    yb_callback_int int_callback;      // null for a float function
    yb_number_builtin compiled;
};

template <float (*F)(float)>
constexpr number_function float_function() {
    return {float_callback<float_of_one<F>>, nullptr, compiled_float<F>};
}
template <std::int32_t (*F)(float)>
constexpr number_function int_function() {
    return {nullptr, int_callback<int_of_one<F>>, compiled_int<F>};
}

constexpr number_function abs_function = float_function<abs_value>();
constexpr number_function sin_function = float_function<math<math_sin>>();
constexpr number_function cos_function = float_function<math<math_cos>>();
constexpr number_function atn_function = float_function<math<math_atan>>();
constexpr number_function sqr_function = float_function<math<math_sqrt>>();
constexpr number_function exp_function = float_function<math<math_exp>>();
constexpr number_function log_function = float_function<math<math_log>>();
constexpr number_function log10_function = float_function<math<math_log10>>();
constexpr number_function ceiling_function = int_function<ceiling>();
constexpr number_function sign_function = int_function<sign>();

constexpr const number_function* number_functions[] = {
    &abs_function, &sin_function, &cos_function,   &atn_function,     &sqr_function,
    &exp_function, &log_function, &log10_function, &ceiling_function, &sign_function,
};

}  // namespace

bool is_length_builtin(const yb_api* function) {
    const auto* int_object = dynamic_cast<const yb_apii*>(function);
    return int_object != nullptr && int_object->callback == &int_callback<length>;
}

yb_number_builtin number_builtin(const yb_api* function) {
    // Told by the callback, not the name: a host's function under a
    // built-in's name is not one, and a built-in's callback under any name is.
    const auto* float_object = dynamic_cast<const yb_apif*>(function);
    const auto* int_object = float_object == nullptr ? dynamic_cast<const yb_apii*>(function) : nullptr;
    for (const number_function* candidate : number_functions) {
        if ((float_object != nullptr && candidate->float_callback == float_object->callback) ||
            (int_object != nullptr && candidate->int_callback == int_object->callback))
            return candidate->compiled;
    }
    return nullptr;
}

void register_builtins(yb_ybasic& engine) {
    engine.add_apif("RND", rnd);
    engine.add_apif("ABS", abs_function.float_callback);
    engine.add_apif("SIN", sin_function.float_callback);
    engine.add_apif("COS", cos_function.float_callback);
    engine.add_apif("ATN", atn_function.float_callback);
    engine.add_apif("SQR", sqr_function.float_callback);
    engine.add_apif("EXP", exp_function.float_callback);
    engine.add_apif("LOG", log_function.float_callback);
    engine.add_apif("LOG10", log10_function.float_callback);
    engine.add_apif("STR2FLOAT", float_callback<str2float>);
    engine.add_apii("STR2INT%", int_callback<str2int>);
    engine.add_apii("INT%", ceiling_function.int_callback);
    engine.add_apii("SGN%", sign_function.int_callback);
    engine.add_apii("LEN%", int_callback<length>);
    engine.add_apic("DAT$", string_callback<date_text>, 0);
    engine.add_apic("CLK$", string_callback<clock_text>, 0);
    engine.add_apic("D2STR$", string_callback<d2str>, 0);
    engine.add_apic("D2HEXSTR$", string_callback<d2hexstr>, 0);
    // RND draws from the generator; DAT$ and CLK$ read the clock.
    for (const char* name : {"ABS", "SIN", "COS", "ATN", "SQR", "EXP", "LOG", "LOG10", "STR2FLOAT", "STR2INT%",
                             "INT%", "SGN%", "LEN%", "D2STR$", "D2HEXSTR$"})
        engine.functions.find(c_text_view(name))->effect_free = true;
    engine.functions.find(c_text_view("LEN%"))->length_in_place = true;
}

}  // namespace yb_charspace
