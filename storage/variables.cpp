// Scalars and arrays: the class of every value they hold is fixed by the last
// character of the name; an array keeps its elements in one slot array with
// the first index varying fastest.
#include "storage/yb_variables.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/yb_errors.h"

namespace yb_charspace {

yb_value_ptr new_value_for_name(yb_text_view name) {
    // Only a name without characters has no value: one whose last character
    // is a NUL byte (the reader takes NUL as a name character) is a float's.
    if (name.data == nullptr || name.length < 2) return nullptr;
    switch (type_suffix(name)) {
        case '%': return make_int(0);
        case '$': return make_str();
        default: return make_float(0.0f);
    }
}

yb_varbase::~yb_varbase() = default;

// --- yb_varone -------------------------------------------------------------------

yb_varone::yb_varone(yb_text_view name) : yb_varbase(name) { store_value(&value, new_value_for_name(name)); }

yb_type_name yb_varone::key_text() const { return yb_type_name(view()); }

yb_varone::~yb_varone() { release_slot(&value); }

// --- yb_vararray ------------------------------------------------------------------

// Everything is checked before anything is allocated for the elements, and
// the slot array is owned by a guard until every slot is filled, so an error
// leaves nothing behind (the name and vectors are members and unwind alone).
yb_vararray::yb_vararray(yb_text_view name, yb_index_vector& dimensions, std::uint32_t element_limit,
                         void (*pace)(void*), void* pace_context)
    : yb_varbase(name) {
    dims.take(dimensions);
    const std::uint32_t n = dims.length;
    std::uint64_t count = 1;
    bool too_big = false;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (static_cast<std::int32_t>(dims.data[i]) <= 0) throw_error(err_negative_dimension);
        if (!too_big) {
            count *= dims.data[i];
            too_big = count > element_limit || count > UINT32_MAX;
        }
    }
    if (too_big) throw_error(err_dimension_too_big);
    total = static_cast<std::uint32_t>(count);

    if (n > 0) {
        std::vector<std::uint32_t> steps(n);
        steps[0] = 1;
        // No product of leading sizes exceeds total, so none of these wraps.
        for (std::uint32_t i = 1; i < n; ++i) steps[i] = dims.data[i - 1] * steps[i - 1];
        multipliers.assign(steps.data(), n);
    }

    // An array that does not fit in memory is refused like one over the limit;
    // the guard has released whatever was built when the error is raised.
    try {
        auto store = std::make_unique<yb_value_slots>(total);
        for (std::uint32_t i = 0; i < total; ++i) {
            if (pace != nullptr && i % array_build_block == array_build_block - 1) pace(pace_context);
            store_value(&store->slots[i], new_value_for_name(name));
        }
        elements = std::move(store);
    } catch (const std::bad_alloc&) {
        throw_error(err_dimension_too_big);
    }
    selected = 0;
}

void yb_vararray::select(const yb_index_vector& indices) { select(indices.data, indices.length); }

void yb_vararray::select(const std::uint32_t* indices, std::uint32_t count) {
    if (const std::int32_t fault = try_select(indices, count)) throw_error(fault);
}

std::int32_t yb_vararray::try_select(const std::uint32_t* indices, std::uint32_t count) {
    if (count != dims.length) return err_dimension_count;
    std::uint32_t cell = 0;
    for (std::uint32_t i = 0; i < dims.length; ++i) {
        std::uint32_t index = indices[i];
        if (index == 0) return err_zero_index;
        // Read as unsigned, a negative index is huge and fails here too.
        if (index - 1 >= dims.data[i]) return err_dimension_too_big;
        cell += (index - 1) * multipliers.data[i];
    }
    // Every index is within its dimension, so the sum stays below total.
    selected = cell;
    return 0;
}

yb_type_name yb_vararray::key_text() const {
    // Name characters (at most the bounded length) and up to ten digits.
    char text[max_text_chars + 16];
    std::uint32_t chars = length ? length - 1 : 0;
    if (chars > max_text_chars) chars = max_text_chars;
    for (std::uint32_t i = 0; i < chars; ++i) text[i] = data[i];
    // selected can exceed INT32_MAX, so it is written as unsigned.
    char digits[16];
    std::uint32_t count = 0;
    std::uint32_t rest = selected;
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    while (count > 0) text[chars++] = digits[--count];
    text[chars] = '\0';
    return yb_type_name(text);
}

yb_vararray::~yb_vararray() = default;

}  // namespace yb_charspace
