// Host access to the running program's variables: a name text as the program
// would write it is parsed by a temporary parse context of its own, so a host
// callback may read and write variables in the middle of a statement.
#include <cstring>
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
    std::stringstream text;
    write_text(text, std::string(name));
    yb_parse_context context(&text, &engine);
    context.reader.mode = engine.host_name_mode;
    context.get_token();
    yb_varbase* variable = create ? context.get_variable() : context.find_variable();
    return variable != nullptr ? variable->value_slot() : nullptr;
}

// A plain name as a table key: the whole text and its NUL, no parsing.
yb_text_view key_for(const char* name) {
    return {name, static_cast<std::uint32_t>(std::strlen(name) + 1)};
}

// Assigns the value into the slot's value, which keeps its class.
bool assign_into(yb_var** slot, yb_value_guard& value) {
    if (slot == nullptr || *slot == nullptr) return false;
    (*slot)->assign(value.value);
    return true;
}

}  // namespace

yb_var** yb_ybasic::find_slot_for_write(const char* name) { return find_slot(*this, name, true); }

yb_var** yb_ybasic::find_slot_for_read(const char* name) { return find_slot(*this, name, false); }

bool yb_ybasic::writevar(const char* name, float value) {
    yb_value_guard fresh(new yb_float(value));
    return assign_into(find_slot_for_write(name), fresh);
}

bool yb_ybasic::writevar(const char* name, const char* value) {
    yb_value_guard fresh(value != nullptr ? new yb_str(value) : new yb_str());
    return assign_into(find_slot_for_write(name), fresh);
}

bool yb_ybasic::readvar(const char* name, float& value) {
    yb_var** slot = find_slot_for_read(name);
    if (slot == nullptr || *slot == nullptr) return false;
    yb_value_guard copy((*slot)->clone());
    yb_value_guard result;
    store_value(result.slot(), new yb_float(0.0f));
    // An int converts to float; a string raises error 52.
    result->assign(copy.value);
    float read = 0.0f;
    result->get_float(read);
    value = read;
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
