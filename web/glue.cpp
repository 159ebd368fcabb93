// The playground's engine side: one session runs a program text with an input
// text on a ybasic::interpreter, PRINT writing into batches and INPUT reading
// one word of the input text per statement, in slices of a statement budget,
// and describes each stop as a JSON text for the page's worker, with the
// program's variables. Breakpoints on lines, "run to this line" and "step
// over" are built here over the interpreter's step mode and statement hooks.
// Plain C functions, so the module needs no binding library.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#define EMSCRIPTEN_KEEPALIVE
#endif

#include <ybasic/interpreter.h>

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
void put_json_string(std::string& out, std::string_view text) { put_json_string(out, text.data(), text.size()); }

// Output a slice gathers before it ends early, so one batch for the page stays small.
constexpr std::size_t output_batch_bytes = 256 * 1024;
// Elements of one array, and characters of one string, the variables' JSON shows.
constexpr std::uint32_t shown_elements = 500;
constexpr std::size_t shown_chars = 200;
// The longest word one INPUT statement reads, as the console reads it: the
// rest of a longer word is the next statement's.
constexpr int input_word_chars = 4095;
// The console's own user error for a break name that is no statement.
constexpr std::int32_t user_error_bad_break_name = 11;
constexpr const char* bad_break_name_message = "Error name operator in set break before/after mode";

// The stops after which the program can go on: the page may run or step again.
bool can_continue(int code) {
    return code == ybasic::EOLEND || code == ybasic::BREAKPOINTEND || code == ybasic::BREAKBEFOREOPERATOR ||
           code == ybasic::BREAKAFTEROPERATOR;
}

// One value as the variables panel shows it: a number as PRINT writes it, a
// string as a JSON string (cut at shown_chars characters).
void put_value(std::string& out, const ybasic::variable& variable, std::uint32_t k) {
    const int type = variable.type(k);
    if (type == ybasic::NO_VALUE) {
        out += "null";
    } else if (type == ybasic::STRING_TYPE) {
        const std::string_view text = variable.text(k);
        put_json_string(out, text.data(), std::min(text.size(), shown_chars));
    } else {
        out += '"';
        out += variable.printed(k);
        out += '"';
    }
}

// Every scalar and array of the program, sorted by name, as JSON:
//   {"scalars": [{"name", "type", "value", "length"}], "arrays": [{"name",
//   "type", "dims", "total", "values"}]}
// with type 0 float, 1 int, 2 string, "length" the characters of a string
// and "values" the first shown_elements elements in linear order.
std::string describe_variables(ybasic::interpreter& basic) {
    std::string scalars = "{\"scalars\":[";
    std::string arrays = "],\"arrays\":[";
    bool first_scalar = true;
    bool first_array = true;
    basic.visit_variables([&](const ybasic::variable& variable) {
        const int type = variable.type();
        if (!variable.is_array()) {
            std::string& out = scalars;
            if (!first_scalar) out += ',';
            first_scalar = false;
            out += "{\"name\":";
            put_json_string(out, variable.name());
            out += ",\"type\":" + std::to_string(type) + ",\"value\":";
            put_value(out, variable, 0);
            if (type == ybasic::STRING_TYPE) out += ",\"length\":" + std::to_string(variable.text(0).size());
            out += '}';
            return;
        }
        std::string& out = arrays;
        const std::uint32_t total = variable.count();
        if (!first_array) out += ',';
        first_array = false;
        out += "{\"name\":";
        put_json_string(out, variable.name());
        out += ",\"type\":" + std::to_string(type) + ",\"dims\":[";
        for (int d = 0; d < variable.dimensions(); ++d) {
            if (d != 0) out += ',';
            out += std::to_string(variable.size(d));
        }
        out += "],\"total\":" + std::to_string(total) + ",\"values\":[";
        for (std::uint32_t k = 0; k < std::min(total, shown_elements); ++k) {
            if (k != 0) out += ',';
            put_value(out, variable, k);
        }
        out += "]}";
    });
    return scalars + arrays + "]}";
}

