// The execution loop: reads the token at the start of each statement and
// dispatches on its kind, honouring the breakpoint character, the break flags,
// the functors and step mode. Every stop leaves the program stream where the
// next run continues.
#include <cassert>
#include <limits>

#include "engine/yb_engine.h"
#include "engine/yb_inline.h"
#include "functions/yb_call.h"

namespace yb_charspace {

// The run loop tells a statement's start by this range of token kinds.
static_assert(TK_OPERATOR_NAME == TK_FUNCTION_NAME + 1 && TK_VARIABLE_NAME == TK_FUNCTION_NAME + 2 &&
                  TK_ARRAY_NAME == TK_FUNCTION_NAME + 3 && TK_NEW_NAME == TK_FUNCTION_NAME + 4,
              "the statement-starting token kinds must stay contiguous");

namespace {

// An assignment, with LET or without: the variable the current token names
// (a new name creates a scalar) takes "=" and the expression, and the token
// after the expression stays current.
inline void run_assignment(yb_parse_context& context) {
    const bool element = context.kind == TK_ARRAY_NAME;
    yb_varbase* variable = context.get_variable();
    // The target's slot is taken before the expression is read: an element
    // the expression selects in the same array leaves the target as it is.
    if (context.recording != nullptr) context.recording->assigns_to(context, variable, element);
    context.parse_assignment(variable->value_slot());
}

// A registered function called as a statement, for its effects: the result
// is discarded, and the token after the argument list becomes current.
void call_as_statement(yb_parse_context& context) {
    yb_operand result;
    call_found_function(context, result);
    context.get_token();
}

}  // namespace

StopCode yb_ybasic::run() {
    yb_busy_guard busy(*this);
    const yb_meter_scope charged = metered();
    if (call_in_.resume) apply_resume();
    return run_settling_faults();
}

StopCode yb_ybasic::run_settling_faults() {
    // However the run ends, it consumes the stop request made during it; one
    // made after this belongs to the next run.
    struct run_scope {
        yb_ybasic& engine;
        ~run_scope() {
            engine.run_.running = false;
            engine.run_.blank_stops = yb_run_state::blank_stops_none;
            engine.run_.stop_flags.store(0, std::memory_order_relaxed);
        }
    } scope{*this};
    // An error is not handled here: the stream is settled for the report, a
    // routine the host called drops what it pushed, and the exception goes
    // on to the host unchanged.
    // However the run leaves the statement path: no view stays trusted, a
    // recording the run was making is dropped, and so is a pending fold.
    const auto leave_statements = [this] {
        program_context.reader.distrust();
        statement_recorder_.abandon(program_context);
        statement_cache_.drop_fold();
    };
    try {
        const StopCode code = run_statements();
        leave_statements();
        if (call_in_.detach_after_return) {
            call_in_.detach_after_return = false;
            program_context.reader.set_input_stream(nullptr);
        }
        return code;
    } catch (const yb_interrupt&) {
        leave_statements();
        return stop_at_resume_place();
    } catch (const yb_err& error) {
        leave_statements();
        settle_after_fault(error.code());
        unwind_failed_routine();
        throw;
    } catch (...) {
        leave_statements();
        settle_after_fault(-1);
        unwind_failed_routine();
        throw;
    }
}

void yb_ybasic::stop_inside_statement() {
    if (run_.running && !paused.effect) throw yb_interrupt();
}

void yb_ybasic::stop_at_mark() { throw yb_interrupt(); }

void yb_ybasic::check_stop_in_blanks(const yb_parse_context& context) {
    if (run_.blank_stops == yb_run_state::blank_stops_none || !run_.running || &context != &program_context)
        return;
    const std::uint8_t flags = run_.stop_flags.load(std::memory_order_relaxed);
    if (run_.blank_stops == yb_run_state::blank_stops_requested) {
        if ((flags & yb_run_state::stop_flag_requested) && !paused.effect) throw yb_interrupt();
        return;
    }
    if (flags == 0) return;
    // Between statements the next run starts again where this read began.
    run_.resume_position = context.token_start;
    paused.marked.kind = yb_statement_place::none;
    throw yb_interrupt();
}

bool yb_ybasic::stop_due_between_statements() {
    if (run_.stop_flags.load(std::memory_order_relaxed) &
        (yb_run_state::stop_flag_requested | yb_run_state::stop_flag_between))
        return true;
    return ++run_.passed_after_budget >= budget_passing_limit;
}

yb_ybasic::yb_skip_scope::yb_skip_scope(yb_ybasic* engine) : engine_(engine), kept_(engine->run_.blank_stops) {
    if (kept_ == yb_run_state::blank_stops_none) engine_->run_.blank_stops = yb_run_state::blank_stops_requested;
}

yb_ybasic::yb_skip_scope::~yb_skip_scope() { engine_->run_.blank_stops = kept_; }

StopCode yb_ybasic::stop_at_resume_place() {
    yb_parse_context& context = program_context;
    context.fault_token = -1;
    fault_ = {};
    // A statement stopped inside goes on from its last marked place.
    paused.hold(context.reader.stream, run_.resume_position, open_calls());
    context.seek_to(run_.resume_position);
    stop_code = INTERRUPTEND;
    stop_position = context.position();
    return INTERRUPTEND;
}

namespace {

// The errors about the program context's current token: the lexical ones
// (its read began at token_start), the syntax errors that found it where
// something else belonged, an undefined variable and an unknown label.
bool about_current_token(std::int32_t code) {
    switch (code) {
        case err_syntax:
        case err_missing_rparen:
        case err_missing_primary:
        case err_too_long_name:
        case err_undefined_variable:
        case err_missing_equal:
        case err_label_not_found:
        case err_missing_compare:
        case err_missing_then:
        case err_for_counter:
        case err_missing_to:
        case err_dim_missing_name:
        case err_too_many_dimensions:
        case err_dim_missing_comma:
        case err_size_zero:
        case err_open_missing_for:
        case err_open_missing_mode:
        case err_open_missing_as:
        case err_float_two_points:
        case err_hex_format:
        case err_hex_point:
        case err_missing_right_quote:
        case err_next_parameter:
        case err_missing_lparen:
        case err_load_syntax: return true;
        default: return false;
    }
}

// From where the read of a token began, over its leading blanks onto its
// first byte (the end of the text when only blanks follow).
void to_first_byte(yb_parse_context& context, std::streampos token_read_start) {
    context.seek_to(token_read_start);
    yb_istream& reader = context.reader;
    for (;;) {
        const std::streampos here = reader.tell();
        char byte = '\0';
        reader.get_byte(byte);
        if (!reader.good()) {
            reader.seek_end();
            return;
        }
        if (!is_blank(static_cast<unsigned char>(byte))) {
            reader.seek(here);
            return;
        }
    }
}

}  // namespace

void yb_ybasic::settle_after_fault(std::int32_t code) {
    yb_parse_context& context = program_context;
    yb_istream& reader = context.reader;
    const std::streamoff marked = context.fault_token;
    context.fault_token = -1;
    fault_ = {};
    if (reader.stream == nullptr) return;
    settle_on_faulty_line();
    // The stream stays on the faulty line, where a following run goes on;
    // location gives the first byte of the faulty token while it stands there.
    if (marked == -1 && !about_current_token(code)) return;
    const std::streampos settled = reader.position_or_end();
    if (settled == std::streampos(-1)) return;
    to_first_byte(context, marked != -1 ? std::streampos(marked) : context.token_start);
    const std::streampos token = reader.position_or_end();
    reader.seek(settled);
    if (token != std::streampos(-1)) fault_ = {settled, token};
}

void yb_ybasic::settle_on_faulty_line() {
    yb_parse_context& context = program_context;
    yb_istream& reader = context.reader;
    const std::streampos here = reader.position_or_end();
    if (here == std::streampos(-1)) return;
    // A statement that failed after reading its line end (PRINT 10 / X at a
    // line end) stands on the next line: back onto that line end, which
    // belongs to the statement's line.
    if (context.kind == TK_END_OF_LINE && here != context.token_start &&
        context.token_start != std::streampos(-1)) {
        context.seek_to(context.token_start);
        return;
    }
    // The end of a text after its last line end lies on no line: back onto
    // that line end. A last line without one ends at the end of the text.
    if (here == std::streampos(0)) return;
    reader.seek_end();
    if (reader.tell() == here) {
        const std::streampos last = here - std::streamoff(1);
        reader.seek(last);
        char byte = '\0';
        reader.get_byte(byte);
        if (reader.good() && (byte == '\n' || byte == '\r')) {
            reader.seek(last);
            return;
        }
    }
    reader.seek(here);
}

StopCode yb_ybasic::run_statements() {
    yb_parse_context& context = program_context;
    run_.statements_left = run_.statement_budget != 0 ? run_.statement_budget
                                                      : std::numeric_limits<std::uint64_t>::max();
    run_.statements_from = run_.statements_left;
    if (context.reader.stream == nullptr) {
        stop_code = NOLOADEND;
        return NOLOADEND;
    }
    fault_ = {};
    context.fault_token = -1;
    // The last run's spent budget is no reason to stop this one.
    run_.stop_flags.fetch_and(std::uint8_t(~yb_run_state::stop_flag_budget), std::memory_order_relaxed);
    run_.passed_after_budget = 0;
    run_.resume_position = context.position();
    paused.marked.kind = yb_statement_place::none;
    run_.running = true;
    // Arrays a stop left half freed go first; a stop request taken there
    // stops the run before its first statement.
    if (!limits_.released_arrays.empty()) free_released_arrays(true);
    read_between_statements();
    for (bool running = true; running;) {
        if (end_detected == 1) {
            context.step_back();
            stop_code = ENDOPERATORDETECT;
            break;
        }
        // A statement starts with a function call, a keyword or an
        // assignment: the token kinds TK_FUNCTION_NAME to TK_NEW_NAME.
        running = context.kind >= TK_FUNCTION_NAME && context.kind <= TK_NEW_NAME ? run_statement()
                                                                                  : pass_between_statements();
    }
    stop_position = context.position();
    return static_cast<StopCode>(stop_code);
}

YB_ALWAYS_INLINE bool yb_ybasic::run_statement() {
    yb_parse_context& context = program_context;
    // A stop request or the end of the budget stops the run before the
    // statement, the stream back at its first token, so the next run starts
    // with it. Otherwise the stream's state is checked here, once for the
    // statement's token reads (see yb_istream::trusted_view).
    if (interrupt_due()) {
        stop_for_interrupt();
        return false;
    }
    // A stop taken inside the statement puts the stream back here.
    run_.resume_position = context.token_start;
    paused.start_statement();
    if (paused.holding()) paused.take(context.reader.stream, context.token_start, open_calls());
    context.reader.trust_view();
    // A statement a stop interrupted goes on by its handler.
    if (statement_cache_.on() && !paused.resuming()) {
        const compiled_run done = enter_compiled_path();
        if (done != compiled_run::not_run) return done == compiled_run::ran;
    }
    switch (context.kind) {
        case TK_FUNCTION_NAME: run_on_tokens([&context] { call_as_statement(context); }); return true;
        case TK_OPERATOR_NAME: return execute_statement();
        default: run_on_tokens([&context] { run_assignment(context); }); return true;
    }
}

YB_ALWAYS_INLINE bool yb_ybasic::pass_between_statements() {
    yb_parse_context& context = program_context;
    switch (context.kind) {
        case TK_END_OF_TEXT: stop_code = ENDFILEEND; return false;
        case TK_BREAKPOINT: stop_code = BREAKPOINTEND; return false;
        case TK_END_OF_LINE:
        case TK_INT_NUMBER:
        case TK_LABEL_NAME:
            // A line end stays consumed at either stop: the next run starts
            // the next line; a label at the start of a statement is passed
            // over, and a stop there leaves the stream after it. A stop
            // request comes first, so that one made while step mode waited
            // is not taken as a step.
            if (stop_between_statements()) {
                stop_code = INTERRUPTEND;
                return false;
            }
            if (context.kind == TK_END_OF_LINE && step_mode == 1) {
                stop_code = EOLEND;
                return false;
            }
            read_between_statements();
            return true;
        default: throw_error(err_syntax);
    }
}

yb_ybasic::compiled_run yb_ybasic::enter_compiled_path() {
    // The way out that ended the last chain learns where this statement
    // starts: only line ends and labels lay between them (any other token
    // ends the run, which forgets the fold).
    if (statement_cache_.folding()) statement_cache_.fold_at(std::streamoff(program_context.token_start));
    if (!may_be_compiled(program_context) || !may_run_compiled()) return compiled_run::not_run;
    return run_compiled();
}

YB_ALWAYS_INLINE bool yb_ybasic::may_record(const yb_parse_context& context) const {
    if (!statement_cache_.on() || paused.resuming() || !may_be_compiled(context)) return false;
    if (context.kind != TK_OPERATOR_NAME) return true;
    // A keyword statement is recorded while nothing watches it (no functor,
    // no break) and its RETURN does not go back to the host.
    const yb_operator_entry& keyword = *context.found_operator;
    return keyword.functor == nullptr && keyword.break_before == 0 && (executing_ || keyword.break_after == 0) &&
           !(keyword.handler == &yb_parse_context::op_return && returns_to_host());
}

template <class Run>
YB_ALWAYS_INLINE void yb_ybasic::run_on_tokens(Run run) {
    yb_parse_context& context = program_context;
    const bool recording = may_record(context) &&
                           statement_recorder_.begin(context, context.kind == TK_OPERATOR_NAME
                                                                  ? compiled_kind(context.found_operator->handler)
                                                                  : yb_compiled_statement::assignment);
    run();
    if (recording) statement_recorder_.finish(context);
}

void yb_ybasic::stop_for_interrupt() {
    if (stop_code == BREAKBEFOREOPERATOR) run_.break_before_taken = true;
    program_context.step_back();
    stop_code = INTERRUPTEND;
}

bool yb_ybasic::execute_statement() {
    yb_parse_context& context = program_context;
    current_operator = context.found_operator;
    // Noted before the statement runs, which may change the flags.
    // Statements the host executes take no breaks.
    const std::int32_t stop_after = executing_ ? 0 : current_operator->break_after;
    // A statement going on after a stop inside it has had its break before
    // and its functor's before_operator; it is not recorded.
    const bool resumed = paused.resuming();
    // A break before is taken once: the next run finds stop_code still set
    // and executes the statement.
    // An INTERRUPTEND taken just before such a statement keeps its break as taken.
    if (current_operator->break_before == 1 && stop_code != BREAKBEFOREOPERATOR && !run_.break_before_taken &&
        !executing_ && !resumed) {
        context.step_back();
        stop_code = BREAKBEFOREOPERATOR;
        return false;
    }
    run_.break_before_taken = false;
    stop_code = 0;
    stop_position = context.position();
    // Host code may do anything to the program stream: a functor, and the
    // output and input streams PRINT and INPUT use.
    const auto handler = current_operator->handler;
    if (current_operator->functor != nullptr || handler == &yb_parse_context::op_print ||
        handler == &yb_parse_context::op_input)
        context.reader.distrust();
    if (current_operator->functor != nullptr && !resumed) current_operator->functor->before_operator(this);
    run_on_tokens([&context, handler] { (context.*handler)(); });
    // The rule of where the stream stands after a handler (see the parse
    // context) is checked before a functor may move the stream.
    assert(context.stands_by_current_token());
    stop_position = context.position();
    yb_functor_break_base* functor = current_operator->functor;
    if (functor != nullptr) {
        context.reader.distrust();
        functor->after_operator(this);
    }
    // A RETURN came back to the host; no break after it is taken.
    if (host_return_) {
        finish_return_to_host();
        return false;
    }
    // The handler left the first token after the statement current; a break
    // after the statement leaves the stream before it for the next run.
    if (stop_after == 1) {
        context.step_back();
        stop_code = BREAKAFTEROPERATOR;
        return false;
    }
    // Read afresh as the start of the next statement, so that a name the
    // statement gave a meaning (a variable, a function) is looked up again.
    context.read_again();
    // LET only passes over its keyword; the assignment after it belongs to
    // the same statement, so it runs here, with no statement boundary (no
    // budget count, no stop) between them.
    if (current_operator->handler == &yb_parse_context::op_let && context.kind >= TK_VARIABLE_NAME &&
        context.kind <= TK_NEW_NAME)
        run_assignment(context);
    return true;
}

}  // namespace yb_charspace
