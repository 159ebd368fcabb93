// The host's views of the program's variables beyond reading and writing by
// name: scalars bound to the host's own storage, and the list of every
// scalar and array for a debugger's variables panel.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "engine/yb_engine.h"
#include "streams/yb_program_text.h"
#include "values/yb_bound_values.h"

namespace yb_charspace {

namespace {

// The name when the text is exactly one scalar variable name (a new one or
// an existing scalar); empty otherwise. Read by the token reader, so the
// name rules are the program's own.
std::string scalar_name(yb_ybasic& engine, const char* text) {
    if (text == nullptr) return {};
    yb_program_text stream(text);
    yb_parse_context context(&stream, &engine);
    const std::int32_t kind = context.get_token();
    if (kind != TK_NEW_NAME && kind != TK_VARIABLE_NAME) return {};
    std::string name(context.text.data, context.text.length - 1);
    if (context.get_token() != TK_END_OF_TEXT) return {};
    return name;
}

}  // namespace

void yb_ybasic::attach_binding(const yb_binding& binding) {
    const yb_text_view key{binding.name.c_str(), static_cast<std::uint32_t>(binding.name.size() + 1)};
    yb_varone* scalar = scalars.find(key);
    if (scalar == nullptr) scalar = scalars.insert_front(std::make_unique<yb_varone>(key));
    yb_value_ptr bound = binding.float_storage != nullptr ? make_bound(binding.float_storage)
                                                          : make_bound(binding.int_storage);
    release_slot(&scalar->value);
    store_value(&scalar->value, std::move(bound));
}

bool yb_ybasic::bind_scalar(const char* name, float* float_storage, std::int32_t* int_storage) {
    const yb_meter_scope charged = metered();
    const std::string scalar = scalar_name(*this, name);
    if (scalar.empty()) return false;
    // The usual type rule: "%" names take ints, "$" names strings, the rest floats.
    const char suffix = scalar.back();
    const bool fits = float_storage != nullptr ? suffix != '%' && suffix != '$' : suffix == '%';
    if (!fits) throw_error(err_arithmetic_string);
    const yb_binding binding{scalar, float_storage, int_storage};
    auto same = std::find_if(call_in_.bindings.begin(), call_in_.bindings.end(),
                             [&scalar](const yb_binding& b) { return b.name == scalar; });
    if (same != call_in_.bindings.end())
        *same = binding;
    else
        call_in_.bindings.push_back(binding);
    attach_binding(binding);
    return true;
}

bool yb_ybasic::bind_variable(const char* name, float& storage) { return bind_scalar(name, &storage, nullptr); }

bool yb_ybasic::bind_variable(const char* name, std::int32_t& storage) {
    return bind_scalar(name, nullptr, &storage);
}

void yb_ybasic::for_each_variable(
    const std::function<void(std::string_view name, int type_code, bool is_array)>& visit) {
    // Gathered first, so that the visitor may change the tables.
    std::vector<std::tuple<std::string, int, bool>> found;
    scalars.for_each([&found](yb_varone* scalar) {
        const int type = scalar->value != nullptr ? scalar->value->type_code() : type_none;
        found.emplace_back(std::string(scalar->c_str(), scalar->length - 1), type, false);
    });
    arrays.for_each([&found](yb_vararray* array) {
        const bool filled = array->elements != nullptr && array->elements->count > 0 &&
                            array->elements->slots[0] != nullptr;
        const int type = filled ? array->elements->slots[0]->type_code() : type_none;
        found.emplace_back(std::string(array->c_str(), array->length - 1), type, true);
    });
    // Scalars first, then arrays, each by name.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::get<2>(a) != std::get<2>(b) ? !std::get<2>(a) : std::get<0>(a) < std::get<0>(b);
    });
    for (const auto& [name, type, is_array] : found) visit(name, type, is_array);
}

}  // namespace yb_charspace
