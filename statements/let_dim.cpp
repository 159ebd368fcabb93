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

}  // namespace

std::uint64_t yb_ybasic::charge_for_array(yb_text_view name, const yb_index_vector& sizes,
                                          const yb_vararray*) const {
    const std::uint64_t cost = element_cost(name);
    const std::uint64_t fixed = memory_cost_array + block_cost(name.length);
    // The old array of the same name is part of what is held: it stays until
    // the new one is complete, so the new one must fit beside it.
    const std::uint64_t held = limits_.meter.in_use + fixed;
    const std::uint64_t room = limits_.meter.limit > held ? limits_.meter.limit - held : 0;
    // The element count is only grown while its cost stays within the room,
    // so no product can wrap whatever the sizes. A size of 0 is charged
    // nothing here and refused by the array itself.
    const std::uint64_t most_elements = room / cost;
    std::uint64_t count = 1;
    for (std::uint32_t i = 0; i < sizes.length; ++i) {
        const std::uint64_t size = sizes.data[i];
        if (size == 0) return 0;
        if (count > most_elements / size) {
            if (limits_.meter.budget != 0) throw_error(err_memory_budget);
            // No budget: a count beyond 64 bits is far beyond the element limit,
            // which the array refuses with its own error.
            return UINT64_MAX;
        }
        count *= size;
    }
    return fixed + count * cost;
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
    // the old array of the same name stay as they were. The blocks the array
    // then allocates are charged as they are made.
    engine->charge_for_array(name, vector, engine->arrays.find(name));
    // A large array takes a while to build: a stop may abandon it.
    auto array = std::make_unique<yb_vararray>(
        name, vector, engine->array_limit, [](void* e) { static_cast<yb_ybasic*>(e)->check_stop(); }, engine);
    // The new array is complete before the old one of the same name goes.
    std::unique_ptr<yb_vararray> replaced = engine->arrays.replace(std::move(array));
    if (replaced != nullptr) engine->release_array(std::move(replaced));
}

void yb_parse_context::op_dim() {
    // The arrays before a stop are made: the next run goes on with the one
    // after the separator (or keyword) the stop came at.
    yb_statement_place& place = engine->paused.marked;
    place.kind = yb_statement_place::dim_list;
    yb_statement_place& resumed = engine->paused.resumed;
    if (resumed.kind == yb_statement_place::dim_list) {
        resumed.kind = yb_statement_place::none;
        seek_to(resumed.at);
        get_token();
    }
    do {
        place.at = token_start;
        engine->paused.effect = false;
        engine->check_stop();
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
