// A parse context's life cycle and the variable references every statement
// builds on: resolving the variable the current token names, creating scalars
// on first assignment, and assigning an expression introduced by "=".
#include <memory>

#include "engine/yb_engine.h"
#include "engine/yb_statement_recorder.h"
#include "lexer/yb_parse_context.h"
#include "values/yb_operand.h"

namespace yb_charspace {

yb_parse_context::yb_parse_context(std::istream* stream, yb_ybasic* owner) : engine(owner) {
    reader.set_input_stream(stream);
}

yb_parse_context::~yb_parse_context() = default;

namespace {

// The index expression an element selection failed at: the first index beyond
// the array's dimensions or above its size, else (too few indices) the first.
std::streamoff faulty_index(const yb_vararray& array, const yb_index_list& indices) {
    for (std::uint32_t i = 0; i < indices.count; ++i)
        if (i >= array.dims.length || indices.values[i] > array.dims.data[i]) return indices.starts[i];
    return indices.starts[0];
}

}  // namespace

yb_varbase* yb_parse_context::find_variable() {
    switch (kind) {
        case TK_VARIABLE_NAME: return found_scalar;
        case TK_ARRAY_NAME: {
            // The index expressions may name other arrays and overwrite found_array.
            yb_vararray* array = found_array;
            yb_index_list indices;
            read_index_list(*this, indices);
            if (const std::int32_t fault = array->try_select(indices.values, indices.count))
                fail_at(faulty_index(*array, indices), fault);
            // A statement being recorded selects the element from the values
            // its index expressions left.
            if (recording != nullptr) recording->note_element(*this, array, indices.count);
            return array;
        }
        default: return nullptr;
    }
}

yb_varbase* yb_parse_context::get_variable() {
    if (kind != TK_NEW_NAME) return find_variable();
    return engine->scalars.insert_front(std::make_unique<yb_varone>(text));
}

void yb_parse_context::parse_assignment(yb_var** slot) {
    if (get_token() != TK_EQUAL) throw_error(err_missing_equal);
    const std::streamoff equal_at = token_start;
    get_token();
    yb_operand value;
    if (eval_into_string(*this, *slot, value)) return;
    if (value.is_number() && assign_number(*slot, value.number)) return;
    // A value the variable cannot take is reported at the "=".
    fault_token = equal_at;
    assign_operand(slot, value);
    fault_token = -1;
}

}  // namespace yb_charspace
