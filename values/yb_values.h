// Value classes: int, float and string heap objects whose arithmetic,
// assignment and comparison go through a double dispatch of 39 virtual
// operations. A binary operation writes its result into the operand that
// already has the result's class and returns it; the caller deletes the other.
#ifndef YBASIC_VALUES_YB_VALUES_H
#define YBASIC_VALUES_YB_VALUES_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "../engine/yb_errors.h"
#include "../storage/yb_containers.h"

namespace yb_charspace {

class yb_callargs;
class yb_stream_base;

// Relation codes of compare, as IF builds them and FOR/NEXT use them.
enum yb_relation : std::int32_t {
    rel_less = 0,
    rel_greater = 1,
    rel_equal = 2,
    rel_less_equal = 3,
    rel_greater_equal = 4,
    rel_not_equal = 5
};

// Type codes returned by type_code (and by host access).
enum yb_type_code : std::int32_t { type_float = 0, type_int = 1, type_string = 2, type_none = 3 };

// Float-to-int conversions with a defined result: values outside the 32-bit
// range and NaN give the most negative int; others truncate toward zero.
std::int32_t float_to_int(double value);

// --- Number arithmetic --------------------------------------------------------
// The one copy of every number rule: the value classes and the evaluator's
// direct path for numbers both compute through these.

// 32-bit two's-complement arithmetic: computed in unsigned, so it wraps.
inline std::int32_t int_wrap(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }
inline std::int32_t int_add(std::int32_t a, std::int32_t b) {
    return int_wrap(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t int_subtract(std::int32_t a, std::int32_t b) {
    return int_wrap(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t int_mul(std::int32_t a, std::int32_t b) {
    return int_wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int32_t int_negate(std::int32_t a) { return int_subtract(0, a); }
inline std::int32_t int_div(std::int32_t a, std::int32_t b) {
    // The evaluator tests for a zero divisor first; this keeps the operation
    // defined for any other caller.
    if (b == 0) throw_error(err_divide_by_zero);
    if (b == -1) return int_negate(a);  // INT_MIN / -1 wraps to INT_MIN
    return a / b;
}
// Every operation with a float operand: computed in double, rounded to float.
inline float float_add(double a, double b) { return static_cast<float>(a + b); }
inline float float_subtract(double a, double b) { return static_cast<float>(a - b); }
inline float float_mul(double a, double b) { return static_cast<float>(a * b); }
inline float float_div(double a, double b) { return static_cast<float>(a / b); }
inline float float_pow(double a, double b) { return static_cast<float>(std::pow(a, b)); }
// The power of two ints: the float power, then truncated.
inline std::int32_t int_pow(std::int32_t a, std::int32_t b) {
    return float_to_int(float_pow(static_cast<double>(a), static_cast<double>(b)));
}
inline float int_to_float(std::int32_t a) { return static_cast<float>(a); }

[[noreturn]] void throw_bad_relation();

// Numeric relations on the exact values; every relation with a NaN is false
// except "<>".
template <class T>
inline bool relate(T a, T b, std::int32_t relation) {
    switch (relation) {
        case rel_less: return a < b;
        case rel_greater: return a > b;
        case rel_equal: return a == b;
        case rel_less_equal: return a <= b;
        case rel_greater_equal: return a >= b;
        case rel_not_equal: return !(a == b);
        default: break;
    }
    throw_bad_relation();
}

// A number held by value, as the evaluator computes with it while no string
// is involved: an int, or a float when is_float is set.
struct yb_number {
    bool is_float;
    std::int32_t i;
    float f;
};

inline yb_number int_number(std::int32_t v) { return {false, v, 0.0f}; }
inline yb_number float_number(float v) { return {true, 0, v}; }
inline double number_as_double(yb_number n) { return n.is_float ? double(n.f) : double(n.i); }

// The binary operations with the classes' promotion: two ints give an int,
// any float operand gives the float result of the double computation.
inline yb_number number_add(yb_number a, yb_number b) {
    if (!a.is_float && !b.is_float) return int_number(int_add(a.i, b.i));
    return float_number(float_add(number_as_double(a), number_as_double(b)));
}
inline yb_number number_subtract(yb_number a, yb_number b) {
    if (!a.is_float && !b.is_float) return int_number(int_subtract(a.i, b.i));
    return float_number(float_subtract(number_as_double(a), number_as_double(b)));
}
inline yb_number number_mul(yb_number a, yb_number b) {
    if (!a.is_float && !b.is_float) return int_number(int_mul(a.i, b.i));
    return float_number(float_mul(number_as_double(a), number_as_double(b)));
}
inline yb_number number_div(yb_number a, yb_number b) {
    if (!a.is_float && !b.is_float) return int_number(int_div(a.i, b.i));
    return float_number(float_div(number_as_double(a), number_as_double(b)));
}
inline yb_number number_pow(yb_number a, yb_number b) {
    if (!a.is_float && !b.is_float) return int_number(int_pow(a.i, b.i));
    return float_number(float_pow(number_as_double(a), number_as_double(b)));
}
inline yb_number number_negate(yb_number a) {
    return a.is_float ? float_number(-a.f) : int_number(int_negate(a.i));
}
inline bool number_is_zero(yb_number a) { return a.is_float ? a.f == 0.0f : a.i == 0; }
// Two ints compare as ints, two floats as floats, a mix in double.
inline bool number_relate(yb_number a, yb_number b, std::int32_t relation) {
    if (!a.is_float && !b.is_float) return relate(a.i, b.i, relation);
    if (a.is_float && b.is_float) return relate(a.f, b.f, relation);
    return relate(number_as_double(a), number_as_double(b), relation);
}
// The number as an int value takes it (get_int, an int target of assign).
inline std::int32_t number_to_int(yb_number a) { return a.is_float ? float_to_int(a.f) : a.i; }
// The number as a float value takes it (get_float, a float target of assign).
inline float number_to_float(yb_number a) { return a.is_float ? a.f : int_to_float(a.i); }

class yb_var {
public:
    // The first 28 operations: seven groups of four. The fourth of each group
    // is the entry point, called on the left operand (the target, for assign);
    // it calls the group's operation for its own class on the right operand.
    virtual yb_var* add_str(yb_var* left) = 0;
    virtual yb_var* add_int(yb_var* left) = 0;
    virtual yb_var* add_float(yb_var* left) = 0;
    virtual yb_var* add(yb_var* right) = 0;
    virtual yb_var* subtract_str(yb_var* left) = 0;
    virtual yb_var* subtract_int(yb_var* left) = 0;
    virtual yb_var* subtract_float(yb_var* left) = 0;
    virtual yb_var* subtract(yb_var* right) = 0;
    virtual yb_var* mul_str(yb_var* left) = 0;
    virtual yb_var* mul_int(yb_var* left) = 0;
    virtual yb_var* mul_float(yb_var* left) = 0;
    virtual yb_var* mul(yb_var* right) = 0;
    virtual yb_var* div_str(yb_var* left) = 0;
    virtual yb_var* div_int(yb_var* left) = 0;
    virtual yb_var* div_float(yb_var* left) = 0;
    virtual yb_var* div(yb_var* right) = 0;
    virtual yb_var* pow_str(yb_var* left) = 0;
    virtual yb_var* pow_int(yb_var* left) = 0;
    virtual yb_var* pow_float(yb_var* left) = 0;
    virtual yb_var* pow(yb_var* right) = 0;
    virtual yb_var* assign_str(yb_var* target) = 0;
    virtual yb_var* assign_int(yb_var* target) = 0;
    virtual yb_var* assign_float(yb_var* target) = 0;
    virtual yb_var* assign(yb_var* value) = 0;
    virtual bool compare_str(yb_var* left, std::int32_t relation) = 0;
    virtual bool compare_int(yb_var* left, std::int32_t relation) = 0;
    virtual bool compare_float(yb_var* left, std::int32_t relation) = 0;
    virtual bool compare(yb_var* right, std::int32_t relation) = 0;
    virtual yb_var* negate() = 0;
    virtual bool is_zero() = 0;
    virtual yb_var* clone() = 0;
    virtual std::int32_t type_code() = 0;
    // Raises error 81 when the adapter is null or its stream is not good.
    virtual void print(yb_stream_base* out) = 0;
    virtual void add_to_callargs(yb_callargs* args, std::int32_t position) = 0;
    virtual ~yb_var();
    virtual void get_str(const char*& out) = 0;
    virtual void get_int(std::int32_t& out) = 0;
    virtual void get_float(float& out) = 0;
    virtual std::uint32_t size() = 0;

    // type_int for a yb_int, type_float for a yb_float, type_none for every
    // other class: lets the evaluator reach a number without a virtual call.
    std::int32_t number_class() const { return number_class_; }

protected:
    yb_var() = default;
    explicit yb_var(std::int32_t number_class) : number_class_(number_class) {}

private:
    std::int32_t number_class_ = type_none;
};

class yb_int final : public yb_var {
public:
    std::int32_t value;

    explicit yb_int(std::int32_t v = 0) : yb_var(type_int), value(v) {}
    explicit yb_int(const char* number_text);
    // Blocks are recycled through a per-thread free list (plain heap blocks in
    // a sanitizer build), so a value read rarely reaches the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    yb_var* add_str(yb_var* left) override;
    yb_var* add_int(yb_var* left) override;
    yb_var* add_float(yb_var* left) override;
    yb_var* add(yb_var* right) override;
    yb_var* subtract_str(yb_var* left) override;
    yb_var* subtract_int(yb_var* left) override;
    yb_var* subtract_float(yb_var* left) override;
    yb_var* subtract(yb_var* right) override;
    yb_var* mul_str(yb_var* left) override;
    yb_var* mul_int(yb_var* left) override;
    yb_var* mul_float(yb_var* left) override;
    yb_var* mul(yb_var* right) override;
    yb_var* div_str(yb_var* left) override;
    yb_var* div_int(yb_var* left) override;
    yb_var* div_float(yb_var* left) override;
    yb_var* div(yb_var* right) override;
    yb_var* pow_str(yb_var* left) override;
    yb_var* pow_int(yb_var* left) override;
    yb_var* pow_float(yb_var* left) override;
    yb_var* pow(yb_var* right) override;
    yb_var* assign_str(yb_var* target) override;
    yb_var* assign_int(yb_var* target) override;
    yb_var* assign_float(yb_var* target) override;
    yb_var* assign(yb_var* value) override;
    bool compare_str(yb_var* left, std::int32_t relation) override;
    bool compare_int(yb_var* left, std::int32_t relation) override;
    bool compare_float(yb_var* left, std::int32_t relation) override;
    bool compare(yb_var* right, std::int32_t relation) override;
    yb_var* negate() override;
    bool is_zero() override;
    yb_var* clone() override;
    std::int32_t type_code() override;
    void print(yb_stream_base* out) override;
    void add_to_callargs(yb_callargs* args, std::int32_t position) override;
    ~yb_int() override;
    void get_str(const char*& out) override;
    void get_int(std::int32_t& out) override;
    void get_float(float& out) override;
    std::uint32_t size() override;
};

class yb_float final : public yb_var {
public:
    float value;

    explicit yb_float(float v = 0.0f) : yb_var(type_float), value(v) {}
    explicit yb_float(const char* number_text);
    // Blocks are recycled through a per-thread free list (plain heap blocks in
    // a sanitizer build), so a value read rarely reaches the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    yb_var* add_str(yb_var* left) override;
    yb_var* add_int(yb_var* left) override;
    yb_var* add_float(yb_var* left) override;
    yb_var* add(yb_var* right) override;
    yb_var* subtract_str(yb_var* left) override;
    yb_var* subtract_int(yb_var* left) override;
    yb_var* subtract_float(yb_var* left) override;
    yb_var* subtract(yb_var* right) override;
    yb_var* mul_str(yb_var* left) override;
    yb_var* mul_int(yb_var* left) override;
    yb_var* mul_float(yb_var* left) override;
    yb_var* mul(yb_var* right) override;
    yb_var* div_str(yb_var* left) override;
    yb_var* div_int(yb_var* left) override;
    yb_var* div_float(yb_var* left) override;
    yb_var* div(yb_var* right) override;
    yb_var* pow_str(yb_var* left) override;
    yb_var* pow_int(yb_var* left) override;
    yb_var* pow_float(yb_var* left) override;
    yb_var* pow(yb_var* right) override;
    yb_var* assign_str(yb_var* target) override;
    yb_var* assign_int(yb_var* target) override;
    yb_var* assign_float(yb_var* target) override;
    yb_var* assign(yb_var* value) override;
    bool compare_str(yb_var* left, std::int32_t relation) override;
    bool compare_int(yb_var* left, std::int32_t relation) override;
    bool compare_float(yb_var* left, std::int32_t relation) override;
    bool compare(yb_var* right, std::int32_t relation) override;
    yb_var* negate() override;
    bool is_zero() override;
    yb_var* clone() override;
    std::int32_t type_code() override;
    void print(yb_stream_base* out) override;
    void add_to_callargs(yb_callargs* args, std::int32_t position) override;
    ~yb_float() override;
    void get_str(const char*& out) override;
    void get_int(std::int32_t& out) override;
    void get_float(float& out) override;
    std::uint32_t size() override;
};

class yb_str final : public yb_var {
public:
    // Always NUL-terminated; text.length counts the NUL (the empty string has 1).
    // A join may leave room after the NUL (see capacity); code that replaces
    // text.data outside this class must call forget_room.
    yb_text_store text;

    yb_str();                                         // the empty string
    yb_str(std::uint32_t count, const char* bytes);   // exactly count bytes, NUL included
    explicit yb_str(const char* text_with_nul);       // the bounded copy

    yb_var* add_str(yb_var* left) override;
    yb_var* add_int(yb_var* left) override;
    yb_var* add_float(yb_var* left) override;
    yb_var* add(yb_var* right) override;
    yb_var* subtract_str(yb_var* left) override;
    yb_var* subtract_int(yb_var* left) override;
    yb_var* subtract_float(yb_var* left) override;
    yb_var* subtract(yb_var* right) override;
    yb_var* mul_str(yb_var* left) override;
    yb_var* mul_int(yb_var* left) override;
    yb_var* mul_float(yb_var* left) override;
    yb_var* mul(yb_var* right) override;
    yb_var* div_str(yb_var* left) override;
    yb_var* div_int(yb_var* left) override;
    yb_var* div_float(yb_var* left) override;
    yb_var* div(yb_var* right) override;
    yb_var* pow_str(yb_var* left) override;
    yb_var* pow_int(yb_var* left) override;
    yb_var* pow_float(yb_var* left) override;
    yb_var* pow(yb_var* right) override;
    yb_var* assign_str(yb_var* target) override;
    yb_var* assign_int(yb_var* target) override;
    yb_var* assign_float(yb_var* target) override;
    yb_var* assign(yb_var* value) override;
    bool compare_str(yb_var* left, std::int32_t relation) override;
    bool compare_int(yb_var* left, std::int32_t relation) override;
    bool compare_float(yb_var* left, std::int32_t relation) override;
    bool compare(yb_var* right, std::int32_t relation) override;
    yb_var* negate() override;
    bool is_zero() override;
    yb_var* clone() override;
    std::int32_t type_code() override;
    void print(yb_stream_base* out) override;
    void add_to_callargs(yb_callargs* args, std::int32_t position) override;
    ~yb_str() override;
    void get_str(const char*& out) override;
    void get_int(std::int32_t& out) override;
    void get_float(float& out) override;
    std::uint32_t size() override;

    // The number of characters, as size gives it, without a call.
    std::uint32_t chars() const { return text.length ? text.length - 1 : 0; }
    // Bytes allocated at text.data: at least text.length.
    std::uint32_t capacity() const { return room_ > text.length ? room_ : text.length; }
    void forget_room() { room_ = 0; }

private:
    // What a join allocated at text.data, so that a chain of joins grows one
    // buffer; 0 when the allocation is exactly text.length.
    std::uint32_t room_ = 0;
};

// --- Numbers in value objects ---------------------------------------------------

// The number a yb_int or yb_float holds; false for every other class.
inline bool value_number(const yb_var* v, yb_number& out) {
    switch (v->number_class()) {
        case type_int: out = int_number(static_cast<const yb_int*>(v)->value); return true;
        case type_float: out = float_number(static_cast<const yb_float*>(v)->value); return true;
        default: return false;
    }
}

// Assigns a number into a yb_int or yb_float target in place, as assign does;
// false (nothing done) for every other class of target.
inline bool assign_number(yb_var* target, yb_number n) {
    switch (target->number_class()) {
        case type_int: static_cast<yb_int*>(target)->value = number_to_int(n); return true;
        case type_float: static_cast<yb_float*>(target)->value = number_to_float(n); return true;
        default: return false;
    }
}

inline yb_var* new_number_value(yb_number n) {
    if (n.is_float) return new yb_float(n.f);
    return new yb_int(n.i);
}

// left->compare(right, relation), without the dispatch for two numbers.
inline bool compare_values(yb_var* left, yb_var* right, std::int32_t relation) {
    yb_number a;
    yb_number b;
    if (value_number(left, a) && value_number(right, b)) return number_relate(a, b, relation);
    return left->compare(right, relation);
}

// --- Value slots ------------------------------------------------------------

// Stores a new value into an empty slot. A filled slot is an internal fault:
// the old value is destroyed, the slot emptied and error 78 raised.
// The slot owns `value` from the call on, so on that fault it is destroyed
// too; storing null into a filled slot just releases the old value.
void store_value(yb_var** slot, yb_var* value);

// Destroys the value a slot holds, if any, and empties the slot.
inline void release_slot(yb_var** slot) {
    delete *slot;
    *slot = nullptr;
}

// A temporary value holder that releases its value on every exit path.
class yb_value_guard {
public:
    yb_var* value = nullptr;

    yb_value_guard() = default;
    explicit yb_value_guard(yb_var* v) : value(v) {}
    yb_value_guard(const yb_value_guard&) = delete;
    yb_value_guard& operator=(const yb_value_guard&) = delete;
    ~yb_value_guard() { delete value; }

    yb_var** slot() { return &value; }
    yb_var* operator->() const { return value; }
    yb_var* release() {
        yb_var* v = value;
        value = nullptr;
        return v;
    }
};

// Applies a binary entry operation to the value in `result` and `right`,
// keeping the returned operand in `result` and destroying the other one.
// `right` is owned by the caller's guard until the operation has succeeded.
template <class Operation>
inline void combine_values(yb_var** result, yb_value_guard& right, Operation operation) {
    yb_var* kept = operation(*result, right.value);
    if (kept == *result) {
        delete right.release();
    } else {
        delete *result;
        *result = right.release();
    }
}

// n slots each holding one owned value, empty at first; the element store of
// arrays. Construction fails with error 59 when the storage cannot be had.
class yb_value_slots {
public:
    yb_var** slots = nullptr;
    std::uint32_t count = 0;

    explicit yb_value_slots(std::uint32_t n);
    yb_value_slots(const yb_value_slots&) = delete;
    yb_value_slots& operator=(const yb_value_slots&) = delete;
    ~yb_value_slots();
};

// --- Conversions and number texts ---------------------------------------------

// Longest text of write_float / write_int, NUL included.
constexpr std::size_t number_text_size = 48;

// The decimal text of an int; returns the number of characters.
std::size_t format_int(std::int32_t value, char* buffer);
// General notation with 6 significant digits, as default stream output of a
// float gives it (1234567.0 -> 1.23457e+06); returns the number of characters.
std::size_t format_float(float value, char* buffer);

void write_int(yb_stream_base* out, std::int32_t value);
void write_float(yb_stream_base* out, float value);

// Formatted extraction: leading white space, an optional sign, the longest
// numeric prefix. A text that does not start with a number that fits gives 0.
std::int32_t read_int(const char* text);
float read_float(const char* text);

// Inserts every byte of the string into the stream, one at a time.
void write_text(std::ostream& stream, const std::string& text);

}  // namespace yb_charspace

#endif
