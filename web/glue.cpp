// The playground's engine side: one session runs a program text with an input
// text, PRINT writing into batches and INPUT reading through the console's
// INPUT functor, in slices of a statement budget, and describes each stop as
// a JSON text for the page's worker, with the program's variables.
// Breakpoints on lines, "run to this line" and "step over" are built here over
// the engine's step mode and break functors. Plain C functions, so the module
// needs no binding library.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#define EMSCRIPTEN_KEEPALIVE
#endif

#include <ybasic/ybasic.h>

#include "console/functors.h"
#include "console/stop_code_name.h"
#include "console/user_functions.h"

using namespace yb_charspace;

namespace {

void put_json_string(std::string& out, const char* text, std::size_t size) {
    out += '"';
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}
void put_json_string(std::string& out, const std::string& text) { put_json_string(out, text.data(), text.size()); }

constexpr std::size_t report_size = 4096;
// Output a slice gathers before it ends early, so one batch for the page stays small.
constexpr std::size_t output_batch_bytes = 256 * 1024;
// Elements of one array, and characters of one string, the variables' JSON shows.
constexpr std::uint32_t shown_elements = 500;
constexpr std::uint32_t shown_chars = 200;

// The stops after which the program can go on: the page may run or step again.
bool can_continue(std::int32_t code) {
    return code == EOLEND || code == BREAKPOINTEND || code == BREAKBEFOREOPERATOR || code == BREAKAFTEROPERATOR;
}

// One value as the variables panel shows it: a number as PRINT writes it, a
// string as a JSON string (cut at shown_chars characters).
void put_value(std::string& out, const yb_var* value) {
    char number[number_text_size];
    if (value == nullptr) {
        out += "null";
    } else if (value->number_class() == type_int) {
        out += '"';
        out.append(number, format_int(static_cast<const yb_int*>(value)->value, number));
        out += '"';
    } else if (value->number_class() == type_float) {
        out += '"';
        out.append(number, format_float(static_cast<const yb_float*>(value)->value, number));
        out += '"';
    } else {
        const yb_str* text = static_cast<const yb_str*>(value);
        put_json_string(out, text->text.data, std::min(text->chars(), shown_chars));
    }
}

std::int32_t type_of(const yb_var* value) { return value != nullptr ? value->type_code() : type_none; }

std::string name_of(const yb_type_name& name) { return std::string(name.data, name.length ? name.length - 1 : 0); }

// Every scalar and array of the program, sorted by name, as JSON:
//   {"scalars": [{"name", "type", "value", "length"}], "arrays": [{"name",
//   "type", "dims", "total", "values"}]}
// with type 0 float, 1 int, 2 string, "length" the characters of a string
// and "values" the first shown_elements elements in linear order. The one
// place the glue reads the engine's variable tables.
std::string describe_variables(yb_ybasic& engine) {
    std::vector<std::pair<std::string, yb_varone*>> scalars;
    engine.scalars.for_each([&](yb_varone* v) { scalars.emplace_back(name_of(*v), v); });
    std::sort(scalars.begin(), scalars.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, yb_vararray*>> arrays;
    engine.arrays.for_each([&](yb_vararray* v) { arrays.emplace_back(name_of(*v), v); });
    std::sort(arrays.begin(), arrays.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::string out = "{\"scalars\":[";
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        const yb_var* value = scalars[i].second->value;
        if (i != 0) out += ',';
        out += "{\"name\":";
        put_json_string(out, scalars[i].first);
        out += ",\"type\":" + std::to_string(type_of(value)) + ",\"value\":";
        put_value(out, value);
        if (type_of(value) == type_string)
            out += ",\"length\":" + std::to_string(static_cast<const yb_str*>(value)->chars());
        out += '}';
    }
    out += "],\"arrays\":[";
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        const yb_vararray& array = *arrays[i].second;
        const std::uint32_t total = array.elements ? array.elements->count : 0;
        if (i != 0) out += ',';
        out += "{\"name\":";
        put_json_string(out, arrays[i].first);
        out += ",\"type\":" + std::to_string(total != 0 ? type_of(array.elements->slots[0]) : type_none);
        out += ",\"dims\":[";
        for (unsigned d = 0; d < array.dims.length; ++d) {
            if (d != 0) out += ',';
            out += std::to_string(array.dims.data[d]);
        }
        out += "],\"total\":" + std::to_string(total) + ",\"values\":[";
        for (std::uint32_t k = 0; k < std::min(total, shown_elements); ++k) {
            if (k != 0) out += ',';
            put_value(out, array.elements->slots[k]);
        }
        out += "]}";
    }
    out += "]}";
    return out;
}

// Where PRINT writes: a fixed put area that, once full, is moved to the
// text taken so far and ends the slice, so one batch for the page stays
// small (the run stops before its next statement, as at a spent budget, and
// the next slice goes on). The engine writes here directly: the bytes are
// those the console's PRINT functor hands on, without the copy.
class batch_buffer final : public std::streambuf {
public:
    batch_buffer() { setp(area_, area_ + sizeof area_); }
    void attach(yb_ybasic* engine) { engine_ = engine; }
    std::string take() {
        std::string text = std::move(taken_);
        taken_.clear();
        text.append(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(area_, area_ + sizeof area_);
        return text;
    }

protected:
    int_type overflow(int_type c) override {
        taken_.append(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(area_, area_ + sizeof area_);
        if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
        if (engine_ != nullptr) engine_->request_stop_between_statements();
        return traits_type::not_eof(c);
    }

private:
    char area_[output_batch_bytes];
    std::string taken_;
    yb_ybasic* engine_ = nullptr;
};

// Attached to GOTO and GOSUB while the first line holds a breakpoint: a jump
// to a label there lands at the start of the text, the one line start that
// no line end leads to, so no line-end stop sees it.
class jump_functor final : public yb_functor_break_base {
public:
    explicit jump_functor(bool* landed_at_start) : landed_at_start_(landed_at_start) {}
    void before_operator(yb_ybasic*) override {}
    void after_operator(yb_ybasic* engine) override {
        if (engine->program_context.token_start != std::streampos(0)) return;
        // The run stops before the next statement; the slice then reports the breakpoint.
        *landed_at_start_ = true;
        engine->request_stop_between_statements();
    }

private:
    bool* landed_at_start_;
};

// Keeps the variables as END is about to discard them, for the panel at the end.
class end_functor final : public yb_functor_break_base {
public:
    explicit end_functor(std::string* kept) : kept_(kept) {}
    void before_operator(yb_ybasic* engine) override { *kept_ = describe_variables(*engine); }
    void after_operator(yb_ybasic*) override {}

private:
    std::string* kept_;
};

// How the next slices stop at line ends: not at all, at every line (Step), or
// at the next line outside the GOSUBs started from the current one (step over).
enum class stepping { none = 0, line = 1, over = 2 };

class web_session {
public:
    web_session(std::string program_text, std::string input_text)
        : text_(program_text), program_(std::move(program_text)), input_(std::move(input_text)) {
        output_buffer_.attach(&engine_);
        engine_.set_break_functor("INPUT", &input_functor_);
        engine_.set_break_functor("END", &end_functor_);
        find_line_starts();
    }

    // Loads the program and applies the debugging options; false when that
    // already ended the session (a load error or an unknown statement name).
    bool start(stepping step, const char* break_name, bool before, bool after) {
        try {
            engine_.reset();
            engine_.load(&program_);
        } catch (const yb_err& error) {
            finish_with_error(error, error_messages, error_message_count, "YB");
            return false;
        }
        set_step(step);
        if (break_name != nullptr && break_name[0] != '\0' &&
            !engine_.set_break_mode(break_name, before ? 1 : 0, after ? 1 : 0)) {
            // The console's own user error for this case, code 11.
            const example_usererror error(user_error_bad_break_name);
            finish_with_error(error, user_error_messages, user_error_message_count, "USER");
            return false;
        }
        engine_.set_program_stream(&program_);
        return true;
    }

    void set_step(stepping step) {
        stepping_ = step;
        gosub_depth_ = engine_.gosub_stack.count;
    }
    void request_stop() {
        stop_requested_ = true;
        engine_.request_stop();
    }

    // The lines (from 1) that stop the run as "@" does; kept for the session.
    void set_breakpoints(const std::vector<std::int32_t>& lines) {
        breakpoints_ = lines;
        mark_breakpoints();
    }
    // A line the next slices stop at once, whatever stop comes first (0: none).
    void run_to(std::int32_t line) {
        run_to_ = line;
        mark_breakpoints();
    }

    // Runs up to `budget` statements (0: no limit). Returns 0 while the
    // program goes on (the budget ran out), 1 when it stopped where it can
    // continue (the step or break stops), 2 when it has finished.
    int run(std::uint64_t budget) {
        if (finished_) return 2;
        ended_variables_.clear();
        const bool watch_lines = any_marked_ || stepping_ == stepping::over;
        engine_.step_mode = stepping_ != stepping::none || watch_lines ? 1 : 0;
        engine_.set_statement_budget(budget);
        engine_.set_break_functor("GOTO", marked_.empty() || !marked_[0] ? nullptr : &jump_functor_);
        engine_.set_break_functor("GOSUB", marked_.empty() || !marked_[0] ? nullptr : &jump_functor_);
        try {
            // Before anything has run, the stream stands at the first line's start.
            if (!started_ && marked_at(0)) {
                started_ = true;
                return stop(BREAKPOINTEND);
            }
            started_ = true;
            // Each line end the engine stops at (for the lines watched) is one
            // round; a slice ends after `budget` rounds as after `budget` statements.
            for (std::uint64_t rounds = 0;; ++rounds) {
                const StopCode code = engine_.run();
                if (code == INTERRUPTEND && !stop_requested_) {
                    if (landed_at_start_) {
                        landed_at_start_ = false;
                        return stop(BREAKPOINTEND);
                    }
                    return 0;
                }
                if (code == EOLEND && stepping_ != stepping::line) {
                    landed_at_start_ = false;
                    if (marked_at(static_cast<std::streamoff>(engine_.stop_position))) return stop(BREAKPOINTEND);
                    if (stepping_ == stepping::over && engine_.gosub_stack.count <= gosub_depth_) return stop(code);
                    if (budget != 0 && rounds >= budget) return 0;
                    continue;
                }
                return stop(code);
            }
        } catch (const yb_err& error) {
            finish_with_error(error, error_messages, error_message_count, "YB");
            return 2;
        }
    }

    // As a JSON string, so that every byte the program printed survives.
    std::string take_output() {
        std::string text;
        put_json_string(text, take_raw_output());
        return text;
    }
    std::string take_raw_output() { return output_buffer_.take(); }
    const std::string& result() const { return result_; }
    // The variables now, or as they were just before END discarded them.
    std::string variables() {
        if (!ended_variables_.empty()) return ended_variables_;
        return describe_variables(engine_);
    }

private:
    int stop(std::int32_t code) {
        run_to(0);
        finish(code, 0, "", "", "");
        if (can_continue(code)) {
            finished_ = false;
            return 1;
        }
        return 2;
    }

    // An engine error ("YB") or one of the console's own ("USER"), printed
    // with its table as the console prints it.
    template <class error_type>
    void finish_with_error(const error_type& error, const char* const* messages, std::int32_t count,
                           const char* kind) {
        run_to_ = 0;
        std::ostringstream printed;
        error.print(printed, messages);
        const std::int32_t code = error.code();
        finish(0, code, code >= 0 && code < count ? messages[code] : "", kind, printed.str());
    }

    // Builds the JSON result of a stop: the stop code (0 after an error) or
    // the error, the location and the three report lines, and the report as
    // the console prints it.
    void finish(std::int32_t code, std::int32_t error_code, const char* message, const char* error_kind,
                const std::string& printed_error) {
        finished_ = true;
        static char before[report_size], current[report_size], after[report_size];
        // The line the report shows: after an error the faulty one.
        const yb_location where = engine_.location();
        position_report(engine_.get_program_stream(), current, before, after);

        std::string report;
        if (error_code != 0) {
            report += std::string("\nStop by ") + error_kind + " exception catch";
            report += printed_error;
        } else {
            report += "\nStop by stop code\nStop code=";
            report += stop_code_name(code);
        }
        report += "\nString  before: ";
        report += before;
        report += "\nString current: ";
        report += current;
        report += "\nString   after: ";
        report += after;

        std::string& out = result_;
        out = "{\"stop_code\":" + std::to_string(code);
        out += ",\"stop_name\":";
        put_json_string(out, code != 0 ? stop_code_name(code) : "");
        out += ",\"error_code\":" + std::to_string(error_code);
        out += ",\"error_kind\":";
        put_json_string(out, error_kind);
        out += ",\"error_message\":";
        put_json_string(out, message);
        out += ",\"line\":" + std::to_string(where.line);
        out += ",\"column\":" + std::to_string(where.column);
        out += ",\"before\":";
        put_json_string(out, before);
        out += ",\"current\":";
        put_json_string(out, current);
        out += ",\"after\":";
        put_json_string(out, after);
        out += ",\"report\":";
        put_json_string(out, report);
        out += ",\"can_continue\":";
        out += error_code == 0 && can_continue(code) ? "true" : "false";
        out += '}';
    }

    // Where each line starts, by the line ends the token reader knows (a
    // carriage return and line feed count as one).
    void find_line_starts() {
        line_starts_.push_back(0);
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ++i;
            if (text_[i] == '\r' || text_[i] == '\n') line_starts_.push_back(i + 1);
        }
    }

    // The line starts of the breakpoint lines, marked by offset in the text:
    // a stop at a line end leaves the stream exactly there.
    void mark_breakpoints() {
        marked_.assign(text_.size() + 1, 0);
        any_marked_ = false;
        auto mark = [&](std::int32_t line) {
            if (line < 1 || static_cast<std::size_t>(line) > line_starts_.size()) return;
            marked_[line_starts_[static_cast<std::size_t>(line) - 1]] = 1;
            any_marked_ = true;
        };
        for (const std::int32_t line : breakpoints_) mark(line);
        mark(run_to_);
    }
    bool marked_at(std::streamoff offset) const {
        return offset >= 0 && static_cast<std::size_t>(offset) < marked_.size() &&
               marked_[static_cast<std::size_t>(offset)] != 0;
    }

    std::string text_;  // the program text, for its line starts
    yb_program_text program_;
    std::istringstream input_;
    batch_buffer output_buffer_;
    std::ostream output_{&output_buffer_};
    yb_functor_break_input_def input_functor_{&input_};
    std::string ended_variables_;
    end_functor end_functor_{&ended_variables_};
    bool landed_at_start_ = false;
    jump_functor jump_functor_{&landed_at_start_};
    // After the streams and functors it points to, so it is destroyed before them.
    yb_ybasic engine_{&output_, &input_};
    std::string result_;
    bool finished_ = false;
    bool stop_requested_ = false;
    bool started_ = false;
    stepping stepping_ = stepping::none;
    unsigned gosub_depth_ = 0;
    std::vector<std::size_t> line_starts_;
    std::vector<std::int32_t> breakpoints_;
    std::int32_t run_to_ = 0;
    std::vector<std::uint8_t> marked_;
    bool any_marked_ = false;
};

std::unique_ptr<web_session> session;
std::string returned;  // the text the last call handed out; valid until the next call

stepping stepping_of(int step) {
    return step == 2 ? stepping::over : step != 0 ? stepping::line : stepping::none;
}

}  // namespace

extern "C" {

// Starts a new session on the program text with the input text INPUT reads
// one word at a time, as the console reads its standard input. step: 0 none,
// 1 every line, 2 step over. break_name (empty for none) names the statement
// to break before and/or after. Returns 1 when the program is ready to run,
// 0 when starting ended it (see yb_web_result).
EMSCRIPTEN_KEEPALIVE int yb_web_start(const char* program, const char* input, int step, const char* break_name,
                                      int before, int after) {
    session = std::make_unique<web_session>(program, input);
    return session->start(stepping_of(step), break_name, before != 0, after != 0) ? 1 : 0;
}

// Runs at most `budget` statements (0: no limit): 0 while the program goes
// on, 1 at a stop it can continue from, 2 when it has finished; -1 without a session.
EMSCRIPTEN_KEEPALIVE int yb_web_run(double budget) {
    if (!session) return -1;
    return session->run(budget > 0 ? static_cast<std::uint64_t>(budget) : 0);
}

// For the next yb_web_run: 0 no stepping, 1 stop at the next line, 2 stop at
// the next line outside the GOSUBs the current line starts (step over).
EMSCRIPTEN_KEEPALIVE void yb_web_set_step(int step) {
    if (session) session->set_step(stepping_of(step));
}

// The breakpoint lines, as line numbers (from 1) separated by commas; an
// empty text clears them. The run stops at the start of such a line, with
// BREAKPOINTEND, as at an "@" there.
EMSCRIPTEN_KEEPALIVE void yb_web_set_breakpoints(const char* lines) {
    if (!session) return;
    std::vector<std::int32_t> numbers;
    for (const char* p = lines; *p != '\0';) {
        std::int32_t line = 0;
        bool digits = false;
        for (; *p >= '0' && *p <= '9'; ++p, digits = true)
            if (line < 100000000) line = line * 10 + (*p - '0');
        if (digits) numbers.push_back(line);
        if (*p != '\0') ++p;
    }
    session->set_breakpoints(numbers);
}

// A breakpoint for the next stop only: the run stops at the start of this
// line unless it stops elsewhere first (0: none).
EMSCRIPTEN_KEEPALIVE void yb_web_run_to(int line) {
    if (session) session->run_to(line);
}

// The next slice ends the program with INTERRUPTEND.
EMSCRIPTEN_KEEPALIVE void yb_web_stop() {
    if (session) session->request_stop();
}

// What the program printed since the last call, as a JSON string.
EMSCRIPTEN_KEEPALIVE const char* yb_web_take_output() {
    returned = session ? session->take_output() : std::string();
    return returned.c_str();
}

// The same output as bytes, without the JSON: a pointer to them, valid
// until the next call; yb_web_taken_size gives their number. The worker
// decodes them straight from the module's memory.
EMSCRIPTEN_KEEPALIVE const char* yb_web_take_output_bytes() {
    returned = session ? session->take_raw_output() : std::string();
    return returned.data();
}

EMSCRIPTEN_KEEPALIVE int yb_web_taken_size() { return static_cast<int>(returned.size()); }

// The JSON description of the last stop.
EMSCRIPTEN_KEEPALIVE const char* yb_web_result() {
    returned = session ? session->result() : std::string("{}");
    return returned.c_str();
}

// The program's variables as JSON (see describe_variables); after END, those
// END discarded.
EMSCRIPTEN_KEEPALIVE const char* yb_web_variables() {
    returned = session ? session->variables() : std::string("{\"scalars\":[],\"arrays\":[]}");
    return returned.c_str();
}

// One call for a whole run: starts, runs to the first stop and returns the
// stop's JSON with the output added as "output".
EMSCRIPTEN_KEEPALIVE const char* yb_web_run_program(const char* program, const char* input, int step,
                                                    const char* break_name, int before, int after) {
    std::string output;
    if (yb_web_start(program, input, step, break_name, before, after) == 1) {
        // Output comes in batches; the run goes on after each.
        while (yb_web_run(0) == 0) output += session->take_raw_output();
    }
    output += session->take_raw_output();
    std::string output_json;
    put_json_string(output_json, output);
    std::string result = session->result();
    result.insert(result.size() - 1, ",\"output\":" + output_json);
    returned = result;
    return returned.c_str();
}

}  // extern "C"
