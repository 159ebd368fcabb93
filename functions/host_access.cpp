// Host access to the running program's variables: a name text as the program
// would write it is parsed by a temporary parse context of its own, so a host
// callback may read and write variables in the middle of a statement.
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "engine/yb_engine.h"
#include "values/yb_values.h"

namespace yb_charspace {

namespace {

// The value slot of the variable or array element the text names. Index
// expressions are full expressions, so they may call functions that use host
// access again; each level counts as expression nesting.
yb_var** find_slot(yb_ybasic& engine, const char* name, bool create) {
    if (name == nullptr) return nullptr;
    yb_nesting_guard nesting(&engine);
    // Both on the heap: a context's token buffer alone would make every
    // level of nested host access cost over 4 KiB of stack.
    auto text = std::make_unique<std::stringstream>();
    write_text(*text, std::string(name));
    auto context = std::make_unique<yb_parse_context>(text.get(), &engine);
    context->get_token();
    yb_varbase* variable = create ? context->get_variable() : context->find_variable();
    return variable != nullptr ? variable->value_slot() : nullptr;
}

// A plain name as a table key: the whole text and its NUL, no parsing.
yb_text_view key_for(const char* name) {
    return {name, static_cast<std::uint32_t>(std::strlen(name) + 1)};
}

// Assigns the value into the slot's value, which keeps its class.
bool assign_into(yb_var** slot, const yb_value_ptr& value) {
    if (slot == nullptr || *slot == nullptr) return false;
    (*slot)->assign(value.get());
    return true;
}

// The value the text names; null when it names no variable.
yb_var* value_named(yb_ybasic& engine, const char* name) {
    yb_var** slot = engine.find_slot_for_read(name);
    return slot != nullptr ? *slot : nullptr;
}

// Reads the number the text names into `out`, converted as an assignment to
// a variable of the out-value's type converts it (`convert` is number_to_int
// or number_to_float). False, with `out` untouched, when the text names no
// variable or names a string; a string raises error 52 instead when
// `string_raises` is set, as a string assigned to a number does.
template <class Number>
bool read_number(yb_ybasic& engine, const char* name, Number& out, Number (*convert)(yb_number),
                 bool string_raises) {
    yb_var* value = value_named(engine, name);
    if (value == nullptr) return false;
    yb_number number;
    if (!value_number(value, number)) {
        if (string_raises) throw_error(err_arithmetic_string);
        return false;
    }
    out = convert(number);
    return true;
}

}  // namespace

yb_var** yb_ybasic::find_slot_for_write(const char* name) { return find_slot(*this, name, true); }

yb_var** yb_ybasic::find_slot_for_read(const char* name) { return find_slot(*this, name, false); }

bool yb_ybasic::writevar(const char* name, float value) {
    const yb_value_ptr fresh = make_float(value);
    return assign_into(find_slot_for_write(name), fresh);
}

bool yb_ybasic::writevar(const char* name, std::int32_t value) {
    const yb_value_ptr fresh = make_int(value);
    return assign_into(find_slot_for_write(name), fresh);
}

// Rounded to float as every float result is, then written as a float.
bool yb_ybasic::writevar(const char* name, double value) {
    return writevar(name, static_cast<float>(value));
}

bool yb_ybasic::writevar(const char* name, const char* value) {
    const yb_value_ptr fresh = value != nullptr ? make_str(value) : make_str();
    return assign_into(find_slot_for_write(name), fresh);
}

bool yb_ybasic::readvar(const char* name, float& value) {
    return read_number(*this, name, value, number_to_float, true);
}

bool yb_ybasic::readvar(const char* name, std::int32_t& value) {
    return read_number(*this, name, value, number_to_int, false);
}

bool yb_ybasic::readvar(const char* name, std::string& value) {
    yb_var* found = value_named(*this, name);
    if (found == nullptr || found->type_code() != type_string) return false;
    // The whole text, without the NUL the value keeps after it.
    const yb_text_store& text = static_cast<yb_str*>(found)->text;
    if (text.data == nullptr || text.length == 0)
        value.clear();
    else
        value.assign(text.data, text.length - 1);
    return true;
}

std::int32_t yb_ybasic::identvar(const char* name) {
    if (name == nullptr) return type_none;
    yb_varone* scalar = scalars.find(key_for(name));
    if (scalar == nullptr || scalar->value == nullptr) return type_none;
    return scalar->value->type_code();
}

std::int32_t yb_ybasic::identarray(const char* name) {
    if (name == nullptr) return type_none;
    yb_vararray* array = arrays.find(key_for(name));
    // Every element has the class of the array, so the first one tells.
    if (array == nullptr || array->elements == nullptr || array->elements->count == 0 ||
        array->elements->slots[0] == nullptr)
        return type_none;
    return array->elements->slots[0]->type_code();
}

const std::uint32_t* yb_ybasic::sizearray(const char* name, std::uint32_t& count) {
    if (name == nullptr) return nullptr;
    yb_vararray* array = arrays.find(key_for(name));
    if (array == nullptr) return nullptr;
    count = array->dims.length;
    return array->dims.data;
}

}  // namespace yb_charspace
