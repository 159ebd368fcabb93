// The value classes and their double dispatch: each binary entry operation
// hands itself to the right operand's operation for its own class, and the
// operand that already has the result's class receives the result. The
// refused combinations and the entry points come from the operation list.
#include "values/yb_values.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#include "engine/yb_errors.h"
#include "lexer/yb_callargs.h"
#include "streams/yb_streams.h"
#include "values/yb_value_allocator.h"

namespace yb_charspace {

// Narrowing a double result to float must round (or overflow to infinity),
// never trap: that is what IEEE single precision guarantees.
static_assert(std::numeric_limits<float>::is_iec559, "float must be IEEE single precision");
static_assert(std::numeric_limits<double>::is_iec559, "double must be IEEE double precision");

namespace {

yb_int* as_int(yb_var* v) { return static_cast<yb_int*>(v); }
yb_float* as_float(yb_var* v) { return static_cast<yb_float*>(v); }
yb_str* as_str(yb_var* v) { return static_cast<yb_str*>(v); }
const yb_int* as_int(const yb_var* v) { return static_cast<const yb_int*>(v); }
const yb_float* as_float(const yb_var* v) { return static_cast<const yb_float*>(v); }
const yb_str* as_str(const yb_var* v) { return static_cast<const yb_str*>(v); }

std::uint32_t chars_of(const yb_text_store& text) { return text.length ? text.length - 1 : 0; }
std::uint32_t chars_of(yb_text_view text) { return text.length ? text.length - 1 : 0; }

// Byte order, unsigned, a proper prefix first: negative when l comes first.
int order_texts(yb_text_view l, yb_text_view r) {
    std::uint32_t ln = chars_of(l);
    std::uint32_t rn = chars_of(r);
    std::uint32_t common = ln < rn ? ln : rn;
    int c = common ? std::memcmp(l.data, r.data, common) : 0;
    if (c != 0) return c;
    return ln < rn ? -1 : (ln > rn ? 1 : 0);
}

// Equal lengths and bytes, the NUL included.
bool equal_texts(yb_text_view l, yb_text_view r) {
    return l.length == r.length && (l.length == 0 || std::memcmp(l.data, r.data, l.length) == 0);
}

void require_output(yb_stream_base* out) {
    if (out == nullptr || !out->good()) throw_error(err_write_output);
}

}  // namespace

void throw_bad_relation() { throw_error(err_incompatible_operand); }

bool relate_texts(yb_text_view l, yb_text_view r, std::int32_t relation) {
    switch (relation) {
        case rel_less: return order_texts(l, r) < 0;
        case rel_greater: return order_texts(l, r) > 0;
        case rel_equal: return equal_texts(l, r);
        case rel_less_equal: return !(order_texts(l, r) > 0);
        case rel_greater_equal: return !(order_texts(l, r) < 0);
        case rel_not_equal: return !equal_texts(l, r);
        default: break;
    }
    throw_error(err_incompatible_operand);
}

// --- what the operation list generates for each class -------------------------

// A refused operation (0 in the class's column) raises its error and changes
// nothing; an operation the class defines (1) is written out below.
#define YB_REFUSE_0(cls, result, name, parameters, refusal) \
    result cls::name parameters { throw_error(refusal); }
#define YB_REFUSE_1(cls, result, name, parameters, refusal)
#define YB_INT_REFUSALS(result, name, parameters, refusal, i, f, s) \
    YB_REFUSE_##i(yb_int, result, name, parameters, refusal)
#define YB_FLOAT_REFUSALS(result, name, parameters, refusal, i, f, s) \
    YB_REFUSE_##f(yb_float, result, name, parameters, refusal)
#define YB_STR_REFUSALS(result, name, parameters, refusal, i, f, s) \
    YB_REFUSE_##s(yb_str, result, name, parameters, refusal)

YB_VALUE_OPERATIONS(YB_INT_REFUSALS)
YB_VALUE_OPERATIONS(YB_FLOAT_REFUSALS)
YB_VALUE_OPERATIONS(YB_STR_REFUSALS)

// The entry point of each group, called on the left operand: the right
// operand's operation for the left operand's class (`kind`).
#define YB_ENTRY_POINTS(cls, kind)                                                \
    yb_var* cls::add(yb_var* right) { return right->add_##kind(this); }           \
    yb_var* cls::subtract(yb_var* right) { return right->subtract_##kind(this); } \
    yb_var* cls::mul(yb_var* right) { return right->mul_##kind(this); }           \
    yb_var* cls::div(yb_var* right) { return right->div_##kind(this); }           \
    yb_var* cls::pow(yb_var* right) { return right->pow_##kind(this); }           \
    yb_var* cls::assign(yb_var* value) { return value->assign_##kind(this); }     \
    bool cls::compare(const yb_var* right, std::int32_t relation) const {         \
        return right->compare_##kind(this, relation);                             \
    }

YB_ENTRY_POINTS(yb_int, int)
YB_ENTRY_POINTS(yb_float, float)
YB_ENTRY_POINTS(yb_str, str)

#undef YB_ENTRY_POINTS
#undef YB_INT_REFUSALS
#undef YB_FLOAT_REFUSALS
#undef YB_STR_REFUSALS
#undef YB_REFUSE_0
#undef YB_REFUSE_1

// --- yb_int: the object is the right operand (or the assigned value) -----------

yb_int::yb_int(const char* number_text) : yb_var(type_int), value(read_int(number_text)) {}

yb_var* yb_int::add_int(yb_var* left) {
    as_int(left)->value = int_add(as_int(left)->value, value);
    return left;
}
yb_var* yb_int::add_float(yb_var* left) {
    as_float(left)->value = float_add(as_float(left)->value, value);
    return left;
}
yb_var* yb_int::subtract_int(yb_var* left) {
    as_int(left)->value = int_subtract(as_int(left)->value, value);
    return left;
}
yb_var* yb_int::subtract_float(yb_var* left) {
    as_float(left)->value = float_subtract(as_float(left)->value, value);
    return left;
}
yb_var* yb_int::mul_int(yb_var* left) {
    as_int(left)->value = int_mul(as_int(left)->value, value);
    return left;
}
yb_var* yb_int::mul_float(yb_var* left) {
    as_float(left)->value = float_mul(as_float(left)->value, value);
    return left;
}
yb_var* yb_int::div_int(yb_var* left) {
    as_int(left)->value = int_div(as_int(left)->value, value);
    return left;
}
yb_var* yb_int::div_float(yb_var* left) {
    as_float(left)->value = float_div(as_float(left)->value, value);
    return left;
}
yb_var* yb_int::pow_int(yb_var* left) {
    as_int(left)->value = int_pow(as_int(left)->value, value);
    return left;
}
yb_var* yb_int::pow_float(yb_var* left) {
    as_float(left)->value = float_pow(as_float(left)->value, value);
    return left;
}
yb_var* yb_int::assign_int(yb_var* target) {
    as_int(target)->value = value;
    return target;
}
yb_var* yb_int::assign_float(yb_var* target) {
    as_float(target)->value = int_to_float(value);
    return target;
}
bool yb_int::compare_int(const yb_var* left, std::int32_t relation) const {
    return relate(as_int(left)->value, value, relation);
}
bool yb_int::compare_float(const yb_var* left, std::int32_t relation) const {
    return relate(double(as_float(left)->value), double(value), relation);
}

yb_var* yb_int::negate() {
    value = int_negate(value);
    return this;
}
bool yb_int::is_zero() const { return value == 0; }
yb_value_ptr yb_int::clone() const { return make_int(value); }
std::int32_t yb_int::type_code() const { return type_int; }
void yb_int::print(yb_stream_base* out) const {
    require_output(out);
    write_int(out, value);
}
void yb_int::add_to_callargs(yb_callargs* args, std::int32_t position) const {
    args->pari[args->descri[0]] = value;
    args->descri[0] += 1;
    args->descri[args->descri[0]] = position;
}
void yb_int::get_str(const char*&) const { throw_error(err_cast_int_to_string); }
void yb_int::get_int(std::int32_t& out) const { out = value; }
void yb_int::get_float(float& out) const { out = int_to_float(value); }
std::uint32_t yb_int::size() const { return 4; }

// --- yb_float -----------------------------------------------------------------

yb_float::yb_float(const char* number_text) : yb_var(type_float), value(read_float(number_text)) {}

// An int left operand with a float right one: the float (this) takes the result.
yb_var* yb_float::add_int(yb_var* left) {
    value = float_add(as_int(left)->value, value);
    return this;
}
yb_var* yb_float::add_float(yb_var* left) {
    as_float(left)->value = float_add(as_float(left)->value, value);
    return left;
}
yb_var* yb_float::subtract_int(yb_var* left) {
    value = float_subtract(as_int(left)->value, value);
    return this;
}
yb_var* yb_float::subtract_float(yb_var* left) {
    as_float(left)->value = float_subtract(as_float(left)->value, value);
    return left;
}
yb_var* yb_float::mul_int(yb_var* left) {
    value = float_mul(as_int(left)->value, value);
    return this;
}
yb_var* yb_float::mul_float(yb_var* left) {
    as_float(left)->value = float_mul(as_float(left)->value, value);
    return left;
}
yb_var* yb_float::div_int(yb_var* left) {
    value = float_div(as_int(left)->value, value);
    return this;
}
yb_var* yb_float::div_float(yb_var* left) {
    as_float(left)->value = float_div(as_float(left)->value, value);
    return left;
}
yb_var* yb_float::pow_int(yb_var* left) {
    value = float_pow(as_int(left)->value, value);
    return this;
}
yb_var* yb_float::pow_float(yb_var* left) {
    as_float(left)->value = float_pow(as_float(left)->value, value);
    return left;
}
yb_var* yb_float::assign_int(yb_var* target) {
    as_int(target)->value = float_to_int(value);
    return target;
}
yb_var* yb_float::assign_float(yb_var* target) {
    as_float(target)->value = value;
    return target;
}
bool yb_float::compare_int(const yb_var* left, std::int32_t relation) const {
    return relate(double(as_int(left)->value), double(value), relation);
}
bool yb_float::compare_float(const yb_var* left, std::int32_t relation) const {
    return relate(as_float(left)->value, value, relation);
}

yb_var* yb_float::negate() {
    value = -value;
    return this;
}
bool yb_float::is_zero() const { return value == 0.0f; }
yb_value_ptr yb_float::clone() const { return make_float(value); }
std::int32_t yb_float::type_code() const { return type_float; }
void yb_float::print(yb_stream_base* out) const {
    require_output(out);
    write_float(out, value);
}
void yb_float::add_to_callargs(yb_callargs* args, std::int32_t position) const {
    args->parf[args->descrf[0]] = value;
    args->descrf[0] += 1;
    args->descrf[args->descrf[0]] = position;
}
void yb_float::get_str(const char*&) const { throw_error(err_cast_float_to_string); }
void yb_float::get_int(std::int32_t& out) const { out = float_to_int(value); }
void yb_float::get_float(float& out) const { out = value; }
std::uint32_t yb_float::size() const { return 4; }

// --- yb_str -------------------------------------------------------------------

yb_str::yb_str() : yb_var(true), text("", 1) {}
// The block is as large as the meter's cost of one of `count` bytes allows
// (see free_room), so a short join onto a fresh string needs no new block.
yb_str::yb_str(std::uint32_t count, const char* bytes) : yb_var(true) {
    const std::uint32_t room = free_room(count);
    text.data = take_text_block(room);
    text.length = count;
    if (count != 0) std::memcpy(text.data, bytes, count);
    if (room > count) room_ = room;
}
yb_str::yb_str(const char* text_with_nul) : yb_var(true) {
    yb_type_name bounded(text_with_nul);
    text.take(bounded);
}

// The join: the left text's characters, then the whole right text with its
// NUL. A left operand's buffer that is too small is replaced by one of twice
// the joined length, so a chain of joins onto one temporary copies each
// character a bounded number of times.
yb_var* yb_str::add_str(yb_var* left) {
    as_str(left)->join_text(text.data, text.length);
    return left;
}

void yb_str::join_text(const char* bytes, std::uint32_t count) {
    const std::uint32_t keep = chars_of(text);
    const std::uint64_t total = std::uint64_t(keep) + count;
    // A counted text cannot say a longer length: the join is refused like an
    // over-long string.
    constexpr std::uint64_t longest = std::numeric_limits<std::uint32_t>::max();
    if (total > longest) throw_error(err_too_long_name);
    if (total > capacity()) {
        join_into_new_block(bytes, count, total);
        return;
    }
    if (count) std::memmove(text.data + keep, bytes, count);
    text.length = static_cast<std::uint32_t>(total);
}

// The join's slow path, out of line so that the in-place join stays small.
void yb_str::join_into_new_block(const char* bytes, std::uint32_t count, std::uint64_t total) {
    constexpr std::uint64_t longest = std::numeric_limits<std::uint32_t>::max();
    const std::uint32_t keep = chars_of(text);
    std::uint64_t want = 2 * total;
    if (want > longest) want = longest;
    // Spare room the budget cannot hold is not asked for.
    want = room_to_ask(total, want);
    char* grown;
    try {
        grown = take_text_block(static_cast<unsigned>(want));
    } catch (const std::bad_alloc&) {
        // The spare room is a speed-up only: an exact buffer will do.
        want = total;
        grown = take_text_block(static_cast<unsigned>(want));
    }
    // Both texts are copied before the old buffer goes, so a string
    // joined with itself reads its own text intact.
    if (keep) std::memcpy(grown, text.data, keep);
    if (count) std::memcpy(grown + keep, bytes, count);
    release_text();
    text.data = grown;
    text.length = static_cast<std::uint32_t>(total);
    room_ = static_cast<std::uint32_t>(want);
}

void yb_str::release_text() noexcept {
    forget_room();
    give_text_block(text.data, text.length);
    text.data = nullptr;
    text.length = 0;
}

void yb_str::adopt_block(char* block, std::uint32_t count, std::uint32_t room) noexcept {
    release_text();
    text.data = block;
    text.length = count;
    room_ = room > count ? room : 0;
}

void yb_str::take_text(yb_str& source) noexcept {
    if (&source == this) return;
    release_text();
    text.data = source.text.data;
    text.length = source.text.length;
    room_ = source.room_;
    source.text.data = nullptr;
    source.text.length = 0;
    source.room_ = 0;
}

// A string target takes a copy of the whole text: into the block it has when
// that costs what an exact copy would, so the meter stands where it would.
yb_var* yb_str::assign_str(yb_var* target) {
    if (target != this) as_str(target)->copy_text(text.data, text.length);
    return target;
}

void yb_str::copy_text(const char* bytes, std::uint32_t count) {
    const std::uint32_t room = capacity();
    if (count != 0 && room >= count && block_cost(room) == block_cost(count)) {
        // memmove: the bytes may lie in this very block.
        std::memmove(text.data, bytes, count);
        if (room > count) room_ = room;
        text.length = count;
        return;
    }
    char* fresh = take_text_block(count);
    if (count != 0) std::memcpy(fresh, bytes, count);
    release_text();
    text.data = fresh;
    text.length = count;
}

void fill_counted_text(yb_text_store& out, const char* bytes, std::size_t count) {
    const auto length = static_cast<std::uint32_t>(count + 1);
    out.data = yb_text_store::allocate(length);
    out.length = length;
    if (count != 0) std::memcpy(out.data, bytes, count);
    out.data[count] = '\0';
}

void take_text_into(yb_var* target, yb_text_store& text) {
    if (target->type_code() != type_string) throw_error(err_arithmetic_string);
    yb_str& string = *as_str(target);
    string.forget_room();
    string.text.take(text);
}

bool yb_str::compare_str(const yb_var* left, std::int32_t relation) const {
    return relate_texts(as_str(left)->view(), view(), relation);
}

// The whole text, exactly its length: a string read from a variable keeps
// every character a join gave it.
yb_value_ptr yb_str::clone() const { return text.data ? make_str(text.length, text.data) : make_str(); }
std::int32_t yb_str::type_code() const { return type_string; }
void yb_str::print(yb_stream_base* out) const {
    require_output(out);
    std::uint32_t n = chars_of(text);
    for (std::uint32_t i = 0; i < n; ++i) out->put_byte(text.data[i]);
}
void yb_str::add_to_callargs(yb_callargs* args, std::int32_t position) const {
    std::uint32_t n = chars_of(text);
    args->make_room(args->parc, std::size_t(n) + 1);
    if (n) args->parc->append(text.data, n);
    args->parc->push_back('\0');
    args->descrc[0] += 1;
    args->descrc[args->descrc[0]] = position;
}
void yb_str::get_str(const char*& out) const { out = text.data ? text.data : ""; }
std::uint32_t yb_str::size() const { return chars_of(text); }

}  // namespace yb_charspace
