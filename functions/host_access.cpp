// Host access to the running program's variables by the text the program would
// write. A name, and an element whose indices are plain numbers, are read
// straight from the host's text; an element with index expressions is parsed
// by a temporary parse context of its own, so a host callback may read and
// write variables in the middle of a statement.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/yb_engine.h"
#include "streams/yb_program_text.h"
#include "values/yb_values.h"

namespace yb_charspace {

namespace {

constexpr std::uint32_t max_name_chars = token_buffer_size - 1;

const char* skip_blanks(const char* p) {
    while (is_blank(static_cast<unsigned char>(*p))) ++p;
    return p;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A name copied with its NUL when the host's text goes on after it: short
// names on the stack (index expressions nest host access, level by level),
// longer ones on the heap.
struct name_copy {
    char near[64];
    std::string far;
};

// The name at the start of a host's text, as the token reader would read it:
// `key` is the name with its NUL (copied into `copy` when the text goes on
// after it), `rest` the first byte after it. False when the text does not
// begin with a name: a number, a string, an operator, a label, nothing.
bool leading_name(const char* text, name_copy& copy, yb_text_view& key, const char*& rest) {
    const char* name = skip_blanks(text);
    const unsigned char first = static_cast<unsigned char>(*name);
    if (first == '\0' || is_separator(first) || is_digit(*name)) return false;
    const char* end = name + 1;
    while (*end != '\0' && !is_separator(static_cast<unsigned char>(*end))) ++end;
    const auto chars = static_cast<std::uint32_t>(std::min<std::ptrdiff_t>(end - name, max_name_chars + 1));
    if (chars > max_name_chars) throw_error(err_too_long_name);
    if (*end == ':') return false;  // a label
    if (*end == '\0') {
        key = {name, chars + 1};
    } else if (chars < sizeof copy.near) {
        std::memcpy(copy.near, name, chars);
        copy.near[chars] = '\0';
        key = {copy.near, chars + 1};
    } else {
        copy.far.assign(name, chars);
        key = {copy.far.c_str(), chars + 1};
    }
    rest = skip_blanks(end);
    return true;
}

// An index list of positive decimal numbers, "(" to ")" with nothing after
// it; false for anything else, which the parse context then reads.
bool plain_indices(const char* p, yb_index_list& list) {
    if (*p++ != '(') return false;
    list.count = 0;
    for (;;) {
        p = skip_blanks(p);
        std::uint32_t value = 0;
        int digits = 0;
        for (; is_digit(*p); ++p, ++digits) {
            if (digits == 9) return false;
            value = value * 10 + static_cast<std::uint32_t>(*p - '0');
        }
        if (value == 0 || list.count == sizeof list.values / sizeof list.values[0]) return false;
        list.values[list.count++] = value;
        p = skip_blanks(p);
        if (*p == ')') return *skip_blanks(p + 1) == '\0';
        if (*p++ != ',') return false;
    }
}

// The element an index list with expressions selects, read by a parse context
// over the host's text; null unless the reference is all the text holds.
// Index expressions may call functions that use host access again; each
// level counts as expression nesting.
yb_var** element_through_context(yb_ybasic& engine, const char* text) {
    yb_nesting_guard nesting(&engine);
    // Both on the heap: a context's token buffer alone would make every
    // level of nested host access cost over 4 KiB of stack. Charged, since
    // nested host access holds one pair a level.
    const yb_scoped_charge held(block_cost(sizeof(yb_program_text)) + block_cost(sizeof(yb_parse_context)) +
                                block_cost(std::strlen(text) + 1));
    auto stream = std::make_unique<yb_program_text>(std::string(text));
    auto context = std::make_unique<yb_parse_context>(stream.get(), &engine);
    if (context->get_token() != TK_ARRAY_NAME) return nullptr;
    yb_varbase* element = context->find_variable();
    if (context->get_token() != TK_END_OF_TEXT) return nullptr;
    return element->value_slot();
}

// The value slot of the variable or array element the text names, or null
// when the text is not exactly one reference to one (a new name is one only
// for writing, and then becomes a scalar). An array's name alone is error 72,
// as the program's own reference raises it.
yb_var** find_slot(yb_ybasic& engine, const char* text, bool create) {
    if (text == nullptr) return nullptr;
    // A variable it creates, and the temporaries of index expressions, are charged.
    const yb_meter_scope charged = engine.metered();
    name_copy copy;
    yb_text_view key{nullptr, 0};
    const char* rest = nullptr;
    if (!leading_name(text, copy, key, rest)) return nullptr;
    // The token reader's lookups, in its order: keywords and functions are no variables.
    if (engine.find_operator(key) != nullptr || engine.functions.find(key) != nullptr) return nullptr;
    if (*rest == '\0') {
        if (yb_varone* scalar = engine.scalars.find(key)) return scalar->value_slot();
        if (engine.arrays.find(key) != nullptr) throw_error(err_missing_lparen);
        if (!create) return nullptr;
        return engine.scalars.insert_front(std::make_unique<yb_varone>(key))->value_slot();
    }
    if (*rest != '(' || engine.scalars.find(key) != nullptr) return nullptr;
    yb_vararray* array = engine.arrays.find(key);
    if (array == nullptr) return nullptr;
    yb_index_list indices;
    if (!plain_indices(rest, indices)) return element_through_context(engine, text);
    array->select(indices.values, indices.count);
    return array->value_slot();
}

// A plain name as a table key: the whole text and its NUL, no parsing.
yb_text_view key_for(const char* name) { return {name, static_cast<std::uint32_t>(std::strlen(name) + 1)}; }

// Assigns a number into the slot's value in place; a string variable refuses
// it with error 52, as an assignment does.
bool assign_number_into(yb_var** slot, yb_number number) {
    if (slot == nullptr || *slot == nullptr) return false;
    if (assign_number(*slot, number)) return true;
    // A bound variable takes the number through its assignment; a string refuses it.
    if ((*slot)->type_code() == type_string) throw_error(err_arithmetic_string);
    (*slot)->assign(make_number_value(number).get());
    return true;
}

// The value the text names; null when it names no variable.
yb_var* value_named(yb_ybasic& engine, const char* name) {
    yb_var** slot = engine.find_slot_for_read(name);
    return slot != nullptr ? *slot : nullptr;
}

// The number the text names; false when it names no variable, or names a
// string, which raises error 52 instead when `string_raises` is set, as a
// string assigned to a number does.
bool number_named(yb_ybasic& engine, const char* name, yb_number& number, bool string_raises) {
    yb_var* value = value_named(engine, name);
    if (value == nullptr) return false;
    if (value_number(value, number)) return true;
    // A bound variable's number is read through a plain copy.
    if (value->type_code() != type_string) return value_number(value->clone().get(), number);
    if (string_raises) throw_error(err_arithmetic_string);
    return false;
}

}  // namespace

yb_var** yb_ybasic::find_slot_for_write(const char* name) { return find_slot(*this, name, true); }

yb_var** yb_ybasic::find_slot_for_read(const char* name) { return find_slot(*this, name, false); }

bool yb_ybasic::writevar(const char* name, float value) {
    return assign_number_into(find_slot_for_write(name), float_number(value));
}

bool yb_ybasic::writevar(const char* name, std::int32_t value) {
    return assign_number_into(find_slot_for_write(name), int_number(value));
}

// Rounded to float as every float result is, then written as a float.
bool yb_ybasic::writevar(const char* name, double value) { return writevar(name, static_cast<float>(value)); }

bool yb_ybasic::writevar(const char* name, long double value) { return writevar(name, static_cast<float>(value)); }

bool yb_ybasic::write_wide_integer(const char* name, double value) { return writevar(name, value); }

// A C text is taken by the bounded copy: at most max_text_chars characters.
bool yb_ybasic::writevar(const char* name, const char* value) {
    if (value == nullptr) return writevar(name, std::string_view());
    std::size_t chars = 0;
    while (chars < max_text_chars && value[chars] != '\0') ++chars;
    return writevar(name, std::string_view(value, chars));
}

bool yb_ybasic::writevar(const char* name, std::string_view value) {
    // A text no string can hold is refused before anything is created.
    if (!holds_as_string(value.data(), value.size())) return false;
    // What the program then holds is charged, as if it had assigned it; the
    // text is made first, so a budget it exceeds leaves no new scalar behind.
    const yb_meter_scope charged = metered();
    yb_text_store text;
    fill_counted_text(text, value.data(), value.size());
    yb_var** slot = find_slot_for_write(name);
    if (slot == nullptr || *slot == nullptr) return false;
    take_text_into(*slot, text);
    return true;
}

bool yb_ybasic::readvar(const char* name, float& value) {
    yb_number number;
    if (!number_named(*this, name, number, true)) return false;
    value = number_to_float(number);
    return true;
}

bool yb_ybasic::readvar(const char* name, double& value) {
    float narrow = 0.0f;
    if (!readvar(name, narrow)) return false;
    value = narrow;
    return true;
}

bool yb_ybasic::readvar(const char* name, std::int32_t& value) {
    yb_number number;
    if (!number_named(*this, name, number, false)) return false;
    value = number_to_int(number);
    return true;
}

bool yb_ybasic::readvar(const char* name, std::int64_t& value) {
    std::int32_t narrow = 0;
    if (!readvar(name, narrow)) return false;
    value = narrow;
    return true;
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