// How the next slices stop at line ends: not at all, at every line (Step), or
// at the next line outside the GOSUBs started from the current one (step over).
enum class stepping { none = 0, line = 1, over = 2 };

class web_session {
public:
    web_session(std::string program_text, std::string input_text)
        : text_(std::move(program_text)), input_(std::move(input_text)) {
        // What PRINT writes gathers for the page; once a batch is full the
        // slice ends before the next statement (as at a spent budget) and
        // the next slice goes on.
        basic_.set_output([this](std::string_view text) {
            output_.append(text);
            if (output_.size() > output_batch_bytes) basic_.request_pause();
        });
        // One word of the input text for each INPUT statement, as the console
        // reads its input; an answer the page sent while the program waited goes first.
        basic_.set_input([this](std::string& answer) {
            if (has_answer_) {
                has_answer_ = false;
                answer.swap(answer_);
                answer_.clear();
                answer_from_ = "prompt";
            } else if (input_ >> std::setw(input_word_chars) >> answer) {
                answer_from_ = "input";
            } else {
                return false;
            }
            last_answer_ = answer;
            reading_answer_ = true;
            return true;
        });
        // An error between the answer's arrival and the statement's end is the answer's.
        basic_.set_statement_hook("INPUT", [this](bool) { reading_answer_ = false; });
        // Keeps the variables as END is about to discard them, for the panel at the end.
        basic_.set_statement_hook("END", [this](bool after) {
            if (!after) ended_variables_ = describe_variables(basic_);
        });
        find_line_starts();
    }

    // Loads the program and applies the debugging options; false when that
    // already ended the session (a load error or an unknown statement name).
    bool start(stepping step, const char* break_name, bool before, bool after, bool standard_library,
               bool ask_for_answers) {
        if (standard_library) basic_.enable_standard_library();
        const ybasic::outcome loaded = basic_.load_text(text_);
        if (!loaded.ok()) {
            finish_with_error(loaded.error_code(), loaded.message(), "YB");
            return false;
        }
        set_step(step);
        if (break_name != nullptr && break_name[0] != '\0' && !basic_.set_break(break_name, before, after)) {
            // The console's own user error for this case, printed as the console prints it.
            finish_with_error(user_error_bad_break_name, bad_break_name_message, "USER");
            return false;
        }
        if (ask_for_answers) {
            // Every INPUT statement stops before it runs, so that one with no
            // answer left waits for the page instead of failing; the user's own
            // break on INPUT is kept beside it.
            const bool named = break_name != nullptr && std::string_view(break_name) == "INPUT";
            user_breaks_input_ = named && before;
            ask_for_answers_ = true;
            basic_.set_break("INPUT", true, named && after);
        }
        return true;
    }

    // An answer for the INPUT statement the program waits at (or the next one).
    void answer(std::string text) {
        if (text.size() > static_cast<std::size_t>(input_word_chars)) text.resize(input_word_chars);
        answer_ = std::move(text);
        has_answer_ = true;
    }

