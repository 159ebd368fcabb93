// LET and DIM, with the integer and index-list readers that DIM shares with
// every array element reference.
#include <memory>

#include "engine/yb_engine.h"
#include "lexer/yb_parse_context.h"
#include "values/yb_operand.h"

namespace yb_charspace {

namespace {

constexpr std::uint32_t max_dimensions = 20;

std::uint64_t element_cost(yb_text_view name) {
    return type_suffix(name) == '$' ? memory_cost_string_element : memory_cost_number_element;
}

std::uint64_t array_charge(const yb_vararray& array) { return array.total * element_cost(array.view()); }

}  // namespace

std::uint64_t yb_ybasic::charge_for_array(yb_text_view name, const yb_index_vector& sizes,
                                          const yb_vararray* replaced) const {
    const std::uint64_t cost = element_cost(name);
    std::uint64_t room = UINT64_MAX;
    if (memory_budget_ != 0) {
        // The array of the same name goes once the new one is in.
        const std::uint64_t kept = memory_in_use_ - (replaced != nullptr ? array_charge(*replaced) : 0);
        room = memory_budget_ > kept ? memory_budget_ - kept : 0;
    }
    // The element count is only grown while its charge stays within the room,
    // so no product can wrap whatever the sizes. A size of 0 is charged
    // nothing here and refused by the array itself.
    const std::uint64_t most_elements = room / cost;
    std::uint64_t count = 1;
    for (std::uint32_t i = 0; i < sizes.length; ++i) {
        const std::uint64_t size = sizes.data[i];
        if (size == 0) return 0;
        if (count > most_elements / size) {
            if (memory_budget_ != 0) throw_error(err_memory_budget);
            // No budget: a count beyond 64 bits is far beyond the element limit,
            // which the array refuses with its own error.
            return UINT64_MAX;
        }
        count *= size;
    }
    return count * cost;
}

void yb_ybasic::note_array_stored(std::uint64_t charged, const yb_vararray* displaced) {
    if (displaced != nullptr) memory_in_use_ -= array_charge(*displaced);
    memory_in_use_ += charged;
}

// LET only moves on: what follows runs as a statement of its own, so LET X = 1
// is the assignment X = 1. ENDIF is the same operation.
void yb_parse_context::op_let() { get_token(); }

std::int32_t eval_int(yb_parse_context& context) {
    yb_operand value;
    eval_operand(context, value);
    return operand_int(value);
}

void read_index_list(yb_parse_context& context, yb_index_list& list) {
    static_assert(max_dimensions == sizeof list.values / sizeof list.values[0], "one bound for both");
    // An index list is a parenthesis too: A(A(A(...))) nests through it.
    yb_nesting_guard nesting(context.engine);
    if (context.get_token() != TK_LPAREN) throw_error(err_missing_lparen);
    if (context.get_token() == TK_RPAREN) throw_error(err_size_zero);
    list.count = 0;
    for (;;) {
        list.starts[list.count] = context.token_start;
        const std::int32_t v = eval_int(context);
        if (v <= 0) context.fail_at(list.starts[list.count], err_size_not_positive);
        list.values[list.count++] = static_cast<std::uint32_t>(v);
        if (context.kind == TK_RPAREN) break;
        if (context.kind != TK_COMMA) throw_error(err_dim_missing_comma);
        context.get_token();
        if (list.count == max_dimensions) throw_error(err_too_many_dimensions);
    }
}

void read_index_list(yb_parse_context& context, yb_index_vector& vector) {
    yb_index_list list;
    read_index_list(context, list);
    vector.assign(list.values, list.count);
}

void create_array(yb_ybasic* engine, yb_text_view name, yb_index_vector& vector) {
    // The budget is checked before anything is built: over it, the table and
    // the old array of the same name stay as they were.
    const std::uint64_t charged = engine->charge_for_array(name, vector, engine->arrays.find(name));
    auto array = std::make_unique<yb_vararray>(name, vector, engine->array_limit);
    // The new array is complete before the old one of the same name goes.
    std::unique_ptr<yb_vararray> displaced = engine->arrays.replace(std::move(array));
    engine->note_array_stored(charged, displaced.get());
}

void yb_parse_context::op_dim() {
    do {
        get_token();
        if (kind != TK_ARRAY_NAME && kind != TK_NEW_NAME) throw_error(err_dim_missing_name);
        // The token text is overwritten by the sizes' tokens.
        yb_type_name name(text);
        yb_index_vector sizes;
        read_index_list(*this, sizes);
        create_array(engine, name.view(), sizes);
        get_token();
    } while (kind == TK_COMMA);
}

}  // namespace yb_charspace
