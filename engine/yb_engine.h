// The interpreter engine: one object holds every piece of state of one running
// BASIC program. A host constructs it with an output and an input stream,
// registers its functions, loads program streams and calls run until it
// returns a stop code. The host's surface for registration and host access
// is listed in yb_host_access.h; the limits, the call-in state, the line
// tables and the stop codes have headers of their own, held here by value.
#ifndef YBASIC_ENGINE_YB_ENGINE_H
#define YBASIC_ENGINE_YB_ENGINE_H

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <ios>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "../functions/yb_functions.h"
#include "../functions/yb_random.h"
#include "../functions/yb_typed_functions.h"
#include "../lexer/yb_parse_context.h"
#include "../lexer/yb_token_cache.h"
#include "../statements/yb_jump_records.h"
#include "../statements/yb_paused_statement.h"
#include "../storage/yb_containers.h"
#include "../storage/yb_memory_meter.h"
#include "../storage/yb_name_table.h"
#include "../storage/yb_variables.h"
#include "../streams/yb_files.h"
#include "../streams/yb_streams.h"
#include "yb_call_in.h"
#include "yb_callbacks.h"
#include "yb_engine_fwd.h"
#include "yb_errors.h"
#include "yb_limits.h"
#include "yb_line_table.h"
#include "yb_position_report.h"
#include "yb_run_state.h"
#include "yb_statement_cache.h"
#include "yb_statement_recorder.h"
#include "yb_stops.h"

namespace yb_charspace {

// The statement keyword as a static text with its length counting the NUL.
struct yb_operator_entry {
    yb_text_view keyword{nullptr, 0};
    void (yb_parse_context::*handler)() = nullptr;
    std::int32_t break_before = 0;
    std::int32_t break_after = 0;
    yb_functor_break_base* functor = nullptr;  // not owned
};

class yb_ybasic {
public:
    // --- fields, in the order the engine's life cycle relies on -----------------
    std::int32_t step_mode = 0;
    std::int32_t stop_code = 0;
    std::streampos stop_position = std::streampos(0);
    std::uint8_t end_detected = 0;
    yb_operator_entry operators[operator_table_size];
    mhashtable<yb_varone> scalars;
    mhashtable<yb_vararray> arrays;
    mhashtable<yb_api> functions;
    mhashtable<yb_label> labels;
    yb_loop_table for_loops;
    mhashtable<yb_file_base> files;
    yb_gosub_stack gosub_stack;
    yb_parse_context program_context;
    yb_parse_context input_context;
    yb_parse_context file_input_context;
    yb_parse_context data_context;
    yb_ostream output;
    std::unique_ptr<std::stringstream> data_text;  // the gathered DATA text
    // Where the items of one DATA statement begin in data_text, with the
    // program stream and the position of its keyword: RESTORE LABEL finds
    // among them the first DATA at or after the label's line.
    struct yb_data_mark {
        const std::istream* stream;
        std::streampos at;
        std::streamoff items;
    };
    yb_operator_entry* current_operator = nullptr;
    std::int32_t gosub_limit = 4096;  // 0: no limit

    // --- engine settings --------------------------------------------------------
    // Largest number of elements one array may have; a DIM beyond it fails
    // with error 59 before anything is allocated.
    std::uint32_t array_limit = 1u << 26;
    // Deepest expression nesting (parentheses, unary signs, function arguments
    // and host-access lookups together) before error 105.
    std::int32_t nesting_limit = 1000;
    // Current expression nesting depth; 0 between statements.
    std::int32_t nesting_depth = 0;
    // Most bytes of native stack nesting may take from its outermost level before error 105 (0: none).
    std::size_t stack_limit = default_stack_limit;

    // The most bytes the program context's decoded-token cache may use
    // (default 1 MiB); 0 turns the cache off. A loop then takes the tokens it
    // passes again from the cache instead of re-reading their bytes. Changing
    // the size empties the cache; so do load, set_program_stream and reset.
    // The cache relies on a loaded program stream's text not changing.
    void set_token_cache_size(std::size_t bytes);
    std::size_t token_cache_size() const;
    // The most bytes the compiled-statement cache may use (default 256 KiB);
    // 0 turns it off. A statement run once on the token path is recorded, and
    // runs from its record the next time it starts, with every observable
    // effect the same; emptied as the token cache is, and by a size change.
    void set_statement_cache_size(std::size_t bytes);
    std::size_t statement_cache_size() const;