    void set_step(stepping step) {
        stepping_ = step;
        gosub_depth_ = basic_.call_depth();
    }
    void request_stop() {
        stop_requested_ = true;
        basic_.request_stop();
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
        basic_.set_step_mode(stepping_ != stepping::none || watch_lines);
        basic_.set_statement_budget(budget);
        // While the first line holds a breakpoint: a jump to a label there
        // lands at the start of the text, the one line start that no line
        // end leads to, so no line-end stop sees it. The run then stops
        // before the next statement, and the slice reports the breakpoint.
        std::function<void(bool)> jump_hook;
        if (marked_at(0)) {
            jump_hook = [this](bool after) {
                if (!after || basic_.where().offset != 0) return;
                landed_at_start_ = true;
                basic_.request_pause();
            };
        }
        basic_.set_statement_hook("GOTO", jump_hook);
        basic_.set_statement_hook("GOSUB", jump_hook);
        // Before anything has run, the program stands at the first line's start.
        if (!started_ && marked_at(0)) {
            started_ = true;
            return stop(ybasic::BREAKPOINTEND, "BREAKPOINTEND");
        }
        started_ = true;
        // Stopped before an INPUT that has no answer yet: still waiting.
        if (waiting_input_ && !has_answer_ && !stop_requested_) return wait_for_answer();
        waiting_input_ = false;
        // Each line end the interpreter stops at (for the lines watched) is
        // one round; a slice ends after `budget` rounds as after `budget` statements.
        for (std::uint64_t rounds = 0;; ++rounds) {
            const ybasic::outcome result = basic_.run();
            if (!result.ok()) {
                finish_with_error(result.error_code(), result.message(), "YB");
                return 2;
            }
            const int code = result.stop_code();
            if (code == ybasic::INTERRUPTEND && !stop_requested_) {
                if (landed_at_start_) {
                    landed_at_start_ = false;
                    return stop(ybasic::BREAKPOINTEND, "BREAKPOINTEND");
                }
                return 0;
            }
            if (code == ybasic::EOLEND && stepping_ != stepping::line) {
                landed_at_start_ = false;
                if (at_marked_line(result.line())) return stop(ybasic::BREAKPOINTEND, "BREAKPOINTEND");
                if (stepping_ == stepping::over && basic_.call_depth() <= gosub_depth_)
                    return stop(code, result.message());
                if (budget != 0 && rounds >= budget) return 0;
                continue;
            }
            const int input = code == ybasic::BREAKBEFOREOPERATOR && ask_for_answers_ ? input_at_place() : 0;
            if (input == file_input && !user_breaks_input_) {
                if (budget != 0 && rounds >= budget) return 0;
                continue;
            }
            if (input == console_input) {
                const bool answered = has_answer_ || answer_left();
                if (user_breaks_input_) {
                    waiting_input_ = !answered;
                    return stop(code, result.message());
                }
                if (answered) {
                    if (budget != 0 && rounds >= budget) return 0;
                    continue;
                }
                return wait_for_answer();
            }
            return stop(code, result.message());
        }
    }

    // As a JSON string, so that every byte the program printed survives.
    std::string take_output() {
        std::string text;
        put_json_string(text, take_raw_output());
        return text;
    }
    std::string take_raw_output() {
        std::string text;
        text.swap(output_);
        return text;
    }
    const std::string& result() const { return result_; }
    // The variables now, or as they were just before END discarded them.
    std::string variables() {
        if (!ended_variables_.empty()) return ended_variables_;
        return describe_variables(basic_);
    }

private:
    // The program stands before an INPUT statement with no answer left:
    // the result says so, with the statement's text, and the page asks.
    int wait_for_answer() {
        waiting_input_ = true;
        const ybasic::place where = basic_.where();
        std::size_t from = where.offset >= 0 ? static_cast<std::size_t>(where.offset) : text_.size();
        std::size_t to = std::min(text_.find_first_of("\r\n", from), text_.size());
        std::string& out = result_;
        out = "{\"waiting_input\":true,\"line\":" + std::to_string(where.line);
        out += ",\"column\":" + std::to_string(where.column) + ",\"statement\":";
        put_json_string(out,
                        std::string_view(text_).substr(std::min(from, text_.size()), to - std::min(from, to)));
        out += '}';
        return 3;
    }

    // Whether the program stands before an INPUT statement: one that reads
    // the console's answers, or INPUT # from a file (0: neither).
    enum { no_input = 0, console_input = 1, file_input = 2 };
    int input_at_place() {
        const std::int64_t offset = basic_.where().offset;
        if (offset < 0) return no_input;
        std::size_t i = static_cast<std::size_t>(offset);
        while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t')) ++i;
        if (text_.compare(i, 5, "INPUT") != 0) return no_input;
        for (i += 5; i < text_.size() && (text_[i] == ' ' || text_[i] == '\t');) ++i;
        return i < text_.size() && text_[i] == '#' ? file_input : console_input;
    }

