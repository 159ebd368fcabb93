// Reading the fields of a client's message without trusting its shape: a
// field that is missing or of another type reads as empty, 0 or false.
#ifndef YBASIC_DAP_JSON_FIELDS_H
#define YBASIC_DAP_JSON_FIELDS_H

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace ybasic_dap {

inline const nlohmann::json& field(const nlohmann::json& object, const char* name) {
    static const nlohmann::json none;
    if (!object.is_object()) return none;
    const auto found = object.find(name);
    return found == object.end() ? none : *found;
}

inline std::string text_field(const nlohmann::json& object, const char* name) {
    const nlohmann::json& value = field(object, name);
    return value.is_string() ? value.get<std::string>() : std::string();
}

inline std::int64_t number_field(const nlohmann::json& object, const char* name, std::int64_t otherwise) {
    const nlohmann::json& value = field(object, name);
    return value.is_number_integer() ? value.get<std::int64_t>() : otherwise;
}

inline bool flag_field(const nlohmann::json& object, const char* name) {
    const nlohmann::json& value = field(object, name);
    return value.is_boolean() && value.get<bool>();
}

}  // namespace ybasic_dap

#endif
