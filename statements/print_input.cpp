// PRINT and INPUT: writing values to the output or a file, and reading values
// into variables from the console input or a file. read_into_variables is
// shared with READ, which feeds it from the DATA context.
#include "engine/yb_engine.h"

namespace yb_charspace {

namespace {

// The open file with the number that follows "#", or error 38.
yb_file_base* file_after_hash(yb_parse_context& context) {
    context.get_token();
    std::int32_t number = eval_int(context);
    yb_file_base* file = context.engine->files.find(number);
    if (file == nullptr) throw_error(err_file_not_open);
    return file;
}

// Writes one item. A long string goes out byte by byte like any other, with
// a stop possible every 64 KiB of it: one item may be as long as the budget.
void print_item(yb_parse_context& context, yb_stream_base* target, const yb_var* item) {
    constexpr std::uint32_t piece = 64 * 1024;
    if (item->number_class() != type_none || item->size() <= piece) {
        item->print(target);
        return;
    }
    if (!target->good()) throw_error(err_write_output);
    const char* text = nullptr;
    item->get_str(text);
    const std::uint32_t count = item->size();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i % piece == 0) context.engine->check_stop();
        target->put_byte(text[i]);
    }
}

// The source's current token may have been read long before its value is
// taken: the DATA context stands on its next item from one READ to the next,
// and an answer is read ahead while the targets before it are resolved. What
// a name's lookup found then (an array, a function) may have been replaced
// since by DIM or a registration, so the name is looked up again in the
// tables as they are now.
void look_up_read_ahead(yb_parse_context& source) {
    if (source.kind >= TK_FUNCTION_NAME && source.kind <= TK_NEW_NAME) source.kind = look_up_name(source);
}

}  // namespace

void yb_parse_context::op_print() {
    yb_stream_base* target = &engine->output;
    get_token();
    if (kind == TK_HASH) file_after_hash(*this)->get_output_stream(target);

    // A pass begins at every item; the line stays open only when the last
    // pass began with a separator.
    std::int32_t lead = kind;
    for (;;) {
        engine->check_stop();
        switch (kind) {
            case TK_SEMICOLON:
                get_token();
                break;
            case TK_COMMA:
                target->put_byte('\t');
                get_token();
                break;
            // A breakpoint ends the item list as the start of a statement does.
            case TK_END_OF_LINE:
            case TK_END_OF_TEXT:
            case TK_OPERATOR_NAME:
            case TK_BREAKPOINT:
                step_back();
                if (lead != TK_SEMICOLON && lead != TK_COMMA) target->put_byte('\n');
                // A write the stream refused, a separator's as much as a
                // value's, fails the statement that wrote it.
                if (!target->good()) throw_error(err_write_output);
                return;
            default: {
                yb_value_guard item;
                eval_expression(*this, item.slot());
                print_item(*this, target, item.get());
                lead = kind;
                break;
            }
        }
    }
}

void yb_parse_context::op_input() {
    yb_parse_context* source = &engine->input_context;
    get_token();
    if (kind == TK_HASH) {
        yb_file_base* file = file_after_hash(*this);
        yb_istream* file_reader = nullptr;
        file->get_input_stream(file_reader);
        // The copy shares the file's stream, so reading goes on where the
        // previous INPUT # from this file stopped.
        source = &engine->file_input_context;
        source->engine = engine;
        source->reader.share_stream(*file_reader);
    }
    source->get_token();
    read_into_variables(*this, *source, engine->input_literals_only());
}

void read_into_variables(yb_parse_context& target, yb_parse_context& source, bool literals_only) {
    for (;;) {
        while (target.kind == TK_COMMA) target.get_token();
        if (!names_variable(target.kind)) return;

        // The slot is taken before the value is read: an answer naming another
        // element of the same array moves the array's selection.
        yb_var** slot = target.get_variable()->value_slot();

        if (source.kind == TK_COMMA || source.kind == TK_END_OF_LINE) source.get_token();
        // Nothing left to read: this variable and the ones after it keep their values.
        if (source.kind == TK_END_OF_TEXT) throw_error(err_read_input);

        look_up_read_ahead(source);
        yb_value_guard value;
        if (literals_only)
            eval_literal_answer(source, value.slot());
        else
            eval_expression(source, value.slot());
        (*slot)->assign(value.get());
        target.get_token();
        // Not before the first variable: an answer read (by the console, as
        // the statement began) is then always taken.
        target.engine->check_stop();
    }
}

}  // namespace yb_charspace