    // Off: OPEN and KILL fail with error 106 before any file is opened, created, emptied or deleted.
    void set_file_access(bool allowed) { limits_.file_access = allowed; }
    bool file_access() const { return limits_.file_access; }
    // On: INPUT and INPUT # take only number literals (signed or not) and quoted strings; error 7 otherwise.
    void set_input_literals_only(bool only) { limits_.input_literals_only = only; }
    bool input_literals_only() const { return limits_.input_literals_only; }
    // Most bytes the program may make the engine hold at once: everything
    // its state and its statements allocate is charged while it is held, at
    // the heap's cost of each block (variables and their texts, array
    // elements, expression temporaries, call arguments, FOR and GOSUB
    // records, labels, DATA text); an allocation beyond it raises error 107
    // before it is made. docs/embedding.md lists what is charged and the
    // fixed overhead beside it. Default 1 GiB; 0: no budget. Kept by reset.
    void set_memory_budget(std::uint64_t bytes) { limits_.meter.set_budget(bytes); }
    std::uint64_t memory_budget() const { return limits_.meter.budget; }
    // The bytes the program's memory is charged now; 0 after reset.
    std::uint64_t memory_in_use() const { return limits_.meter.in_use; }
    // The most an array of this name and these sizes will be charged; error
    // 107 when that does not fit beside everything held now, `replaced` (the
    // array of the same name, which stays until the new one is complete)
    // included. Overflow safe for any sizes; allocates nothing.
    std::uint64_t charge_for_array(yb_text_view name, const yb_index_vector& sizes,
                                   const yb_vararray* replaced) const;
    // Does nothing: the meter books an array's blocks as they are allocated
    // and freed. Kept for hosts that call it.
    void note_array_stored(std::uint64_t, const yb_vararray*) {}
    // Error 107 when a joined string of `chars` characters would exceed the budget.
    void check_string_length(std::uint64_t chars) const {
        if (limits_.meter.budget != 0 && chars > limits_.meter.budget) throw_error(err_memory_budget);
    }
    // Makes this engine's meter the one charged on this thread while it lives.
    yb_meter_scope metered() { return yb_meter_scope(&limits_.meter); }

    // Most files the engine holds open at once: the BASIC files OPEN opened
    // and the program files load_file keeps, together. An OPEN of a number
    // not open yet, or a load_file, beyond it fails with error 109 before
    // any file is touched. Default default_open_file_limit; 0: no limit.
    void set_open_file_limit(std::uint32_t files) { limits_.open_file_limit = files; }
    std::uint32_t open_file_limit() const { return limits_.open_file_limit; }
    // The files counted against that limit now.
    std::uint32_t open_file_count() const;
    // Error 109 when one more file would pass the open-file limit.
    void check_open_file_room() const;
    // A text the engine keeps for the program (a loaded program's, lines a
    // host has the engine run): charge_kept_text charges `cost` to the
    // memory budget, error 107 when it does not fit, and keeps it charged
    // through STOP and END until reset, or until credit_kept_text gives it
    // back. kept_text_cost is what a std::string's text costs with the
    // object of `holder_bytes` that keeps it.
    void charge_kept_text(std::uint64_t cost) { limits_.charge_kept_text(cost); }
    void credit_kept_text(std::uint64_t cost) noexcept { limits_.credit_kept_text(cost); }
    static std::uint64_t kept_text_cost(const std::string& text, std::size_t holder_bytes) {
        return block_cost(holder_bytes) + string_block_cost(text);
    }
    // Takes an array out of use (one DIM replaced): its elements are freed
    // array_free_block at a time, and a stop request made meanwhile ends
    // the freeing for now, the run then stopping before its next statement;
    // the next run, reset or the destructor frees the rest. Until its
    // elements have gone they stay charged.
    void release_array(std::unique_ptr<yb_vararray> array);

    yb_ybasic(std::ostream* out, std::istream* in);
    yb_ybasic(const yb_ybasic&) = delete;
    yb_ybasic& operator=(const yb_ybasic&) = delete;
    virtual ~yb_ybasic();

