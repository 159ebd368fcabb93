// FOR and NEXT. A loop record, kept in for_loops under the counter's key text,
// holds the limit, the step and the place after the FOR header; NEXT finds
// its loop by the counter alone, and a loop not entered is skipped by reading
// forward to the first NEXT of the same counter.
#include <memory>

#include "engine/yb_engine.h"
#include "engine/yb_statement_recorder.h"

namespace yb_charspace {

namespace {

// A step of 0 counts as not negative, so such a loop counts up for ever.
bool step_is_negative(const yb_var* step) {
    yb_int zero(0);
    return step->compare(&zero, rel_less);
}

}  // namespace

yb_forfor::yb_forfor(yb_text_view key, std::streampos at, yb_value_guard& loop_limit, yb_value_guard& loop_step)
    : yb_label(key, yb_istream(), at), relation(rel_less_equal) {
    enter(at, step_is_negative(loop_step.get()), 0);
    restart(loop_limit, loop_step);
}

void yb_forfor::restart(yb_value_guard& loop_limit, yb_value_guard& loop_step) {
    limit = loop_limit.release();
    step = loop_step.release();
}

std::int32_t yb_forfor::relation_for(bool step_negative) {
    return step_negative ? rel_greater_equal : rel_less_equal;
}

void yb_forfor::enter(std::streampos at, bool step_negative, std::uint32_t calls) {
    relation = relation_for(step_negative);
    position = at;
    call_depth = calls;
}

yb_forfor::~yb_forfor() = default;

void increment_counter(yb_forfor& record, yb_var** slot) {
    // Two numbers: the sum assigned in place, as the classes would do it.
    yb_number step_number;
    yb_number counter_number;
    if (value_number(record.step.get(), step_number) && value_number(*slot, counter_number)) {
        assign_number(*slot, number_add(counter_number, step_number));
        return;
    }
    yb_value_ptr sum = record.step->clone();
    yb_value_ptr counter = (*slot)->clone();
    combine_values(counter, sum, [](yb_var* left, yb_var* right) { return left->add(right); });
    (*slot)->assign(counter.get());
}

namespace {

// Reads forward from the current token to the first NEXT whose counter has
// the key and leaves the token after that counter current; a missing NEXT is
// reported at `resume`. A stop goes on with the skip at the token it stopped at.
void skip_on_to_next(yb_parse_context& context, yb_text_view key, std::streampos resume) {
    yb_ybasic::yb_skip_scope stops(context.engine);
    yb_statement_place& place = context.engine->paused.marked;
    place.kind = yb_statement_place::for_skip;
    place.reported_at = resume;
    place.key.assign(key.data, key.length);
    context.engine->paused.effect = false;
    for (;;) {
        place.at = context.token_start;
        context.engine->check_stop();
        if (context.kind == TK_END_OF_TEXT) {
            context.seek_to(resume);
            throw_error(err_next_not_found);
        }
        if (token_is(context, "NEXT")) {
            context.get_token();
            if (!names_variable(context.kind)) throw_error(err_next_parameter);
            if (context.kind != TK_NEW_NAME) {
                yb_varbase* counter = context.find_variable();
                if (counter != nullptr && key_equal(counter->key_text().view(), key)) {
                    context.get_token();
                    return;
                }
            }
        }
        context.get_token();
    }
}

void skip_to_next(yb_parse_context& context, yb_text_view key) {
    // The start of the token after the header still lies on the FOR line.
    const std::streampos resume = context.token_start;
    context.get_token();
    skip_on_to_next(context, key, resume);
}

}  // namespace

void yb_parse_context::op_for() {
    yb_statement_place& resumed = engine->paused.resumed;
    if (resumed.kind == yb_statement_place::for_skip) {
        // The loop was not entered and its skip was stopped: it goes on.
        const std::string key = std::move(resumed.key);
        resumed.kind = yb_statement_place::none;
        seek_to(resumed.at);
        get_token();
        skip_on_to_next(*this, yb_text_view{key.data(), static_cast<std::uint32_t>(key.size())},
                        resumed.reported_at);
        return;
    }
    get_token();
    if (!names_variable(kind)) throw_error(err_for_counter);
    const bool element = kind == TK_ARRAY_NAME;
    const std::int32_t counter_kind = kind;
    yb_varbase* counter = get_variable();
    yb_var** slot = counter->value_slot();
    parse_assignment(slot);
    // Starting the FOR again would assign the counter again.
    engine->note_effect();
    if (!token_is(*this, "TO")) throw_error(err_missing_to);
    // Taken now: a start expression naming another element of the same array
    // has moved the array's selection. A scalar's key text is its name.
    yb_type_name element_key;
    if (element) element_key = counter->key_text();
    const yb_text_view key = element ? element_key.view() : counter->view();

    get_token();
    yb_value_guard limit;
    eval_expression(*this, limit.slot());
    yb_value_guard step;
    const bool step_given = token_is(*this, "STEP");
    if (step_given) {
        get_token();
        eval_expression(*this, step.slot());
    } else {
        store_value(step.slot(), make_int(1));
    }

    // A loop entered again takes over the record of its last entry; a step
    // that cannot be compared leaves the record as it was.
    const bool step_negative = step_is_negative(step.get());
    yb_forfor* loop = engine->for_loops.find(key);
    if (loop != nullptr) {
        loop->restart(limit, step);
    } else {
        loop = engine->for_loops.insert_front(std::make_unique<yb_forfor>(key, token_start, limit, step));
    }
    loop->enter(token_start, step_negative, engine->open_calls());

    const bool entered = compare_values(*slot, loop->limit.get(), loop->relation);
    if (recording != nullptr) recording->ran_for(*this, counter_kind, counter, loop, entered, step_given);
    if (entered) return;
    skip_to_next(*this, key);
}

void yb_parse_context::op_next() {
    get_token();
    if (kind != TK_VARIABLE_NAME && kind != TK_ARRAY_NAME) throw_error(err_next_parameter);
    yb_varbase* counter = get_variable();
    // A scalar's key text is its name; only an element's needs building.
    yb_forfor* loop;
    if (kind == TK_VARIABLE_NAME) {
        loop = engine->for_loops.remembered(counter);
        if (loop == nullptr) {
            loop = engine->for_loops.find(counter->view());
            engine->for_loops.remember(counter, loop);
        }
    } else {
        loop = engine->for_loops.find(counter->key_text().view());
    }
    if (loop == nullptr) throw_error(err_for_not_found);
    yb_var** slot = counter->value_slot();
    const std::int32_t counter_kind = kind;
    increment_counter(*loop, slot);
    const bool again = compare_values(*slot, loop->limit.get(), loop->relation);
    if (recording != nullptr) recording->ran_next(*this, counter_kind, counter, loop, again);
    if (again) jump_to(*this, *loop);
    get_token();
}

}  // namespace yb_charspace
