// Labels, GOTO, GOSUB and RETURN. A jump is a seek of the program stream to a
// saved place; the record also carries the stream it belongs to, so a jump
// may continue in another loaded program file and RETURN comes back.
#include <memory>

#include "engine/yb_engine.h"
#include "engine/yb_statement_recorder.h"

namespace yb_charspace {

yb_data_for_jump::~yb_data_for_jump() = default;

yb_label::yb_label(yb_text_view name, const yb_istream& reader, std::streampos at) : yb_type_name(name) {
    reader_state.share_stream(reader);
    position = at;
}

yb_label::~yb_label() = default;

void define_label(yb_ybasic* engine, std::streampos position) {
    yb_parse_context& context = engine->program_context;
    if (engine->labels.find(context.text) != nullptr) throw_error(err_duplicate_label);
    yb_label* label = engine->labels.insert_front(
        std::make_unique<yb_label>(context.text, context.reader, position));
    label->body = context.position();
}

void save_position(yb_parse_context& context, yb_data_for_jump& record) {
    record.reader_state.share_stream(context.reader);
    record.position = context.position();
}

// Nothing a statement does after its jump may take a stop: the place a stop
// puts the stream back at lies in the stream the statement started on.
void jump_to(yb_parse_context& context, const yb_data_for_jump& record) {
    enter_stream_of(context.reader, record);
    context.seek_to(record.position);
}

bool push_return_place(yb_gosub_stack& stack, std::int32_t limit, const yb_istream& reader,
                       std::streampos resume) {
    if (limit != 0 && stack.count >= static_cast<unsigned>(limit)) return false;
    stack.push_in_place([&reader, resume](yb_data_for_jump& back) noexcept {
        back.reader_state.share_stream(reader);
        back.position = resume;
    });
    return true;
}

std::streampos pop_return_place(yb_gosub_stack& stack, yb_istream& reader) {
    // Read where the stack holds it, then dropped; the node stays for the
    // next GOSUB.
    const yb_data_for_jump& back = stack.current->value;
    enter_stream_of(reader, back);
    const std::streampos position = back.position;
    stack.drop_top();
    return position;
}

namespace {

// The label named by the token after GOTO or GOSUB, whatever its kind.
yb_label* label_after_keyword(yb_parse_context& context) {
    context.get_token();
    yb_label* label = context.engine->labels.find(context.text);
    if (label == nullptr) throw_error(err_label_not_found);
    return label;
}

}  // namespace

void yb_parse_context::op_goto() {
    yb_label* label = label_after_keyword(*this);
    if (recording != nullptr) recording->ran_goto(label);
    jump_to(*this, *label);
    // The line end before the label's line; the run loop passes it and the label.
    get_token();
}

void yb_parse_context::op_gosub() {
    yb_label* label = label_after_keyword(*this);
    const std::streampos resume = position();
    if (!push_return_place(engine->gosub_stack, engine->gosub_limit, reader, resume))
        throw_error(err_gosub_nesting);
    if (recording != nullptr) recording->ran_gosub(label, std::streamoff(resume));
    jump_to(*this, *label);
    get_token();
}

void yb_parse_context::op_return() {
    // The RETURN of a routine the host called goes back to the host.
    if (engine->returns_to_host()) {
        // Statements the host executes have no caller beneath them.
        if (engine->executing_) throw_error(err_return_without_gosub);
        engine->return_to_host();
        return;
    }
    if (engine->gosub_stack.count == 0) throw_error(err_return_without_gosub);
    seek_to(pop_return_place(engine->gosub_stack, reader));
    // Whatever followed the GOSUB's label runs next.
    get_token();
}

}  // namespace yb_charspace
