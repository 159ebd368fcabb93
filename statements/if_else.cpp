// IF, ELSE and the skipping they need: a false condition or an ELSE reached by
// running reads forward through the program text to the matching ELSE or
// ENDIF, counting nested block IFs; skip_line also serves REM and DATA.
#include "engine/yb_engine.h"
#include "engine/yb_statement_recorder.h"
#include "values/yb_operand.h"

namespace yb_charspace {

namespace {

// The relation after the left expression, from one or two tokens; the token
// after it is current on return.
std::int32_t read_relation(yb_parse_context& context) {
    switch (context.kind) {
        case TK_EQUAL: context.get_token(); return rel_equal;
        case TK_LESS:
            context.get_token();
            if (context.kind == TK_EQUAL) {
                context.get_token();
                return rel_less_equal;
            }
            if (context.kind == TK_GREATER) {
                context.get_token();
                return rel_not_equal;
            }
            return rel_less;
        case TK_GREATER:
            context.get_token();
            if (context.kind == TK_EQUAL) {
                context.get_token();
                return rel_greater_equal;
            }
            return rel_greater;
        default: throw_error(err_missing_compare);
    }
}

// Registers an operand that reads a variable's string in place with the
// context for the life of the scope (see reading_in_place).
class reading_scope {
public:
    reading_scope(yb_parse_context& context, yb_operand& operand) : context_(context) {
        if (operand.borrowed != nullptr) context.reading_in_place = &operand;
    }
    ~reading_scope() { context_.reading_in_place = nullptr; }
    reading_scope(const reading_scope&) = delete;
    reading_scope& operator=(const reading_scope&) = delete;

private:
    yb_parse_context& context_;
};

}  // namespace

void yb_parse_context::op_if() {
    // A skip a stop interrupted goes on; the condition was taken already.
    yb_statement_place& resumed = engine->paused.resumed;
    if (resumed.kind == yb_statement_place::block_skip || resumed.kind == yb_statement_place::line_skip) {
        go_on_skipping(*this);
        return;
    }
    get_token();
    yb_operand left;
    eval_operand(*this, left);
    yb_operand right;
    const std::streamoff relation_at = token_start;
    std::int32_t relation = read_relation(*this);
    {
        // A string the left side read in place stays so while the right side
        // is evaluated, unless that calls a function.
        reading_scope reading(*this, left);
        eval_operand(*this, right);
    }
    if (!token_is(*this, "THEN")) throw_error(err_missing_then);

    // THEN at the end of its line opens a block; anything else on the line is
    // the then-statement of the line form.
    bool block_form = get_token() == TK_END_OF_LINE;
    bool holds = false;
    if (left.is_number() && right.is_number()) {
        holds = number_relate(left.number, right.number, relation);
    } else {
        // A string and a number do not compare: reported at the relation.
        fault_token = relation_at;
        holds = compare_operands(left, right, relation);
        fault_token = -1;
    }
    if (recording != nullptr) recording->ran_if(relation, holds);
    if (holds) return;
    if (block_form)
        skip_block(*this, "ELSE", "ENDIF");
    else
        skip_line(*this);
}

void yb_parse_context::op_else() {
    if (engine->paused.resumed.kind == yb_statement_place::block_skip) {
        go_on_skipping(*this);
        return;
    }
    skip_block(*this, "ENDIF", nullptr);
}

namespace {

// Reads up to the line end or the end of the text, which stays current,
// leaving the place a stop goes on from as it is: a comment inside a block
// being skipped.
void pass_rest_of_line(yb_parse_context& context) {
    while (context.get_token() != TK_END_OF_LINE && context.kind != TK_END_OF_TEXT) context.engine->check_stop();
}

// skip_block from the current token, `depth` blocks in; an unmatched block
// is reported at `resume`. A stop goes on with the skip at the token it
// stopped at.
void skip_block_from(yb_parse_context& context, const char* first, const char* second, std::streampos resume,
                     int depth) {
    const yb_text_view first_word = c_text_view(first);
    const yb_text_view second_word = c_text_view(second);
    yb_ybasic::yb_skip_scope stops(context.engine);
    yb_statement_place& place = context.engine->paused.marked;
    place.kind = yb_statement_place::block_skip;
    place.words[0] = first;
    place.words[1] = second;
    place.reported_at = resume;
    context.engine->paused.effect = false;
    for (;;) {
        place.at = context.token_start;
        place.depth = depth;
        context.engine->check_stop();
        context.get_token();
        if (context.kind == TK_OPERATOR_NAME && token_is(context, "REM")) {
            pass_rest_of_line(context);
            continue;
        }
        if (context.kind == TK_END_OF_TEXT) {
            context.seek_to(resume);
            throw_error(err_else_endif_not_found);
        }
        if (depth == 0 &&
            (token_is(context, first_word) || (second_word.length != 0 && token_is(context, second_word)))) {
            context.get_token();
            return;
        }
        if (token_is(context, "THEN")) {
            if (context.get_token() == TK_END_OF_LINE) ++depth;
            // A line-form IF whose statement is a comment: its words are
            // passed over like those of any other comment.
            if (context.kind == TK_OPERATOR_NAME && token_is(context, "REM")) {
                pass_rest_of_line(context);
                continue;
            }
        }
        if (token_is(context, "ENDIF")) {
            if (depth == 0) {
                context.seek_to(resume);
                throw_error(err_else_endif_not_found);
            }
            --depth;
        }
    }
}

// skip_line from the current token, which is no line end. A stop goes on
// with the skip at the token it stopped at.
void skip_line_from(yb_parse_context& context) {
    yb_ybasic::yb_skip_scope stops(context.engine);
    yb_statement_place& place = context.engine->paused.marked;
    place.kind = yb_statement_place::line_skip;
    context.engine->paused.effect = false;
    do {
        place.at = context.token_start;
        context.engine->check_stop();
    } while (context.get_token() != TK_END_OF_LINE && context.kind != TK_END_OF_TEXT);
}

}  // namespace

void go_on_skipping(yb_parse_context& context) {
    yb_statement_place& resumed = context.engine->paused.resumed;
    const yb_statement_place::kind_type kind = resumed.kind;
    resumed.kind = yb_statement_place::none;
    context.seek_to(resumed.at);
    context.get_token();
    if (kind == yb_statement_place::line_skip)
        skip_line_from(context);
    else
        skip_block_from(context, resumed.words[0], resumed.words[1], resumed.reported_at, resumed.depth);
}

void skip_block(yb_parse_context& context, const char* first, const char* second) {
    // Where an unmatched block is reported: the start of the token the skip
    // begins at still lies on the line of the IF or ELSE, whereas the place
    // after a line end would be reported as the next line.
    skip_block_from(context, first, second, context.token_start, 0);
}

void skip_line(yb_parse_context& context) {
    if (context.get_token() != TK_END_OF_LINE && context.kind != TK_END_OF_TEXT) skip_line_from(context);
}

}  // namespace yb_charspace
