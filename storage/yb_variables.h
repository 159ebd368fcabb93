// Variables: a scalar owns one value, an array one value per element. The
// class of every value is fixed by the last character of the name.
#ifndef YBASIC_STORAGE_YB_VARIABLES_H
#define YBASIC_STORAGE_YB_VARIABLES_H

#include <cstdint>
#include <memory>

#include "../values/yb_values.h"
#include "yb_containers.h"

namespace yb_charspace {

// The character that picks a name's type: its last one before the NUL ("%"
// int, "$" string, anything else float); NUL for a name without characters.
inline char type_suffix(yb_text_view name) {
    return name.data != nullptr && name.length >= 2 ? name.data[name.length - 2] : '\0';
}

// A new initial value for a name: "%" int 0, "$" empty string, else float 0.0;
// null for a name without characters.
yb_value_ptr new_value_for_name(yb_text_view name);

// Variables are charged to the memory meter with their names and values.
class yb_varbase : public yb_type_name, public yb_metered {
public:
    yb_varbase() = default;
    explicit yb_varbase(yb_text_view name) : yb_type_name(name) {}
    // The name of the current cell: the scalar's name, or the array's name
    // followed by the decimal linear index of the selected element.
    virtual yb_type_name key_text() const = 0;
    // The owned value pointer of the current cell.
    virtual yb_var** value_slot() = 0;
    virtual ~yb_varbase();
};

class yb_varone final : public yb_varbase {
public:
    yb_var* value = nullptr;

    explicit yb_varone(yb_text_view name);
    yb_varone(const yb_varone&) = delete;
    yb_varone& operator=(const yb_varone&) = delete;
    yb_type_name key_text() const override;
    yb_var** value_slot() override { return &value; }
    ~yb_varone() override;
};

// Elements an array builds between two calls of its pace function.
constexpr std::uint32_t array_build_block = 64 * 1024;

class yb_vararray final : public yb_varbase {
public:
    std::unique_ptr<yb_value_slots> elements;  // `total` slots in linear order
    yb_index_vector dims;                      // size of each dimension, as written in DIM
    yb_index_vector multipliers;               // linear distance between neighbouring indices
    std::uint32_t selected = 0;                // linear index of the selected element
    std::uint32_t total = 0;                   // product of dims

    // Takes over `dimensions` (left empty). Errors 79 for a size of 0 or below,
    // 59 when the element count exceeds 32 bits or `element_limit`, or when the
    // storage cannot be allocated; nothing is left allocated on an error.
    // `pace`, when given, is called with `pace_context` after every
    // array_build_block elements built, and may throw to abandon the array.
    yb_vararray(yb_text_view name, yb_index_vector& dimensions, std::uint32_t element_limit,
                void (*pace)(void*) = nullptr, void* pace_context = nullptr);
    yb_vararray(const yb_vararray&) = delete;
    yb_vararray& operator=(const yb_vararray&) = delete;

    // Selects the element named by 1-based indices (errors 58, 77, 59).
    void select(const yb_index_vector& indices);
    void select(const std::uint32_t* indices, std::uint32_t count);
    // select without raising: 0, or the error code select raises (the
    // selection then unchanged).
    std::int32_t try_select(const std::uint32_t* indices, std::uint32_t count);
    yb_type_name key_text() const override;
    yb_var** value_slot() override { return &elements->slots[selected]; }
    ~yb_vararray() override;
};

}  // namespace yb_charspace

#endif