    // Loads one program stream (labels, DATA text); null detaches the program stream.
    void load(std::istream* program);
    // The same, and gives the borrowed stream a name for program_name and describe.
    void load(std::istream* program, std::string name);
    // A host gets a program run from a string it need not keep: the engine owns
    // the text until reset (the name as load's).
    void load_text(std::string text, std::string name = {});
    // A host gets a program file opened, kept and named by its path; error 9
    // when it cannot be read, as for any stream that cannot be read.
    void load_file(const std::string& path);
    // The name of the program where the run stands, or where it failed; empty
    // for a program loaded without a name, or when none is attached.
    std::string_view program_name() const;
    // A host gets a compiler-style message for an error that left run, call or
    // load: "NAME:LINE:COLUMN: MESSAGE" with location()'s line and column and
    // the error's what() ("LINE:COLUMN: MESSAGE" for an unnamed program;
    // without a line, just the name and ": " before the message).
    std::string describe(const std::exception& error) const;

    // Runs from where program_context stands until a stop.
    StopCode run();
    // A host gets a BASIC subroutine run as an event handler: the routine at
    // the label runs as GOSUB would run it, and its RETURN ends the call with
    // RETURNEND, the program back where it stood (a paused run keeps its place).
    // A routine that stops early returns that stop code, and the next run goes
    // on with it up to its RETURN. Error 12 for an unknown label. A call that
    // fails drops what it pushed, and the next run continues the program.
    StopCode call(std::string_view label);
    // A host gets a loaded program run again without loading it: the next run
    // starts at the beginning of the first program loaded since reset, with
    // the FOR and GOSUB records dropped, the END state cleared and READ back
    // at the first DATA item. Variables, labels, DATA, functions and settings
    // stay. Works after any stop code and after an error.
    void restart();

    // --- END and STOP for hosts ---------------------------------------------------
    // On: END and STOP close the program's files and keep everything else
    // (variables, arrays, labels, DATA, FOR and GOSUB records), so the host
    // reads what the program computed. Off (the default): they discard the
    // program's state as reset does. Kept by reset.
    void set_keep_state_on_end(bool keep) { call_in_.keep_state_on_end = keep; }
    bool keep_state_on_end() const { return call_in_.keep_state_on_end; }

    // --- statements from the host ------------------------------------------------
    // A host gets lines of statements run against the live program state
    // (variables, arrays, labels, DATA, open files) as a program of their own:
    // a REPL's line, a debugger's evaluate. The text is read like a loaded
    // program (its labels are defined while it runs and go with it; its DATA
    // lines are not read by READ) and runs to its end, ENDFILEEND. A stop on
    // the way ("@", a budget, request_stop, END) ends it there with that stop
    // code; step mode and the break flags do not stop it. A GOSUB from it into
    // a loaded program returns to it; a RETURN without its own GOSUB is error
    // 17. Afterwards the program stands where it stood (an END in the text
    // has ended it) and the GOSUB and FOR records the text made are gone.
    // Works with nothing loaded. Error 108 inside a callback of this engine.
    StopCode execute(std::string_view statements, std::string name = {});
    // Where the last execute stopped or failed (see yb_executed_place).
    using yb_executed_place = yb_charspace::yb_executed_place;
    const yb_executed_place& executed_place() const { return call_in_.executed_place; }

