// OPEN, CLOSE and KILL: binding file numbers to BASIC files in the engine's
// files table, closing them, and deleting files by name.
#include <cstdio>
#include <memory>

#include "engine/yb_engine.h"

namespace yb_charspace {

namespace {

// The file name of OPEN: a string expression, or the value of one variable or
// array element (an operator after the variable is not evaluated).
void read_open_name(yb_parse_context& context, yb_value_guard& name) {
    switch (context.kind) {
        case TK_STRING:
            // Two quotes and the NUL: the empty literal.
            if (context.text.length <= 3) throw_error(err_open_name_format);
            eval_expression(context, name.slot());
            return;
        case TK_VARIABLE_NAME:
        case TK_ARRAY_NAME: {
            yb_varbase* variable = context.find_variable();
            store_value(name.slot(), (*variable->value_slot())->clone());
            context.get_token();
            return;
        }
        default: throw_error(err_open_name_type);
    }
}

// The encoding keywords after AS, as mode bits; any number, in any order.
std::int32_t read_encoding(yb_parse_context& context) {
    std::int32_t mode = mode_unicode;
    for (;;) {
        // At the end of the text the last word read stays the token's text,
        // so an encoding word there must not be taken again and again.
        if (context.kind == TK_END_OF_TEXT) return mode;
        if (token_is(context, "UNICODE"))
            mode += mode_unicode;
        else if (token_is(context, "UNICODE_REVERSE"))
            mode += mode_unicode_reverse;
        else if (token_is(context, "UTF8"))
            mode += mode_utf8;
        else if (token_is(context, "CHAR"))
            mode += mode_char;
        else
            return mode;
        context.get_token();
    }
}

// A write found lost as a file is closed is reported on the line of the
// statement that closed it: the stream goes back to the start of the current
// token, which may be the line end.
[[noreturn]] void report_lost_write(yb_parse_context& context) {
    context.seek_to(context.token_start);
    throw_error(err_write_output);
}

}  // namespace

void yb_parse_context::op_open() {
    // Refused before anything after the keyword is read, so nothing is
    // evaluated and the error stands on the OPEN line.
    if (!engine->file_access()) throw_error(err_file_access);
    get_token();
    yb_value_guard name_value;
    read_open_name(*this, name_value);
    const char* name_text = nullptr;
    name_value->get_str(name_text);
    yb_type_name name(name_text);

    if (!token_is(*this, "FOR")) throw_error(err_open_missing_for);
    get_token();
    bool for_input = false;
    if (token_is(*this, "INPUT"))
        for_input = true;
    else if (token_is(*this, "OUTPUT"))
        for_input = false;
    else
        throw_error(err_open_missing_mode);
    get_token();
    if (!token_is(*this, "AS")) throw_error(err_open_missing_as);
    get_token();
    std::int32_t mode = read_encoding(*this);
    if (!token_is(*this, "FILE")) throw_error(err_open_missing_as);
    get_token();
    if (!token_is(*this, "#")) throw_error(err_open_missing_as);
    get_token();
    std::int32_t number = eval_int(*this);
    // A new number beyond the open-file limit is refused before any file is
    // touched; a number in use only changes its file.
    if (engine->files.find(number) == nullptr) engine->check_open_file_room();

    // A file that cannot be opened is kept in its failed state; its first
    // read or write reports the failure.
    std::unique_ptr<yb_file_base> file;
    if (for_input)
        file = std::make_unique<yb_input_file>(name.c_str(), std::ios::in | std::ios::binary, number, mode);
    else
        file = std::make_unique<yb_output_file>(name.c_str(), std::ios::out | std::ios::trunc, number, mode);

    // The new file is open before an old one of the same number is closed;
    // that close reports a lost write as CLOSE does, the new file kept.
    const std::unique_ptr<yb_file_base> displaced = engine->files.replace(std::move(file));
    if (displaced != nullptr && !displaced->close()) report_lost_write(*this);
}

bool yb_ybasic::close_files() {
    const yb_meter_scope charged = metered();
    bool written = true;
    files.for_each([&written](yb_file_base* file) {
        if (!file->close()) written = false;
    });
    files.clear();
    return written;
}

void yb_parse_context::op_close() {
    get_token();
    // A breakpoint right after the keyword closes every file too, and stays
    // for the run loop to stop at; a line end is consumed.
    if (kind == TK_END_OF_LINE || kind == TK_END_OF_TEXT || kind == TK_BREAKPOINT) {
        if (!engine->close_files()) report_lost_write(*this);
        if (kind != TK_BREAKPOINT) get_token();
        return;
    }
    for (;;) {
        engine->check_stop();
        if (kind == TK_HASH) get_token();
        std::int32_t number = eval_int(*this);
        std::unique_ptr<yb_file_base> file = engine->files.take(number);
        if (file != nullptr && !file->close()) report_lost_write(*this);
        if (kind != TK_COMMA) return;
        get_token();
    }
}

void yb_parse_context::op_kill() {
    if (!engine->file_access()) throw_error(err_file_access);
    get_token();
    for (;;) {
        engine->check_stop();
        yb_value_guard name;
        eval_expression(*this, name.slot());
        const char* name_text = nullptr;
        name->get_str(name_text);
        // A missing file, or one that cannot be deleted, is passed over.
        static_cast<void>(std::remove(name_text));
        if (kind != TK_COMMA) return;
        get_token();
    }
}

}  // namespace yb_charspace
