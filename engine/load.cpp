// Program loading: one pass over a program stream through the program
// context records every label at the start of a line and gathers the items
// of every DATA statement into the engine's DATA text. Every token passes the
// token reader, so lexical errors surface here. The engine remembers each
// loaded program (its start, its name, the stream when it owns it), so that
// restart and call can find it again and errors can name it.
#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/yb_engine.h"
#include "streams/yb_program_file.h"
#include "streams/yb_program_text.h"

namespace yb_charspace {

namespace {

bool starts_label(std::int32_t kind) { return kind == TK_INT_NUMBER || kind == TK_LABEL_NAME; }

// The items of a DATA statement, its keyword current: the texts of its
// tokens up to the end of its line, run together, and a line feed. The line
// end (or the end of the text) stays current. A bad character is a load error
// unless a REM among the items made the rest of the line a comment.
void gather_data(yb_parse_context& context, yb_charged_text& gathered) {
    bool comment = false;
    for (;;) {
        const std::int32_t kind = context.get_token();
        if (kind == TK_END_OF_LINE || kind == TK_END_OF_TEXT) break;
        if (kind == TK_BAD_CHAR && !comment) throw_error(err_load_syntax);
        if (kind == TK_OPERATOR_NAME && token_is(context, "REM")) comment = true;
        gathered.append(context.text.data, context.text.length - 1);
    }
    gathered.append("\n", 1);
}

}  // namespace

// One pass over the program text that records every label at the start of a
// line and gathers the items of every DATA statement. A label's position is
// where the reading of the line end before its line began, so a jump reads
// that line end first; the first line has none and gets the start of the
// stream.
void scan_program(yb_ybasic& engine, std::streampos start, yb_charged_text& gathered,
                  std::vector<yb_ybasic::yb_data_mark>& marks) {
    yb_parse_context& context = engine.program_context;
    context.get_token();
    if (starts_label(context.kind)) {
        define_label(&engine, start);
        context.get_token();
    }
    // Each round examines the current token; a line end's own start is the
    // position a label on the next line records.
    for (;;) {
        switch (context.kind) {
            case TK_BAD_CHAR: throw_error(err_load_syntax);
            case TK_END_OF_TEXT: return;
            case TK_END_OF_LINE: {
                const std::streampos line_end = context.token_start;
                if (starts_label(context.get_token())) {
                    define_label(&engine, line_end);
                    context.get_token();
                }
                continue;
            }
            case TK_OPERATOR_NAME:
                if (token_is(context, "REM")) {
                    // The comment ends at a line end that may precede a label.
                    skip_line(context);
                    continue;
                }
                if (token_is(context, "DATA")) {
                    marks.push_back({context.reader.stream, context.token_start,
                                     static_cast<std::streamoff>(gathered.text.size())});
                    gather_data(context, gathered);
                    continue;
                }
                break;
            default: break;
        }
        context.get_token();
    }
}

void yb_ybasic::note_line_table(std::istream& program, std::streampos start) {
    line_tables_.build_for(program);
    // Back to where loading starts, the state flags as they were.
    if (start != std::streampos(-1) && program.rdbuf() != nullptr)
        on_buffer(program, false,
                  [&] { return program.rdbuf()->pubseekpos(start, std::ios::in) != std::streampos(-1); });
}

void yb_ybasic::load(std::istream* program) { load_program(program, std::string(), nullptr); }

void yb_ybasic::load(std::istream* program, std::string name) { load_program(program, std::move(name), nullptr); }

void yb_ybasic::load_program(std::istream* program, std::string name, std::unique_ptr<std::istream> owned,
                             std::uint64_t kept_cost, const yb_program_file* file) {
    yb_busy_guard busy(*this);
    const yb_meter_scope charged = metered();
    // A text or a file buffer that does not fit is refused before anything changes.
    charge_kept_text(kept_cost);
    token_cache_.empty();
    statement_cache_.empty();
    // The next run starts in what is loaded now, not where a failed routine was called.
    call_in_.resume.reset();
    fault_ = {};
    program_context.fault_token = -1;
    if (program == nullptr) {
        program_context.reader.set_input_stream(nullptr);
        return;
    }
    // Recorded before the stream is attached, so that an owned stream never
    // outlives its record while the program context reads it.
    call_in_.programs.push_back(
        yb_loaded_program{program, std::streampos(0), std::move(name), std::move(owned), false, file});
    program_context.reader.set_input_stream(program);
    const std::streampos start = program->tellg();
    call_in_.programs.back().start = start;
    // Made first, so that the report of a load error has it too.
    note_line_table(*program, start);
    read_structure(start);
    call_in_.programs.back().complete = true;

    program_context.seek_to(start);
    stop_position = start;
    stop_code = 0;
    end_detected = 0;
}

void yb_ybasic::read_structure(std::streampos start) {
    // Loading looks for labels, comments and DATA only; variables, arrays and
    // functions are not looked up, and the tokens read once do not go through
    // the token cache.
    struct lookup_mode {
        yb_parse_context& context;
        yb_token_cache* cache;
        explicit lookup_mode(yb_parse_context& c) : context(c), cache(c.cache) {
            context.keyword_lookup_only = true;
            context.cache = nullptr;
        }
        ~lookup_mode() {
            context.keyword_lookup_only = false;
            context.cache = cache;
        }
    } keywords_only(program_context);
    yb_charged_text data;
    std::string& gathered = data.text;
    std::vector<yb_data_mark> marks;
    try {
        scan_program(*this, start, data, marks);
        // The DATA text is charged at twice its length, the most its string
        // stream's buffer grows to hold it, before it grows; its marks the same.
        if (!gathered.empty()) {
            const std::streamoff end = data_text != nullptr ? std::streamoff(data_text->rdbuf()->pubseekoff(
                                                                  0, std::ios::cur, std::ios::out))
                                                            : 0;
            const std::uint64_t held = end > 0 ? std::uint64_t(end) : 0;
            const std::uint64_t charge = block_cost(2 * (held + gathered.size())) +
                                         block_cost(2 * sizeof(yb_data_mark) * (data_marks.size() + marks.size()));
            charge_cost(charge);
            credit_cost(limits_.data_text_charge);
            limits_.data_text_charge = charge;
            for (yb_data_mark& mark : marks) mark.items += static_cast<std::streamoff>(held);
        }
        if (data_text == nullptr)
            data_text = std::make_unique<std::stringstream>(std::ios_base::in | std::ios_base::out |
                                                            std::ios_base::binary);
        // Reading the text to its end leaves end-of-stream set, which would refuse the append.
        data_text->clear();
        data_text->write(gathered.data(), static_cast<std::streamsize>(gathered.size()));
        // The stream takes a failure to grow its buffer as a bad write; the
        // host learns of it as the allocation failure it was.
        if (!data_text->good()) throw std::bad_alloc();
        data_marks.insert(data_marks.end(), marks.begin(), marks.end());
    } catch (const yb_err& error) {
        // As a failed run: the report shows the faulty token.
        settle_after_fault(error.code());
        throw;
    } catch (...) {
        settle_after_fault(-1);
        throw;
    }
    // READ starts again from the first item of the whole text, and RESTORE
    // returns there: the reader records the start when it is attached.
    data_text->seekg(0);
    data_context.reader.set_input_stream(data_text.get());
    data_context.seek_to(data_context.reader.start_position);
    data_context.get_token();
}

void yb_ybasic::read_programs_again() {
    yb_istream where;
    where.share_stream(program_context.reader);
    const std::streampos at = where.stream != nullptr ? program_context.reader.position_or_end()
                                                      : std::streampos(0);
    token_cache_.empty();
    labels.clear();
    data_text.reset();
    data_marks.clear();
    credit_cost(limits_.data_text_charge);
    limits_.data_text_charge = 0;
    data_context.reader.set_input_stream(nullptr);
    for (const yb_loaded_program& program : call_in_.programs) {
        if (!program.complete) continue;
        program.stream->clear();
        program.stream->seekg(program.start);
        program_context.reader.set_input_stream(program.stream);
        read_structure(program.start);
    }
    call_in_.programs_discarded = false;
    if (where.stream == nullptr) {
        program_context.reader.set_input_stream(nullptr);
        return;
    }
    program_context.reader.set_input_stream(where.stream);
    program_context.reader.share_stream(where);
    program_context.seek_to(at);
}

void yb_ybasic::load_text(std::string text, std::string name) {
    const std::uint64_t cost = kept_text_cost(text, sizeof(yb_program_text));
    auto owned = std::make_unique<yb_program_text>(std::move(text));
    std::istream* stream = owned.get();
    load_program(stream, std::move(name), std::move(owned), cost);
}

void yb_ybasic::load_file(const std::string& path) {
    {
        // Refused inside a callback first, as every load is; then a file
        // beyond the open-file limit, before it is opened.
        const yb_busy_guard busy(*this);
        check_open_file_room();
    }
    // A file that cannot be opened is a stream that cannot be read: loading
    // it fails with error 9, and the error names the path. Its window
    // buffer is charged as a kept text.
    auto owned = std::make_unique<yb_program_file>(path.c_str());
    const yb_program_file* file = owned.get();
    std::istream* stream = owned.get();
    load_program(stream, path, std::move(owned), block_cost(sizeof(yb_program_file)), file);
}

std::string_view yb_ybasic::program_name() const {
    const std::istream* attached = program_context.reader.stream;
    if (attached == nullptr) return {};
    for (const yb_loaded_program& program : call_in_.programs)
        if (program.stream == attached) return program.name;
    return {};
}

std::string yb_ybasic::describe(const std::exception& error) const {
    // location() only reads the stream and puts it back.
    const yb_location where = const_cast<yb_ybasic*>(this)->location();
    std::string text(program_name());
    if (where.line > 0) {
        if (!text.empty()) text += ':';
        text += std::to_string(where.line) + ':' + std::to_string(where.column);
    }
    if (!text.empty()) text += ": ";
    return text + error.what();
}

}  // namespace yb_charspace