    // --- snapshots -----------------------------------------------------------------
    // A host gets a paused program saved and resumed elsewhere: the bytes
    // hold every piece of state a run depends on (variables and arrays, the
    // place in the program streams, FOR and GOSUB records, the routines the
    // host called, the DATA pointer, the random generator's state, the END
    // state, step mode and break flags) and a hash of each loaded program's
    // text; not the caches, the files, the bindings, the functions or the
    // host's settings. Between runs only: error 108 inside a callback, error
    // 112 while a BASIC file is open. The format is in docs/embedding.md.
    std::string snapshot();
    // Takes up a snapshot in an engine that has the same programs loaded, in
    // the same order: the program state is replaced (open files closed,
    // bindings dropped) and the next run goes on where the snapshot's stood.
    // Error 110 for bytes that are no whole snapshot of this version and 111
    // for other programs, both before anything changes; a restore that
    // fails later (error 107, out of memory) leaves the program state
    // discarded, as STOP leaves it.
    void restore(std::string_view bytes);
    // Asks the run to stop: run returns INTERRUPTEND before its next statement
    // starts, or inside a statement's long work, which the next run finishes
    // without doing twice what it did before the stop (see
    // yb_paused_statements). Safe from any thread and from a signal handler. A request
    // belongs to one run: one made while no run is going on is taken by the
    // next run, and every run consumes the request pending when it returns.
    void request_stop() { run_.stop_flags.fetch_or(yb_run_state::stop_flag_requested, std::memory_order_release); }
    // Asks the run to stop before its next statement starts, never inside one:
    // for a host's own hooks (an output buffer that is full, a functor) that
    // end a slice at a statement's boundary.
    // Safe as request_stop is, and consumed the same way.
    void request_stop_between_statements() {
        run_.stop_flags.fetch_or(yb_run_state::stop_flag_between, std::memory_order_release);
    }
    // Most statements one run call executes before it returns INTERRUPTEND
    // (0, the default: no limit); the count starts afresh at every run call.
    // Once it is spent the run stops before the next statement, or on the way
    // there after passing budget_passing_limit line ends and labels or a run
    // of long_blank_run blanks.
    void set_statement_budget(std::uint64_t count) { run_.statement_budget = count; }
    std::uint64_t statement_budget() const { return run_.statement_budget; }
    // Discards labels, FOR records, the GOSUB stack, the DATA text, variables,
    // arrays and files, and forgets the loaded programs (those the engine owns
    // go, and a program stream that is one of them is detached) and the
    // bindings; keeps registrations, other attachments, the run state, the
    // user pointer and the random generator's state.
    void reset();
    // --- stops inside long work: the statement handlers, the expression
    // evaluator and the token reader call these at points where the stream
    // and the program's state are consistent -------------------------------
    // Takes a pending stop request: the run ends with INTERRUPTEND at the
    // start of the statement that runs (see yb_interrupt), unless something
    // since its last marked place forbids a stop (note_effect). Nothing
    // outside a run.
    void check_stop() {
        if (run_.stop_requested()) stop_inside_statement();
    }
    // Something was done that going on from the statement's last marked
    // place would do again (see yb_paused_statements): no stop is taken
    // inside the statement until its handler marks a new place.
    void note_effect() { paused.effect = true; }
    // A stop request a handler takes at a place it has just marked, whatever
    // was done before the mark: true inside a run with a request pending.
    bool stop_requested_inside() const { return run_.running && run_.stop_requested(); }
    // Takes the stop stop_requested_inside found: the run ends with
    // INTERRUPTEND, and the statement goes on from its mark at the next run.
    [[noreturn]] void stop_at_mark();
    // The places statements go on from after a stop inside them.
    yb_paused_statements paused;
    // The token reader, after every long_blank_run blanks of one run of them:
    // a stop is taken there only while text is skipped or between statements.
    void check_stop_in_blanks(const yb_parse_context& context);
    // While one lives, a run of blanks in the text that a statement skips may
    // take a stop request (restarting the statement is harmless there).
    class yb_skip_scope {
    public:
        explicit yb_skip_scope(yb_ybasic* engine);
        yb_skip_scope(const yb_skip_scope&) = delete;
        yb_skip_scope& operator=(const yb_skip_scope&) = delete;
        ~yb_skip_scope();

    private:
        yb_ybasic* engine_;
        std::uint8_t kept_;
    };

    // Closes every BASIC file the program opened, as CLOSE alone does; false
    // when text written to one of them is found lost as it is flushed (the
    // statements that close files raise error 81 for it). A host that ends a
    // run without END closes the files with it to learn of such a loss.
    bool close_files();

    // The engine's own pseudo-random generator, the one RND draws from and
    // RANDOMIZE seeds with the time. A new engine starts from seed
    // random_initial_seed (1); seed_random starts the sequence again from the
    // given seed. draw_random gives the next draw, 0 to random_draw_max (32767).
    void seed_random(std::uint32_t seed) { random_.seed(seed); }
    std::int32_t draw_random() { return random_.draw(); }

