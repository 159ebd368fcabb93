// The run's stop bookkeeping: why the run should stop, the statement budget
// and what is left of it, where a stop taken inside long work puts the
// program stream back, and which stops a long run of blanks may take. One
// engine holds one of these by value; the run loop reads its fields by name
// every statement, and the operations that stop a run live with the engine
// (engine/run.cpp, engine/compiled_run.cpp).
#ifndef YBASIC_ENGINE_YB_RUN_STATE_H
#define YBASIC_ENGINE_YB_RUN_STATE_H

#include <atomic>
#include <cstdint>
#include <ios>

namespace yb_charspace {

struct yb_run_state {
    // Why the run should stop: request_stop sets stop_flag_requested,
    // request_stop_between_statements stop_flag_between, the run
    // stop_flag_budget when it starts the budget's last statement; a run
    // clears them all when it returns, whatever ended it. Only the first is
    // taken inside a statement.
    enum : std::uint8_t { stop_flag_requested = 1, stop_flag_budget = 2, stop_flag_between = 4 };
    std::atomic<std::uint8_t> stop_flags{0};
    static_assert(std::atomic<std::uint8_t>::is_always_lock_free,
                  "request_stop must be usable from a signal handler");
    std::uint64_t statement_budget = 0;
    // Statements the current run may still start; the largest value stands
    // for no limit, which no run reaches.
    std::uint64_t statements_left = 0;
    // statements_left as the last run or call began, for statements_run.
    std::uint64_t statements_from = 0;
    bool call_refused = false;
    // The run stopped with INTERRUPTEND at a statement whose break before had
    // already been taken, so the next run executes it without a second break.
    bool break_before_taken = false;
    // A run is going on: check_stop takes requests only then.
    bool running = false;
    // Where a stop taken inside long work puts the program stream back: the
    // start of the statement that runs, or of the read between statements
    // the stop was taken in. The stream is the one being read: no stop is
    // taken inside a statement after it has jumped (maybe to another stream).
    std::streampos resume_position = std::streampos(0);
    // Which stops a long run of blanks may take: none inside a statement's
    // own tokens, requests while text is skipped, requests and the spent
    // budget between statements.
    enum : std::uint8_t { blank_stops_none, blank_stops_requested, blank_stops_between };
    std::uint8_t blank_stops = blank_stops_none;
    // Line ends and labels passed since the budget was spent, in this run.
    std::uint32_t passed_after_budget = 0;

    // Some stop is pending (a request, or the spent budget).
    bool stop_pending() const { return stop_flags.load(std::memory_order_relaxed) != 0; }
    // A request to stop inside a statement is pending.
    bool stop_requested() const { return (stop_flags.load(std::memory_order_relaxed) & stop_flag_requested) != 0; }
    // Counts one statement against the budget; the one that spends it marks
    // the budget's stop for the statement after it.
    void count_statement() {
        if (--statements_left == 0) stop_flags.fetch_or(stop_flag_budget, std::memory_order_relaxed);
    }
    // Statements the last run or call started.
    std::uint64_t statements_run() const { return statements_from - statements_left; }
};

}  // namespace yb_charspace

#endif
