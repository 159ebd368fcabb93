// The requests of the Debug Adapter Protocol over ybasic::interpreter, and the
// run: step mode while breakpoints or a step want line ends, GOSUB and RETURN
// hooks for the stack of subroutines, conditions through execute. What a
// stopped program shows is in inspection.cpp.
#include "session.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "json_fields.h"

using nlohmann::json;

namespace ybasic_dap {

namespace {

constexpr int thread_id = 1;
// The host function the adapter runs breakpoint conditions through; the
// leading underscores keep it apart from a program's own names.
constexpr const char* hit_function = "__DAP_HIT";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// The characters that end a name or a label in program text.
bool ends_name(char c) {
    return is_blank(c) || c == '\n' || c == '\r' ||
           std::string_view("\"#'()*+,-./:;<=>@\\^").find(c) != std::string_view::npos;
}

}  // namespace

debug_session::debug_session(std::function<void(const json&)> send) : send_(std::move(send)) {
    basic_.set_keep_state_on_end(true);
    basic_.set_output([this](std::string_view text) { output("stdout", std::string(text)); });
    // INPUT waits for an answer typed in the debug console (an evaluate in
    // the REPL), serving the client's other messages meanwhile. No stop is
    // asked of the engine while it waits: the statement must not start again.
    basic_.set_input([this](std::string& answer) {
        {
            std::lock_guard<std::mutex> lock(queue_mutex_);
            engine_running_ = false;
        }
        output("console", "INPUT: type the answer in the debug console\n");
        awaiting_input_ = true;
        while (awaiting_input_ && !quit_ && phase_ != phase::ended) handle(pop());
        awaiting_input_ = false;
        bool waiting = false;
        {
            std::lock_guard<std::mutex> lock(queue_mutex_);
            engine_running_ = true;
            waiting = !queue_.empty();
        }
        if (quit_ || phase_ == phase::ended) return false;
        answer = input_answer_;
        // Messages that came meanwhile, and a pause, are taken up once the INPUT has its answer.
        if (pause_requested_ || waiting) basic_.request_pause();
        return true;
    });
    install_value_function();
    basic_.add_function(hit_function, [this](const ybasic::args&) {
        condition_held_ = true;
        return 0;
    });
    install_hooks();
}

// --- the queue between the reading thread and serve --------------------------------

void debug_session::push(item next) {
    {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        queue_.push_back(std::move(next));
        if (engine_running_ && !stop_sent_) {
            stop_sent_ = true;
            basic_.request_stop();
        }
    }
    queue_ready_.notify_one();
}

void debug_session::post(json message) {
    item next;
    next.what = item::message;
    next.body = std::move(message);
    push(std::move(next));
}

void debug_session::post_malformed(std::string problem) {
    item next;
    next.what = item::malformed;
    next.problem = std::move(problem);
    push(std::move(next));
}

void debug_session::post_end() { push(item{}); }

debug_session::item debug_session::pop() {
    std::unique_lock<std::mutex> lock(queue_mutex_);
    queue_ready_.wait(lock, [this] { return !queue_.empty(); });
    item next = std::move(queue_.front());
    queue_.pop_front();
    return next;
}

std::optional<debug_session::item> debug_session::try_pop() {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    if (queue_.empty()) return std::nullopt;
    item next = std::move(queue_.front());
    queue_.pop_front();
    return next;
}

void debug_session::serve() {
    while (!quit_) {
        if (phase_ == phase::running)
            run_slice();
        else
            handle(pop());
    }
}

// --- messages --------------------------------------------------------------------

void debug_session::handle(const item& next) {
    switch (next.what) {
        case item::end: quit_ = true; return;
        case item::malformed: {
            json response = {{"seq", seq_++},    {"type", "response"}, {"request_seq", 0},
                             {"success", false}, {"command", ""},      {"message", next.problem}};
            send_(response);
            return;
        }
        case item::message: break;
    }
    const json& message = next.body;
    if (text_field(message, "type") != "request" || !field(message, "command").is_string()) {
        json response = {{"seq", seq_++},
                         {"type", "response"},
                         {"request_seq", number_field(message, "seq", 0)},
                         {"success", false},
                         {"command", text_field(message, "command")},
                         {"message", "not a request: a message needs \"type\": \"request\" and a command"}};
        send_(response);
        return;
    }
    try {
        handle_request(message);
    } catch (const std::exception& error) {
        fail(message, std::string("bad request: ") + error.what());
    }
}

void debug_session::respond(const json& request, json body) {
    json response = {{"seq", seq_++},
                     {"type", "response"},
                     {"request_seq", number_field(request, "seq", 0)},
                     {"success", true},
                     {"command", text_field(request, "command")}};
    if (!body.is_null()) response["body"] = std::move(body);
    send_(response);
}

void debug_session::fail(const json& request, const std::string& message) {
    json response = {{"seq", seq_++},
                     {"type", "response"},
                     {"request_seq", number_field(request, "seq", 0)},
                     {"success", false},
                     {"command", text_field(request, "command")},
                     {"message", message},
                     {"body", {{"error", {{"id", 1}, {"format", message}}}}}};
    send_(response);
}

void debug_session::event(const std::string& name, json body) {
    json message = {{"seq", seq_++}, {"type", "event"}, {"event", name}};
    if (!body.is_null()) message["body"] = std::move(body);
    send_(message);
}

void debug_session::output(const std::string& category, const std::string& text) {
    if (!text.empty()) event("output", {{"category", category}, {"output", text}});
}

void debug_session::handle_request(const json& request) {
    const std::string command = text_field(request, "command");
    if (command == "initialize") return initialize(request);
    if (command == "launch") return launch(request);
    if (command == "setBreakpoints") return set_breakpoints(request);
    if (command == "setExceptionBreakpoints") return respond(request, json::object());
    if (command == "configurationDone") return configuration_done(request);
    if (command == "threads")
        return respond(request, {{"threads", json::array({{{"id", thread_id}, {"name", "ybasic"}}})}});
    if (command == "stackTrace") return stack_trace(request);
    if (command == "scopes") return scopes(request);
    if (command == "variables") return variables(request);
    if (command == "setVariable") return set_variable(request);
    if (command == "evaluate") return evaluate(request);
    if (command == "continue") return resume(request, mode::run);
    if (command == "next") return resume(request, mode::step_over);
    if (command == "stepIn") return resume(request, mode::step_in);
    if (command == "stepOut") return resume(request, mode::step_out);
    if (command == "pause") return pause(request);
    if (command == "exceptionInfo") return exception_info(request);
    if (command == "terminate") {
        // The program ends here; the client's disconnect ends the adapter.
        respond(request);
        if (phase_ != phase::ended) {
            phase_ = phase::ended;
            event("terminated");
        }
        return;
    }
    if (command == "disconnect") {
        respond(request);
        quit_ = true;
        return;
    }
    fail(request, "unknown command: " + command);
}

// --- setting up ------------------------------------------------------------------

void debug_session::initialize(const json& request) {
    respond(request, {{"supportsConfigurationDoneRequest", true},
                      {"supportsConditionalBreakpoints", true},
                      {"supportsSetVariable", true},
                      {"supportsEvaluateForHovers", true},
                      {"supportsTerminateRequest", true},
                      {"supportsExceptionInfoRequest", true},
                      {"supportsLogPoints", true}});
    event("initialized");
}

void debug_session::launch(const json& request) {
    if (phase_ != phase::idle) return fail(request, "the program is already launched");
    const json& arguments = field(request, "arguments");
    program_path_ = text_field(arguments, "program");
    if (program_path_.empty()) return fail(request, "launch needs \"program\": the path of a BASIC file");
    std::vector<std::string> program_args{program_path_};
    for (const json& argument : field(arguments, "args"))
        if (argument.is_string()) program_args.push_back(argument.get<std::string>());
    stop_on_entry_ = flag_field(arguments, "stopOnEntry");
    stop_at_end_ = flag_field(arguments, "stopAtEnd");
    no_debug_ = flag_field(arguments, "noDebug");
    const std::string cwd = text_field(arguments, "cwd");
    if (!cwd.empty()) {
        std::error_code failed;
        std::filesystem::current_path(cwd, failed);
        if (failed) return fail(request, "cannot change to the folder " + cwd + ": " + failed.message());
    }
    std::ifstream file(program_path_, std::ios::binary);
    if (!file) return fail(request, "cannot open " + program_path_);
    std::ostringstream text;
    text << file.rdbuf();
    program_text_ = text.str();
    line_starts_.assign(1, 0);
    for (std::size_t i = 0; i < program_text_.size(); ++i) {
        // A line ends at LF, CR, CR LF or LF CR, as the token reader reads them.
        const char c = program_text_[i];
        if (c != '\n' && c != '\r') continue;
        if (i + 1 < program_text_.size() && (program_text_[i + 1] == '\n' || program_text_[i + 1] == '\r') &&
            program_text_[i + 1] != c)
            ++i;
        line_starts_.push_back(i + 1);
    }
    // ARGC% and ARG$ as the console gives them: ARG$(0) is the program.
    const auto count = static_cast<std::int32_t>(program_args.size()) - 1;
    basic_.add_function("ARGC%", [count](const ybasic::args&) { return count; });
    basic_.add_function("ARG$", [program_args](const ybasic::args& a) {
        const std::int32_t n = a.integer(0);
        if (a.size() != 1) a.fail(23);
        return n >= 0 && static_cast<std::size_t>(n) < program_args.size()
                   ? program_args[static_cast<std::size_t>(n)]
                   : std::string();
    });
    const ybasic::outcome loaded = basic_.load_text(program_text_, program_path_);
    if (!loaded.ok()) return fail(request, loaded.describe());
    // Breakpoints set before the launch move to the lines that can stop now the text is known.
    breakpoints_.clear();
    for (breakpoint wanted : requested_) {
        wanted.line = adjusted_line(wanted.line);
        if (wanted.line > 0) breakpoints_[wanted.line] = wanted;
    }
    phase_ = phase::launched;
    respond(request);
    if (configured_) start();
}

void debug_session::configuration_done(const json& request) {
    respond(request);
    configured_ = true;
    if (phase_ == phase::launched) start();
}

json debug_session::source() const {
    return {{"name", std::filesystem::path(program_path_).filename().string()}, {"path", program_path_}};
}

// The first line from `line` on that holds more than blanks: a blank line has
// no line end of its own worth stopping at. 0 past the end of the text.
int debug_session::adjusted_line(int line) const {
    if (line < 1) return 0;
    if (line_starts_.empty()) return line;
    for (int l = line; l <= static_cast<int>(line_starts_.size()); ++l)
        if (!blank_line(l)) return l;
    return 0;
}

bool debug_session::blank_line(int line) const {
    if (line < 1 || static_cast<std::size_t>(line) > line_starts_.size()) return false;
    for (std::size_t i = line_starts_[static_cast<std::size_t>(line) - 1]; i < program_text_.size(); ++i) {
        const char c = program_text_[i];
        if (c == '\n' || c == '\r') return true;
        if (!is_blank(c)) return false;
    }
    return true;
}

void debug_session::set_breakpoints(const json& request) {
    const json& arguments = field(request, "arguments");
    const std::string path = text_field(field(arguments, "source"), "path");
    std::vector<breakpoint> wanted;
    for (const json& one : field(arguments, "breakpoints"))
        wanted.push_back(breakpoint{static_cast<int>(number_field(one, "line", 0)), text_field(one, "condition"),
                                    text_field(one, "logMessage")});
    if (wanted.empty() && field(arguments, "breakpoints").is_null())
        for (const json& line : field(arguments, "lines"))
            if (line.is_number_integer()) wanted.push_back(breakpoint{line.get<int>(), {}, {}});
    // Only the program's own file is debugged: breakpoints elsewhere stay unverified.
    bool ours = program_path_.empty() || path == program_path_;
    if (!ours) {
        std::error_code failed;
        ours = std::filesystem::equivalent(path, program_path_, failed);
    }
    json answer = json::array();
    const json where = {{"path", path}};
    if (!ours) {
        for (const breakpoint& one : wanted)
            answer.push_back(
                {{"verified", false}, {"line", one.line}, {"message", "not the program being debugged"}});
        return respond(request, {{"breakpoints", answer}});
    }
    requested_ = wanted;
    breakpoints_.clear();
    for (breakpoint one : wanted) {
        const int line = adjusted_line(one.line);
        if (line == 0) {
            answer.push_back(
                {{"verified", false}, {"line", one.line}, {"message", "no statement on or after this line"}});
            continue;
        }
        one.line = line;
        breakpoints_[line] = one;
        answer.push_back({{"verified", true}, {"line", line}, {"source", where}});
    }
    respond(request, {{"breakpoints", answer}});
}

// --- running ---------------------------------------------------------------------

void debug_session::start() {
    phase_ = phase::stopped;
    mode_ = mode::run;
    if (stop_on_entry_ && !no_debug_) return stop("entry", "Paused on entry");
    // Before anything has run the program stands at the first line's start, which no line end leads to.
    if (breakpoint_hit(1)) return stop("breakpoint", "Paused on breakpoint");
    phase_ = phase::running;
}

void debug_session::resume(const json& request, mode how) {
    if (phase_ != phase::stopped) return fail(request, "the program is not stopped");
    respond(request, how == mode::run ? json{{"allThreadsContinued", true}} : json(nullptr));
    if (failed_ || at_end_) return finish(failed_ ? 1 : 0);
    mode_ = how;
    step_depth_ = basic_.call_depth();
    // Stepping out of the main program runs on to the next breakpoint.
    if (how == mode::step_out && step_depth_ == 0) mode_ = mode::run;
    pause_requested_ = false;
    phase_ = phase::running;
    event("continued", {{"threadId", thread_id}, {"allThreadsContinued", true}});
}

void debug_session::pause(const json& request) {
    respond(request);
    if (phase_ == phase::running) pause_requested_ = true;
}

bool debug_session::line_stops_wanted() const {
    return (!breakpoints_.empty() && !no_debug_) || mode_ == mode::step_in || mode_ == mode::step_over;
}

void debug_session::run_slice() {
    basic_.set_step_mode(line_stops_wanted());
    hook_stop_.clear();
    {
        // A message that came since the queue was last looked at is served first.
        std::lock_guard<std::mutex> lock(queue_mutex_);
        engine_running_ = true;
        if (!queue_.empty() && !stop_sent_) {
            stop_sent_ = true;
            basic_.request_stop();
        }
    }
    in_run_ = true;
    const ybasic::outcome result = basic_.run();
    in_run_ = false;
    absorb_stop_request();
    // Messages that came during the run: served now, between two statements.
    while (!quit_) {
        std::optional<item> next = try_pop();
        if (!next) break;
        handle(*next);
    }
    // A terminate ended the session while the program ran.
    if (quit_ || phase_ == phase::ended) return;
    decide(result);
}

// A stop request made after the run had ended would stop the next run or
// execute at once; an empty execute takes it up.
void debug_session::absorb_stop_request() {
    bool sent = false;
    {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        engine_running_ = false;
        sent = stop_sent_;
        stop_sent_ = false;
    }
    if (sent) basic_.execute("");
}

void debug_session::decide(const ybasic::outcome& result) {
    if (!result.ok()) {
        failed_ = true;
        error_ = result;
        output("stderr", result.describe() + "\n");
        return stop("exception", std::string(result.message()), result.describe());
    }
    const int code = result.stop_code();
    switch (code) {
        case ybasic::ENDFILEEND:
        case ybasic::ENDOPERATORDETECT:
        case ybasic::NOLOADEND:
            if (stop_at_end_ && !no_debug_) {
                at_end_ = true;
                return stop("end", "The program has ended (" + std::string(result.message()) + ")");
            }
            return finish(0);
        case ybasic::BREAKPOINTEND: return stop("breakpoint", "Paused on the breakpoint character @");
        case ybasic::BREAKBEFOREOPERATOR:
        case ybasic::BREAKAFTEROPERATOR: return stop("breakpoint", "Paused on a statement break");
        case ybasic::EOLEND: {
            // A step that ends on a breakpoint's line is a step.
            const int line = result.line();
            const bool stepping = mode_ == mode::step_in ||
                                  (mode_ == mode::step_over && basic_.call_depth() <= step_depth_);
            if (stepping && !blank_line(line)) return stop("step", "Paused after a step");
            if (breakpoint_hit(line)) return stop("breakpoint", "Paused on breakpoint");
            break;
        }
        case ybasic::INTERRUPTEND:
            if (hook_stop_ == "step") return stop("step", "Paused after a step");
            if (hook_stop_ == "first line") {
                if (breakpoint_hit(1)) return stop("breakpoint", "Paused on breakpoint");
                if (mode_ == mode::step_in || (mode_ == mode::step_over && basic_.call_depth() <= step_depth_))
                    return stop("step", "Paused after a step");
            }
            break;
        default: break;
    }
    if (pause_requested_) return stop("pause", "Paused");
}

void debug_session::stop(const std::string& reason, const std::string& description, const std::string& text) {
    phase_ = phase::stopped;
    pause_requested_ = false;
    sync_frames();
    json body = {
        {"reason", reason}, {"description", description}, {"threadId", thread_id}, {"allThreadsStopped", true}};
    if (!text.empty()) body["text"] = text;
    event("stopped", body);
}

void debug_session::finish(int exit_code) {
    phase_ = phase::ended;
    event("exited", {{"exitCode", exit_code}});
    event("terminated");
}

// Whether a jump to the start of the text may have to stop there.
bool debug_session::first_line_watched() const {
    return (!no_debug_ && breakpoints_.count(1) != 0) || mode_ == mode::step_in || mode_ == mode::step_over;
}

// Whether the breakpoint on `line` stops the program: its condition holds
// (a condition that fails stops, and says why), and it is no logpoint, which
// writes its message to the debug console instead.
bool debug_session::breakpoint_hit(int line) {
    if (no_debug_) return false;
    const auto found = breakpoints_.find(line);
    if (found == breakpoints_.end()) return false;
    const breakpoint& at = found->second;
    bool holds = true;
    if (!at.condition.empty()) {
        condition_held_ = false;
        // One line: a line break would let the condition run statements of its own.
        if (at.condition.find_first_of("\r\n") != std::string::npos) {
            output("stderr",
                   "The condition of the breakpoint on line " + std::to_string(line) + " is more than one line\n");
            return true;
        }
        const ybasic::outcome tested = execute("IF " + at.condition + " THEN " + hit_function + "\n", "condition");
        if (!tested.ok()) {
            output("stderr", "The condition of the breakpoint on line " + std::to_string(line) +
                                 " failed: " + std::string(tested.message()) + "\n");
            return true;
        }
        holds = condition_held_;
    }
    if (!holds) return false;
    if (at.log_message.empty()) return true;
    output("console", logged(at.log_message) + "\n");
    return false;
}

// A logpoint's message with each {expression} replaced by its value (a
// string's characters without quotes); "{{" is a brace of its own.
std::string debug_session::logged(const std::string& message) {
    std::string text;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        const std::size_t close = c == '{' ? message.find('}', i + 1) : std::string::npos;
        if (c == '{' && i + 1 < message.size() && message[i + 1] == '{') {
            text += '{';
            ++i;
        } else if (close != std::string::npos) {
            std::string error;
            const std::optional<value> found = value_of(message.substr(i + 1, close - i - 1), error);
            if (!found)
                text += "{" + error + "}";
            else if (found->type == "string")
                text += found->shown.substr(1, found->shown.size() - 2);
            else
                text += found->shown;
            i = close;
        } else {
            text += c;
        }
    }
    return text;
}