    yb_operator_entry* find_operator(yb_text_view keyword);
    bool set_break_mode(const char* keyword, std::int32_t before, std::int32_t after);
    bool set_break_functor(const char* keyword, yb_functor_break_base* functor);
    // In an INPUT statement's break functor, before it runs: true when the
    // statement reads a BASIC file (INPUT #) and so wants no answer of the
    // host's. The program stream is left where the statement stands.
    bool input_reads_file();

#include "yb_host_access.h"

    void set_program_stream(std::istream* program);
    std::istream* get_program_stream();
    // Where the program stream stands, as position_report shows it: the line
    // and column of its current line (line 0 at the end of the text or with
    // no stream). After an error, the line of the fault and the column of the
    // faulty token. The stream is left as it was. For a loaded stream it
    // reads at most 64 KiB of text, through the line table made by load.
    yb_location location();
    // A host gets the line and column of any position of the program stream, through load's line table.
    yb_location location_of(std::streampos position);
    // The position report of the program stream (see the free function):
    // for a loaded stream it reads at most 64 KiB of text and the lines it
    // shows, through the line table made by load, wherever the stream stands.
    void position_report(char* current, char* before, char* after);

    // --- what a host logs about a run --------------------------------------------
    // A host gets how many statements the last run or call started (the one
    // that failed, or was stopped inside and starts again at the next run,
    // included); 0 for a call refused before its routine began.
    std::uint64_t statements_run() const { return run_.statements_run(); }
    // A host gets whether the last call was refused before its routine began
    // (an unknown label, error 12; the GOSUB limit, error 103): that error lies
    // on no line of the program, and the program has not moved.
    bool call_refused() const { return run_.call_refused; }

    // What GOSUB, RETURN and FOR read of the host's calls, on both paths.
    // RETURN at the GOSUB depth of the innermost frame goes back to the host.
    bool returns_to_host() const { return gosub_stack.count == call_in_.host_return_floor; }
    // How many routines the host has called that have not returned yet.
    // An execute going on counts as one more: the loops its text enters go with it.
    std::uint32_t open_calls() const {
        return static_cast<std::uint32_t>(call_in_.host_frames.size()) + (executing_ ? 1 : 0);
    }

private:
    // The statements reach the call-in state: RETURN for the routine's way
    // back, FOR to mark its records, STOP and END to discard the program's state.
    friend class yb_parse_context;
    // Nesting sets the stack floor at its outermost level.
    friend class yb_nesting_guard;

    // Where the items of each DATA statement begin in data_text (see
    // yb_data_mark), in load order.
    std::vector<yb_data_mark> data_marks;
    // The stack address below which nesting raises 105, set at the outermost level.
    std::uintptr_t nesting_stack_floor = 0;
    // Statement lookup by keyword length and first byte: the table index + 1
    // of the first entry with that pair, 0 for none. The statement keywords
    // are the same in every engine and never change, so every engine points
    // at one index, built when the first engine is constructed.
    const std::uint8_t (*operator_index)[256] = nullptr;

    // The integer overload's value beyond the int range, as a float.
    bool write_wide_integer(const char* name, double value);
    bool register_function(std::unique_ptr<yb_api> function);
    template <class Result, class F>
    bool add_typed_function(const char* name, F function) {
        static_assert(typed_function_detail::check_callable<Result, F>());
        if (name == nullptr || !typed_function_detail::holds_callable(function)) return false;
        return register_function(std::make_unique<yb_api_callable<Result, F>>(name, std::move(function)));
    }

