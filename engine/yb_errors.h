// The engine exception and the error table: every engine failure is a yb_err
// carrying one of the codes below; the message comes from error_messages.
#ifndef YBASIC_ENGINE_YB_ERRORS_H
#define YBASIC_ENGINE_YB_ERRORS_H

#include <cstdint>
#include <exception>
#include <ostream>

namespace yb_charspace {

// Error codes raised by the engine, named once and used by name everywhere.
enum yb_error_code : std::int32_t {
    err_end_program_ok = 0,
    err_divide_by_zero = 1,
    err_incompatible_operand = 2,
    err_syntax = 3,
    err_missing_rparen = 4,
    err_missing_primary = 5,
    err_too_long_name = 6,
    err_undefined_variable = 7,
    err_missing_equal = 8,
    err_read_input = 9,
    err_duplicate_label = 10,
    err_system = 11,
    err_label_not_found = 12,
    err_missing_compare = 13,
    err_missing_then = 14,
    err_return_without_gosub = 17,
    err_for_counter = 18,
    err_missing_to = 19,
    err_builtin_parameters = 23,
    err_dim_missing_name = 24,
    err_too_many_dimensions = 26,
    err_dim_missing_comma = 27,
    err_size_not_positive = 29,
    err_size_zero = 31,
    err_index_too_big = 32,
    err_open_missing_for = 33,
    err_open_missing_mode = 34,
    err_open_missing_as = 35,
    err_file_not_open = 38,
    err_too_many_parameters = 41,
    err_negate_string = 50,
    err_zero_test_string = 51,
    err_arithmetic_string = 52,
    err_compare_string_number = 53,
    err_float_two_points = 54,
    err_hex_format = 55,
    err_hex_point = 56,
    err_missing_right_quote = 57,
    err_dimension_count = 58,
    err_dimension_too_big = 59,
    err_slot_not_clear_primary = 64,
    err_slot_not_clear_function = 65,
    err_next_not_found = 66,
    err_next_parameter = 69,
    err_else_endif_not_found = 70,
    err_for_not_found = 71,
    err_missing_lparen = 72,
    err_cast_float_to_string = 73,
    err_cast_int_to_string = 74,
    err_cast_string_to_float = 75,
    err_cast_string_to_int = 76,
    err_zero_index = 77,
    err_slot_not_clear_store = 78,
    err_negative_dimension = 79,
    err_open_name_format = 80,
    err_write_output = 81,
    err_open_name_type = 84,
    err_utf8_too_many = 87,
    err_utf8_record = 89,
    err_utf8_too_big = 90,
    err_put_on_input = 91,
    err_get_on_output = 92,
    err_utf8_eof = 93,
    err_load_syntax = 94,
    err_file_output_of_input = 97,
    err_file_input_of_output = 98,
    err_get_output_of_input = 99,
    err_get_input_of_output = 100,
    err_set_output_of_input = 101,
    err_set_input_of_output = 102,
    err_gosub_nesting = 103,
    err_stop_message = 104,
    err_nesting_too_deep = 105,
    err_file_access = 106,
    err_memory_budget = 107,
    err_engine_running = 108,
    err_too_many_files = 109,
    err_snapshot_corrupt = 110,
    err_snapshot_mismatch = 111,
    err_snapshot_files_open = 112,
    err_snapshot_inside_statement = 113
};

// Number of texts in error_messages (codes 0 to 113).
constexpr std::int32_t error_message_count = 114;

// The engine exception: holds only the code; thrown and caught by value. A
// host may catch it as a std::exception too.
class yb_err : public std::exception {
public:
    explicit yb_err(std::int32_t code);
    // The message of the code from error_messages ("Divide by zero" for 1);
    // "Unknown error code" for a code the table has no entry for. Allocates nothing.
    const char* what() const noexcept override;
    // Writes a line end, the message, a line end, "code error= " and the code,
    // and a final line end. The table must hold an entry for the code.
    virtual std::ostream& print(std::ostream& stream, const char* const* messages) const;
    virtual std::int32_t code() const;
    virtual ~yb_err();

private:
    std::int32_t code_;
};

// The one way the engine fails.
[[noreturn]] void throw_error(std::int32_t code);

// The message for every code, indexed by code; error_message_count entries.
extern const char* const error_messages[];

}  // namespace yb_charspace

#endif
