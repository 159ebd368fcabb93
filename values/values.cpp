// The value classes and their double dispatch: each binary entry operation
// hands itself to the right operand's operation for its own class, and the
// operand that already has the result's class receives the result.
#include "values/yb_values.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#include "engine/yb_errors.h"
#include "lexer/yb_callargs.h"
#include "streams/yb_streams.h"

namespace yb_charspace {

// Narrowing a double result to float must round (or overflow to infinity),
// never trap: that is what IEEE single precision guarantees.
static_assert(std::numeric_limits<float>::is_iec559, "float must be IEEE single precision");
static_assert(std::numeric_limits<double>::is_iec559, "double must be IEEE double precision");

namespace {

yb_int* as_int(yb_var* v) { return static_cast<yb_int*>(v); }
yb_float* as_float(yb_var* v) { return static_cast<yb_float*>(v); }
yb_str* as_str(yb_var* v) { return static_cast<yb_str*>(v); }

std::uint32_t chars_of(const yb_text_store& text) { return text.length ? text.length - 1 : 0; }

// Byte order, unsigned, a proper prefix first: negative when l comes first.
int order_texts(const yb_text_store& l, const yb_text_store& r) {
    std::uint32_t ln = chars_of(l);
    std::uint32_t rn = chars_of(r);
    std::uint32_t common = ln < rn ? ln : rn;
    int c = common ? std::memcmp(l.data, r.data, common) : 0;
    if (c != 0) return c;
    return ln < rn ? -1 : (ln > rn ? 1 : 0);
}

bool relate_texts(const yb_text_store& l, const yb_text_store& r, std::int32_t relation) {
    switch (relation) {
        case rel_less: return order_texts(l, r) < 0;
        case rel_greater: return order_texts(l, r) > 0;
        case rel_equal: return l.equal(r);
        case rel_less_equal: return !(order_texts(l, r) > 0);
        case rel_greater_equal: return !(order_texts(l, r) < 0);
        case rel_not_equal: return l.differ(r);
        default: break;
    }
    throw_error(err_incompatible_operand);
}

void require_output(yb_stream_base* out) {
    if (out == nullptr || !out->good()) throw_error(err_write_output);
}

}  // namespace

void throw_bad_relation() { throw_error(err_incompatible_operand); }

// --- allocation of number values -------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
#define YB_VALUE_FREE_LIST 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YB_VALUE_FREE_LIST 0
#endif
#endif
#ifndef YB_VALUE_FREE_LIST
#define YB_VALUE_FREE_LIST 1
#endif

namespace {

// Ints and floats share one block size, so either reuses the other's blocks.
constexpr std::size_t value_block_size = sizeof(yb_int) > sizeof(yb_float) ? sizeof(yb_int) : sizeof(yb_float);

#if YB_VALUE_FREE_LIST
// The released blocks of this thread. Trivially destructible, so it stays
// usable after thread-exit cleanup (values freed by static destructors then
// go straight back to the heap).
struct free_blocks {
    void* head;
    std::uint32_t count;
    bool armed;   // the cleanup below is registered
    bool closed;  // the thread is ending: no more caching
};
thread_local free_blocks blocks = {nullptr, 0, false, false};
constexpr std::uint32_t free_block_limit = 1u << 16;

struct free_blocks_cleanup {
    ~free_blocks_cleanup() {
        blocks.closed = true;
        while (blocks.head != nullptr) {
            void* block = blocks.head;
            blocks.head = *static_cast<void**>(block);
            ::operator delete(block);
        }
        blocks.count = 0;
    }
};

void arm_cleanup() {
    static thread_local free_blocks_cleanup cleanup;
    (void)cleanup;
    blocks.armed = true;
}

void* take_block() {
    if (void* block = blocks.head) {
        blocks.head = *static_cast<void**>(block);
        --blocks.count;
        return block;
    }
    return ::operator new(value_block_size);
}

void give_block(void* block) {
    if (block == nullptr) return;
    if (blocks.closed || blocks.count >= free_block_limit) {
        ::operator delete(block);
        return;
    }
    if (!blocks.armed) arm_cleanup();
    *static_cast<void**>(block) = blocks.head;
    blocks.head = block;
    ++blocks.count;
}
#else
void* take_block() { return ::operator new(value_block_size); }
void give_block(void* block) { ::operator delete(block); }
#endif

}  // namespace

void* yb_int::operator new(std::size_t) { return take_block(); }
void yb_int::operator delete(void* block) noexcept { give_block(block); }
void* yb_float::operator new(std::size_t) { return take_block(); }
void yb_float::operator delete(void* block) noexcept { give_block(block); }

yb_var::~yb_var() = default;

// --- yb_int: the object is the right operand (or the assigned value) -----------

yb_int::yb_int(const char* number_text) : yb_var(type_int), value(read_int(number_text)) {}
yb_int::~yb_int() = default;

yb_var* yb_int::add_str(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_int::add_int(yb_var* left) {
    as_int(left)->value = int_add(as_int(left)->value, value);
    return left;
}
yb_var* yb_int::add_float(yb_var* left) {
    as_float(left)->value = float_add(as_float(left)->value, value);
    return left;
}
yb_var* yb_int::add(yb_var* right) { return right->add_int(this); }

yb_var* yb_int::subtract_str(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_int::subtract_int(yb_var* left) {
    as_int(left)->value = int_subtract(as_int(left)->value, value);
    return left;
}
yb_var* yb_int::subtract_float(yb_var* left) {
    as_float(left)->value = float_subtract(as_float(left)->value, value);
    return left;
}
yb_var* yb_int::subtract(yb_var* right) { return right->subtract_int(this); }

yb_var* yb_int::mul_str(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_int::mul_int(yb_var* left) {
    as_int(left)->value = int_mul(as_int(left)->value, value);
    return left;
}
yb_var* yb_int::mul_float(yb_var* left) {
    as_float(left)->value = float_mul(as_float(left)->value, value);
    return left;
}
yb_var* yb_int::mul(yb_var* right) { return right->mul_int(this); }

yb_var* yb_int::div_str(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_int::div_int(yb_var* left) {
    as_int(left)->value = int_div(as_int(left)->value, value);
    return left;
}
yb_var* yb_int::div_float(yb_var* left) {
    as_float(left)->value = float_div(as_float(left)->value, value);
    return left;
}
yb_var* yb_int::div(yb_var* right) { return right->div_int(this); }

yb_var* yb_int::pow_str(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_int::pow_int(yb_var* left) {
    as_int(left)->value = int_pow(as_int(left)->value, value);
    return left;
}
yb_var* yb_int::pow_float(yb_var* left) {
    as_float(left)->value = float_pow(as_float(left)->value, value);
    return left;
}
yb_var* yb_int::pow(yb_var* right) { return right->pow_int(this); }

yb_var* yb_int::assign_str(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_int::assign_int(yb_var* target) {
    as_int(target)->value = value;
    return target;
}
yb_var* yb_int::assign_float(yb_var* target) {
    as_float(target)->value = int_to_float(value);
    return target;
}
yb_var* yb_int::assign(yb_var* v) { return v->assign_int(this); }

bool yb_int::compare_str(yb_var*, std::int32_t) { throw_error(err_compare_string_number); }
bool yb_int::compare_int(yb_var* left, std::int32_t relation) {
    return relate(as_int(left)->value, value, relation);
}
bool yb_int::compare_float(yb_var* left, std::int32_t relation) {
    return relate(double(as_float(left)->value), double(value), relation);
}
bool yb_int::compare(yb_var* right, std::int32_t relation) { return right->compare_int(this, relation); }

yb_var* yb_int::negate() {
    value = int_negate(value);
    return this;
}
bool yb_int::is_zero() { return value == 0; }
yb_var* yb_int::clone() { return new yb_int(value); }
std::int32_t yb_int::type_code() { return type_int; }
void yb_int::print(yb_stream_base* out) {
    require_output(out);
    write_int(out, value);
}
void yb_int::add_to_callargs(yb_callargs* args, std::int32_t position) {
    args->pari[args->descri[0]] = value;
    args->descri[0] += 1;
    args->descri[args->descri[0]] = position;
}
void yb_int::get_str(const char*&) { throw_error(err_cast_int_to_string); }
void yb_int::get_int(std::int32_t& out) { out = value; }
void yb_int::get_float(float& out) { out = int_to_float(value); }
std::uint32_t yb_int::size() { return 4; }

// --- yb_float -----------------------------------------------------------------

yb_float::yb_float(const char* number_text) : yb_var(type_float), value(read_float(number_text)) {}
yb_float::~yb_float() = default;

// An int left operand with a float right one: the float (this) takes the result.
yb_var* yb_float::add_str(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_float::add_int(yb_var* left) {
    value = float_add(as_int(left)->value, value);
    return this;
}
yb_var* yb_float::add_float(yb_var* left) {
    as_float(left)->value = float_add(as_float(left)->value, value);
    return left;
}
yb_var* yb_float::add(yb_var* right) { return right->add_float(this); }

yb_var* yb_float::subtract_str(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_float::subtract_int(yb_var* left) {
    value = float_subtract(as_int(left)->value, value);
    return this;
}
yb_var* yb_float::subtract_float(yb_var* left) {
    as_float(left)->value = float_subtract(as_float(left)->value, value);
    return left;
}
yb_var* yb_float::subtract(yb_var* right) { return right->subtract_float(this); }

yb_var* yb_float::mul_str(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_float::mul_int(yb_var* left) {
    value = float_mul(as_int(left)->value, value);
    return this;
}
yb_var* yb_float::mul_float(yb_var* left) {
    as_float(left)->value = float_mul(as_float(left)->value, value);
    return left;
}
yb_var* yb_float::mul(yb_var* right) { return right->mul_float(this); }

yb_var* yb_float::div_str(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_float::div_int(yb_var* left) {
    value = float_div(as_int(left)->value, value);
    return this;
}
yb_var* yb_float::div_float(yb_var* left) {
    as_float(left)->value = float_div(as_float(left)->value, value);
    return left;
}
yb_var* yb_float::div(yb_var* right) { return right->div_float(this); }

yb_var* yb_float::pow_str(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_float::pow_int(yb_var* left) {
    value = float_pow(as_int(left)->value, value);
    return this;
}
yb_var* yb_float::pow_float(yb_var* left) {
    as_float(left)->value = float_pow(as_float(left)->value, value);
    return left;
}
yb_var* yb_float::pow(yb_var* right) { return right->pow_float(this); }

yb_var* yb_float::assign_str(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_float::assign_int(yb_var* target) {
    as_int(target)->value = float_to_int(value);
    return target;
}
yb_var* yb_float::assign_float(yb_var* target) {
    as_float(target)->value = value;
    return target;
}
yb_var* yb_float::assign(yb_var* v) { return v->assign_float(this); }

bool yb_float::compare_str(yb_var*, std::int32_t) { throw_error(err_compare_string_number); }
bool yb_float::compare_int(yb_var* left, std::int32_t relation) {
    return relate(double(as_int(left)->value), double(value), relation);
}
bool yb_float::compare_float(yb_var* left, std::int32_t relation) {
    return relate(as_float(left)->value, value, relation);
}
bool yb_float::compare(yb_var* right, std::int32_t relation) {
    return right->compare_float(this, relation);
}

yb_var* yb_float::negate() {
    value = -value;
    return this;
}
bool yb_float::is_zero() { return value == 0.0f; }
yb_var* yb_float::clone() { return new yb_float(value); }
std::int32_t yb_float::type_code() { return type_float; }
void yb_float::print(yb_stream_base* out) {
    require_output(out);
    write_float(out, value);
}
void yb_float::add_to_callargs(yb_callargs* args, std::int32_t position) {
    args->parf[args->descrf[0]] = value;
    args->descrf[0] += 1;
    args->descrf[args->descrf[0]] = position;
}
void yb_float::get_str(const char*&) { throw_error(err_cast_float_to_string); }
void yb_float::get_int(std::int32_t& out) { out = float_to_int(value); }
void yb_float::get_float(float& out) { out = value; }
std::uint32_t yb_float::size() { return 4; }

// --- yb_str -------------------------------------------------------------------

yb_str::yb_str() : text("", 1) {}
yb_str::yb_str(std::uint32_t count, const char* bytes) : text(bytes, count) {}
yb_str::yb_str(const char* text_with_nul) {
    yb_type_name bounded(text_with_nul);
    text.take(bounded);
}
yb_str::~yb_str() = default;

// The join: the left text's characters, then the whole right text with its
// NUL. A left operand's buffer that is too small is replaced by one of twice
// the joined length, so a chain of joins onto one temporary copies each
// character a bounded number of times.
yb_var* yb_str::add_str(yb_var* left) {
    yb_str* l = as_str(left);
    const std::uint32_t keep = chars_of(l->text);
    const std::uint64_t total = std::uint64_t(keep) + text.length;
    // A counted text cannot say a longer length: the join is refused like an
    // over-long string.
    constexpr std::uint64_t longest = std::numeric_limits<std::uint32_t>::max();
    if (total > longest) throw_error(err_too_long_name);
    if (total > l->capacity()) {
        std::uint64_t want = 2 * total;
        if (want > longest) want = longest;
        char* grown;
        try {
            grown = new char[want];
        } catch (const std::bad_alloc&) {
            // The spare room is a speed-up only: an exact buffer will do.
            want = total;
            grown = new char[want];
        }
        // Both texts are copied before the old buffer goes, so a string
        // joined with itself reads its own text intact.
        if (keep) std::memcpy(grown, l->text.data, keep);
        if (text.length) std::memcpy(grown + keep, text.data, text.length);
        yb_text_store joined;
        joined.data = grown;
        joined.length = static_cast<std::uint32_t>(total);
        l->text.take(joined);
        l->room_ = static_cast<std::uint32_t>(want);
        return left;
    }
    if (text.length) std::memmove(l->text.data + keep, text.data, text.length);
    l->text.length = static_cast<std::uint32_t>(total);
    return left;
}
yb_var* yb_str::add_int(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_str::add_float(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_str::add(yb_var* right) { return right->add_str(this); }

yb_var* yb_str::subtract_str(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_str::subtract_int(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_str::subtract_float(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_str::subtract(yb_var* right) { return right->subtract_str(this); }

yb_var* yb_str::mul_str(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_str::mul_int(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_str::mul_float(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_str::mul(yb_var* right) { return right->mul_str(this); }

yb_var* yb_str::div_str(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_str::div_int(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_str::div_float(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_str::div(yb_var* right) { return right->div_str(this); }

yb_var* yb_str::pow_str(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_str::pow_int(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_str::pow_float(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_str::pow(yb_var* right) { return right->pow_str(this); }

// A string target takes a copy of the whole text: only clone is bounded.
yb_var* yb_str::assign_str(yb_var* target) {
    as_str(target)->text.copy_from(text);
    as_str(target)->forget_room();
    return target;
}
yb_var* yb_str::assign_int(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_str::assign_float(yb_var*) { throw_error(err_arithmetic_string); }
yb_var* yb_str::assign(yb_var* v) { return v->assign_str(this); }

bool yb_str::compare_str(yb_var* left, std::int32_t relation) {
    return relate_texts(as_str(left)->text, text, relation);
}
bool yb_str::compare_int(yb_var*, std::int32_t) { throw_error(err_compare_string_number); }
bool yb_str::compare_float(yb_var*, std::int32_t) { throw_error(err_compare_string_number); }
bool yb_str::compare(yb_var* right, std::int32_t relation) { return right->compare_str(this, relation); }

yb_var* yb_str::negate() { throw_error(err_negate_string); }
bool yb_str::is_zero() { throw_error(err_zero_test_string); }
yb_var* yb_str::clone() { return new yb_str(text.data ? text.data : ""); }
std::int32_t yb_str::type_code() { return type_string; }
void yb_str::print(yb_stream_base* out) {
    require_output(out);
    std::uint32_t n = chars_of(text);
    for (std::uint32_t i = 0; i < n; ++i) out->put_byte(text.data[i]);
}
void yb_str::add_to_callargs(yb_callargs* args, std::int32_t position) {
    std::uint32_t n = chars_of(text);
    if (n) args->parc->append(text.data, n);
    args->parc->push_back('\0');
    args->descrc[0] += 1;
    args->descrc[args->descrc[0]] = position;
}
void yb_str::get_str(const char*& out) { out = text.data ? text.data : ""; }
void yb_str::get_int(std::int32_t&) { throw_error(err_cast_string_to_int); }
void yb_str::get_float(float&) { throw_error(err_cast_string_to_float); }
std::uint32_t yb_str::size() { return chars_of(text); }

// --- value slots ----------------------------------------------------------------

// The slot takes ownership of `value` in every case, so a fault leaks nothing:
// on a filled slot both values are destroyed before error 78 is raised.
// Storing null empties the slot, destroying what it held.
void store_value(yb_var** slot, yb_var* value) {
    yb_var* old = *slot;
    if (old != nullptr) {
        *slot = nullptr;
        delete old;
        if (value != nullptr) {
            if (value != old) delete value;
            throw_error(err_slot_not_clear_store);
        }
    }
    *slot = value;
}

yb_value_slots::yb_value_slots(std::uint32_t n) {
    slots = new (std::nothrow) yb_var*[n]();
    if (slots == nullptr) throw_error(err_dimension_too_big);
    count = n;
}

yb_value_slots::~yb_value_slots() {
    for (std::uint32_t i = 0; i < count; ++i) delete slots[i];
    delete[] slots;
}

}  // namespace yb_charspace