    // Whether the input text holds another word.
    bool answer_left() {
        input_ >> std::ws;
        return input_.peek() != std::char_traits<char>::eof();
    }

    // A stop with its name as the console prints it.
    int stop(int code, std::string_view name) {
        run_to(0);
        finish(code, name, 0, "", "", "");
        if (can_continue(code)) {
            finished_ = false;
            return 1;
        }
        return 2;
    }

    // An interpreter error ("YB") or the console's own ("USER"), printed as the console prints them.
    // The console's own errors print a blank line more before their code.
    void finish_with_error(int code, std::string_view message, std::string_view kind) {
        run_to_ = 0;
        std::string printed = "\n";
        printed += message;
        printed += kind == "USER" ? "\n\n" : "\n";
        printed += "code error= " + std::to_string(code) + "\n";
        finish(0, {}, code, message, kind, printed);
    }

    // Builds the JSON result of a stop: the stop code (0 after an error) or
    // the error, the location and the three report lines, and the report as
    // the console prints it.
    void finish(int code, std::string_view stop_name, int error_code, std::string_view message,
                std::string_view error_kind, const std::string& printed_error) {
        finished_ = true;
        // The line the report shows: after an error the faulty one.
        const ybasic::place where = basic_.where();
        const ybasic::report_lines lines = basic_.report();

        std::string report;
        if (error_code != 0) {
            report += "\nStop by ";
            report += error_kind;
            report += " exception catch";
            report += printed_error;
        } else {
            report += "\nStop by stop code\nStop code=";
            report += stop_name;
        }
        report += "\nString  before: ";
        report += lines.before;
        report += "\nString current: ";
        report += lines.current;
        report += "\nString   after: ";
        report += lines.after;

        std::string& out = result_;
        out = "{\"stop_code\":" + std::to_string(code);
        out += ",\"stop_name\":";
        put_json_string(out, stop_name);
        out += ",\"error_code\":" + std::to_string(error_code);
        out += ",\"error_kind\":";
        put_json_string(out, error_kind);
        out += ",\"error_message\":";
        put_json_string(out, message);
        out += ",\"line\":" + std::to_string(where.line);
        out += ",\"column\":" + std::to_string(where.column);
        out += ",\"before\":";
        put_json_string(out, lines.before);
        out += ",\"current\":";
        put_json_string(out, lines.current);
        out += ",\"after\":";
        put_json_string(out, lines.after);
        out += ",\"report\":";
        put_json_string(out, report);
        out += ",\"can_continue\":";
        out += error_code == 0 && can_continue(code) ? "true" : "false";
        if (error_code != 0 && reading_answer_) {
            // The answer could not be read into the statement's variables.
            out += ",\"answer\":";
            put_json_string(out, last_answer_);
            out += ",\"answer_from\":";
            put_json_string(out, answer_from_);
        }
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
    // a stop at a line end leaves the program exactly there.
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
    bool marked_at(std::int64_t offset) const {
        return offset >= 0 && static_cast<std::size_t>(offset) < marked_.size() &&
               marked_[static_cast<std::size_t>(offset)] != 0;
    }
    // After a line-end stop on `line` (0: the end of the text): whether the
    // program stands at the start of a breakpoint line. The line tells first
    // which lines can be meant, so the exact place is asked for only there.
    bool at_marked_line(int line) {
        const bool candidate = line == 0 || (static_cast<std::size_t>(line) <= line_starts_.size() &&
                                             marked_at(static_cast<std::int64_t>(line_starts_[line - 1])));
        return candidate && marked_at(basic_.where().offset);
    }

    std::string text_;  // the program text, for its line starts
    std::istringstream input_;
    std::string answer_;  // sent by the page for the INPUT waiting for it
    bool has_answer_ = false;
    bool ask_for_answers_ = false;
    bool user_breaks_input_ = false;
    bool waiting_input_ = false;
    std::string last_answer_;  // the one the last INPUT took, and where it came from
    std::string_view answer_from_;
    bool reading_answer_ = false;
    std::string output_;  // what PRINT wrote since the page last took it
    std::string ended_variables_;
    bool landed_at_start_ = false;
    std::string result_;
    bool finished_ = false;
    bool stop_requested_ = false;
    bool started_ = false;
    stepping stepping_ = stepping::none;
    int gosub_depth_ = 0;
    std::vector<std::size_t> line_starts_;
    std::vector<std::int32_t> breakpoints_;
    std::int32_t run_to_ = 0;
    std::vector<std::uint8_t> marked_;
    bool any_marked_ = false;
    // Last, so that it goes first: its callbacks point into the session.
    ybasic::interpreter basic_;
};

std::unique_ptr<web_session> session;
// Whether the sessions started from now on have the standard library; on
// unless the page's toggle turned it off.
bool standard_library = true;
// Whether an INPUT with no answer left waits for yb_web_answer (the page) or
// fails as the console's does at the end of its input (one-call runs).
bool ask_for_answers = false;
std::string returned;  // the text the last call handed out; valid until the next call

stepping stepping_of(int step) { return step == 2 ? stepping::over : step != 0 ? stepping::line : stepping::none; }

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
    return session->start(stepping_of(step), break_name, before != 0, after != 0, standard_library,
                          ask_for_answers)
               ? 1
               : 0;
}

