// An evaluated operand: a number held by value while no string is involved,
// a string read where it is (a variable's, or a short literal's kept here),
// or an owned value object. The evaluator computes numbers directly and
// hands everything else to the value classes.
#ifndef YBASIC_VALUES_YB_OPERAND_H
#define YBASIC_VALUES_YB_OPERAND_H

#include <cstdint>
#include <cstring>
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
    // Set while `object` and `borrowed` are empty: the operand is the value
    // of a string literal of literal_length bytes (the NUL counted), held in
    // `literal`, with no value object made for it.
    static constexpr std::uint32_t literal_capacity = 16;
    std::uint32_t literal_length = 0;
    char literal[literal_capacity];

    yb_operand() = default;
    yb_operand(const yb_operand&) = delete;
    yb_operand& operator=(const yb_operand&) = delete;

    bool is_number() const { return object == nullptr && borrowed == nullptr && literal_length == 0; }
    // Holds the literal whose token text (quotes included) is `token`, when
    // its value fits; false (nothing done) when it does not.
    bool hold_literal(const yb_text_view& token) {
        const std::uint32_t count = token.length - 2;  // the characters and the closing quote
        if (count > literal_capacity) return false;
        std::memcpy(literal, token.data + 1, count);
        literal[count - 1] = '\0';  // the closing quote's place ends the text
        literal_length = count;
        return true;
    }
    // The text of a string operand read in place or held here, without a
    // copy; false for a number or an object.
    bool text_in_place(yb_text_view& out) const {
        if (borrowed != nullptr) {
            out = static_cast<const yb_str*>(borrowed)->view();
            return true;
        }
        if (literal_length == 0) return false;
        out = {literal, literal_length};
        return true;
    }
    // The text of any string operand; false for a number.
    bool string_text(yb_text_view& out) const {
        if (object != nullptr) {
            if (!object->is_string()) return false;
            out = static_cast<const yb_str*>(object.get())->view();
            return true;
        }
        return text_in_place(out);
    }
    // Gives a number its value object and a string read in place a copy of
    // its own, so the classes can take it.
    void make_object() {
        if (object != nullptr) return;
        if (borrowed != nullptr || literal_length != 0) {
            make_string_object();
            return;
        }
        object = make_number_value(number);
    }
    // make_object of a string read in place or held here: out of line, so
    // that the evaluator's levels stay small.
    void make_string_object();
    // A borrowed string becomes a copy of its own; anything else stays.
    void own() {
        if (borrowed != nullptr) make_object();
    }
    // A string read in place or held here becomes an object of its own; a
    // number stays.
    void make_strings_object() {
        if (borrowed != nullptr || literal_length != 0) make_object();
    }
    // The value to read (not to change): a number or a literal gets its
    // object, a borrowed string is read where it is.
    yb_var* readable() {
        if (object != nullptr) return object.get();
        if (borrowed != nullptr) return borrowed;
        make_object();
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
// The same for the value an assignment gives `target`: a join of strings
// read in place (literals, variables) is written straight into a string
// target (appended in place for A$ = A$ + ...), and true is returned; else
// `out` holds the value, and the assignment goes on as for eval_operand.
bool join_into_string(yb_parse_context& context, yb_var* target, yb_operand& out);
inline bool eval_into_string(yb_parse_context& context, yb_var* target, yb_operand& out) {
    if (target->is_string()) return join_into_string(context, target, out);
    eval_operand(context, out);
    return false;
}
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

// compare_operands for all but two numbers: two strings are read where they
// are; anything else goes to the classes.
bool compare_objects(yb_operand& left, yb_operand& right, std::int32_t relation);

// left->compare(right, relation), directly for two numbers.
inline bool compare_operands(yb_operand& left, yb_operand& right, std::int32_t relation) {
    if (left.is_number() && right.is_number()) return number_relate(left.number, right.number, relation);
    return compare_objects(left, right, relation);
}

// (*slot)->assign(value): a number into a number target in place.
inline void assign_operand(yb_var** slot, yb_operand& value) {
    yb_var* target = *slot;
    if (value.is_number() && assign_number(target, value.number)) return;
    // A string read in place is copied, as assign does.
    yb_text_view text;
    if (target->is_string() && value.text_in_place(text)) {
        static_cast<yb_str*>(target)->copy_text(text.data, text.length);
        return;
    }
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