    // The run loop as run and call run it: a failure settles the stream for
    // the report and unwinds a routine the host called.
    StopCode run_settling_faults();
    // The run loop itself; run settles the stream when it fails.
    StopCode run_statements();
    // On the way out of a failed run or load: puts the program stream where
    // the position report shows the faulty line (see run), and notes the
    // first byte of the token the error (of this code; -1 for a host's own
    // exception) is about for location.
    void settle_after_fault(std::int32_t code);
    void settle_on_faulty_line();
    // Where a failed run or load left the program stream, and the first byte
    // of the faulty token on that line; both -1 when no fault is noted.
    struct {
        std::streampos settled = std::streampos(-1);
        std::streampos token = std::streampos(-1);
    } fault_;
    // Runs the statement whose keyword is program_context's current token
    // (with LET, the assignment after it); returns false when the run must
    // stop with stop_code.
    bool execute_statement();
    // Called as a statement is about to start: counts it against the budget
    // and returns true, without counting it, when the run must stop before it.
    bool interrupt_due();
    // One statement (a call, a keyword, an assignment) whose first token is
    // current, from its record or on the token path; false when the run
    // stops with stop_code.
    bool run_statement();
    // A line end, a label, the end of the text or a breakpoint between
    // statements; false when the run stops there.
    bool pass_between_statements();
    // Runs a statement on the token path by `run`, recording it for the
    // statement cache where it may be compiled.
    template <class Run>
    void run_on_tokens(Run run);
    // True for a statement the statement cache may record as it runs now.
    bool may_record(const yb_parse_context& context) const;
    // Runs the statement whose first token is current, and the statements
    // after it, from their records while they hold (see yb_statement_cache).
    // not_run: the statement is the token path's; ran: the token after the
    // last one run is current, as the token path leaves it; stopped: the run
    // stops before the next statement (budget or stop request).
    enum class compiled_run { not_run, ran, stopped };
    compiled_run run_compiled();
    // The compiled path, asked once for each statement about to start.
    compiled_run enter_compiled_path();
    // What a chain of compiled statements leaves for a host to see.
    struct chain_leavings;
    // A record failed as it made its effects: what the chain leaves settled,
    // the program context as the statement's handler leaves it at that error.
    void fail_in_chain(const chain_leavings& leavings, const yb_compiled_statement& entry);
    // A host call's record (see yb_statement_cache::host_call_arguments),
    // whose arguments the call step `call` takes: the call made as the token
    // path makes it, the statement counted, its value assigned. Its way out,
    // or -1 when the chain has handed control back after it (host code
    // changed a table, the cache, the limits or step mode, asked for a stop, or
    // moved the program stream).
    int run_host_call(const yb_compiled_statement& entry, std::int32_t call, const yb_number* arguments);
    // A host call's record met in a chain: its way out, noted in the
    // leavings; -1 when the token path must run it (nothing done);
    // host_call_handed_back when run_host_call handed control back. Out of
    // line, which keeps the chain's loop as it is for the other records.
    static constexpr int host_call_handed_back = -2;
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    int
    host_call_in_chain(const yb_compiled_statement& entry, chain_leavings& leavings);
    // A statement of a chain took its way: the budget counts it (see interrupt_due).
    void count_chain_statement() { run_.count_statement(); }
    // A chain hands control back: what it leaves settled, the token that
    // starts at `token` read as the token path leaves it current. Out of
    // line, which keeps the chain's loop small.
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    void
    leave_chain(const chain_leavings& leavings, std::int64_t token);
    // True for a statement of a kind the statement cache records, by its first token.
    static bool may_be_compiled(const yb_parse_context& context) {
        // A call as a statement is recorded as an assignment whose value is discarded.
        if (context.kind == TK_VARIABLE_NAME || context.kind == TK_ARRAY_NAME || context.kind == TK_FUNCTION_NAME)
            return true;
        if (context.kind != TK_OPERATOR_NAME) return false;
        const auto handler = context.found_operator->handler;
        return handler == &yb_parse_context::op_if || handler == &yb_parse_context::op_goto ||
               handler == &yb_parse_context::op_next || handler == &yb_parse_context::op_gosub ||
               handler == &yb_parse_context::op_return || handler == &yb_parse_context::op_for;
    }
    // The kind of record a keyword statement that may be compiled takes.
    static yb_compiled_statement::kind_type compiled_kind(void (yb_parse_context::*handler)()) {
        return handler == &yb_parse_context::op_if      ? yb_compiled_statement::if_then
               : handler == &yb_parse_context::op_goto  ? yb_compiled_statement::go_to
               : handler == &yb_parse_context::op_gosub ? yb_compiled_statement::go_sub
               : handler == &yb_parse_context::op_next  ? yb_compiled_statement::next_loop
               : handler == &yb_parse_context::op_for   ? yb_compiled_statement::for_loop
                                                        : yb_compiled_statement::go_back;
    }
    // True when nothing sends a statement to the token path whatever its
    // record: no step mode, no stop asked for.
    bool may_run_compiled() const;
    // Stops the run before the statement interrupt_due refused, with
    // INTERRUPTEND, the stream back at the statement's first token.
    void stop_for_interrupt();
    // A line end or a label passed between statements: true when the run
    // must stop there (a request, or a spent budget after a long stretch).
    bool stop_between_statements() { return run_.stop_pending() && stop_due_between_statements(); }
    bool stop_due_between_statements();
    // Reads the token after a line end or label, a read in which a long run
    // of blanks may take a stop.
    void read_between_statements();
    // check_stop's way out: throws yb_interrupt while a run is going on.
    void stop_inside_statement();
    // run's handler of yb_interrupt: puts the program stream back at the
    // resume place and ends the run with INTERRUPTEND.
    StopCode stop_at_resume_place();