// 1: in the sessions started from now on, an INPUT statement with no word of
// the input text left makes yb_web_run return 3 (waiting for an answer, see
// yb_web_answer) rather than fail; 0, the default: it fails as in the console.
EMSCRIPTEN_KEEPALIVE void yb_web_set_ask_for_answers(int on) { ask_for_answers = on != 0; }

// The answer for the INPUT statement the program waits at: read whole, as an
// expression (several separated by commas); the next yb_web_run goes on.
EMSCRIPTEN_KEEPALIVE void yb_web_answer(const char* text) {
    if (session) session->answer(text);
}

// 1: the sessions yb_web_start starts from now on have the standard library
// (MID$, MOD%, EOF% and the rest), as they have until this is called; 0:
// they have the built-in functions only, as the console without -x.
EMSCRIPTEN_KEEPALIVE void yb_web_set_standard_library(int on) { standard_library = on != 0; }

// Runs at most `budget` statements (0: no limit): 0 while the program goes
// on, 1 at a stop it can continue from, 2 when it has finished, 3 when it
// waits before an INPUT for an answer (yb_web_set_ask_for_answers); -1 without a session.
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

// The checker's findings for a program text, as JSON: a list of {"error",
// "code", "message", "line", "column", "length"} (line and column from 1,
// the column and length in bytes), the load errors and the dialect's trap
// warnings. library: 1 when the program runs with the standard library.
EMSCRIPTEN_KEEPALIVE const char* yb_web_check(const char* program, int library) {
    std::vector<ybasic::program_source> sources;
    sources.push_back({program, {}});
    const std::vector<ybasic::diagnostic> found = ybasic::check(
        sources, library != 0 ? ybasic::standard_library_functions() : std::vector<std::string>());
    returned = "[";
    for (const ybasic::diagnostic& d : found) {
        if (returned.size() > 1) returned += ',';
        returned += "{\"error\":";
        returned += d.error ? "true" : "false";
        returned += ",\"code\":";
        put_json_string(returned, d.code);
        returned += ",\"message\":";
        put_json_string(returned, d.message);
        returned += ",\"line\":" + std::to_string(d.line) + ",\"column\":" + std::to_string(d.column) +
                    ",\"length\":" + std::to_string(d.length) + '}';
    }
    returned += ']';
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
