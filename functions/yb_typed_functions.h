// Typed host functions: any callable of the host's (a lambda with captures, a
// function object, a function pointer), called with the engine and the call's
// arguments in call order and returning a float, an int or a string. The
// function object registered under the name owns the callable.
#ifndef YBASIC_FUNCTIONS_YB_TYPED_FUNCTIONS_H
#define YBASIC_FUNCTIONS_YB_TYPED_FUNCTIONS_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "../lexer/yb_callargs.h"
#include "../values/yb_values.h"
#include "yb_functions.h"

namespace yb_charspace {

// The arguments of one call, by their position in the call (0 to size() - 1).
// Valid only during the call: a callable copies what it wants to keep. Every
// accessor but type raises error 23 (err_builtin_parameters), as the
// built-ins do, for a position that is no argument or an argument of the
// wrong kind.
class yb_args {
public:
    explicit yb_args(const yb_callargs& record);
    yb_args(const yb_args&) = delete;
    yb_args& operator=(const yb_args&) = delete;

    // The number of arguments.
    std::int32_t size() const { return count_; }
    // The argument's type code, as identvar gives it: 0 float, 1 int,
    // 2 string; 3 for a position that is no argument.
    std::int32_t type(std::int32_t k) const {
        if (static_cast<std::uint32_t>(k) >= static_cast<std::uint32_t>(count_)) return 3;
        return single_ >= 0 ? single_ : type_[k];
    }
    // A float or an int argument, as a float.
    float number(std::int32_t k) const;
    // The same without an error: false, and `out` left alone, for a
    // position that holds no number.
    bool number_if(std::int32_t k, float& out) const {
        const std::int32_t kind = type(k);
        if (kind != type_float && kind != type_int) return false;
        const std::int32_t slot = single_ >= 0 ? k : slot_[k];
        out = kind == type_float ? parf_[slot] : int_to_float(pari_[slot]);
        return true;
    }
    // An int argument, or a float one converted as assigning it to an int
    // variable does (toward zero; NaN and values beyond the int range give
    // -2147483648).
    std::int32_t integer(std::int32_t k) const;
    // A string argument's characters (a NUL follows them).
    std::string_view text(std::int32_t k) const;
    // Any argument's source text as the program wrote it, with the blanks
    // around it (a NUL follows it).
    std::string_view source(std::int32_t k) const;

private:
    // The index among those of its type of the argument at position k, whose
    // type must be one of `kinds` (a bit per type code); error 23 otherwise.
    std::int32_t slot_of(std::int32_t k, unsigned kinds) const;
    // Finds where the entries of both text lists start, the first time a
    // text is asked for: most calls read none.
    void mark_texts() const;

    // Builds type_ and slot_ from the record's descriptors.
    void index_positions(const yb_callargs& record);

    std::int32_t count_ = 0;
    std::int32_t strings_ = 0;
    // The type code of every argument when all have one type and stand in
    // the record in call order (the k-th of the type at position k), as in
    // most calls: the tables below are then left unfilled. -1 otherwise.
    std::int32_t single_ = -1;
    // By position, for the first count_ positions: the argument's type code,
    // and its index among those of its type (into parf, pari, or the string
    // offsets below).
    std::uint8_t type_[max_call_arguments];
    std::uint8_t slot_[max_call_arguments];
    const float* parf_;
    const std::int32_t* pari_;
    const char* partext_;
    const char* parc_;
    // Where each text starts in partext (by position) and in parc (by string
    // index); one more entry marks the end of the last. Set by mark_texts.
    mutable bool marked_ = false;
    mutable std::uint32_t source_at_[max_call_arguments + 1];
    mutable std::uint32_t text_at_[max_call_arguments + 1];
};

// A registered function whose result the host's callable computes from a
// yb_args; `call` wraps it as yb_apif, yb_apii and yb_apic wrap theirs.
template <class Result>
class yb_api_typed : public yb_api {
public:
    explicit yb_api_typed(const char* name) : yb_api(name) {}
    void call(yb_ybasic* engine, yb_callargs& args, yb_var** result) final;
    void call_operand(yb_ybasic* engine, yb_callargs& args, yb_operand& out) final;

protected:
    virtual Result invoke(yb_ybasic& engine, const yb_args& args) = 0;
};

extern template class yb_api_typed<float>;
extern template class yb_api_typed<std::int32_t>;
extern template class yb_api_typed<std::string>;

// The function object holding one host callable; destroying it destroys the
// callable and what it captured.
template <class Result, class Callable>
class yb_api_callable final : public yb_api_typed<Result> {
public:
    yb_api_callable(const char* name, Callable callable)
        : yb_api_typed<Result>(name), callable_(std::move(callable)) {}

private:
    Result invoke(yb_ybasic& engine, const yb_args& args) override {
        using returned = std::invoke_result_t<Callable&, yb_ybasic&, const yb_args&>;
        if constexpr (std::is_same_v<Result, std::string> && std::is_convertible_v<returned, const char*>) {
            // A C text; a null one is the empty string, as for add_apic.
            const char* text = std::invoke(callable_, engine, args);
            return text != nullptr ? std::string(text) : std::string();
        } else {
            return static_cast<Result>(std::invoke(callable_, engine, args));
        }
    }

    Callable callable_;
};

namespace typed_function_detail {

template <class T>
struct is_std_function : std::false_type {};
template <class Signature>
struct is_std_function<std::function<Signature>> : std::true_type {};

// False for a null function pointer or an empty std::function: such a
// function could never be called. Other callables are never empty.
template <class F>
bool holds_callable(const F& function) {
    if constexpr (std::is_pointer_v<F> || std::is_member_pointer_v<F> || is_std_function<F>::value)
        return static_cast<bool>(function);
    else
        return true;
}

template <class Result, class F>
constexpr bool check_callable() {
    static_assert(std::is_invocable_v<F&, yb_ybasic&, const yb_args&>,
                  "a typed host function is called as function(yb_ybasic&, const yb_args&)");
    using returned = std::invoke_result_t<F&, yb_ybasic&, const yb_args&>;
    static_assert(std::is_convertible_v<returned, Result>,
                  "the callable's result must convert to the function's result type");
    static_assert(!std::is_same_v<Result, std::int32_t> || std::is_integral_v<std::decay_t<returned>>,
                  "an int function returns an integer (convert a float explicitly)");
    return true;
}

}  // namespace typed_function_detail

}  // namespace yb_charspace

#endif
