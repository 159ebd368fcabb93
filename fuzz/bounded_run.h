// Loads and runs an untrusted program in bounded steps; shared by the fuzz
// targets and the regression test that replays fuzz/regressions.
//
// Step mode stops at every line end and a break after every jumping statement
// stops loops on one line, with a cap on the number of run calls; a run may
// instead go free, without step mode and breaks, in slices of a statement
// budget. A host function exercises host access, another changes what the
// engine is told between two statements; OPEN and KILL are refused by a
// functor so that no input touches the file system; arrays are limited to
// 2^16 elements.
//
// A run may also keep a trace of what a host could see at every stop and in
// every host call, so that two runs of one input can be compared in detail
// (see compare_runs.h).
#ifndef YBASIC_FUZZ_BOUNDED_RUN_H
#define YBASIC_FUZZ_BOUNDED_RUN_H

#include <ybasic/ybasic.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

namespace yb_bounded_run {

using namespace yb_charspace;

// A stream's read position and state flags, taken from its buffer so that
// taking them changes nothing (tellg would set failbit on an ended stream).
struct stream_state {
    // The buffer's read position; -1 when the buffer cannot tell, -2 when
    // there is no stream and -3 when the stream has no buffer.
    std::int64_t position = -2;
    int flags = 0;
};

inline stream_state snapshot(std::istream* stream) {
    stream_state state;
    if (stream == nullptr) return state;
    state.flags = static_cast<int>(stream->rdstate());
    std::streambuf* buffer = stream->rdbuf();
    state.position = buffer == nullptr ? -3
                                       : static_cast<std::int64_t>(static_cast<std::streamoff>(
                                             buffer->pubseekoff(0, std::ios::cur, std::ios::in)));
    return state;
}

// The current token of a parse context. The found fields are pointers into
// one engine's tables, so only whether each is set can be compared between
// two engines; the statement is compared by its index in the table.
struct token_state {
    std::int32_t kind = 0;
    bool text_null = true;
    std::uint32_t text_length = 0;  // counts the NUL
    std::string text;               // the text_length bytes, NUL included
    std::int64_t token_start = 0;
    int operator_index = -1;  // -1 for none, -2 for an entry outside the table
    bool has_function = false;
    bool has_scalar = false;
    bool has_array = false;
};

// The index of a statement entry in the engine's table, -1 for null.
inline int operator_index(const yb_ybasic& engine, const yb_operator_entry* entry) {
    if (entry == nullptr) return -1;
    for (int i = 0; i < operator_table_size; ++i)
        if (entry == &engine.operators[i]) return i;
    return -2;
}

inline token_state snapshot(const yb_ybasic& engine, const yb_parse_context& context) {
    token_state token;
    token.kind = context.kind;
    token.text_null = context.text.data == nullptr;
    token.text_length = context.text.length;
    // A token text holds at most token_buffer_size bytes with its NUL; a
    // longer length is compared as a number without reading past that.
    if (context.text.data != nullptr)
        token.text.assign(context.text.data,
                          context.text.length < token_buffer_size ? context.text.length : token_buffer_size);
    token.token_start = static_cast<std::int64_t>(static_cast<std::streamoff>(context.token_start));
    token.operator_index = operator_index(engine, context.found_operator);
    token.has_function = context.found_function != nullptr;
    token.has_scalar = context.found_scalar != nullptr;
    token.has_array = context.found_array != nullptr;
    return token;
}

// Every array's name and selected element, in name order: what the
// element accesses so far left selected.
inline std::string selections(yb_ybasic& engine) {
    std::vector<std::string> all;
    engine.arrays.for_each([&all](const yb_vararray* array) {
        all.push_back(std::string(array->c_str()) + "=" + std::to_string(array->selected));
    });
    std::sort(all.begin(), all.end());
    std::string text;
    for (const std::string& one : all) text += one + ";";
    return text;
}

// The engine after one run call returned, or after it failed (code 0).
struct stop_record {
    int code = 0;
    stream_state program;
    stream_state input;
    token_state token;
    std::int64_t stop_position = 0;
    int current_operator = -1;
    int end_detected = 0;
    int nesting_depth = 0;
    std::string selections;
};

// One call of HOST or HOST$: its arguments, the program as the callback found
// it, and what host access gave back. A call ended by an error keeps the
// results it had before the error; `steps` counts them.
struct host_call {
    std::string function;
    std::string argument_texts;             // each argument's text and its NUL
    std::vector<std::int32_t> descriptors;  // descrf, descri, descrc, each with its count
    std::vector<std::uint32_t> float_bits;  // parf, bit for bit
    std::vector<std::int32_t> ints;         // pari
    std::string strings;                    // parc, each string and its NUL
    stream_state program;
    token_state token;
    int steps = 0;
    bool wrote = false;
    bool read = false;
    std::uint32_t read_bits = 0;
    std::int32_t scalar_type = 0;
    std::int32_t array_type = 0;
    bool has_dimensions = false;
    std::vector<std::uint32_t> dimensions;
    std::string selections;  // as the call found them
};

// Counts the statements it watches into the variable W (HOSTDO puts it on statements).
struct watching_functor : yb_functor_break_base {
    int count = 0;
    void before_operator(yb_ybasic*) override {}
    void after_operator(yb_ybasic* engine) override { engine->writevar("W", static_cast<float>(++count)); }
};

// What one bounded run did: its output, the error code (-1 for none) and its
// message, the number of run calls and the position report at the end; with
// a trace, every stop and every host call as well.
struct outcome {
    std::string output;
    int error = -1;
    std::string error_text;
    int calls = 0;
    std::string current, before, after;
    std::vector<stop_record> stops;
    std::vector<host_call> host_calls;
};

// The engine of a bounded run: the host functions find the trace through it,
// so they are registered on this class only.
class bounded_engine : public yb_ybasic {
public:
    bounded_engine(std::ostream* out, std::istream* in, outcome* kept)
        : yb_ybasic(out, in), trace(kept), answers(in) {}
    outcome* const trace;         // null when no trace is kept
    std::istream* const answers;  // what INPUT reads
    watching_functor watcher;
};

inline std::uint32_t float_bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Notes a host call in the trace, if the run keeps one, and gives its index
// in host_calls. Entries are found by index afterwards, since host access in
// the call may run further host calls (an index expression may call HOST).
inline std::size_t note_host_call(yb_ybasic* engine, const char* function, const char* partext,
                                  const std::int32_t* descrf, const std::int32_t* descri,
                                  const std::int32_t* descrc, const float* parf, const std::int32_t* pari,
                                  const char* parc) {
    outcome* trace = static_cast<bounded_engine*>(engine)->trace;
    if (trace == nullptr) return 0;
    host_call call;
    call.function = function;
    for (const std::int32_t* descriptor : {descrf, descri, descrc})
        call.descriptors.insert(call.descriptors.end(), descriptor, descriptor + descriptor[0] + 1);
    for (std::int32_t i = 0; i < descrf[0]; ++i) call.float_bits.push_back(float_bits(parf[i]));
    call.ints.assign(pari, pari + descri[0]);
    // Each text ends in a NUL; an argument may hold a NUL of its own, so the
    // walk stops early then but never runs past the last text.
    const char* text = partext;
    for (std::int32_t i = 0; i < descrf[0] + descri[0] + descrc[0]; ++i) {
        const std::size_t length = std::strlen(text) + 1;
        call.argument_texts.append(text, length);
        text += length;
    }
    text = parc;
    for (std::int32_t i = 0; i < descrc[0]; ++i) {
        const std::size_t length = std::strlen(text) + 1;
        call.strings.append(text, length);
        text += length;
    }
    call.program = snapshot(engine->get_program_stream());
    call.token = snapshot(*engine, engine->program_context);
    call.selections = selections(*engine);
    trace->host_calls.push_back(std::move(call));
    return trace->host_calls.size() - 1;
}

// The trace entry of a noted host call, or null when the run keeps no trace.
inline host_call* noted_call(yb_ybasic* engine, std::size_t index) {
    outcome* trace = static_cast<bounded_engine*>(engine)->trace;
    return trace != nullptr ? &trace->host_calls[index] : nullptr;
}

// HOST(name$ [, value]): writes the value (or 1) to the named variable, then reads it back.
inline float host_access(yb_ybasic* engine, const char* partext, const std::int32_t* descrf,
                         const std::int32_t* descri, const std::int32_t* descrc, const float* parf,
                         const std::int32_t* pari, const char* parc) {
    const std::size_t call = note_host_call(engine, "HOST", partext, descrf, descri, descrc, parf, pari, parc);
    if (descrc[0] == 0) return 0.0f;
    float value = descrf[0] ? parf[0] : descri[0] ? static_cast<float>(pari[0]) : 1.0f;
    const bool wrote = engine->writevar(parc, value);
    if (host_call* noted = noted_call(engine, call)) {
        noted->wrote = wrote;
        noted->steps = 1;
    }
    float back = 0.0f;
    const bool read = engine->readvar(parc, back);
    if (host_call* noted = noted_call(engine, call)) {
        noted->read = read;
        noted->read_bits = float_bits(back);
        noted->steps = 2;
    }
    const std::int32_t scalar_type = engine->identvar(parc);
    const std::int32_t array_type = engine->identarray(parc);
    std::uint32_t count = 0;
    const std::uint32_t* dimensions = engine->sizearray(parc, count);
    if (host_call* noted = noted_call(engine, call)) {
        noted->scalar_type = scalar_type;
        noted->array_type = array_type;
        noted->has_dimensions = dimensions != nullptr;
        if (dimensions != nullptr) noted->dimensions.assign(dimensions, dimensions + count);
        noted->steps = 3;
    }
    return back;
}

// HOST$(name$): writes "text" to the named variable and returns "host".
inline const char* host_text(yb_ybasic* engine, const char* partext, const std::int32_t* descrf,
                             const std::int32_t* descri, const std::int32_t* descrc, const float* parf,
                             const std::int32_t* pari, const char* parc) {
    const std::size_t call = note_host_call(engine, "HOST$", partext, descrf, descri, descrc, parf, pari, parc);
    if (descrc[0] > 0) {
        const bool wrote = engine->writevar(parc, "text");
        if (host_call* noted = noted_call(engine, call)) {
            noted->wrote = wrote;
            noted->steps = 1;
        }
    }
    return "host";
}

inline float registered_seven(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*,
                              const std::int32_t*, const float*, const std::int32_t*, const char*) {
    return 7.0f;
}

// HOSTDO(what%, n% [, name$]): changes what the engine is told, as a host may
// between two statements. what% 1: flips the break after the statement of
// keyword n% (0 to 5: IF, GOTO, GOSUB, FOR, NEXT, RETURN); 2: puts a watching functor
// on that statement, or takes it off; 3: registers name$ as a function
// giving 7; 4: writes n% into the variable name$ (creating it); 5: sets the
// nesting limit to n%; 6: seeks the program stream to n%; 7: asks the run
// to stop. Returns what%.
inline float host_do(yb_ybasic* engine, const char*, const std::int32_t*, const std::int32_t* descri,
                     const std::int32_t* descrc, const float*, const std::int32_t* pari, const char* parc) {
    watching_functor& watcher = static_cast<bounded_engine*>(engine)->watcher;
    static const char* const keywords[] = {"IF", "GOTO", "GOSUB", "FOR", "NEXT", "RETURN"};
    if (descri[0] < 2) return 0.0f;
    const std::int32_t what = pari[0];
    const std::int32_t n = pari[1];
    const char* keyword = keywords[static_cast<std::uint32_t>(n) % 6];
    yb_operator_entry* entry = engine->find_operator(c_text_view(keyword));
    switch (what) {
        case 1: engine->set_break_mode(keyword, 0, entry->break_after == 0 ? 1 : 0); break;
        case 2: engine->set_break_functor(keyword, entry->functor == nullptr ? &watcher : nullptr); break;
        case 3:
            if (descrc[0] > 0) engine->add_apif(parc, registered_seven);
            break;
        case 4:
            if (descrc[0] > 0) engine->writevar(parc, n);
            break;
        case 5: engine->nesting_limit = n; break;
        case 6: engine->get_program_stream()->seekg(n); break;
        case 7: engine->request_stop(); break;
        default: break;
    }
    return static_cast<float>(what);
}

struct refuse_files : yb_functor_break_base {
    void before_operator(yb_ybasic*) override { throw_error(err_file_not_open); }
    void after_operator(yb_ybasic*) override {}
};

// For runs that must repeat exactly: RANDOMIZE seeds the engine's generator
// RND draws from with the seed every new engine starts with, not the time.
struct fixed_seed : yb_functor_break_base {
    void before_operator(yb_ybasic*) override {}
    void after_operator(yb_ybasic* engine) override { engine->seed_random(random_initial_seed); }
};

// DAT$ and CLK$ for runs that must repeat exactly: one date and one time of
// day, in the forms of the clock functions they stand in for.
inline const char* fixed_date(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*,
                              const std::int32_t*, const float*, const std::int32_t*, const char*) {
    return "2-29-2000";
}

inline const char* fixed_clock(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*,
                               const std::int32_t*, const float*, const std::int32_t*, const char*) {
    return "23:59:58";
}

constexpr int max_run_calls = 2000;

// How to run: OPEN and KILL are refused unless a file guard is given to vet
// them; `keep_going`, if given, is asked after every run call whether the run
// may go on; the token cache keeps the engine's default size unless one is
// given; `trace` keeps the stops and host calls in the outcome; `repeatable`
// makes RND, DAT$ and CLK$ give the same results in every run, so that two
// runs of one input can be compared.
// A program text in memory whose bytes are in view a few at a time: the
// token reader scans it in place, and tokens often cross the end of a view,
// as they do at the window edges of a program file.
class chunked_text_buffer final : public yb_viewed_streambuf {
public:
    chunked_text_buffer(const std::string& text, std::size_t chunk) : text_(text), chunk_(chunk) { view_at(0); }
    // From now on asks `engine` to stop whenever a view has been filled
    // `interval` times since the last request, the interval one view longer
    // after each: requests land anywhere inside statements, like a host's
    // from another thread, and every statement is eventually let through.
    void ask_stops(yb_ybasic* engine, std::uint32_t interval) {
        stopped_ = engine;
        interval_ = interval;
        next_stop_ = interval;
    }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        const std::size_t next = static_cast<std::size_t>(view_origin_ + (egptr() - eback()));
        if (next >= text_.size()) return traits_type::eof();
        if (stopped_ != nullptr && ++views_ >= next_stop_) {
            stopped_->request_stop();
            next_stop_ = views_ + ++interval_;
        }
        char* first = &text_[next];
        const std::size_t count = std::min(chunk_, text_.size() - next);
        view_origin_ = static_cast<std::streamoff>(next);
        setg(first, first, first + count);
        return traits_type::to_int_type(*gptr());
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override {
        const off_type here = view_origin_ + (gptr() - eback());
        const off_type base = direction == std::ios_base::beg   ? 0
                              : direction == std::ios_base::cur ? here
                                                                : static_cast<off_type>(text_.size());
        if (direction == std::ios_base::cur && offset == 0) return pos_type(here);
        return seekpos(pos_type(base + offset), which);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        const off_type target = position;
        if (!(which & std::ios_base::in) || target < 0 || target > static_cast<off_type>(text_.size()))
            return pos_type(off_type(-1));
        view_at(static_cast<std::size_t>(target));
        return position;
    }

private:
    // An empty view at the position; the next read fills it.
    void view_at(std::size_t position) {
        view_origin_ = static_cast<std::streamoff>(position);
        char* at = text_.empty() ? nullptr : &text_[0] + position;
        setg(at, at, at);
    }

