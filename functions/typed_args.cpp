// The arguments of a typed host function's call: the argument record's
// type-sorted values and text lists, looked up by position in the call.
#include <cstring>

#include "engine/yb_errors.h"
#include "functions/yb_typed_functions.h"
#include "values/yb_values.h"

namespace yb_charspace {

namespace {

// Where each of the `count` NUL-terminated entries of a text list starts;
// at[count] is one past the last entry's NUL.
void mark_entries(const char* list, std::int32_t count, std::uint32_t* at) {
    std::uint32_t offset = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        at[i] = offset;
        offset += static_cast<std::uint32_t>(std::strlen(list + offset)) + 1;
    }
    at[count] = offset;
}

constexpr unsigned kind_bit(std::int32_t type) { return 1u << type; }
constexpr unsigned numbers = kind_bit(type_float) | kind_bit(type_int);

}  // namespace

yb_args::yb_args(const yb_callargs& record)
    : parf_(record.parf),
      pari_(record.pari),
      partext_(record.partext != nullptr ? record.partext->c_str() : ""),
      parc_(record.parc != nullptr ? record.parc->c_str() : "") {
    // A record that was never built stands for a call without arguments.
    if (record.descrf == nullptr || record.descri == nullptr || record.descrc == nullptr) {
        index_positions(record);
        return;
    }
    const std::int32_t floats = record.descrf[0];
    const std::int32_t ints = record.descri[0];
    strings_ = record.descrc[0];
    // Arguments of one type in call order, as read_call_args gives them,
    // need no tables: the argument at position k is the k-th of the type.
    std::int32_t type = type_none;
    std::int32_t count = 0;
    const std::int32_t* descriptor = nullptr;
    if (ints == 0 && strings_ == 0) {
        type = type_float, count = floats, descriptor = record.descrf;
    } else if (floats == 0 && strings_ == 0) {
        type = type_int, count = ints, descriptor = record.descri;
    } else if (floats == 0 && ints == 0) {
        type = type_string, count = strings_, descriptor = record.descrc;
    }
    if (type != type_none && count >= 0 && count <= max_call_arguments) {
        std::int32_t k = 0;
        while (k < count && descriptor[k + 1] == k) ++k;
        if (k == count) {
            count_ = count;
            single_ = type;
            return;
        }
    }
    index_positions(record);
}

void yb_args::index_positions(const yb_callargs& record) {
    const std::int32_t* descriptors[] = {record.descrf, record.descri, record.descrc};
    std::uint64_t named = 0;  // a bit for each position a descriptor names
    for (std::int32_t type = type_float; type <= type_string; ++type) {
        const std::int32_t* descriptor = descriptors[type];
        if (descriptor == nullptr) continue;
        for (std::int32_t k = 1; k <= descriptor[0]; ++k) {
            const std::int32_t position = descriptor[k];
            if (position < 0 || position >= max_call_arguments) continue;
            type_[position] = static_cast<std::uint8_t>(type);
            slot_[position] = static_cast<std::uint8_t>(k - 1);
            named |= std::uint64_t(1) << position;
            ++count_;
        }
        if (type == type_string) strings_ = descriptor[0];
    }
    if (count_ > max_call_arguments) count_ = max_call_arguments;
    // The record read_call_args builds names every position once. In one
    // made otherwise, a position no descriptor names reads as the first float.
    if (named != (std::uint64_t(1) << count_) - 1)
        for (std::int32_t k = 0; k < count_; ++k)
            if ((named >> k & 1) == 0) type_[k] = slot_[k] = 0;
}

void yb_args::mark_texts() const {
    mark_entries(partext_, count_, source_at_);
    mark_entries(parc_, strings_, text_at_);
    marked_ = true;
}

std::int32_t yb_args::slot_of(std::int32_t k, unsigned kinds) const {
    if ((kinds & kind_bit(type(k))) == 0) throw_error(err_builtin_parameters);
    return single_ >= 0 ? k : slot_[k];
}

float yb_args::number(std::int32_t k) const {
    float value = 0.0f;
    if (!number_if(k, value)) throw_error(err_builtin_parameters);
    return value;
}

std::int32_t yb_args::integer(std::int32_t k) const {
    const std::int32_t slot = slot_of(k, numbers);
    return type(k) == type_int ? pari_[slot] : number_to_int(float_number(parf_[slot]));
}

std::string_view yb_args::text(std::int32_t k) const {
    const std::int32_t slot = slot_of(k, kind_bit(type_string));
    if (!marked_) mark_texts();
    return {parc_ + text_at_[slot], text_at_[slot + 1] - text_at_[slot] - 1};
}

std::string_view yb_args::source(std::int32_t k) const {
    if (k < 0 || k >= count_) throw_error(err_builtin_parameters);
    if (!marked_) mark_texts();
    return {partext_ + source_at_[k], source_at_[k + 1] - source_at_[k] - 1};
}

}  // namespace yb_charspace
