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
    data.seek_to(data.reader.start_position);
    data.get_token();
    get_token();
}

// Both discard the state even when closing the files finds a lost write,
// which is then raised on the line of the statement.
void yb_parse_context::op_stop() {
    const bool written = engine->close_files();
    engine->discard_program_state(true);
    if (!written) throw_error(err_write_output);
    get_token();
}

void yb_parse_context::op_end() {
    engine->end_detected = 1;
    const bool written = engine->close_files();
    engine->discard_program_state(true);
    if (!written) throw_error(err_write_output);
    get_token();
}

void yb_parse_context::op_randomize() {
    // The time's low 32 bits seed this engine's generator only.
    engine->seed_random(static_cast<std::uint32_t>(std::time(nullptr)));
    get_token();
}

}  // namespace yb_charspace
