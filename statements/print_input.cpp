// PRINT and INPUT: writing values to the output or a file, and reading values
// into variables from the console input or a file. read_into_variables is
// shared with READ, which feeds it from the DATA context.
#include "engine/yb_engine.h"

namespace yb_charspace {

namespace {

// The open file with the number that follows "#", or error 38.
yb_file_base* file_numbered(yb_ybasic* engine, std::int32_t number) {
    yb_file_base* file = engine->files.find(number);
    if (file == nullptr) throw_error(err_file_not_open);
    return file;
}

std::int32_t number_after_hash(yb_parse_context& context) {
    context.get_token();
    return eval_int(context);
}

// Writes the bytes of a long string from `from` on, a stop possible every
// 64 KiB: one item may be as long as the budget. At a stop the value and how
// much of it is out are kept, so the next run writes the rest and no byte twice.
void write_long_text(yb_parse_context& context, yb_stream_base* target, yb_value_ptr text, std::uint32_t from) {
    constexpr std::uint32_t piece = 64 * 1024;
    if (!target->good()) throw_error(err_write_output);
    const char* bytes = nullptr;
    text->get_str(bytes);
    const std::uint32_t count = text->size();
    for (std::uint32_t i = from; i < count; ++i) {
        if (i % piece == 0 && i != from && context.engine->stop_requested_inside()) {
            yb_statement_place& place = context.engine->paused.marked;
            place.text = std::move(text);
            place.written = i;
            context.engine->stop_at_mark();
        }
        target->put_byte(bytes[i]);
    }
}

// Writes one item; a long string goes out byte by byte like any other, and a
// stop while it is written goes on with the pass after it, whose first token
// is current and whose lead kind is `lead`.
void print_item(yb_parse_context& context, yb_stream_base* target, yb_value_guard& item, std::int32_t lead) {
    constexpr std::uint32_t piece = 64 * 1024;
    if (item->number_class() != type_none || item->size() <= piece) {
        item->print(target);
        return;
    }
    yb_statement_place& place = context.engine->paused.marked;
    place.at = context.token_start;
    place.lead = lead;
    write_long_text(context, target, item.release(), 0);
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
    yb_statement_place& place = engine->paused.marked;
    place.kind = yb_statement_place::print;
    // A pass begins at every item; the line stays open only when the last
    // pass began with a separator.
    std::int32_t lead;
    yb_statement_place& resumed = engine->paused.resumed;
    if (resumed.kind == yb_statement_place::print) {
        // The items before the stop are written: the pass it stopped in goes
        // on, after the rest of the long text it was writing.
        place.to_file = resumed.to_file;
        place.file = resumed.file;
        if (place.to_file) file_numbered(engine, place.file)->get_output_stream(target);
        seek_to(resumed.at);
        get_token();
        lead = resumed.lead;
        if (resumed.text != nullptr) {
            place.at = resumed.at;
            place.lead = lead;
            yb_value_ptr text = std::move(resumed.text);
            write_long_text(*this, target, std::move(text), resumed.written);
        }
        resumed.kind = yb_statement_place::none;
    } else {
        get_token();
        place.to_file = kind == TK_HASH;
        if (place.to_file) {
            place.file = number_after_hash(*this);
            file_numbered(engine, place.file)->get_output_stream(target);
        }
        lead = kind;
    }

    for (;;) {
        place.at = token_start;
        place.lead = lead;
        engine->paused.effect = false;
        engine->check_stop();
        switch (kind) {
            case TK_SEMICOLON: get_token(); break;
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
                lead = kind;
                print_item(*this, target, item, lead);
                break;
            }
        }
    }
}

namespace {

// The input adapter of open file `number`, which file_input_context then
// reads: the copy shares the file's stream, so reading goes on where the
// previous INPUT # from this file stopped.
yb_parse_context* file_input_source(yb_ybasic* engine, std::int32_t number) {
    yb_istream* file_reader = nullptr;
    file_numbered(engine, number)->get_input_stream(file_reader);
    yb_parse_context* source = &engine->file_input_context;
    source->engine = engine;
    source->reader.share_stream(*file_reader);
    return source;
}

}  // namespace

void yb_parse_context::op_input() {
    yb_parse_context* source = &engine->input_context;
    yb_statement_place& place = engine->paused.marked;
    yb_statement_place& resumed = engine->paused.resumed;
    if (resumed.kind == yb_statement_place::read_list) {
        place.source = resumed.source;
        place.file = resumed.file;
        if (place.source == yb_statement_place::file_source) source = file_input_source(engine, place.file);
        resume_read_list(*this, *source);
    } else {
        get_token();
        place.source = yb_statement_place::input_source;
        if (kind == TK_HASH) {
            place.source = yb_statement_place::file_source;
            place.file = number_after_hash(*this);
            source = file_input_source(engine, place.file);
        }
        source->get_token();
    }
    read_into_variables(*this, *source, engine->input_literals_only());
}

void resume_read_list(yb_parse_context& target, yb_parse_context& source) {
    yb_statement_place& resumed = target.engine->paused.resumed;
    source.seek_to(resumed.source_at);
    source.get_token();
    target.seek_to(resumed.at);
    target.get_token();
    resumed.kind = yb_statement_place::none;
}

void read_into_variables(yb_parse_context& target, yb_parse_context& source, bool literals_only) {
    yb_ybasic* engine = target.engine;
    yb_statement_place& place = engine->paused.marked;
    place.kind = yb_statement_place::read_list;
    for (;;) {
        while (target.kind == TK_COMMA) target.get_token();
        if (!names_variable(target.kind)) return;
        // The values before this variable are assigned and their source
        // tokens read: a stop from here on goes on with this variable.
        place.at = target.token_start;
        place.source_at = source.token_start;
        engine->paused.effect = false;
        engine->check_stop();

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
    }
}

}  // namespace yb_charspace
