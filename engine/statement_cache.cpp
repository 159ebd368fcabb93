// The compiled-statement cache: a statement's record is filled while the
// token path runs it, and run in its place the next time the statement starts
// with the tables it looked names up in unchanged.
#include "engine/yb_statement_cache.h"

#include "engine/yb_engine.h"

namespace yb_charspace {

namespace {

// A binary operation on the two numbers on top of the stack; the new top.
inline std::uint32_t apply(yb_number* stack, std::uint32_t top, yb_number (*operation)(yb_number, yb_number)) {
    stack[top - 2] = operation(stack[top - 2], stack[top - 1]);
    return top - 1;
}

}  // namespace

yb_statement_cache::outcome yb_statement_cache::run_assignment(yb_parse_context& context, std::int32_t step_mode) {
    yb_viewed_streambuf* const view = context.reader.trusted_view();
    if (view == nullptr || !table_.ready()) return outcome::token_path;
    const std::int64_t start = std::streamoff(context.token_start);
    const yb_compiled_statement& entry = table_.entry_for(view, start);
    if (table_.holds(entry, view, start) && entry.stamp == stamp()) {
        // Checked on every run: the first token's lookup, the settings a
        // host may change between two runs of it.
        if (entry.compiled && context.kind == TK_VARIABLE_NAME && context.found_scalar == entry.target &&
            step_mode == 0 &&
            std::int64_t(context.engine->nesting_depth) + entry.depth <= context.engine->nesting_limit &&
            execute(entry, context))
            return outcome::ran;
        return outcome::token_path;
    }
    scratch_.buffer = view;
    scratch_.start = start;
    scratch_.compiled = true;
    scratch_.step_count = 0;
    scratch_.depth = 0;
    scratch_.target = nullptr;
    scratch_.last_scalar = nullptr;
    base_depth_ = context.engine->nesting_depth;
    recording_ = true;
    context.recording = this;
    return outcome::recording;
}

void yb_statement_cache::finish(yb_parse_context& context) {
    if (!recording_) return;
    recording_ = false;
    context.recording = nullptr;
    // A statement that moved to another stream or out of view is not one the
    // record could end.
    if (context.reader.trusted_view() != scratch_.buffer || context.reader.stream == nullptr) scratch_.compiled = false;
    // A record ends with one value assigned to a number variable.
    yb_number value;
    if (scratch_.target == nullptr || !value_number(scratch_.target->value, value)) scratch_.compiled = false;
    scratch_.exit_start = std::streamoff(context.token_start);
    scratch_.epoch = table_.epoch();
    scratch_.stamp = stamp();
    yb_compiled_statement& entry = table_.entry_for(scratch_.buffer, scratch_.start);
    if (scratch_.compiled) {
        entry = scratch_;
        return;
    }
    // Only the key and the verdict: the statement stays on the token path
    // until a table it looked names up in changes.
    entry.buffer = scratch_.buffer;
    entry.start = scratch_.start;
    entry.epoch = scratch_.epoch;
    entry.stamp = scratch_.stamp;
    entry.compiled = false;
}

bool yb_statement_cache::execute(const yb_compiled_statement& entry, yb_parse_context& context) {
    // Nothing is changed before the last check that could send the statement
    // to the token path; the numbers are computed by the evaluator's rules.
    yb_number stack[yb_compiled_statement::step_capacity];
    std::uint32_t top = 0;
    for (std::uint32_t i = 0; i < entry.step_count; ++i) {
        const yb_compiled_step& step = entry.steps[i];
        switch (step.code) {
            case yb_compiled_step::push_number:
                stack[top++] = step.number;
                break;
            case yb_compiled_step::push_scalar:
                if (!value_number(step.scalar->value, stack[top])) return false;
                ++top;
                break;
            case yb_compiled_step::negate:
                stack[top - 1] = number_negate(stack[top - 1]);
                break;
            case yb_compiled_step::add:
                top = apply(stack, top, number_add);
                break;
            case yb_compiled_step::subtract:
                top = apply(stack, top, number_subtract);
                break;
            case yb_compiled_step::multiply:
                top = apply(stack, top, number_mul);
                break;
            case yb_compiled_step::divide:
                // The evaluator's test before a division: the token path raises the error.
                if (number_is_zero(stack[top - 1])) return false;
                top = apply(stack, top, number_div);
                break;
            case yb_compiled_step::power:
                top = apply(stack, top, number_pow);
                break;
        }
    }
    yb_var* const target = entry.target->value;
    const std::int32_t target_class = target->number_class();
    if (target_class != type_int && target_class != type_float) return false;
    // The names read leave their found fields; then the token after the
    // statement is read as the evaluator read it, before the value is
    // assigned, so an error reading it leaves the variable as it was.
    if (entry.last_scalar != nullptr) {
        context.found_operator = nullptr;
        context.found_function = nullptr;
        context.found_scalar = entry.last_scalar;
    }
    context.reader.seek(std::streampos(entry.exit_start));
    context.get_token();
    assign_number(target, stack[0]);
    return true;
}

}  // namespace yb_charspace
