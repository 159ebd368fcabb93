// ybasic::interpreter: the narrow host interface over one engine. Errors of
// the engine become outcomes here, and output and input go through the host's
// callables by a PRINT and an INPUT functor as the console's do.
#include <ybasic/interpreter.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <vector>

#include "engine/yb_engine.h"

namespace ybasic {

using yb_charspace::yb_ybasic;

namespace {

// The host's output or input function, which the host may replace from inside
// a call of it: the running one lives until its call returns, and the
// replacement takes its place then.
template <class Signature>
class host_function_slot {
public:
    explicit host_function_slot(callback<Signature> function) : current_(std::move(function)) {}

    void replace(callback<Signature> function) {
        if (calls_ == 0) {
            current_ = std::move(function);
        } else {
            next_ = std::move(function);
            replaced_ = true;
        }
    }
    explicit operator bool() const { return static_cast<bool>(current_); }

    template <class... Args>
    auto operator()(Args&&... arguments) {
        struct call_guard {
            host_function_slot& slot;
            ~call_guard() {
                if (--slot.calls_ == 0 && slot.replaced_) {
                    slot.current_ = std::move(slot.next_);
                    slot.replaced_ = false;
                }
            }
        } guard{*this};
        ++calls_;
        return current_(std::forward<Args>(arguments)...);
    }

private:
    callback<Signature> current_;
    callback<Signature> next_;
    int calls_ = 0;
    bool replaced_ = false;
};

// PRINT's text gathers here until the statement ends (or the run stops or
// waits for input); then the host's output function gets it in one piece.
class output_buffer final : public std::streambuf {
public:
    output_buffer() { setp(area_, area_ + sizeof area_); }

