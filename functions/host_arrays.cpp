// Arrays from the host: an array made as DIM makes it, an element reached by
// its indices, and runs of elements written from or read into the host's own
// contiguous values, all without a text to parse. Elements are in linear
// order, the first index varying fastest.
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/yb_engine.h"
#include "streams/yb_program_text.h"
#include "values/yb_values.h"

namespace yb_charspace {

namespace {

constexpr std::size_t max_host_dimensions = 20;

// A host's name as a table key: its bytes and a NUL, on the stack for the
// usual short name.
class name_key {
public:
    explicit name_key(std::string_view name) {
        char* at = near_;
        if (name.size() >= sizeof near_) {
            far_ = std::make_unique<char[]>(name.size() + 1);
            at = far_.get();
        }
        name.copy(at, name.size());
        at[name.size()] = '\0';
        // A NUL inside the name makes a key no table entry has.
        view_ = {at, static_cast<std::uint32_t>(name.size() + 1)};
    }
    yb_text_view view() const { return view_; }

private:
    char near_[64];
    std::unique_ptr<char[]> far_;
    yb_text_view view_;
};

// The elements [first, first + count) of the array, error 32 when they pass its end.
yb_var** element_range(yb_vararray& array, std::size_t first, std::size_t count) {
    const std::size_t total = array.elements->count;
    if (first > total || count > total - first) throw_error(err_index_too_big);
    return array.elements->slots.get() + first;
}

// The class every element of the array has.
std::int32_t element_type(const yb_vararray& array) { return array.elements->slots[0]->type_code(); }

// The slots of `count` elements from `first` of a number array; null when
// no array has the name. A string array is error 52, a range past its end 32.
yb_var** number_elements(yb_ybasic& engine, std::string_view name, std::size_t first, std::size_t count) {
    yb_vararray* array = engine.find_array(name);
    if (array == nullptr) return nullptr;
    yb_var** slots = element_range(*array, first, count);
    if (element_type(*array) == type_string) throw_error(err_arithmetic_string);
    return slots;
}

template <class Number>
bool write_numbers(yb_ybasic& engine, std::string_view name, std::size_t first, const Number* values,
                   std::size_t count) {
    yb_var** slots = number_elements(engine, name, first, count);
    if (slots == nullptr) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const yb_number number = std::is_same_v<Number, float> ? float_number(float(values[i]))
                                                               : int_number(std::int32_t(values[i]));
        assign_number(slots[i], number);
    }
    return true;
}

template <class Number>
bool read_numbers(yb_ybasic& engine, std::string_view name, std::size_t first, Number* values, std::size_t count) {
    yb_var** slots = number_elements(engine, name, first, count);
    if (slots == nullptr) return false;
    for (std::size_t i = 0; i < count; ++i) {
        yb_number number = int_number(0);
        value_number(slots[i], number);
        if constexpr (std::is_same_v<Number, float>)
            values[i] = number_to_float(number);
        else
            values[i] = number_to_int(number);
    }
    return true;
}

template <class Text>
bool write_texts(yb_ybasic& engine, std::string_view name, std::size_t first, const Text* values,
                 std::size_t count) {
    yb_vararray* array = engine.find_array(name);
    if (array == nullptr) return false;
    yb_var** slots = element_range(*array, first, count);
    if (element_type(*array) != type_string) throw_error(err_arithmetic_string);
    for (std::size_t i = 0; i < count; ++i)
        if (!holds_as_string(values[i].data(), values[i].size())) return false;
    // Every new text is made before any element changes, so a budget the
    // texts exceed (error 107) leaves the array as it was.
    const yb_meter_scope charged = engine.metered();
    auto texts = std::make_unique<yb_text_store[]>(count);
    for (std::size_t i = 0; i < count; ++i) fill_counted_text(texts[i], values[i].data(), values[i].size());
    for (std::size_t i = 0; i < count; ++i) take_text_into(slots[i], texts[i]);
    return true;
}

}  // namespace

yb_vararray* yb_ybasic::find_array(std::string_view name) {
    const name_key key(name);
    yb_vararray* array = arrays.find(key.view());
    return array != nullptr && array->elements != nullptr && array->elements->count != 0 ? array : nullptr;
}

