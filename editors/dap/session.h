// One debugging session of ybasic-dap: the requests of the Debug Adapter
// Protocol served over a ybasic::interpreter that runs the program on the
// session's own thread, stopping at line ends for breakpoints and steps.
#ifndef YBASIC_DAP_SESSION_H
#define YBASIC_DAP_SESSION_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <ybasic/interpreter.h>

namespace ybasic_dap {

class debug_session {
public:
    // `send` writes one message to the client; it is called on the thread of serve.
    explicit debug_session(std::function<void(const nlohmann::json&)> send);
    debug_session(const debug_session&) = delete;
    debug_session& operator=(const debug_session&) = delete;

    // From the thread that reads the client: a message, a message that could
    // not be read, and the end of the client's messages. A running program is
    // interrupted at once (request_stop) so that the message is served.
    void post(nlohmann::json message);
    void post_malformed(std::string problem);
    void post_end();

    // Serves the messages until disconnect, terminate or the end of them.
    void serve();

private:
    struct item {
        enum kind { message, malformed, end } what = end;
        nlohmann::json body;
        std::string problem;
    };
    // What a resumed run is after.
    enum class mode { run, step_in, step_over, step_out };
    enum class phase { idle, launched, running, stopped, ended };
    struct breakpoint {
        int line = 0;             // the line it stops at (from 1)
        std::string condition;    // a relation as IF takes it; empty: always
        std::string log_message;  // a logpoint's text with {expressions}; empty: it stops
    };
    // A GOSUB that has not returned: its target and where it was written.
    struct frame {
        std::string label;
        int line = 0;
        int column = 0;
    };

    void push(item next);
    item pop();
    std::optional<item> try_pop();

    void handle(const item& next);
    void handle_request(const nlohmann::json& request);
    void respond(const nlohmann::json& request, nlohmann::json body = nullptr);
    void fail(const nlohmann::json& request, const std::string& message);
    void event(const std::string& name, nlohmann::json body = nullptr);
    void output(const std::string& category, const std::string& text);

    // Requests.
    void initialize(const nlohmann::json& request);
    void launch(const nlohmann::json& request);
    void set_breakpoints(const nlohmann::json& request);
    void configuration_done(const nlohmann::json& request);
    void stack_trace(const nlohmann::json& request);
    void scopes(const nlohmann::json& request);
    void variables(const nlohmann::json& request);
    void set_variable(const nlohmann::json& request);
    void evaluate(const nlohmann::json& request);
    void resume(const nlohmann::json& request, mode how);
    void pause(const nlohmann::json& request);
    void exception_info(const nlohmann::json& request);

    // Running.
    void start();
    void run_slice();
    void decide(const ybasic::outcome& result);
    void stop(const std::string& reason, const std::string& description, const std::string& text = {});
    void finish(int exit_code);
    bool line_stops_wanted() const;
    bool first_line_watched() const;
    bool breakpoint_hit(int line);
    std::string logged(const std::string& message);
    bool blank_line(int line) const;
    void install_hooks();
    void install_value_function();
    void sync_frames();
    std::string gosub_target(std::int64_t offset) const;
    void absorb_stop_request();

    // Values.
    struct value {
        std::string shown;
        std::string type;
    };
    // An expression's value; the error's message when it has none.
    std::optional<value> value_of(const std::string& expression, std::string& error);
    ybasic::outcome execute(const std::string& statements, const std::string& name);
    int adjusted_line(int line) const;
    nlohmann::json source() const;

    std::function<void(const nlohmann::json&)> send_;
    std::int64_t seq_ = 1;

    std::mutex queue_mutex_;
    std::condition_variable queue_ready_;
    std::deque<item> queue_;
    // The program runs inside ybasic::interpreter::run: a posted message asks it to stop.
    bool engine_running_ = false;
    bool stop_sent_ = false;

    phase phase_ = phase::idle;
    bool configured_ = false;
    bool quit_ = false;
    bool stop_on_entry_ = false;
    bool stop_at_end_ = false;
    bool at_end_ = false;
    bool no_debug_ = false;
    mode mode_ = mode::run;
    int step_depth_ = 0;
    bool pause_requested_ = false;
    // Set by a statement hook that ended the run for a stop: its reason.
    std::string hook_stop_;
    bool in_run_ = false;

    std::string program_path_;
    std::string program_text_;
    std::vector<std::size_t> line_starts_;
    // As the client set them, on the lines it named.
    std::vector<breakpoint> requested_;
    std::map<int, breakpoint> breakpoints_;
    std::vector<frame> frames_;
    frame pending_call_;
    bool failed_ = false;
    ybasic::outcome error_;
    // The arrays of the last Arrays listing, by position: variablesReference 1000 + k.
    std::vector<std::string> array_names_;

    bool awaiting_input_ = false;
    std::string input_answer_;
    std::optional<value> shown_value_;
    bool condition_held_ = false;

    // Last, so that it goes first: its callbacks point into the session.
    ybasic::interpreter basic_;
};

}  // namespace ybasic_dap

#endif
