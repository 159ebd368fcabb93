// The expression evaluator: recursive descent straight off the token stream,
// applying every operator as soon as both operands are known. Each level fills
// the empty result slot it is given; right operands live in guards, so an
// error on any level releases every temporary.
#include "engine/yb_engine.h"
#include "lexer/yb_callargs.h"
#include "lexer/yb_parse_context.h"

namespace yb_charspace {

yb_nesting_guard::yb_nesting_guard(yb_ybasic* engine) : engine_(engine) {
    if (++engine_->nesting_depth > engine_->nesting_limit) {
        // The destructor does not run for a constructor that throws.
        --engine_->nesting_depth;
        throw_error(err_nesting_too_deep);
    }
}

yb_nesting_guard::~yb_nesting_guard() { --engine_->nesting_depth; }

void eval_expression(yb_parse_context& context, yb_var** result) {
    eval_term(context, result);
    for (;;) {
        const std::int32_t op = context.kind;
        if (op != TK_PLUS && op != TK_MINUS) return;
        context.get_token();
        yb_value_guard right;
        eval_term(context, right.slot());
        if (op == TK_PLUS)
            combine_values(result, right, [](yb_var* l, yb_var* r) { return l->add(r); });
        else
            combine_values(result, right, [](yb_var* l, yb_var* r) { return l->subtract(r); });
    }
}

void eval_term(yb_parse_context& context, yb_var** result) {
    eval_power(context, result);
    for (;;) {
        const std::int32_t op = context.kind;
        if (op != TK_MUL && op != TK_DIV) return;
        context.get_token();
        yb_value_guard right;
        eval_power(context, right.slot());
        if (op == TK_MUL) {
            combine_values(result, right, [](yb_var* l, yb_var* r) { return l->mul(r); });
        } else {
            // Tested before the division, so int and float zero fail alike and
            // a string divisor fails here whatever the dividend.
            if (right->is_zero()) throw_error(err_divide_by_zero);
            combine_values(result, right, [](yb_var* l, yb_var* r) { return l->div(r); });
        }
    }
}

void eval_power(yb_parse_context& context, yb_var** result) {
    eval_primary(context, result);
    while (context.kind == TK_POW) {
        context.get_token();
        yb_value_guard right;
        eval_primary(context, right.slot());
        combine_values(result, right, [](yb_var* l, yb_var* r) { return l->pow(r); });
    }
}

namespace {

// A string literal's value: the token text between its quotes.
yb_var* string_literal(const yb_text_view& text) {
    const std::uint32_t count = text.length - 2;  // the characters and the closing quote
    auto* value = new yb_str(count, text.data + 1);
    value->text.data[count - 1] = '\0';  // the closing quote's place ends the text
    return value;
}

void call_function(yb_parse_context& context, yb_var** result) {
    yb_api* function = context.found_function;
    yb_callargs args;
    read_call_args(context, args);
    function->call(context.engine, args, result);
    // After ")" this is the next token; a list that ended at a line end was
    // put back, so the line end comes again.
    context.get_token();
}

}  // namespace

void eval_primary(yb_parse_context& context, yb_var** result) {
    if (*result != nullptr) throw_error(err_slot_not_clear_primary);
    switch (context.kind) {
        case TK_PLUS: {
            // Unary plus takes a whole sum: 2*+3-1 is 2*(3-1).
            yb_nesting_guard nesting(context.engine);
            context.get_token();
            eval_expression(context, result);
            return;
        }
        case TK_MINUS: {
            // Unary minus binds looser than "^": -2^2 is -(2^2).
            yb_nesting_guard nesting(context.engine);
            context.get_token();
            eval_power(context, result);
            (*result)->negate();
            return;
        }
        case TK_LPAREN: {
            yb_nesting_guard nesting(context.engine);
            context.get_token();
            eval_expression(context, result);
            if (context.kind != TK_RPAREN) throw_error(err_missing_rparen);
            context.get_token();
            return;
        }
        case TK_STRING:
            store_value(result, string_literal(context.text));
            break;
        case TK_INT_NUMBER:
            store_value(result, context.literal_ready ? new yb_int(context.literal_int)
                                                      : new yb_int(context.text.data));
            break;
        case TK_HEX_NUMBER:
            store_value(result, new yb_int(context.literal_ready ? context.literal_int
                                                                 : hex_to_int(context.text.data)));
            break;
        case TK_FLOAT_NUMBER:
            store_value(result, context.literal_ready ? new yb_float(context.literal_float)
                                                      : new yb_float(context.text.data));
            break;
        case TK_FUNCTION_NAME:
            call_function(context, result);
            return;
        case TK_VARIABLE_NAME:
        case TK_ARRAY_NAME: {
            yb_varbase* variable = context.find_variable();
            store_value(result, (*variable->value_slot())->clone());
            break;
        }
        case TK_NEW_NAME:
            throw_error(err_undefined_variable);
        default:
            // Operators, line ends, keywords, labels, bad characters: no operand.
            throw_error(err_missing_primary);
    }
    context.get_token();
}

}  // namespace yb_charspace
