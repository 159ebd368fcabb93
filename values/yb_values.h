// Value classes: int, float and string heap objects whose arithmetic,
// assignment and comparison go through a double dispatch of 39 virtual
// operations. A binary operation writes its result into the operand that
// already has the result's class and returns it; the caller destroys the other.
// Every value object is owned by a yb_value_ptr or by a slot; the factories
// and slot helpers below are the only code that makes or destroys one.
#ifndef YBASIC_VALUES_YB_VALUES_H
#define YBASIC_VALUES_YB_VALUES_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "../engine/yb_errors.h"
#include "../storage/yb_containers.h"

namespace yb_charspace {

class yb_callargs;
class yb_stream_base;
class yb_var;

// The owner of a value object. ~yb_var is virtual and the number classes'
// operator delete returns their blocks to the value allocator, so the default
// deleter is the right one for every class.
using yb_value_ptr = std::unique_ptr<yb_var>;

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

// The relation between two string texts, as compare_str decides it.
bool relate_texts(yb_text_view left, yb_text_view right, std::int32_t relation);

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

// Every operation of the value classes but the destructor, once, in
// declaration order: X(result, name, parameters, refusal, int, float, str).
// The last three say, for yb_int, yb_float and yb_str, whether the class
// defines the operation itself (1) or refuses it by raising `refusal` (0);
// `none` stands as the refusal of an operation that every class defines. The
// declarations, the refusing bodies and the entry points come from this list.
//
// The first 28 operations form seven groups of four. The fourth of each group
// is the entry point, called on the left operand (the target, for assign); it
// calls the group's operation for its own class on the right operand, which so
// runs knowing both classes.
#define YB_VALUE_OPERATIONS(X)                                                                      \
    X(yb_var*, add_str, (yb_var*), err_arithmetic_string, 0, 0, 1)                                  \
    X(yb_var*, add_int, (yb_var*), err_arithmetic_string, 1, 1, 0)                                  \
    X(yb_var*, add_float, (yb_var*), err_arithmetic_string, 1, 1, 0)                                \
    X(yb_var*, add, (yb_var*), none, 1, 1, 1)                                                       \
    X(yb_var*, subtract_str, (yb_var*), err_arithmetic_string, 0, 0, 0)                             \
    X(yb_var*, subtract_int, (yb_var*), err_arithmetic_string, 1, 1, 0)                             \
    X(yb_var*, subtract_float, (yb_var*), err_arithmetic_string, 1, 1, 0)                           \
    X(yb_var*, subtract, (yb_var*), none, 1, 1, 1)                                                  \
    X(yb_var*, mul_str, (yb_var*), err_arithmetic_string, 0, 0, 0)                                  \
    X(yb_var*, mul_int, (yb_var*), err_arithmetic_string, 1, 1, 0)                                  \
    X(yb_var*, mul_float, (yb_var*), err_arithmetic_string, 1, 1, 0)                                \
    X(yb_var*, mul, (yb_var*), none, 1, 1, 1)                                                       \
    X(yb_var*, div_str, (yb_var*), err_arithmetic_string, 0, 0, 0)                                  \
    X(yb_var*, div_int, (yb_var*), err_arithmetic_string, 1, 1, 0)                                  \
    X(yb_var*, div_float, (yb_var*), err_arithmetic_string, 1, 1, 0)                                \
    X(yb_var*, div, (yb_var*), none, 1, 1, 1)                                                       \
    X(yb_var*, pow_str, (yb_var*), err_arithmetic_string, 0, 0, 0)                                  \
    X(yb_var*, pow_int, (yb_var*), err_arithmetic_string, 1, 1, 0)                                  \
    X(yb_var*, pow_float, (yb_var*), err_arithmetic_string, 1, 1, 0)                                \
    X(yb_var*, pow, (yb_var*), none, 1, 1, 1)                                                       \
    X(yb_var*, assign_str, (yb_var*), err_arithmetic_string, 0, 0, 1)                               \
    X(yb_var*, assign_int, (yb_var*), err_arithmetic_string, 1, 1, 0)                               \
    X(yb_var*, assign_float, (yb_var*), err_arithmetic_string, 1, 1, 0)                             \
    X(yb_var*, assign, (yb_var*), none, 1, 1, 1)                                                    \
    X(bool, compare_str, (const yb_var*, std::int32_t) const, err_compare_string_number, 0, 0, 1)   \
    X(bool, compare_int, (const yb_var*, std::int32_t) const, err_compare_string_number, 1, 1, 0)   \
    X(bool, compare_float, (const yb_var*, std::int32_t) const, err_compare_string_number, 1, 1, 0) \
    X(bool, compare, (const yb_var*, std::int32_t) const, none, 1, 1, 1)                            \
    X(yb_var*, negate, (), err_negate_string, 1, 1, 0)                                              \
    X(bool, is_zero, () const, err_zero_test_string, 1, 1, 0)                                       \
    X(yb_value_ptr, clone, () const, none, 1, 1, 1)                                                 \
    X(std::int32_t, type_code, () const, none, 1, 1, 1)                                             \
    /* Raises error 81 when the adapter is null or its stream is not good. */                       \
    X(void, print, (yb_stream_base*) const, none, 1, 1, 1)                                          \
    X(void, add_to_callargs, (yb_callargs*, std::int32_t) const, none, 1, 1, 1)                     \
    /* Each number class refuses get_str with an error of its own. */                               \
    X(void, get_str, (const char*&) const, none, 1, 1, 1)                                           \
    X(void, get_int, (std::int32_t&) const, err_cast_string_to_int, 1, 1, 0)                        \
    X(void, get_float, (float&) const, err_cast_string_to_float, 1, 1, 0)                           \
    X(std::uint32_t, size, () const, none, 1, 1, 1)

#define YB_VALUE_PURE(result, name, parameters, refusal, i, f, s) virtual result name parameters = 0;
#define YB_VALUE_OVERRIDE(result, name, parameters, refusal, i, f, s) result name parameters override;

class yb_var {
public:
    YB_VALUE_OPERATIONS(YB_VALUE_PURE)
    virtual ~yb_var() = default;

