// REM and DATA (skipped when run), READ and RESTORE over the DATA text that
// loading gathered, STOP and END (which discard the program's state) and
// RANDOMIZE.
#include <cstdint>
#include <ctime>

#include "engine/yb_engine.h"

namespace yb_charspace {

namespace {

// After reset the DATA context has no text until the next load.
void require_data_text(yb_ybasic* engine) {
    if (engine->data_context.reader.stream == nullptr) throw_error(err_read_input);
}

// RESTORE is followed by a label when a line number or a name comes next
// on its line, unless the name begins an assignment (RESTORE X = 1 restores
// and assigns, as it always has). The context is left on that token.
bool names_restore_label(yb_parse_context& context) {
    if (context.kind == TK_INT_NUMBER) return true;
    if (context.kind != TK_NEW_NAME && context.kind != TK_VARIABLE_NAME && context.kind != TK_ARRAY_NAME &&
        context.kind != TK_FUNCTION_NAME)
        return false;
    const std::streampos name_at = context.token_start;
    const std::int32_t next = context.get_token();
    context.seek_to(name_at);
    context.get_token();
    return next != TK_EQUAL && next != TK_LPAREN;
}

// Where in the DATA text the items of the first DATA statement at or after
// the current token's label begin, in the file that holds the label; the end
// of the text when that file has no DATA there. Error 12 for no such label.
std::streamoff data_items_at(yb_ybasic& engine, const std::vector<yb_ybasic::yb_data_mark>& marks,
                             const yb_parse_context& context) {
    const yb_label* label = engine.labels.find(context.text);
    if (label == nullptr) throw_error(err_label_not_found);
    for (const yb_ybasic::yb_data_mark& mark : marks)
        if (mark.stream == label->reader_state.stream && mark.at >= label->position) return mark.items;
    return std::streamoff(engine.data_text->rdbuf()->pubseekoff(0, std::ios::end, std::ios::in));
}

}  // namespace

void yb_parse_context::op_rem() { skip_line(*this); }

void yb_parse_context::op_read() {
    require_data_text(engine);
    engine->paused.marked.source = yb_statement_place::data_source;
    if (engine->paused.resumed.kind == yb_statement_place::read_list)
        resume_read_list(*this, engine->data_context);
    else
        get_token();
    // The DATA context already stands on the next item.
    // DATA is program text: its items stay expressions.
    read_into_variables(*this, engine->data_context, false);
}

void yb_parse_context::op_restore() {
    require_data_text(engine);
    yb_parse_context& data = engine->data_context;
    std::streamoff items = 0;
    get_token();
    if (names_restore_label(*this)) {
        items = data_items_at(*engine, engine->data_marks, *this);
        get_token();
    }
    data.seek_to(data.reader.start_position + items);
    data.get_token();
}

// Both discard the state even when closing the files finds a lost write,
// which is then raised on the line of the statement.
void yb_parse_context::op_stop() {
    const bool written = engine->close_files();
    if (!engine->keep_state_on_end()) engine->discard_program_state(true);
    if (!written) throw_error(err_write_output);
    get_token();
}

void yb_parse_context::op_end() {
    engine->end_detected = 1;
    const bool written = engine->close_files();
    if (!engine->keep_state_on_end()) engine->discard_program_state(true);
    if (!written) throw_error(err_write_output);
    get_token();
}

void yb_parse_context::op_randomize() {
    // The time's low 32 bits seed this engine's generator only.
    engine->seed_random(static_cast<std::uint32_t>(std::time(nullptr)));
    get_token();
}

}  // namespace yb_charspace