    void flush(host_function_slot<void(std::string_view)>& write) {
        gather();
        if (pending_.empty()) return;
        // Emptied before the host sees it, so a host that throws loses
        // nothing the next PRINT writes.
        std::string text;
        text.swap(pending_);
        if (write) write(text);
    }

protected:
    int_type overflow(int_type c) override {
        gather();
        if (!traits_type::eq_int_type(c, traits_type::eof())) pending_.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

private:
    void gather() {
        if (pptr() == pbase()) return;  // as after every run that printed nothing
        pending_.append(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(area_, area_ + sizeof area_);
    }

    char area_[512];
    std::string pending_;
};

// The stop and type codes of the interface are the engine's own: outcomes and
// accessors pass them on unconverted.
constexpr bool same_code(int ours, int engines) { return ours == engines; }
static_assert(same_code(ENDFILEEND, yb_charspace::ENDFILEEND) &&
                  same_code(ENDOPERATORDETECT, yb_charspace::ENDOPERATORDETECT) &&
                  same_code(EOLEND, yb_charspace::EOLEND) &&
                  same_code(BREAKPOINTEND, yb_charspace::BREAKPOINTEND) &&
                  same_code(NOLOADEND, yb_charspace::NOLOADEND) &&
                  same_code(BREAKBEFOREOPERATOR, yb_charspace::BREAKBEFOREOPERATOR) &&
                  same_code(BREAKAFTEROPERATOR, yb_charspace::BREAKAFTEROPERATOR) &&
                  same_code(INTERRUPTEND, yb_charspace::INTERRUPTEND) &&
                  same_code(RETURNEND, yb_charspace::RETURNEND),
              "ybasic::stop is the engine's StopCode");
static_assert(same_code(FLOAT_TYPE, yb_charspace::type_float) && same_code(INT_TYPE, yb_charspace::type_int) &&
                  same_code(STRING_TYPE, yb_charspace::type_string) &&
                  same_code(NO_VALUE, yb_charspace::type_none),
              "ybasic::value_type is the engine's yb_type_code");

// A stop code's name; empty for no stop (a load).
std::string_view stop_name(int code) {
    const char* name = yb_charspace::stop_code_text(code);
    return name != nullptr ? std::string_view(name) : std::string_view();
}

// A host function's failure with a message of the host's: the engine error
// of its code, carrying the text on to the outcome (and to what()).
class host_failure final : public yb_charspace::yb_err {
public:
    host_failure(int code, std::string message) : yb_err(code), message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// The stops a debugger shows the place of.
bool is_debugging_stop(int code) {
    return code == EOLEND || code == BREAKPOINTEND || code == BREAKBEFOREOPERATOR || code == BREAKAFTEROPERATOR;
}

}  // namespace

// The handle's state stays out of the shared library's exported interface,
// although it is a member of an exported class.
#if defined(__GNUC__)
#define YB_INTERPRETER_STATE __attribute__((visibility("hidden")))
#else
#define YB_INTERPRETER_STATE
#endif

struct YB_INTERPRETER_STATE interpreter::impl {
    // Attached to a statement keyword: the host's hook before and after each
    // statement of it, and for PRINT and INPUT the interpreter's own work.
    struct statement_functor final : yb_charspace::yb_functor_break_base {
        impl* owner;
        yb_charspace::yb_operator_entry* entry;
        host_function_slot<void(bool)> hook{nullptr};
        bool prints = false;  // PRINT: its text goes to the host when the statement ends
        bool reads = false;   // INPUT: the host's input function gives the text it reads
        statement_functor(impl* o, yb_charspace::yb_operator_entry* e) : owner(o), entry(e) {}
        // The host's hook first, so that it sees the statement before INPUT looks past its keyword.
        void before_operator(yb_ybasic* engine) override {
            if (hook) owner->call_hook(hook, false);
            if (reads) owner->feed_input(*engine);
        }
        // The statement's output reaches the host before its hook runs.
        void after_operator(yb_ybasic*) override {
            if (prints) owner->flush_output();
            if (hook) owner->call_hook(hook, true);
        }
    };

    explicit impl(interpreter* o) : owner(o) {
        functor_for("PRINT")->prints = true;
        functor_for("INPUT")->reads = true;
    }
    impl(const impl&) = delete;
    impl& operator=(const impl&) = delete;

    // The functor attached to the keyword, attached now if it has none; null
    // for a word that is no statement keyword.
    statement_functor* functor_for(const char* keyword) {
        yb_charspace::yb_operator_entry* entry = engine.find_operator(yb_charspace::c_text_view(keyword));
        if (entry == nullptr) return nullptr;
        for (const std::unique_ptr<statement_functor>& functor : functors)
            if (functor->entry == entry) {
                entry->functor = functor.get();
                return functor.get();
            }
        functors.push_back(std::make_unique<statement_functor>(this, entry));
        entry->functor = functors.back().get();
        return functors.back().get();
    }

    void call_hook(host_function_slot<void(bool)>& hook, bool after) {
        if (abandoned) return;
        struct depth_guard {
            int& depth;
            ~depth_guard() { --depth; }
        } guard{++hook_depth};
        hook(after);
    }

    void flush_output() { out_buffer.flush(abandoned ? no_output : write); }

    void feed_input(yb_ybasic& running) {
        if (running.input_reads_file()) return;  // INPUT # reads a BASIC file
        flush_output();                          // a prompt shows before the answer is asked for
        std::string answer;
        if (abandoned || !read || !read(answer)) answer.clear();
        feed.clear();
        feed.str(std::move(answer));
        running.input_context.reader.set_input_stream(&feed);
    }

    // A host function's callable as the engine calls it: the arguments reach
    // it as ybasic::args, and a fault it recorded becomes the engine error
    // once it has returned.
    template <class Result>
    auto host_function(callback<Result(const args&)> function) {
        return [function = std::move(function), this](yb_ybasic&, const yb_charspace::yb_args& call) -> Result {
            refuse_if_abandoned();
            args view(&call, owner);
            Result result = function(view);
            if (abandoned) stop_abandoned_run();
            if (view.failure_ != 0) {
                if (!view.failure_message_.empty())
                    throw host_failure(view.failure_, std::move(view.failure_message_));
                yb_charspace::throw_error(view.failure_);
            }
            return result;
        };
    }

    // Keeps the state alive while a call of the handle is in progress: a
    // callback may destroy or move-assign the handle, and the state then
    // goes when the outermost call returns.
    struct call_scope {
        impl& state;
        explicit call_scope(impl& s) : state(s) { ++state.calls_in_progress; }
        call_scope(const call_scope&) = delete;
        call_scope& operator=(const call_scope&) = delete;
        ~call_scope() {
            if (--state.calls_in_progress == 0 && state.abandoned) delete &state;
        }
    };
    // The handle lets go of this state: at once, or, inside one of its
    // calls, when that returns; until then the run stops before its next
    // statement and no callback of the host is called any more.
    static void let_go(impl* state) {
        if (state == nullptr) return;
        if (state->calls_in_progress == 0) {
            delete state;
            return;
        }
        state->abandoned = true;
        state->owner = nullptr;
        state->engine.request_stop();
    }
    // A host function reached after the handle went: a run stops there with
    // INTERRUPTEND, host access gets error 108.
    void refuse_if_abandoned() {
        if (!abandoned) return;
        stop_abandoned_run();
        yb_charspace::throw_error(yb_charspace::err_engine_running);
    }
    // The handle went: its run ends at once with the stop its going
    // requested, even where a statement's effects would delay a stop (the
    // statement is never resumed).
    void stop_abandoned_run() {
        if (engine.stop_requested_inside()) engine.stop_at_mark();
    }

    // A load attaches the program it loads; the run goes on where it stands,
    // and a new interpreter starts at its first program.
    template <class Load>
    void load_keeping_place(Load load) {
        std::istream* before = engine.get_program_stream();
        load();
        if (before != nullptr) engine.set_program_stream(before);
    }

    // Runs an engine operation that may fail (a load, run or call) to its outcome.
    template <class Operation>
    outcome attempt(Operation operation);
    // The engine's run or call, with `running` set while it goes on.
    template <class Start>
    int running_engine(Start start);
    outcome finish_run(int stop);
    outcome failed(const yb_charspace::yb_err& error);

    interpreter* owner;
    host_function_slot<void(std::string_view)> write{
        [](std::string_view text) { std::cout.write(text.data(), static_cast<std::streamsize>(text.size())); }};
    // As the console reads: one word, white space before it and ending it.
    host_function_slot<bool(std::string&)> read{
        [](std::string& answer) { return static_cast<bool>(std::cin >> answer); }};
    output_buffer out_buffer;
    std::ostream out_stream{&out_buffer};
    std::istringstream feed;  // the answers of the INPUT statement running
    // A run or call of the engine is going on (request_pause acts only then).
    bool running = false;
    // The handle's calls that may call the host back, in progress (see
    // call_scope), and whether the handle went during one of them.
    int calls_in_progress = 0;
    bool abandoned = false;
    host_function_slot<void(std::string_view)> no_output{nullptr};
    // Statement hooks of the host being called (where reads the statement's place then).
    int hook_depth = 0;
    // The last call was refused before its routine began: report() shows no lines.
    bool report_placeless = false;
    // Every functor attached so far, kept until the engine goes, which it outlives.
    std::vector<std::unique_ptr<statement_functor>> functors;
    yb_ybasic engine{&out_stream, &feed};
};

template <class Start>
int interpreter::impl::running_engine(Start start) {
    struct running_guard {
        bool& flag;
        bool kept;
        ~running_guard() { flag = kept; }
    } guard{running, running};
    running = true;
    return start();
}

outcome interpreter::impl::failed(const yb_charspace::yb_err& error) {
    flush_output();
    outcome result;
    result.error_code_ = error.code();
    result.message_ = yb_charspace::yb_err(error.code()).what();
    // A run, call or load refused inside a host function: the running
    // program's place is not this error's, nor are its statements.
    if (error.code() == yb_charspace::err_engine_running) return result;
    result.statements_ = engine.statements_run();
    const yb_charspace::yb_location where = engine.location();
    result.line_ = where.line;
    result.column_ = where.column;
    result.program_ = std::string(engine.program_name());
    return result;
}

// Inline: run and call end in it, and a call of it costs them a few percent.
inline outcome interpreter::impl::finish_run(int stop) {
    flush_output();
    outcome result;
    result.stop_code_ = stop;
    result.message_ = stop_name(stop);
    result.statements_ = engine.statements_run();
    if (is_debugging_stop(stop)) {
        const yb_charspace::yb_location where = engine.location();
        result.line_ = where.line;
        result.column_ = where.column;
        result.program_ = std::string(engine.program_name());
    }
    return result;
}

template <class Operation>
outcome interpreter::impl::attempt(Operation operation) {
    report_placeless = false;
    const call_scope scope(*this);
    try {
        return operation();
    } catch (const host_failure& failure) {
        outcome result = failed(failure);
        result.host_message_ = failure.message();
        return result;
    } catch (const yb_charspace::yb_err& error) {
        return failed(error);
    } catch (...) {
        flush_output();
        throw;
    }
}

// --- outcome ---------------------------------------------------------------------

std::string outcome::describe() const {
    std::string text;
    if (line_ > 0) {
        if (!program_.empty()) text.append(program_).push_back(':');
        text.append(std::to_string(line_)).push_back(':');
        text.append(std::to_string(column_)).append(": ");
    }
    text.append(message());
    return text;
}

// --- args ------------------------------------------------------------------------

namespace {
const yb_charspace::yb_args& call_of(const void* call) { return *static_cast<const yb_charspace::yb_args*>(call); }
}  // namespace

int args::size() const { return call_of(call_).size(); }

int args::type(int k) const { return call_of(call_).type(k); }

namespace {
bool is_number(int kind) { return kind == FLOAT_TYPE || kind == INT_TYPE; }
}  // namespace

float args::number(int k) const {
    float value = 0.0f;
    if (!call_of(call_).number_if(k, value)) fault(yb_charspace::err_builtin_parameters);
    return value;
}

std::int32_t args::integer(int k) const {
    const yb_charspace::yb_args& call = call_of(call_);
    return wanted(is_number(call.type(k))) ? call.integer(k) : 0;
}

std::string_view args::text(int k) const {
    return wanted(type(k) == STRING_TYPE) ? call_of(call_).text(k) : std::string_view();
}

std::string_view args::source(int k) const {
    return wanted(type(k) != NO_VALUE) ? call_of(call_).source(k) : std::string_view();
}

std::string args::printed(int k) const {
    char digits[yb_charspace::number_text_size];
    switch (type(k)) {
        case INT_TYPE: return std::string(digits, yb_charspace::format_int(call_of(call_).integer(k), digits));
        case FLOAT_TYPE: return std::string(digits, yb_charspace::format_float(call_of(call_).number(k), digits));
        case STRING_TYPE: return std::string(call_of(call_).text(k));
        default: wanted(false); return {};
    }
}

bool args::wanted(bool present) const {
    if (!present) fault(yb_charspace::err_builtin_parameters);
    return present;
}

void args::fail(int error_code) const {
    fault(error_code > 0 ? error_code : yb_charspace::err_builtin_parameters);
}

void args::fail(int error_code, std::string_view message) const {
    if (failure_ != 0) return;  // the first failure decides, and its message goes with it
    fail(error_code);
    failure_message_.assign(message.data(), message.size());
}

void args::fault(int error_code) const {
    if (failure_ == 0) failure_ = error_code;
}

interpreter& args::caller() const { return *caller_; }

// --- interpreter -----------------------------------------------------------------

interpreter::interpreter() : impl_(new impl(this)) {}

interpreter::~interpreter() { impl::let_go(impl_); }

interpreter::interpreter(interpreter&& other) noexcept : impl_(std::exchange(other.impl_, nullptr)) {
    if (impl_ != nullptr) impl_->owner = this;
}

interpreter& interpreter::operator=(interpreter&& other) noexcept {
    if (this != &other) {
        impl* const old = impl_;
        impl_ = std::exchange(other.impl_, nullptr);
        if (impl_ != nullptr) impl_->owner = this;
        impl::let_go(old);
    }
    return *this;
}

interpreter::impl& interpreter::state() {
    if (impl_ == nullptr) impl_ = new impl(this);
    return *impl_;
}

void interpreter::set_output(callback<void(std::string_view)> write) { state().write.replace(std::move(write)); }

void interpreter::set_input(callback<bool(std::string&)> read) { state().read.replace(std::move(read)); }

outcome interpreter::load_text(std::string text, std::string name) {
    impl& s = state();
    return s.attempt([&] {
        s.load_keeping_place([&] { s.engine.load_text(std::move(text), std::move(name)); });
        return outcome();
    });
}

outcome interpreter::load_file(std::string path) {
    impl& s = state();
    outcome result = s.attempt([&] {
        s.load_keeping_place([&] { s.engine.load_file(path); });
        return outcome();
    });
    if (!result.ok()) result.program_ = std::move(path);  // also when the file could not be opened
    return result;
}

outcome interpreter::run() {
    impl& s = state();
    return s.attempt([&] { return s.finish_run(s.running_engine([&] { return s.engine.run(); })); });
}

outcome interpreter::call(std::string_view label) {
    impl& s = state();
    outcome result = s.attempt(
        [&] { return s.finish_run(s.running_engine([&] { return s.engine.call(label); })); });
    if (!result.ok() && result.error_code() != yb_charspace::err_engine_running && s.engine.call_refused()) {
        // The label is the host's: the error lies on no line of any program.
        result.line_ = 0;
        result.column_ = 0;
        result.program_.clear();
        s.report_placeless = true;
    }
    return result;
}

bool interpreter::restart() {
    impl& s = state();
    try {
        s.engine.restart();
    } catch (const yb_charspace::yb_err&) {
        return false;  // refused inside a host function
    }
    return true;
}

bool interpreter::reset() {
    impl& s = state();
    try {
        s.engine.reset();
        s.engine.load(nullptr);
    } catch (const yb_charspace::yb_err&) {
        return false;  // refused inside a host function
    }
    return true;
}

bool interpreter::add_float(std::string_view name, callback<float(const args&)> function) {
    impl& s = state();
    return s.engine.add_float_function(std::string(name).c_str(), s.host_function(std::move(function)));
}

bool interpreter::add_int(std::string_view name, callback<std::int32_t(const args&)> function) {
    impl& s = state();
    return s.engine.add_int_function(std::string(name).c_str(), s.host_function(std::move(function)));
}

bool interpreter::add_string(std::string_view name, callback<std::string(const args&)> function) {
    impl& s = state();
    return s.engine.add_string_function(std::string(name).c_str(), s.host_function(std::move(function)));
}

namespace {

// Host access never lets an engine error out: a name that does not resolve,
// an index out of range or a value of the wrong kind gives false.
template <class Access>
bool quietly(Access access) {
    try {
        return access();
    } catch (const yb_charspace::yb_err&) {
        return false;
    }
}

}  // namespace

bool interpreter::bind(std::string_view name, float& storage) {
    const impl::call_scope scope(state());
    yb_ybasic& e = scope.state.engine;
    const std::string n(name);
    return quietly([&] { return e.bind_variable(n.c_str(), storage); });
}

bool interpreter::bind(std::string_view name, std::int32_t& storage) {
    const impl::call_scope scope(state());
    yb_ybasic& e = scope.state.engine;
    const std::string n(name);
    return quietly([&] { return e.bind_variable(n.c_str(), storage); });
}

bool interpreter::set(std::string_view name, float value) {
    const impl::call_scope scope(state());
    yb_ybasic& e = scope.state.engine;
    const std::string n(name);
    return quietly([&] { return e.writevar(n.c_str(), value); });
}

bool interpreter::set(std::string_view name, double value) {
    const impl::call_scope scope(state());
    yb_ybasic& e = scope.state.engine;
    const std::string n(name);
    return quietly([&] { return e.writevar(n.c_str(), value); });
}

bool interpreter::set(std::string_view name, std::int32_t value) {
    const impl::call_scope scope(state());
    yb_ybasic& e = scope.state.engine;
    const std::string n(name);
    return quietly([&] { return e.writevar(n.c_str(), value); });
}

bool interpreter::set(std::string_view name, std::int64_t value) {
    if (value < INT32_MIN || value > INT32_MAX) return false;
    return set(name, static_cast<std::int32_t>(value));
}

bool interpreter::set(std::string_view name, std::string_view value) {
    const impl::call_scope scope(state());
    yb_ybasic& e = scope.state.engine;
    const std::string n(name);
    return quietly([&] { return e.writevar(n.c_str(), value); });
}

std::optional<float> interpreter::get_float(std::string_view name) {
    const impl::call_scope scope(state());
    yb_ybasic& e = scope.state.engine;
    const std::string n(name);
    float value = 0.0f;
    if (!quietly([&] { return e.readvar(n.c_str(), value); })) return std::nullopt;
    return value;
}

std::optional<double> interpreter::get_double(std::string_view name) {
    std::optional<float> value = get_float(name);
    if (!value) return std::nullopt;
    return static_cast<double>(*value);
}

std::optional<std::int32_t> interpreter::get_int(std::string_view name) {
    const impl::call_scope scope(state());
    yb_ybasic& e = scope.state.engine;
    const std::string n(name);
    std::int32_t value = 0;
    if (!quietly([&] { return e.readvar(n.c_str(), value); })) return std::nullopt;
    return value;
}

std::optional<std::int64_t> interpreter::get_int64(std::string_view name) {
    std::optional<std::int32_t> value = get_int(name);
    if (!value) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

std::optional<std::string> interpreter::get_string(std::string_view name) {
    const impl::call_scope scope(state());
    yb_ybasic& e = scope.state.engine;
    const std::string n(name);
    std::string value;
    if (!quietly([&] { return e.readvar(n.c_str(), value); })) return std::nullopt;
    return value;
}

void interpreter::for_each_variable(const callback<void(std::string_view name, int type, bool is_array)>& visit) {
    const impl::call_scope scope(state());
    impl& s = scope.state;
    s.engine.for_each_variable([&](std::string_view name, int type, bool is_array) {
        if (!s.abandoned) visit(name, type, is_array);
    });
}

// --- variable --------------------------------------------------------------------

namespace {

const yb_charspace::yb_varone& scalar_of(const void* entry) {
    return *static_cast<const yb_charspace::yb_varone*>(entry);
}
const yb_charspace::yb_vararray& array_of(const void* entry) {
    return *static_cast<const yb_charspace::yb_vararray*>(entry);
}
const yb_charspace::yb_var* value_at(const void* value) { return static_cast<const yb_charspace::yb_var*>(value); }

}  // namespace

std::string_view variable::name() const {
    const yb_charspace::yb_varbase& entry = array_
                                                ? static_cast<const yb_charspace::yb_varbase&>(array_of(entry_))
                                                : static_cast<const yb_charspace::yb_varbase&>(scalar_of(entry_));
    return {entry.c_str(), entry.length != 0 ? entry.length - 1 : 0};
}

bool variable::is_array() const { return array_; }

int variable::type() const { return type(0); }

int variable::dimensions() const { return array_ ? static_cast<int>(array_of(entry_).dims.length) : 0; }

std::uint32_t variable::size(int d) const {
    if (d < 0 || d >= dimensions()) return 0;
    return array_of(entry_).dims.data[d];
}

std::uint32_t variable::count() const {
    if (!array_) return 1;
    const yb_charspace::yb_vararray& array = array_of(entry_);
    return array.elements != nullptr ? array.elements->count : 0;
}

const void* variable::value(std::uint32_t k) const {
    if (!array_) return k == 0 ? scalar_of(entry_).value : nullptr;
    const yb_charspace::yb_vararray& array = array_of(entry_);
    return array.elements != nullptr && k < array.elements->count ? array.elements->slots[k] : nullptr;
}

int variable::type(std::uint32_t k) const {
    const yb_charspace::yb_var* v = value_at(value(k));
    return v != nullptr ? v->type_code() : NO_VALUE;
}

float variable::number(std::uint32_t k) const {
    const yb_charspace::yb_var* v = value_at(value(k));
    yb_charspace::yb_number n;
    return v != nullptr && yb_charspace::value_number(v, n) ? yb_charspace::number_to_float(n) : 0.0f;
}

std::int32_t variable::integer(std::uint32_t k) const {
    const yb_charspace::yb_var* v = value_at(value(k));
    yb_charspace::yb_number n;
    return v != nullptr && yb_charspace::value_number(v, n) ? yb_charspace::number_to_int(n) : 0;
}

std::string_view variable::text(std::uint32_t k) const {
    const yb_charspace::yb_var* v = value_at(value(k));
    if (v == nullptr || v->type_code() != STRING_TYPE) return {};
    const yb_charspace::yb_str& string = *static_cast<const yb_charspace::yb_str*>(v);
    return {string.text.data, string.chars()};
}

std::string variable::printed(std::uint32_t k) const {
    char digits[yb_charspace::number_text_size];
    switch (type(k)) {
        case INT_TYPE: return std::string(digits, yb_charspace::format_int(integer(k), digits));
        case FLOAT_TYPE: return std::string(digits, yb_charspace::format_float(number(k), digits));
        case STRING_TYPE: return std::string(text(k));
        default: return {};
    }
}

void interpreter::visit_variables(const callback<void(const variable&)>& visit) {
    const impl::call_scope scope(state());
    yb_ybasic& e = scope.state.engine;
    // Gathered first and visited in for_each_variable's order: the scalars, then the arrays, each by name.
    std::vector<std::pair<std::string_view, const void*>> scalars, arrays;
    e.scalars.for_each([&scalars](yb_charspace::yb_varone* v) {
        scalars.emplace_back(std::string_view(v->c_str(), v->length - 1), v);
    });
    e.arrays.for_each([&arrays](yb_charspace::yb_vararray* v) {
        arrays.emplace_back(std::string_view(v->c_str(), v->length - 1), v);
    });
    const auto by_name = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(scalars.begin(), scalars.end(), by_name);
    std::sort(arrays.begin(), arrays.end(), by_name);
    for (const auto& scalar : scalars)
        if (!scope.state.abandoned) visit(variable(scalar.second, false));
    for (const auto& array : arrays)
        if (!scope.state.abandoned) visit(variable(array.second, true));
}

void interpreter::set_memory_budget(std::uint64_t bytes) { state().engine.set_memory_budget(bytes); }

void interpreter::set_statement_budget(std::uint64_t count) { state().engine.set_statement_budget(count); }

void interpreter::request_stop() noexcept {
    if (impl_ != nullptr) impl_->engine.request_stop();
}

void interpreter::request_pause() noexcept {
    if (impl_ != nullptr && impl_->running) impl_->engine.request_stop_between_statements();
}

void interpreter::enable_standard_library() { state().engine.enable_standard_library(); }

void interpreter::set_file_access(bool allowed) { state().engine.set_file_access(allowed); }

void interpreter::set_input_literals_only(bool only) { state().engine.set_input_literals_only(only); }

void interpreter::set_token_cache_size(std::size_t bytes) { state().engine.set_token_cache_size(bytes); }

void interpreter::set_statement_cache_size(std::size_t bytes) { state().engine.set_statement_cache_size(bytes); }

void interpreter::set_open_file_limit(std::uint32_t files) { state().engine.set_open_file_limit(files); }

void interpreter::set_stack_limit(std::size_t bytes) { state().engine.stack_limit = bytes; }

void interpreter::set_step_mode(bool on) { state().engine.step_mode = on ? 1 : 0; }

bool interpreter::set_break(std::string_view keyword, bool before, bool after) {
    return state().engine.set_break_mode(std::string(keyword).c_str(), before ? 1 : 0, after ? 1 : 0);
}

bool interpreter::set_statement_hook(std::string_view keyword, callback<void(bool after)> hook) {
    impl& s = state();
    const bool removed = !hook;
    impl::statement_functor* functor = s.functor_for(std::string(keyword).c_str());
    if (functor == nullptr) return false;
    functor->hook.replace(std::move(hook));
    // A keyword left with nothing to do runs without a functor, and so as fast as before.
    if (removed && !functor->prints && !functor->reads) functor->entry->functor = nullptr;
    return true;
}

place interpreter::where() {
    impl& s = state();
    yb_ybasic& e = s.engine;
    place at;
    std::istream* stream = e.get_program_stream();
    if (stream == nullptr) return at;
    at.program = std::string(e.program_name());
    yb_charspace::yb_parse_context& context = e.program_context;
    yb_charspace::yb_location found{0, 0};
    if (s.hook_depth > 0) {
        // Inside a statement hook: the statement's first token (before it), or
        // the token the program goes on with (after it, a jump's target too).
        at.offset = std::streamoff(context.token_start);
        found = e.location_of(context.token_start);
    } else {
        if (stream->good()) at.offset = std::streamoff(context.position());
        found = e.location();
    }
    at.line = found.line;
    at.column = found.column;
    return at;
}

report_lines interpreter::report() {
    if (state().report_placeless) return {};
    // Each line at most 4095 characters and its NUL.
    char before[4096], current[4096], after[4096];
    state().engine.position_report(current, before, after);
    return {before, current, after};
}

int interpreter::call_depth() const {
    return impl_ != nullptr ? static_cast<int>(impl_->engine.gosub_stack.count) : 0;
}

void interpreter::set_keep_state_on_end(bool keep) { state().engine.set_keep_state_on_end(keep); }

// --- statements from the host ----------------------------------------------------

outcome interpreter::execute(std::string_view statements, std::string name) {
    impl& s = state();
    // Placed in the executed text (or in the loaded program it stopped or
    // failed in), not where the program stands.
    const auto place = [&s](outcome& result) {
        const yb_ybasic::yb_executed_place& at = s.engine.executed_place();
        result.line_ = at.where.line;
        result.column_ = at.where.column;
        result.program_ = at.name;
    };
    try {
        const int stop = s.running_engine([&] { return s.engine.execute(statements, std::move(name)); });
        s.flush_output();
        outcome result;
        result.stop_code_ = stop;
        result.message_ = stop_name(stop);
        if (is_debugging_stop(stop)) place(result);
        return result;
    } catch (const yb_charspace::yb_err& error) {
        s.flush_output();
        outcome result;
        result.error_code_ = error.code();
        result.message_ = error.what();
        if (error.code() != yb_charspace::err_engine_running) place(result);
        return result;
    } catch (...) {
        s.flush_output();
        throw;
    }
}

// --- arrays from the host ---------------------------------------------------------

namespace {

// The element's number written in place, as an assignment converts it; false
// for a string element.
bool set_element_number(yb_ybasic& e, std::string_view name, std::initializer_list<std::int32_t> indices,
                        yb_charspace::yb_number number) {
    return quietly([&] {
        yb_charspace::yb_var** slot = e.element_slot(name, indices.begin(), indices.size());
        return slot != nullptr && yb_charspace::assign_number(*slot, number);
    });
}

// The element's value, or null.
const yb_charspace::yb_var* element_value(yb_ybasic& e, std::string_view name,
                                          std::initializer_list<std::int32_t> indices) {
    yb_charspace::yb_var** slot = nullptr;
    quietly([&] {
        slot = e.element_slot(name, indices.begin(), indices.size());
        return true;
    });
    return slot != nullptr ? *slot : nullptr;
}

}  // namespace

bool interpreter::dim(std::string_view name, const std::int32_t* sizes, std::size_t count) {
    yb_ybasic& e = state().engine;
    return quietly([&] {
        e.dim_array(name, sizes, count);
        return true;
    });
}

bool interpreter::set(std::string_view name, std::initializer_list<std::int32_t> indices, float value) {
    return set_element_number(state().engine, name, indices, yb_charspace::float_number(value));
}

bool interpreter::set(std::string_view name, std::initializer_list<std::int32_t> indices, double value) {
    return set(name, indices, static_cast<float>(value));
}

bool interpreter::set(std::string_view name, std::initializer_list<std::int32_t> indices, std::int32_t value) {
    return set_element_number(state().engine, name, indices, yb_charspace::int_number(value));
}

bool interpreter::set(std::string_view name, std::initializer_list<std::int32_t> indices, std::int64_t value) {
    if (value < INT32_MIN || value > INT32_MAX) return false;
    return set(name, indices, static_cast<std::int32_t>(value));
}

bool interpreter::set(std::string_view name, std::initializer_list<std::int32_t> indices, std::string_view value) {
    yb_ybasic& e = state().engine;
    if (!yb_charspace::holds_as_string(value.data(), value.size())) return false;
    return quietly([&] {
        yb_charspace::yb_var** slot = e.element_slot(name, indices.begin(), indices.size());
        if (slot == nullptr || (*slot)->type_code() != STRING_TYPE) return false;
        const yb_charspace::yb_meter_scope charged = e.metered();
        yb_charspace::yb_text_store text;
        yb_charspace::fill_counted_text(text, value.data(), value.size());
        yb_charspace::take_text_into(*slot, text);
        return true;
    });
}

std::optional<float> interpreter::get_float(std::string_view name, std::initializer_list<std::int32_t> indices) {
    const yb_charspace::yb_var* value = element_value(state().engine, name, indices);
    yb_charspace::yb_number number;
    if (value == nullptr || !yb_charspace::value_number(value, number)) return std::nullopt;
    return yb_charspace::number_to_float(number);
}

std::optional<std::int32_t> interpreter::get_int(std::string_view name,
                                                 std::initializer_list<std::int32_t> indices) {
    const yb_charspace::yb_var* value = element_value(state().engine, name, indices);
    yb_charspace::yb_number number;
    if (value == nullptr || !yb_charspace::value_number(value, number)) return std::nullopt;
    return yb_charspace::number_to_int(number);
}

std::optional<std::string> interpreter::get_string(std::string_view name,
                                                   std::initializer_list<std::int32_t> indices) {
    const yb_charspace::yb_var* value = element_value(state().engine, name, indices);
    if (value == nullptr || value->type_code() != STRING_TYPE) return std::nullopt;
    const yb_charspace::yb_text_store& text = static_cast<const yb_charspace::yb_str*>(value)->text;
    return std::string(text.data, text.length - 1);
}

bool interpreter::set_array(std::string_view name, const float* values, std::size_t count, std::size_t first) {
    yb_ybasic& e = state().engine;
    return quietly([&] { return e.write_elements(name, first, values, count); });
}

bool interpreter::set_array(std::string_view name, const std::int32_t* values, std::size_t count,
                            std::size_t first) {
    yb_ybasic& e = state().engine;
    return quietly([&] { return e.write_elements(name, first, values, count); });
}

bool interpreter::set_array(std::string_view name, const std::string* values, std::size_t count,
                            std::size_t first) {
    yb_ybasic& e = state().engine;
    return quietly([&] { return e.write_elements(name, first, values, count); });
}

bool interpreter::set_array(std::string_view name, const std::string_view* values, std::size_t count,
                            std::size_t first) {
    yb_ybasic& e = state().engine;
    return quietly([&] { return e.write_elements(name, first, values, count); });
}

bool interpreter::get_array(std::string_view name, float* values, std::size_t count, std::size_t first) {
    yb_ybasic& e = state().engine;
    return quietly([&] { return e.read_elements(name, first, values, count); });
}

bool interpreter::get_array(std::string_view name, std::int32_t* values, std::size_t count, std::size_t first) {
    yb_ybasic& e = state().engine;
    return quietly([&] { return e.read_elements(name, first, values, count); });
}

bool interpreter::get_array(std::string_view name, std::string* values, std::size_t count, std::size_t first) {
    yb_ybasic& e = state().engine;
    return quietly([&] { return e.read_elements(name, first, values, count); });
}

// --- snapshots -----------------------------------------------------------------

outcome interpreter::snapshot(std::string& bytes) {
    impl& s = state();
    outcome result;
    try {
        bytes = s.engine.snapshot();
    } catch (const yb_charspace::yb_err& error) {
        result.error_code_ = error.code();
        result.message_ = error.what();
    }
    return result;
}

std::optional<std::string> interpreter::snapshot() {
    std::string bytes;
    if (!snapshot(bytes).ok()) return std::nullopt;
    return bytes;
}

outcome interpreter::restore(std::string_view bytes) {
    impl& s = state();
    outcome result;
    try {
        s.engine.restore(bytes);
    } catch (const yb_charspace::yb_err& error) {
        result.error_code_ = error.code();
        result.message_ = error.what();
    }
    return result;
}

}  // namespace ybasic
