// The function registry: registration of host callbacks by name in the
// engine's functions table, and the call protocol that hands an argument
// record to a callback and wraps its result in a new value.
#include <memory>
#include <string>

#include "engine/yb_engine.h"
#include "lexer/yb_callargs.h"
#include "values/yb_values.h"

namespace yb_charspace {

yb_api::~yb_api() = default;

namespace {

// Flat copies of the record's two texts for the duration of one call. A record
// that was never built stands for a call without arguments.
struct call_texts {
    std::string partext;
    std::string parc;
    std::int32_t empty_descriptor[1] = {0};
    float no_floats[1] = {0.0f};
    std::int32_t no_ints[1] = {0};

    explicit call_texts(const yb_callargs& args) {
        if (args.partext != nullptr) partext = *args.partext;
        if (args.parc != nullptr) parc = *args.parc;
        // Both texts end with an extra NUL after their last entry; an empty
        // list is that NUL alone, which c_str() already provides.
    }
    const std::int32_t* descrf(const yb_callargs& a) const { return a.descrf ? a.descrf : empty_descriptor; }
    const std::int32_t* descri(const yb_callargs& a) const { return a.descri ? a.descri : empty_descriptor; }
    const std::int32_t* descrc(const yb_callargs& a) const { return a.descrc ? a.descrc : empty_descriptor; }
    const float* parf(const yb_callargs& a) const { return a.parf ? a.parf : no_floats; }
    const std::int32_t* pari(const yb_callargs& a) const { return a.pari ? a.pari : no_ints; }
};

// A callback must leave the caller's result slot alone: it is filled only
// with the wrapped result.
void check_slot_clear(yb_var** result) {
    if (*result != nullptr) throw_error(err_slot_not_clear_function);
}

}  // namespace

void yb_apif::call(yb_ybasic* engine, yb_callargs& args, yb_var** result) {
    const call_texts texts(args);
    const float value = callback(engine, texts.partext.c_str(), texts.descrf(args), texts.descri(args),
                                 texts.descrc(args), texts.parf(args), texts.pari(args),
                                 texts.parc.c_str());
    check_slot_clear(result);
    store_value(result, new yb_float(value));
    free_call_args(args);
}

void yb_apii::call(yb_ybasic* engine, yb_callargs& args, yb_var** result) {
    const call_texts texts(args);
    const std::int32_t value = callback(engine, texts.partext.c_str(), texts.descrf(args),
                                        texts.descri(args), texts.descrc(args), texts.parf(args),
                                        texts.pari(args), texts.parc.c_str());
    check_slot_clear(result);
    store_value(result, new yb_int(value));
    free_call_args(args);
}

void yb_apic::call(yb_ybasic* engine, yb_callargs& args, yb_var** result) {
    const call_texts texts(args);
    const char* text = callback(engine, texts.partext.c_str(), texts.descrf(args), texts.descri(args),
                                texts.descrc(args), texts.parf(args), texts.pari(args),
                                texts.parc.c_str());
    // With nodelete 0 the text is ours from here on: released once, after it
    // has been copied, or on the way out of an error.
    std::unique_ptr<const char[]> owned(nodelete == 0 ? text : nullptr);
    check_slot_clear(result);
    // A null text is the empty string; the copy keeps at most 4095 characters.
    store_value(result, text != nullptr ? new yb_str(text) : new yb_str());
    owned.reset();
    free_call_args(args);
}

bool yb_ybasic::register_function(yb_api* function) {
    std::unique_ptr<yb_api> fresh(function);
    yb_api* displaced = nullptr;
    try {
        // The old object of the same name leaves the table before the new one
        // goes in, and is destroyed only once the new one is in place.
        const bool replaced = functions.replace(fresh->view(), fresh.get(), &displaced);
        fresh.release();
        delete displaced;
        return replaced;
    } catch (...) {
        delete displaced;
        throw;
    }
}

// A null name or callback registers nothing: such a function could never be
// called safely.
bool yb_ybasic::add_apif(const char* name, yb_callback_float callback) {
    if (name == nullptr || callback == nullptr) return false;
    return register_function(new yb_apif(name, callback));
}

bool yb_ybasic::add_apii(const char* name, yb_callback_int callback) {
    if (name == nullptr || callback == nullptr) return false;
    return register_function(new yb_apii(name, callback));
}

bool yb_ybasic::add_apic(const char* name, yb_callback_string callback, std::int32_t nodelete) {
    if (name == nullptr || callback == nullptr) return false;
    return register_function(new yb_apic(name, callback, nodelete));
}

}  // namespace yb_charspace