    std::string text_;
    std::size_t chunk_;
    yb_ybasic* stopped_ = nullptr;
    std::uint32_t interval_ = 0;
    std::uint64_t views_ = 0;
    std::uint64_t next_stop_ = 0;
};

struct options {
    yb_functor_break_base* file_guard = nullptr;
    bool (*keep_going)() = nullptr;
    bool set_token_cache = false;
    std::size_t token_cache_bytes = 0;
    bool trace = false;
    bool repeatable = false;
    // Read the program through a chunked_text_buffer with views of this many
    // bytes instead of a string stream; 0 for the string stream.
    std::size_t view_chunk = 0;
    // The compiled-statement cache keeps the engine's default size unless one is given.
    bool set_statement_cache = false;
    std::size_t statement_cache_bytes = 0;
    // No step mode and no breaks: every run call runs `statement_budget`
    // statements (which must not be 0 then).
    bool free_running = false;
    std::uint64_t statement_budget = 0;
    // Most run calls (0: max_run_calls).
    int run_calls = 0;
    // With view_chunk: request_stop after this many views filled, then one
    // view later each time (see chunked_text_buffer::ask_stops); 0: never.
    std::uint32_t stop_after_views = 0;
};

inline void note_stop(bounded_engine& engine, int code) {
    if (engine.trace == nullptr) return;
    stop_record stop;
    stop.code = code;
    stop.program = snapshot(engine.get_program_stream());
    stop.input = snapshot(engine.answers);
    stop.token = snapshot(engine, engine.program_context);
    stop.stop_position = static_cast<std::int64_t>(static_cast<std::streamoff>(engine.stop_position));
    stop.current_operator = operator_index(engine, engine.current_operator);
    stop.end_detected = engine.end_detected;
    stop.nesting_depth = engine.nesting_depth;
    stop.selections = selections(engine);
    engine.trace->stops.push_back(std::move(stop));
}

// The input is the program text; the part after its last NUL, if any, is
// what INPUT reads (so the program itself may hold NUL bytes too).
inline outcome run(const std::string& input, const options& how) {
    static refuse_files refuse;
    static fixed_seed seed;
    std::string text = input;
    std::string answers;
    const std::size_t nul = text.rfind('\0');
    if (nul != std::string::npos) {
        answers = text.substr(nul + 1);
        text.resize(nul);
    }
    std::istringstream text_program(text);
    chunked_text_buffer viewed_text(text, how.view_chunk != 0 ? how.view_chunk : 1);
    std::istream viewed_program(&viewed_text);
    std::istream& program = how.view_chunk != 0 ? viewed_program : text_program;
    std::istringstream answer_stream(answers);
    std::ostringstream output;
    outcome result;
    bounded_engine engine(&output, &answer_stream, how.trace ? &result : nullptr);
    if (how.set_token_cache) engine.set_token_cache_size(how.token_cache_bytes);
    if (how.set_statement_cache) engine.set_statement_cache_size(how.statement_cache_bytes);
    engine.set_statement_budget(how.statement_budget);
    engine.enable_standard_library();
    engine.add_apif("HOSTDO", host_do);
    engine.array_limit = 1u << 16;
    // A string keeps every character a join gives it, so a doubling loop grows
    // up to the memory budget: a small one keeps each input quick and far
    // below the fuzzers' memory limit.
    engine.set_memory_budget(std::uint64_t(64) << 20);
    engine.add_apif("HOST", host_access);
    engine.add_apic("HOST$", host_text, 1);
    yb_functor_break_base* file_guard = how.file_guard != nullptr ? how.file_guard : &refuse;
    engine.set_break_functor("OPEN", file_guard);
    engine.set_break_functor("KILL", file_guard);
    if (!how.free_running) {
        engine.step_mode = 1;
        for (const char* jump : {"GOTO", "GOSUB", "RETURN", "NEXT", "IF", "FOR"})
            engine.set_break_mode(jump, 0, 1);
    }
    if (how.repeatable) {
        // A new engine's generator starts from random_initial_seed already.
        engine.set_break_functor("RANDOMIZE", &seed);
        engine.add_apic("DAT$", fixed_date, 1);
        engine.add_apic("CLK$", fixed_clock, 1);
    }
    try {
        engine.load(&program);
        engine.set_program_stream(&program);
        if (how.stop_after_views != 0) viewed_text.ask_stops(&engine, how.stop_after_views);
        const int most_calls = how.run_calls != 0 ? how.run_calls : max_run_calls;
        for (; result.calls < most_calls; ++result.calls) {
            StopCode stop = engine.run();
            note_stop(engine, stop);
            if (stop == ENDFILEEND || stop == ENDOPERATORDETECT || stop == NOLOADEND) break;
            if (how.keep_going != nullptr && !how.keep_going()) break;
        }
    } catch (const yb_err& error) {
        result.error = error.code();
        std::ostringstream report;
        error.print(report, error_messages);
        result.error_text = report.str();
        note_stop(engine, 0);
    }
    char current[4096], before[4096], after[4096];
    position_report(engine.get_program_stream(), current, before, after);
    result.output = output.str();
    result.current = current;
    result.before = before;
    result.after = after;
    return result;
}

inline outcome run(const std::string& input, yb_functor_break_base* file_guard = nullptr,
                   bool (*keep_going)() = nullptr) {
    options how;
    how.file_guard = file_guard;
    how.keep_going = keep_going;
    return run(input, how);
}

}  // namespace yb_bounded_run

#endif