    // type_int for a yb_int, type_float for a yb_float, type_none for every
    // other class: lets the evaluator reach a number without a virtual call.
    std::int32_t number_class() const { return number_class_; }
    // True for a yb_str only, told without a virtual call.
    bool is_string() const { return is_string_; }

protected:
    yb_var() = default;
    explicit yb_var(std::int32_t number_class) : number_class_(static_cast<std::int8_t>(number_class)) {}
    explicit yb_var(bool is_string) : is_string_(is_string) {}

private:
    // Two bytes, so that a number's value still fits in the words of the
    // vtable pointer and these.
    std::int8_t number_class_ = type_none;
    bool is_string_ = false;
};

class yb_int final : public yb_var {
public:
    std::int32_t value;

    explicit yb_int(std::int32_t v = 0) : yb_var(type_int), value(v) {}
    explicit yb_int(const char* number_text);
    // Blocks come from the value allocator's free list (plain heap blocks in
    // a sanitizer build), so a value read rarely reaches the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    YB_VALUE_OPERATIONS(YB_VALUE_OVERRIDE)
    ~yb_int() override;
};

class yb_float final : public yb_var {
public:
    float value;

    explicit yb_float(float v = 0.0f) : yb_var(type_float), value(v) {}
    explicit yb_float(const char* number_text);
    // Blocks come from the value allocator's free list, as yb_int's do.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    YB_VALUE_OPERATIONS(YB_VALUE_OVERRIDE)
    ~yb_float() override;
};

class yb_str final : public yb_var {
public:
    // Always NUL-terminated; text.length counts the NUL (the empty string has 1).
    // A join may leave room after the NUL (see capacity); code that replaces
    // or frees text.data outside this class must call forget_room first.
    yb_text_store text;

    yb_str();                                        // the empty string
    yb_str(std::uint32_t count, const char* bytes);  // exactly count bytes, NUL included
    explicit yb_str(const char* text_with_nul);      // the bounded copy
    // Blocks come from a free list of their own, as the numbers' do; the
    // object and its text are charged to the memory meter.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    YB_VALUE_OPERATIONS(YB_VALUE_OVERRIDE)
    ~yb_str() override;

