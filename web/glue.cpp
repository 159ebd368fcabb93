// The playground's engine side: one session runs a program text with an input
// text through the console's PRINT and INPUT functors, in slices of a
// statement budget, and describes each stop as a JSON text for the page's
// worker. Plain C functions, so the module needs no binding library.
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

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

void put_json_string(std::string& out, const std::string& text) {
    out += '"';
    for (const char byte : text) {
        const unsigned char c = static_cast<unsigned char>(byte);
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

constexpr std::size_t report_size = 4096;

// The stops after which the program can go on: the page may run or step again.
bool can_continue(std::int32_t code) {
    return code == EOLEND || code == BREAKPOINTEND || code == BREAKBEFOREOPERATOR || code == BREAKAFTEROPERATOR;
}

class web_session {
public:
    web_session(std::string program_text, std::string input_text)
        : program_(std::move(program_text)), input_(std::move(input_text)) {
        engine_.set_break_functor("PRINT", &print_functor_);
        engine_.set_break_functor("INPUT", &input_functor_);
    }

    // Loads the program and applies the debugging options; false when that
    // already ended the session (a load error or an unknown statement name).
    bool start(bool step, const char* break_name, bool before, bool after) {
        try {
            engine_.reset();
            engine_.load(&program_);
        } catch (const yb_err& error) {
            finish_with_error(error, error_messages, error_message_count, "YB");
            return false;
        }
        engine_.step_mode = step ? 1 : 0;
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

    void set_step(bool step) { engine_.step_mode = step ? 1 : 0; }
    void request_stop() {
        stop_requested_ = true;
        engine_.request_stop();
    }

    // Runs up to `budget` statements (0: no limit). Returns 0 while the
    // program goes on (the budget ran out), 1 when it stopped where it can
    // continue (the step or break stops), 2 when it has finished.
    int run(std::uint64_t budget) {
        if (finished_) return 2;
        engine_.set_statement_budget(budget);
        try {
            const StopCode code = engine_.run();
            if (code == INTERRUPTEND && !stop_requested_) return 0;
            finish(code, 0, "", "", "");
            if (can_continue(code)) {
                finished_ = false;
                return 1;
            }
            return 2;
        } catch (const yb_err& error) {
            finish_with_error(error, error_messages, error_message_count, "YB");
            return 2;
        }
    }

    // As a JSON string, so that every byte the program printed survives.
    std::string take_output() {
        std::string text;
        put_json_string(text, output_.str());
        output_.str(std::string());
        return text;
    }
    const std::string& result() const { return result_; }

private:
    // An engine error ("YB") or one of the console's own ("USER"), printed
    // with its table as the console prints it.
    template <class error_type>
    void finish_with_error(const error_type& error, const char* const* messages, std::int32_t count,
                           const char* kind) {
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

    yb_program_text program_;
    std::istringstream input_;
    std::ostringstream output_;
    yb_functor_break_print_def print_functor_{&output_};
    yb_functor_break_input_def input_functor_{&input_};
    // After the streams and functors it points to, so it is destroyed before them.
    yb_ybasic engine_{&output_, &input_};
    std::string result_;
    bool finished_ = false;
    bool stop_requested_ = false;
};

std::unique_ptr<web_session> session;
std::string returned;  // the text the last call handed out; valid until the next call

}  // namespace

extern "C" {

// Starts a new session on the program text with the input text INPUT reads
// one word at a time, as the console reads its standard input. break_name
// (empty for none) names the statement to break before and/or after. Returns
// 1 when the program is ready to run, 0 when starting ended it (see yb_web_result).
EMSCRIPTEN_KEEPALIVE int yb_web_start(const char* program, const char* input, int step, const char* break_name,
                                      int before, int after) {
    session = std::make_unique<web_session>(program, input);
    return session->start(step != 0, break_name, before != 0, after != 0) ? 1 : 0;
}

// Runs at most `budget` statements (0: no limit): 0 while the program goes
// on, 1 at a stop it can continue from, 2 when it has finished; -1 without a session.
EMSCRIPTEN_KEEPALIVE int yb_web_run(double budget) {
    if (!session) return -1;
    return session->run(budget > 0 ? static_cast<std::uint64_t>(budget) : 0);
}

EMSCRIPTEN_KEEPALIVE void yb_web_set_step(int step) {
    if (session) session->set_step(step != 0);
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

// The JSON description of the last stop.
EMSCRIPTEN_KEEPALIVE const char* yb_web_result() {
    returned = session ? session->result() : std::string("{}");
    return returned.c_str();
}

// One call for a whole run: starts, runs to the first stop and returns the
// stop's JSON with the output added as "output".
EMSCRIPTEN_KEEPALIVE const char* yb_web_run_program(const char* program, const char* input, int step,
                                                    const char* break_name, int before, int after) {
    if (yb_web_start(program, input, step, break_name, before, after) == 1) yb_web_run(0);
    const std::string output = session->take_output();
    std::string result = session->result();
    result.insert(result.size() - 1, ",\"output\":" + output);
    returned = result;
    return returned.c_str();
}

}  // extern "C"
