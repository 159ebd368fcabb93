// The function registry: registration of host callbacks by name in the
// engine's functions table, and the call protocol that hands an argument
// record to a callback (or a typed function's yb_args to its callable) and
// wraps its result in a new value.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/yb_engine.h"
#include "functions/yb_call.h"
#include "lexer/yb_callargs.h"
#include "values/yb_operand.h"
#include "values/yb_value_allocator.h"
#include "values/yb_values.h"

namespace yb_charspace {

yb_api::~yb_api() = default;

namespace {

// The callback's parameters for one call: the record's two texts (each
// already ends with the extra NUL after its last entry), which nothing
// changes while the callback runs, and its arrays. A record that was never
// built stands for a call without arguments.
struct call_parameters {
    const char* partext;
    const char* parc;
    const std::int32_t* descrf;
    const std::int32_t* descri;
    const std::int32_t* descrc;
    const float* parf;
    const std::int32_t* pari;

    explicit call_parameters(const yb_callargs& args)
        : partext(args.partext != nullptr ? args.partext->c_str() : ""),
          parc(args.parc != nullptr ? args.parc->c_str() : ""),
          descrf(args.descrf != nullptr ? args.descrf : no_arguments),
          descri(args.descri != nullptr ? args.descri : no_arguments),
          descrc(args.descrc != nullptr ? args.descrc : no_arguments),
          parf(args.parf != nullptr ? args.parf : no_floats),
          pari(args.pari != nullptr ? args.pari : no_arguments) {}

    template <class Callback>
    auto invoke(Callback callback, yb_ybasic* engine) const {
        return callback(engine, partext, descrf, descri, descrc, parf, pari, parc);
    }