    // The number of characters, as size gives it, without a call.
    std::uint32_t chars() const { return text.length ? text.length - 1 : 0; }
    yb_text_view view() const { return {text.data, text.length}; }
    // Takes a copy of `count` bytes, the last a NUL (an assignment's copy):
    // into the block it has when that costs what a new copy would, so the
    // meter stands where it would.
    void copy_text(const char* bytes, std::uint32_t count);
    // Takes a block of take_text_block, of `room` bytes, holding a text of
    // `count` bytes, this text released.
    void adopt_block(char* block, std::uint32_t count, std::uint32_t room) noexcept;
    // The text, written into its own block, is now `count` bytes long (at
    // most capacity()); the block stays as it is.
    void fill_block(std::uint32_t count) noexcept {
        const std::uint32_t room = capacity();
        room_ = room > count ? room : 0;
        text.length = count;
    }
    // Bytes allocated at text.data: at least text.length.
    std::uint32_t capacity() const { return room_ > text.length ? room_ : text.length; }
    // The text's block is then released as one of text.length bytes: the
    // meter is credited here for the room beyond it.
    void forget_room() noexcept {
        if (room_ > text.length) credit_cost(block_cost(room_) - block_cost(text.length));
        room_ = 0;
    }

    // Joins `count` bytes, the last of them a NUL (another text's whole
    // counted text), onto this text's characters: a join's work.
    void join_text(const char* bytes, std::uint32_t count);
    // Takes the source's text and its room over, this text released; the
    // source is left without text (a temporary about to go).
    void take_text(yb_str& source) noexcept;

private:
    // Gives the text's block back (to the value allocator's free list), the
    // text left without storage.
    void release_text() noexcept;
    // Joins the bytes onto this text in a new block of room for more.
    void join_into_new_block(const char* bytes, std::uint32_t count, std::uint64_t total);
    // What a join allocated at text.data, so that a chain of joins grows one
    // buffer; 0 when the allocation is exactly text.length.
    std::uint32_t room_ = 0;
};

#undef YB_VALUE_PURE
#undef YB_VALUE_OVERRIDE

// The most bytes a block may hold at the meter's cost of one of `bytes`
// (block_cost rounds to whole heap blocks): room a string gets for free.
// 0 stays 0, the text without storage.
constexpr std::uint32_t free_room(std::uint32_t bytes) {
    if (bytes == 0) return 0;
    const std::uint64_t room = block_cost(bytes) - 8;
    return room > 0xFFFFFFFFu ? bytes : static_cast<std::uint32_t>(room);
}
// A number value is its class pointer and one word beside it (the flag a
// string test reads fits in the padding).
static_assert(sizeof(yb_int) <= sizeof(void*) + 8, "a number value stays small");
static_assert(free_room(1) == 24 && free_room(24) == 24 && free_room(25) == 40, "whole heap blocks");
static_assert(block_cost(free_room(41)) == block_cost(41), "the room costs nothing more");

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

// left->compare(right, relation), without the dispatch for two numbers.
inline bool compare_values(const yb_var* left, const yb_var* right, std::int32_t relation) {
    yb_number a;
    yb_number b;
    if (value_number(left, a) && value_number(right, b)) return number_relate(a, b, relation);
    return left->compare(right, relation);
}

// --- Value ownership ----------------------------------------------------------
// The factories are the only code that makes a value object; a slot's value
// goes in through store_value and comes out through take_value or
// release_slot, so no other code creates or destroys one by hand.

inline yb_value_ptr make_int(std::int32_t value) { return std::make_unique<yb_int>(value); }
inline yb_value_ptr make_float(float value) { return std::make_unique<yb_float>(value); }
// A string built by any of yb_str's constructors; typed, so that the maker
// can still write into its text.
template <class... Arguments>
inline std::unique_ptr<yb_str> make_str(Arguments&&... arguments) {
    return std::make_unique<yb_str>(std::forward<Arguments>(arguments)...);
}
// True when a text can be a string value as it stands: no NUL byte inside it
// (the value's NUL ends it) and a length a counted text can hold.
inline bool holds_as_string(const char* bytes, std::size_t count) {
    return count < 0xFFFFFFFFu && (count == 0 || std::memchr(bytes, '\0', count) == nullptr);
}
// Fills `out` (empty) with exactly these bytes and a NUL after them; the
// caller has checked holds_as_string. Charged as every text is.
void fill_counted_text(yb_text_store& out, const char* bytes, std::size_t count);
// The string value takes the text over, its old text released, and `text`
// is left empty; a number value refuses it with error 52, as an assignment does.
void take_text_into(yb_var* target, yb_text_store& text);
inline yb_value_ptr make_number_value(yb_number n) { return n.is_float ? make_float(n.f) : make_int(n.i); }

// --- Value slots ------------------------------------------------------------
// A slot is a yb_var* cell that owns the value it points at (hosts see it as
// yb_var**): a variable's value, an array element, a result slot.

// The fault path of store_value: destroys the slot's value and empties the
// slot; then, when `value` is set, destroys it too and raises error 78.
void store_into_filled_slot(yb_var** slot, yb_value_ptr& value);

// Stores a new value into an empty slot. A filled slot is an internal fault:
// the old value is destroyed, the slot emptied and error 78 raised, `value`
// destroyed as well. Storing null into a filled slot just releases the old
// value. Inline, so that the usual store is a test and a move.
inline void store_value(yb_var** slot, yb_value_ptr&& value) {
    if (*slot != nullptr) store_into_filled_slot(slot, value);
    *slot = value.release();
}

// Takes the value out of a slot, leaving it empty.
inline yb_value_ptr take_value(yb_var** slot) {
    yb_value_ptr value(*slot);
    *slot = nullptr;
    return value;
}

// Destroys the value a slot holds, if any, and empties the slot.
inline void release_slot(yb_var** slot) { take_value(slot).reset(); }

// A slot of its own for a temporary value: handed as yb_var** to whatever
// fills a result slot, and releasing its value on every exit path.
class yb_value_guard {
public:
    yb_value_guard() = default;
    explicit yb_value_guard(yb_value_ptr&& value) : value_(value.release()) {}
    yb_value_guard(const yb_value_guard&) = delete;
    yb_value_guard& operator=(const yb_value_guard&) = delete;
    ~yb_value_guard() { release_slot(&value_); }

