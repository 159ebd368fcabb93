// A parse context's life cycle and the variable references every statement
// builds on: resolving the variable the current token names, creating scalars
// on first assignment, and assigning an expression introduced by "=".
#include <memory>

#include "engine/yb_engine.h"
#include "lexer/yb_parse_context.h"
#include "values/yb_operand.h"

namespace yb_charspace {

yb_parse_context::yb_parse_context(std::istream* stream, yb_ybasic* owner)
    : engine(owner), buffer(nullptr), buffer_size(token_buffer_size) {
    // Attach before allocating, so a failing attach leaves nothing to release.
    reader.set_input_stream(stream);
    buffer = new char[token_buffer_size];
}

yb_parse_context::~yb_parse_context() { delete[] buffer; }

yb_varbase* yb_parse_context::find_variable() {
    switch (kind) {
        case TK_VARIABLE_NAME:
            return found_scalar;
        case TK_ARRAY_NAME: {
            // The index expressions may name other arrays and overwrite found_array.
            yb_vararray* array = found_array;
            yb_index_list indices;
            read_index_list(*this, indices);
            array->select(indices.values, indices.count);
            return array;
        }
        default:
            return nullptr;
    }
}

yb_varbase* yb_parse_context::get_variable() {
    if (kind != TK_NEW_NAME) return find_variable();
    return engine->scalars.insert_front(std::make_unique<yb_varone>(text));
}

void yb_parse_context::parse_assignment(yb_var** slot) {
    if (get_token() != TK_EQUAL) throw_error(err_missing_equal);
    get_token();
    yb_operand value;
    eval_operand(*this, value);
    assign_operand(slot, value);
}

}  // namespace yb_charspace