    static constexpr std::int32_t no_arguments[1] = {0};
    static constexpr float no_floats[1] = {0.0f};
};

// A callback must leave the caller's result slot alone: it is filled only
// with the wrapped result.
void check_slot_clear(yb_var** result) {
    if (*result != nullptr) throw_error(err_slot_not_clear_function);
}

}  // namespace

void yb_api::call_operand(yb_ybasic* engine, yb_callargs& args, yb_operand& out) {
    yb_value_guard result;
    call(engine, args, result.slot());
    out.take(result.release());
}

// The number functions' results for an operand: the caller's slot is one no
// callback can reach, so it is empty still and needs no test. The result is
// charged to the budget as its value object was.
void yb_apif::call_operand(yb_ybasic* engine, yb_callargs& args, yb_operand& out) {
    const float value = call_parameters(args).invoke(callback, engine);
    require_number_room();
    out.number = float_number(value);
    free_call_args(args);
}

void yb_apii::call_operand(yb_ybasic* engine, yb_callargs& args, yb_operand& out) {
    const std::int32_t value = call_parameters(args).invoke(callback, engine);
    require_number_room();
    out.number = int_number(value);
    free_call_args(args);
}

void yb_apif::call(yb_ybasic* engine, yb_callargs& args, yb_var** result) {
    const float value = call_parameters(args).invoke(callback, engine);
    check_slot_clear(result);
    store_value(result, make_float(value));
    free_call_args(args);
}

void yb_apii::call(yb_ybasic* engine, yb_callargs& args, yb_var** result) {
    const std::int32_t value = call_parameters(args).invoke(callback, engine);
    check_slot_clear(result);
    store_value(result, make_int(value));
    free_call_args(args);
}

// The two halves of the nodelete 0 protocol: the host's text comes from
// new[] (make_result_text gives one), and yb_apic::call releases it.
char* make_result_text(const char* text) {
    if (text == nullptr) text = "";
    const std::size_t size = std::strlen(text) + 1;
    auto copy = std::make_unique<char[]>(size);
    std::memcpy(copy.get(), text, size);
    return copy.release();
}

void yb_apic::call(yb_ybasic* engine, yb_callargs& args, yb_var** result) {
    // Read before the callback runs, which may replace this function.
    const bool released = nodelete == 0;
    const char* text = call_parameters(args).invoke(callback, engine);
    // With nodelete 0 the text is ours from here on: released once, after it
    // has been copied, or on the way out of an error.
    std::unique_ptr<const char[]> owned(released ? text : nullptr);
    check_slot_clear(result);
    // A null text is the empty string. The C text is taken by the bounded
    // copy: at most max_text_chars (4095) characters, up to its first NUL.
    store_value(result, text != nullptr ? make_str(text) : make_str());
    owned.reset();
    free_call_args(args);
}

namespace {

yb_value_ptr make_value(float value) { return make_float(value); }
yb_value_ptr make_value(std::int32_t value) { return make_int(value); }
// The whole text; one no string value can hold (a NUL byte inside it) is
// error 2 rather than a string cut at the NUL.
yb_value_ptr make_value(const std::string& value) {
    if (!holds_as_string(value.data(), value.size())) throw_error(err_incompatible_operand);
    return make_str(static_cast<std::uint32_t>(value.size() + 1), value.c_str());
}

}  // namespace

template <class Result>
void yb_api_typed<Result>::call(yb_ybasic* engine, yb_callargs& args, yb_var** result) {
    const Result value = invoke(*engine, yb_args(args));
    check_slot_clear(result);
    store_value(result, make_value(value));
    free_call_args(args);
}

template <class Result>
void yb_api_typed<Result>::call_operand(yb_ybasic* engine, yb_callargs& args, yb_operand& out) {
    if constexpr (std::is_same_v<Result, float> || std::is_same_v<Result, std::int32_t>) {
        const Result value = invoke(*engine, yb_args(args));
        require_number_room();
        out.number = std::is_same_v<Result, float> ? float_number(static_cast<float>(value))
                                                   : int_number(static_cast<std::int32_t>(value));
        free_call_args(args);
    } else {
        yb_api::call_operand(engine, args, out);
    }
}

template class yb_api_typed<float>;
template class yb_api_typed<std::int32_t>;
template class yb_api_typed<std::string>;

bool returns_number(const yb_api& function) {
    return dynamic_cast<const yb_apif*>(&function) != nullptr ||
           dynamic_cast<const yb_apii*>(&function) != nullptr ||
           dynamic_cast<const yb_api_typed<float>*>(&function) != nullptr ||
           dynamic_cast<const yb_api_typed<std::int32_t>*>(&function) != nullptr;
}

void call_with_numbers(yb_parse_context& context, yb_api& function, const yb_number* arguments, std::int32_t count,
                       std::string_view texts, std::streamoff name_at, yb_operand& out) {
    // Pinned for the call: the function may replace itself.
    yb_function_pin pin(&function);
    yb_nesting_guard nesting(context.engine);
    yb_callargs args;
    build_number_call_args(args, arguments, count, texts);
    context.engine->check_stop();
    call_with_record(context, function, name_at,
                     [&context, &args, &out](yb_api& called) { called.call_operand(context.engine, args, out); });
}

bool yb_ybasic::register_function(std::unique_ptr<yb_api> fresh) {
    // Registrations are the host's, never charged, wherever they are made.
    const yb_meter_scope uncharged(nullptr);
    // The old object of the same name is handed back once the new one is in
    // place, and released here.
    std::unique_ptr<yb_api> displaced = functions.replace(std::move(fresh));
    const bool replaced = displaced != nullptr;
    yb_api::release(std::move(displaced));
    return replaced;
}

// A null name or callback registers nothing: such a function could never be
// called safely.
bool yb_ybasic::add_apif(const char* name, yb_callback_float callback) {
    if (name == nullptr || callback == nullptr) return false;
    return register_function(std::make_unique<yb_apif>(name, callback));
}

bool yb_ybasic::add_apii(const char* name, yb_callback_int callback) {
    if (name == nullptr || callback == nullptr) return false;
    return register_function(std::make_unique<yb_apii>(name, callback));
}

bool yb_ybasic::add_apic(const char* name, yb_callback_string callback, std::int32_t nodelete) {
    if (name == nullptr || callback == nullptr) return false;
    return register_function(std::make_unique<yb_apic>(name, callback, nodelete));
}

}  // namespace yb_charspace
