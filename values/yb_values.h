// Value classes: int, float and string heap objects whose arithmetic,
// assignment and comparison go through a double dispatch of 39 virtual
// operations. A binary operation writes its result into the operand that
// already has the result's class and returns it; the caller deletes the other.
#ifndef YBASIC_VALUES_YB_VALUES_H
#define YBASIC_VALUES_YB_VALUES_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "storage/yb_containers.h"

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
};

class yb_int final : public yb_var {
public:
    std::int32_t value;

    explicit yb_int(std::int32_t v = 0) : value(v) {}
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

    explicit yb_float(float v = 0.0f) : value(v) {}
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
};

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

// Float-to-int conversions with a defined result: values outside the 32-bit
// range and NaN give the most negative int; others truncate toward zero.
std::int32_t float_to_int(double value);

}  // namespace yb_charspace

#endif