// Statements from the adapter run against the paused program; what they
// print goes to the client as the program's output does.
ybasic::outcome debug_session::execute(const std::string& statements, const std::string& name) {
    const ybasic::outcome result = basic_.execute(statements, name);
    sync_frames();
    return result;
}

void debug_session::install_hooks() {
    // The stack of subroutines: a GOSUB's place and target before it runs,
    // pushed once it has jumped; RETURN pops. A jump landing at the start of
    // the text passes no line end, so a stop wanted on line 1 is taken here.
    basic_.set_statement_hook("GOSUB", [this](bool after) {
        if (!in_run_) return;
        const ybasic::place at = basic_.where();
        if (!after) {
            pending_call_ = frame{gosub_target(at.offset), at.line, at.column};
            return;
        }
        frames_.push_back(pending_call_);
        if (at.offset == 0 && first_line_watched()) {
            hook_stop_ = "first line";
            basic_.request_pause();
        }
    });
    basic_.set_statement_hook("GOTO", [this](bool after) {
        if (!in_run_ || !after || !first_line_watched() || basic_.where().offset != 0) return;
        hook_stop_ = "first line";
        basic_.request_pause();
    });
    basic_.set_statement_hook("RETURN", [this](bool after) {
        if (!in_run_ || !after) return;
        if (!frames_.empty()) frames_.pop_back();
        // Back out of the subroutine a step started in: the step ends right after the GOSUB.
        if (mode_ != mode::run && basic_.call_depth() < step_depth_) {
            hook_stop_ = "step";
            basic_.request_pause();
        }
    });
}

// The label a GOSUB at `offset` names, read from the program's text for the frame's name.
std::string debug_session::gosub_target(std::int64_t offset) const {
    if (offset < 0 || static_cast<std::size_t>(offset) >= program_text_.size()) return "GOSUB";
    // The statement's place may lie before the blanks that lead to it.
    std::size_t i = static_cast<std::size_t>(offset);
    while (i < program_text_.size() && is_blank(program_text_[i])) ++i;
    if (program_text_.compare(i, 5, "GOSUB") != 0) return "GOSUB";
    i += 5;
    while (i < program_text_.size() && is_blank(program_text_[i])) ++i;
    const std::size_t first = i;
    while (i < program_text_.size() && !ends_name(program_text_[i])) ++i;
    return i > first ? program_text_.substr(first, i - first) : "GOSUB";
}

// The engine's count of GOSUBs decides: records dropped by an error or by
// execute go from the stack too, and one the hooks did not see is unnamed.
void debug_session::sync_frames() {
    const auto depth = static_cast<std::size_t>(std::max(0, basic_.call_depth()));
    if (frames_.size() > depth) frames_.resize(depth);
    while (frames_.size() < depth) frames_.push_back(frame{"GOSUB", 0, 0});
}

}  // namespace ybasic_dap