    yb_var** slot() { return &value_; }
    yb_var* get() const { return value_; }
    yb_var* operator->() const { return value_; }
    yb_value_ptr release() { return take_value(&value_); }

private:
    yb_var* value_ = nullptr;
};

// Applies a binary entry operation to `result` and `right`, keeping the
// returned operand in `result` and destroying the other one. Both stay owned
// by the caller until the operation has succeeded.
template <class Operation>
inline void combine_values(yb_value_ptr& result, yb_value_ptr& right, Operation operation) {
    yb_var* kept = operation(result.get(), right.get());
    if (kept == result.get())
        right.reset();
    else
        result = std::move(right);
}

// n slots each holding one owned value, empty at first; the element store of
// arrays, charged to the memory meter. Construction fails with error 107 over
// the budget, 59 when the storage cannot be had.
class yb_value_slots : public yb_metered {
public:
    std::unique_ptr<yb_var*[]> slots;
    std::uint32_t count = 0;
    // The first `held` slots may hold values; those after them were released.
    std::uint32_t held = 0;

    explicit yb_value_slots(std::uint32_t n);
    // Releases the values of the last `most` slots that may hold one; true
    // when no slot holds a value any more.
    bool release_values(std::uint32_t most);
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
// Value of a TK_HEX_NUMBER text (NUL-terminated); error 55 for a bad text.
std::int32_t hex_to_int(const char* text);
// The same without the error: false for a bad text.
bool hex_value(const char* text, std::int32_t& value);

// Inserts every byte of the string into the stream, one at a time.
void write_text(std::ostream& stream, const std::string& text);

}  // namespace yb_charspace

#endif