    // The run's stop bookkeeping, read by name every statement.
    yb_run_state run_;

    // --- call-in: routines the host calls, re-runs, owned programs -------------
    // Makes the binding's scalar (created when new) hold the host's storage.
    void attach_binding(const yb_binding& binding);
    // bind_variable for either storage (the other one null).
    bool bind_scalar(const char* name, float* float_storage, std::int32_t* int_storage);

    // Refuses a run, call, load, reset or restart from inside a callback of
    // this engine, with error 108; marks the engine busy while it lives.
    class yb_busy_guard {
    public:
        explicit yb_busy_guard(yb_ybasic& engine);
        yb_busy_guard(const yb_busy_guard&) = delete;
        yb_busy_guard& operator=(const yb_busy_guard&) = delete;
        ~yb_busy_guard() { engine_.call_in_.busy = false; }

    private:
        yb_ybasic& engine_;
    };

    // reset without the busy check and without forgetting the loaded
    // programs and bindings: what STOP and END do. `by_program` notes that
    // the labels and DATA must be read again before restart or call.
    void discard_program_state(bool by_program);
    // Everything restart drops, in one place: FOR and GOSUB records, the
    // routines' frames, the END state and the stop code. The compiled
    // statements stay: the text is the same, and the FOR records' generation
    // stamps the ones that depend on them. Other run state belongs here too.
    void drop_run_records();
    // Reads the labels and DATA of every loaded program again, after STOP or END discarded them.
    void read_programs_again();
    // The label and DATA pass over the program stream, which stands at `start`.
    void read_structure(std::streampos start);
    // Loads one stream as an entry of call_in_.programs (named, possibly owned, the
    // owned one charged `kept_cost` as a kept text).
    void load_program(std::istream* program, std::string name, std::unique_ptr<std::istream> owned,
                      std::uint64_t kept_cost = 0, const yb_program_file* file = nullptr);
    // RETURN to the host: reads on where the program stood when the routine was called.
    void return_to_host();
    // After the handler of that RETURN: the run stops with RETURNEND.
    void finish_return_to_host();
    // Raises `code` for a call refused before its routine began (see call_refused).
    [[noreturn]] void refuse_call(std::int32_t code);
    // A failed run or call inside a routine: drops what the routine pushed
    // and keeps the place it was called from for the next run.
    void unwind_failed_routine();
    // Drops the FOR records entered while more than `depth` calls were open.
    void drop_loops_entered_above(std::uint32_t depth);
    // The place the next run or call starts from after a failed routine.
    void apply_resume();
    // While an execute runs, its floor: a RETURN there is its text's own error.
    void set_host_return_floor() {
        call_in_.host_return_floor = executing_                     ? call_in_.execute_floor
                                     : call_in_.host_frames.empty() ? yb_call_in::no_host_frame
                                                                    : call_in_.host_frames.back().gosub_floor;
    }

    // restore's reading of a snapshot's body: with `apply` false it only
    // checks it (error 110, 111 or 59) and changes nothing.
    void take_up_snapshot(const char* body, std::size_t size, bool apply);

