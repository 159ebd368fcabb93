// Registered functions: a name bound to a host callback of the eight-parameter
// signature, with a float, integer or string result.
#ifndef YBASIC_FUNCTIONS_YB_FUNCTIONS_H
#define YBASIC_FUNCTIONS_YB_FUNCTIONS_H

#include <cstdint>
#include <memory>

#include "../engine/yb_callbacks.h"
#include "../storage/yb_containers.h"

namespace yb_charspace {

class yb_callargs;
class yb_operand;
class yb_var;

class yb_api : public yb_type_name {
public:
    explicit yb_api(const char* name) : yb_type_name(name) {}
    yb_api(const yb_api&) = delete;
    yb_api& operator=(const yb_api&) = delete;
    // Passes the record's parts to the callback, wraps the result in a new value
    // stored into the empty result slot, and destroys the record.
    virtual void call(yb_ybasic* engine, yb_callargs& args, yb_var** result) = 0;
    // The same call for an expression's operand, which nothing but the
    // caller can reach: a number result is left in it as a number, with no
    // value object made; any other result as its object.
    virtual void call_operand(yb_ybasic* engine, yb_callargs& args, yb_operand& out);
    virtual ~yb_api();
    // True for a built-in whose value depends on its arguments alone: calling
    // it again changes nothing, so a stop may still be taken inside the
    // statement after it (see yb_paused_statements).
    bool effect_free = false;
    // True for the built-in LEN%: a call of it on one string scalar or
    // literal is answered by the evaluator from the string where it is.
    bool length_in_place = false;

    // Disposes of an object the functions table has let go of: at once, or,
    // while calls of it are in progress, when the last of them returns (the
    // calls' pins then own it).
    static void release(std::unique_ptr<yb_api> function) {
        if (function != nullptr && function->calls_in_progress_ > 0) function.release()->retired_ = true;
    }

private:
    friend class yb_function_pin;
    // A callback may replace the very function being called (or one whose
    // argument list is being read); the object must outlive those calls.
    std::int32_t calls_in_progress_ = 0;
    bool retired_ = false;
};

// Keeps a function object alive from the moment a call finds it until the
// call has returned, normally or by an exception.
class yb_function_pin {
public:
    explicit yb_function_pin(yb_api* function) : function_(function) { ++function_->calls_in_progress_; }
    yb_function_pin(const yb_function_pin&) = delete;
    yb_function_pin& operator=(const yb_function_pin&) = delete;
    ~yb_function_pin() {
        // A retired function is owned by the calls' pins: the last one destroys it.
        if (--function_->calls_in_progress_ == 0 && function_->retired_) {
            const std::unique_ptr<yb_api> last(function_);
        }
    }
    yb_api* operator->() const { return function_; }
    yb_api& operator*() const { return *function_; }

private:
    yb_api* function_;
};

class yb_apif final : public yb_api {
public:
    yb_callback_float callback;
    yb_apif(const char* name, yb_callback_float cb) : yb_api(name), callback(cb) {}
    void call(yb_ybasic* engine, yb_callargs& args, yb_var** result) override;
    void call_operand(yb_ybasic* engine, yb_callargs& args, yb_operand& out) override;
};

class yb_apii final : public yb_api {
public:
    yb_callback_int callback;
    yb_apii(const char* name, yb_callback_int cb) : yb_api(name), callback(cb) {}
    void call(yb_ybasic* engine, yb_callargs& args, yb_var** result) override;
    void call_operand(yb_ybasic* engine, yb_callargs& args, yb_operand& out) override;
};

class yb_apic final : public yb_api {
public:
    yb_callback_string callback;
    // 0: the engine releases the returned text with delete[] after copying it.
    std::int32_t nodelete;
    yb_apic(const char* name, yb_callback_string cb, std::int32_t no_delete)
        : yb_api(name), callback(cb), nodelete(no_delete) {}
    void call(yb_ybasic* engine, yb_callargs& args, yb_var** result) override;
};

// Registers the eighteen built-in functions, in their fixed order.
void register_builtins(yb_ybasic& engine);

// Registers the standard library's string, number and file functions (MID$,
// LEFT$, ..., EOF%); a function a host registered under one of its names is
// replaced.
void register_standard_library(yb_ybasic& engine);

struct yb_number;
// A built-in's value for its one number argument (an int argument as the
// float the call converts it to), computed by the code its callback uses.
using yb_number_builtin = yb_number (*)(float argument);
// The compiled form of the function when it is one of the engine's own
// built-ins whose value depends on its one number argument alone (ABS, SIN,
// COS, ATN, SQR, EXP, LOG, LOG10, INT%, SGN%), told by its callback; null for
// every other function: RND, the string functions, a host's own.
yb_number_builtin number_builtin(const yb_api* function);
// True for the built-in LEN%, told by its callback as number_builtin tells its own.
bool is_length_builtin(const yb_api* function);
// The function's value is a number (a float or an integer function, a
// host's or a built-in).
bool returns_number(const yb_api& function);

}  // namespace yb_charspace

#endif
