// How a run ends: the stop codes run returns with their printed names, what a
// stop taken inside a statement unwinds with, and the bounds of the stops
// taken on the way between statements. The engine's stop bookkeeping (the
// requests, the budget, where a stopped run goes on) reads these.
#ifndef YBASIC_ENGINE_YB_STOPS_H
#define YBASIC_ENGINE_YB_STOPS_H

#include <cstdint>

namespace yb_charspace {

// Why run returned. While a statement runs, stop_code is 0; run never returns 0.
enum StopCode {
    ENDFILEEND = 1,       // the program text ended
    ENDOPERATORDETECT,    // an END statement was executed
    EOLEND,               // a line end was reached in step mode
    BREAKPOINTEND,        // a breakpoint character "@" was met
    NOLOADEND,            // no program stream is attached
    BREAKBEFOREOPERATOR,  // a statement marked break_before is about to run
    BREAKAFTEROPERATOR,   // a statement marked break_after has run
    INTERRUPTEND = 8,     // request_stop or the statement budget stopped the run
    RETURNEND = 9         // the RETURN of a routine started by call came back to the host
};
// The name of a stop code as the hosts print it ("ENDFILEEND"); null for a
// code that is no stop code. The one table of the names, which the console
// and the interpreter's outcomes read; inline, as a run's outcome takes it.
inline const char* stop_code_text(std::int32_t code) {
    static constexpr const char* names[] = {"ENDFILEEND",         "ENDOPERATORDETECT", "EOLEND",
                                            "BREAKPOINTEND",      "NOLOADEND",         "BREAKBEFOREOPERATOR",
                                            "BREAKAFTEROPERATOR", "INTERRUPTEND",      "RETURNEND"};
    static_assert(sizeof names / sizeof names[0] == RETURNEND - ENDFILEEND + 1, "one name for each stop code");
    return code >= ENDFILEEND && code <= RETURNEND ? names[code - ENDFILEEND] : nullptr;
}

// What a stop taken inside a statement unwinds with, up to run, which ends
// the run with INTERRUPTEND at the statement's start. It passes through host
// callbacks and functors like an error does, and is no std::exception: a
// callback that catches everything must let it pass (catch it and rethrow).
struct yb_interrupt {};

// Once the statement budget is spent, line ends and labels passed on the way
// to the next statement before the run stops there.
constexpr std::uint32_t budget_passing_limit = 4096;
// The token reader takes a stop inside one run of blanks after this many.
constexpr std::uint32_t long_blank_run = 64 * 1024;

}  // namespace yb_charspace

#endif