    // The routines the host called, the loaded programs and the bindings.
    yb_call_in call_in_;
    // The floor of no routine the host called, by the name the call-in uses.
    static constexpr unsigned no_host_frame = yb_call_in::no_host_frame;
    // The labels call found last, by their name: a host calls the same few
    // routines again and again. Valid while labels.generation is
    // called_labels_generation_; names of more than 31 bytes are not kept.
    struct yb_called_label {
        char name[32];
        std::uint8_t size = 0;
        yb_label* target = nullptr;
    };
    static constexpr unsigned called_label_slots = 4;
    yb_called_label called_labels_[called_label_slots];
    std::uint64_t called_labels_generation_ = ~std::uint64_t(0);
    unsigned called_label_next_ = 0;
    // The label named `label`, from called_labels_ or else the labels table
    // (find_label_to_call, which keeps what it finds); null when none.
    yb_label* called_label(std::string_view label) {
        if (labels.generation == called_labels_generation_ && label.size() < sizeof called_labels_[0].name)
            for (const yb_called_label& slot : called_labels_) {
                if (slot.target == nullptr || slot.size != label.size()) continue;
                // Names this short compare faster byte by byte than by a call.
                std::size_t i = 0;
                while (i < label.size() && slot.name[i] == label[i]) ++i;
                if (i == label.size()) return slot.target;
            }
        return find_label_to_call(label);
    }
    yb_label* find_label_to_call(std::string_view label);
    // Read by every statement the run loop runs: a RETURN came back to the
    // host; an execute's text is being run.
    bool host_return_ = false;
    bool executing_ = false;
    void* user_data_ = nullptr;

    // The line tables of the loaded program streams, one per stream; reset
    // keeps only that of the stream the program context reads.
    yb_line_tables line_tables_;
    const yb_line_table* line_table_of(const std::istream* stream) const { return line_tables_.of(stream); }
    // Makes the line table of a stream being loaded, replacing an older one,
    // and puts the stream back at `start`.
    void note_line_table(std::istream& program, std::streampos start);
    // Forgets the line tables of streams that are not `kept` (the attached one stays).
    template <class Kept>
    void keep_line_tables(Kept kept);

    // What the program context's token reads produced, by position; see
    // set_token_cache_size.
    yb_token_cache token_cache_;
    // Records of the statements run; see set_statement_cache_size.
    yb_statement_cache statement_cache_;
    // Fills a statement's draft as the token path runs it.
    yb_statement_recorder statement_recorder_{statement_cache_};
    yb_random random_;
    // The memory budget, the open-file limit and what files and INPUT may do.
    yb_engine_limits limits_;
    // Frees the arrays out of use (see release_array); with `stoppable`, only
    // until a stop request is seen during a run.
    void free_released_arrays(bool stoppable);
    // Empties `arrays`, the large arrays through limits_.released_arrays when
    // `stoppable`; without it every array out of use goes now.
    void discard_arrays(bool stoppable);
};

inline void yb_ybasic::read_between_statements() {
    run_.blank_stops = yb_run_state::blank_stops_between;
    program_context.get_token();
    run_.blank_stops = yb_run_state::blank_stops_none;
}

inline bool yb_ybasic::interrupt_due() {
    // The run loop's hot path: a plain load, a decrement and its test.
    if (run_.stop_pending()) return true;
    run_.count_statement();
    return false;
}

inline yb_operator_entry* yb_ybasic::find_operator(yb_text_view keyword) {
    // No two keywords share their length and first byte, so the index names
    // the only entry a walk of the table could find; every name the token
    // reader reads comes through here.
    if (keyword.length >= 16 || keyword.length < 2) return nullptr;
    const std::uint8_t slot = operator_index[keyword.length][static_cast<unsigned char>(keyword.data[0])];
    if (slot == 0) return nullptr;
    yb_operator_entry& entry = operators[slot - 1];
    for (std::uint32_t i = 1; i < keyword.length; ++i)
        if (entry.keyword.data[i] != keyword.data[i]) return nullptr;
    return &entry;
}

// Loading's one pass over the program context's stream, which stands at
// `start`: defines every label at the start of a line and appends the items
// of every DATA statement to `gathered`, with a mark in `marks` where each
// statement's items begin; a bad character is error 94.
void scan_program(yb_ybasic& engine, std::streampos start, yb_charged_text& gathered,
                  std::vector<yb_ybasic::yb_data_mark>& marks);

}  // namespace yb_charspace

#endif