void yb_ybasic::dim_array(std::string_view name, const std::int32_t* sizes, std::size_t count) {
    // The name as DIM reads it: one name that is no scalar's, keyword's or function's.
    if (name.find('\0') != std::string_view::npos) throw_error(err_dim_missing_name);
    const yb_meter_scope charged = metered();
    yb_type_name array_name;
    {
        yb_program_text stream{std::string(name)};
        yb_parse_context context(&stream, this);
        const std::int32_t kind = context.get_token();
        if (kind != TK_ARRAY_NAME && kind != TK_NEW_NAME) throw_error(err_dim_missing_name);
        array_name = yb_type_name(context.text);
        if (context.get_token() != TK_END_OF_TEXT) throw_error(err_dim_missing_name);
    }
    // A statement that called the host may hold an element of the array it
    // would replace: inside a callback only a new array may be made.
    if (call_in_.busy && arrays.find(array_name.view()) != nullptr) throw_error(err_engine_running);
    if (count == 0) throw_error(err_size_zero);
    if (count > max_host_dimensions) throw_error(err_too_many_dimensions);
    yb_index_vector dimensions;
    std::uint32_t checked[max_host_dimensions];
    for (std::size_t i = 0; i < count; ++i) {
        if (sizes[i] <= 0) throw_error(err_size_not_positive);
        checked[i] = static_cast<std::uint32_t>(sizes[i]);
    }
    dimensions.assign(checked, static_cast<unsigned>(count));
    // As DIM builds it, but taking no stop while it builds: from inside a
    // callback a stop would unwind through the host's own code.
    charge_for_array(array_name.view(), dimensions, arrays.find(array_name.view()));
    arrays.replace(std::make_unique<yb_vararray>(array_name.view(), dimensions, array_limit));
}

yb_var** yb_ybasic::element_slot(std::string_view name, const std::int32_t* indices, std::size_t count) {
    yb_vararray* array = find_array(name);
    if (array == nullptr) return nullptr;
    if (count != array->dims.length) throw_error(err_dimension_count);
    // As the program's indices are taken: a negative one is too big once read as unsigned.
    std::uint32_t taken[max_host_dimensions];
    for (std::size_t i = 0; i < count; ++i) taken[i] = static_cast<std::uint32_t>(indices[i]);
    array->select(taken, static_cast<std::uint32_t>(count));
    return array->value_slot();
}

bool yb_ybasic::write_elements(std::string_view name, std::size_t first, const float* values, std::size_t count) {
    return write_numbers(*this, name, first, values, count);
}

bool yb_ybasic::write_elements(std::string_view name, std::size_t first, const std::int32_t* values,
                               std::size_t count) {
    return write_numbers(*this, name, first, values, count);
}

bool yb_ybasic::write_elements(std::string_view name, std::size_t first, const std::string* values,
                               std::size_t count) {
    return write_texts(*this, name, first, values, count);
}

bool yb_ybasic::write_elements(std::string_view name, std::size_t first, const std::string_view* values,
                               std::size_t count) {
    return write_texts(*this, name, first, values, count);
}

bool yb_ybasic::read_elements(std::string_view name, std::size_t first, float* values, std::size_t count) {
    return read_numbers(*this, name, first, values, count);
}

bool yb_ybasic::read_elements(std::string_view name, std::size_t first, std::int32_t* values, std::size_t count) {
    return read_numbers(*this, name, first, values, count);
}

bool yb_ybasic::read_elements(std::string_view name, std::size_t first, std::string* values, std::size_t count) {
    yb_vararray* array = find_array(name);
    if (array == nullptr) return false;
    yb_var** slots = element_range(*array, first, count);
    if (element_type(*array) != type_string) throw_error(err_arithmetic_string);
    for (std::size_t i = 0; i < count; ++i) {
        const yb_text_store& text = static_cast<const yb_str*>(slots[i])->text;
        values[i].assign(text.data, text.length - 1);
    }
    return true;
}

}  // namespace yb_charspace
