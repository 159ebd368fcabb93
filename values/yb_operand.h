// An evaluated operand: a number held by value while no string is involved,
// or an owned value object. The evaluator computes numbers directly and hands
// everything else to the value classes.
#ifndef YBASIC_VALUES_YB_OPERAND_H
#define YBASIC_VALUES_YB_OPERAND_H

#include <ios>
#include <utility>

#include "yb_values.h"

namespace yb_charspace {

class yb_parse_context;

class yb_operand {
public:
    yb_number number = {false, 0, 0.0f};
    // Set: the operand is this object (a string, or a class without a
    // direct path); empty: it is `number`.
    yb_value_ptr object;
    // Set while `object` is empty: the operand is this string, a variable's
    // own value read in place instead of copied. Nothing that could change
    // the variable may run before it is used or made an object of its own.
    yb_var* borrowed = nullptr;

    yb_operand() = default;
    yb_operand(const yb_operand&) = delete;
    yb_operand& operator=(const yb_operand&) = delete;

    bool is_number() const { return object == nullptr && borrowed == nullptr; }
    // Gives a number its value object and a borrowed string a copy of its
    // own, so the classes can take it.
    void make_object() {
        if (object != nullptr) return;
        if (borrowed != nullptr) {
            object = borrowed->clone();
            borrowed = nullptr;
            return;
        }
        object = make_number_value(number);
    }
    // A borrowed string becomes a copy of its own; anything else stays.
    void own() {
        if (borrowed != nullptr) make_object();
    }
    // The value to read (not to change): a number gets its object, a
    // borrowed string is read where it is.
    yb_var* readable() {
        if (object != nullptr) return object.get();
        if (borrowed != nullptr) return borrowed;
        object = make_number_value(number);
        return object.get();
    }
    // The operand as a value object for the caller.
    yb_value_ptr release() {
        make_object();
        return std::move(object);
    }
    // Takes a value object over; a number class is held by value.
    void take(yb_value_ptr&& value) {
        if (value_number(value.get(), number)) {
            value.reset();
            return;
        }
        object = std::move(value);
    }
};

// Evaluates an expression from the current token into an empty operand and
// leaves the first token after it current, as eval_expression does.
void eval_operand(yb_parse_context& context, yb_operand& out);
// The rest of such an expression after its first primary, whose value `out`
// holds, the token after that primary current.
void eval_operand_after_primary(yb_parse_context& context, yb_operand& out);

// The operand as an int: floats truncate, a string raises error 76.
inline std::int32_t operand_int(yb_operand& value) {
    if (value.is_number()) return number_to_int(value.number);
    std::int32_t result = 0;
    value.readable()->get_int(result);
    return result;
}

// left->compare(right, relation), directly for two numbers.
inline bool compare_operands(yb_operand& left, yb_operand& right, std::int32_t relation) {
    if (left.is_number() && right.is_number()) return number_relate(left.number, right.number, relation);
    return left.readable()->compare(right.readable(), relation);
}

// (*slot)->assign(value): a number into a number target in place.
inline void assign_operand(yb_var** slot, yb_operand& value) {
    yb_var* target = *slot;
    if (value.is_number() && assign_number(target, value.number)) return;
    // A variable's string read in place is copied, as assign does.
    if (value.borrowed != nullptr) {
        target->assign(value.borrowed);
        return;
    }
    value.make_object();
    // A string into a string target: the temporary's text moves over, with
    // no copy.
    if (target->is_string() && value.object->is_string()) {
        static_cast<yb_str*>(target)->take_text(*static_cast<yb_str*>(value.object.get()));
        return;
    }
    target->assign(value.object.get());
}

}  // namespace yb_charspace

#endif
