// Compares two traced bounded runs of one input field by field and describes
// every difference; used by the token cache fuzz target and by the regression
// test, which both run each input with the token cache at its default size and
// with the cache off, and by the statement cache's, which compare both caches
// off, the token cache only and both. A cache must change nothing a host can observe.
#ifndef YBASIC_FUZZ_COMPARE_RUNS_H
#define YBASIC_FUZZ_COMPARE_RUNS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/bounded_run.h"

namespace yb_bounded_run {

// Collects the differences as lines "where: field: first | second".
class difference_list {
public:
    difference_list(const char* first_name, const char* second_name)
        : first_name_(first_name), second_name_(second_name) {}

    template <class T>
    void field(const std::string& where, const char* name, const T& first, const T& second) {
        if (first == second) return;
        add(where, name, show(first), show(second));
    }

    // Bytes: short texts are shown whole, long ones around their first difference.
    void field(const std::string& where, const char* name, const std::string& first, const std::string& second) {
        if (first == second) return;
        if (first.size() <= short_text && second.size() <= short_text) {
            add(where, name, quote(first), quote(second));
            return;
        }
        const std::size_t at = static_cast<std::size_t>(
            std::mismatch(first.begin(), first.begin() + std::min(first.size(), second.size()), second.begin())
                .first -
            first.begin());
        const std::size_t from = at > 20 ? at - 20 : 0;
        const std::string prefix = "byte " + std::to_string(at) + " of ";
        add(where, name, prefix + std::to_string(first.size()) + ", " + quote(first.substr(from, 60)),
            prefix + std::to_string(second.size()) + ", " + quote(second.substr(from, 60)));
    }

    bool empty() const { return count_ == 0; }

    // Every difference, one a line, with a first line naming the two runs.
    std::string text() const {
        if (count_ == 0) return std::string();
        std::string all = "where: field: " + first_name_ + " | " + second_name_ + "\n" + lines_;
        if (count_ > max_lines) all += "... and " + std::to_string(count_ - max_lines) + " more differences\n";
        return all;
    }

private:
    static constexpr std::size_t short_text = 80;
    static constexpr std::size_t max_lines = 40;

    static std::string show(bool value) { return value ? "true" : "false"; }
    template <class T>
    static std::string show(const T& value) {
        return std::to_string(value);
    }
    template <class T>
    static std::string show(const std::vector<T>& values) {
        std::string all = "[";
        for (std::size_t i = 0; i < values.size(); ++i) all += (i ? ", " : "") + show(values[i]);
        return all + "]";
    }
    static std::string quote(const std::string& bytes) {
        std::string quoted = "\"";
        for (const char c : bytes) {
            const unsigned char byte = static_cast<unsigned char>(c);
            if (byte == '"' || byte == '\\') {
                quoted += '\\';
                quoted += c;
            } else if (byte >= 0x20 && byte < 0x7f) {
                quoted += c;
            } else {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
                quoted += escaped;
            }
        }
        return quoted + "\"";
    }

    void add(const std::string& where, const char* name, const std::string& first, const std::string& second) {
        if (++count_ <= max_lines) lines_ += where + ": " + name + ": " + first + " | " + second + "\n";
    }

    std::string first_name_, second_name_;
    std::string lines_;
    std::size_t count_ = 0;
};

inline void compare(difference_list& list, const std::string& where, const stream_state& first,
                    const stream_state& second) {
    list.field(where, "position", first.position, second.position);
    list.field(where, "state flags", first.flags, second.flags);
}

inline void compare(difference_list& list, const std::string& where, const token_state& first,
                    const token_state& second) {
    list.field(where, "token kind", first.kind, second.kind);
    list.field(where, "token text is null", first.text_null, second.text_null);
    list.field(where, "token text length", first.text_length, second.text_length);
    list.field(where, "token text", first.text, second.text);
    list.field(where, "token_start", first.token_start, second.token_start);
    list.field(where, "found_operator (table index)", first.operator_index, second.operator_index);
    list.field(where, "found_function set", first.has_function, second.has_function);
    list.field(where, "found_scalar set", first.has_scalar, second.has_scalar);
    list.field(where, "found_array set", first.has_array, second.has_array);
}

inline void compare(difference_list& list, const std::string& where, const stop_record& first,
                    const stop_record& second) {
    list.field(where, "stop code", first.code, second.code);
    compare(list, where + " program stream", first.program, second.program);
    compare(list, where + " input stream", first.input, second.input);
    compare(list, where, first.token, second.token);
    list.field(where, "stop_position", first.stop_position, second.stop_position);
    list.field(where, "current_operator (table index)", first.current_operator, second.current_operator);
    list.field(where, "end_detected", first.end_detected, second.end_detected);
    list.field(where, "nesting_depth", first.nesting_depth, second.nesting_depth);
    list.field(where, "array selections", first.selections, second.selections);
}

inline void compare(difference_list& list, const std::string& where, const host_call& first,
                    const host_call& second) {
    list.field(where, "function", first.function, second.function);
    list.field(where, "argument texts", first.argument_texts, second.argument_texts);
    list.field(where, "descriptors", first.descriptors, second.descriptors);
    list.field(where, "float arguments (bits)", first.float_bits, second.float_bits);
    list.field(where, "int arguments", first.ints, second.ints);
    list.field(where, "string arguments", first.strings, second.strings);
    compare(list, where + " program stream", first.program, second.program);
    compare(list, where, first.token, second.token);
    list.field(where, "host access steps done", first.steps, second.steps);
    list.field(where, "writevar result", first.wrote, second.wrote);
    list.field(where, "readvar result", first.read, second.read);
    list.field(where, "readvar value (bits)", first.read_bits, second.read_bits);
    list.field(where, "identvar", first.scalar_type, second.scalar_type);
    list.field(where, "identarray", first.array_type, second.array_type);
    list.field(where, "sizearray found", first.has_dimensions, second.has_dimensions);
    list.field(where, "sizearray dimensions", first.dimensions, second.dimensions);
    list.field(where, "array selections", first.selections, second.selections);
}

// Compares record by record as far as both lists go; a longer list is one
// difference more.
template <class Record>
void compare_lists(difference_list& list, const char* what, const std::vector<Record>& first,
                   const std::vector<Record>& second) {
    list.field("run", (std::string("number of ") + what).c_str(), first.size(), second.size());
    const std::size_t both = std::min(first.size(), second.size());
    for (std::size_t i = 0; i < both; ++i)
        compare(list, std::string(what) + " " + std::to_string(i), first[i], second[i]);
}

// What a program shows however often its run was stopped: its output, its
// error and the position report.
inline void compare_results(difference_list& list, const outcome& first, const outcome& second) {
    list.field("run", "output", first.output, second.output);
    list.field("run", "error code", first.error, second.error);
    list.field("run", "error message", first.error_text, second.error_text);
    list.field("position report", "current line", first.current, second.current);
    list.field("position report", "line before", first.before, second.before);
    list.field("position report", "line after", first.after, second.after);
}

// Every difference between two outcomes; empty when they agree.
inline std::string differences(const outcome& first, const outcome& second, const char* first_name,
                               const char* second_name) {
    difference_list list(first_name, second_name);
    compare_results(list, first, second);
    list.field("run", "run calls", first.calls, second.calls);
    compare_lists(list, "stop", first.stops, second.stops);
    compare_lists(list, "host call", first.host_calls, second.host_calls);
    return list.text();
}

// Runs the input with the token cache at its default size and with the cache
// off, both traced and repeatable; every difference between the two runs, or
// empty.
inline std::string token_cache_differences(const std::string& input) {
    options cached;
    cached.trace = true;
    cached.repeatable = true;
    options uncached = cached;
    uncached.set_token_cache = true;
    uncached.token_cache_bytes = 0;
    const outcome without_cache = run(input, uncached);
    std::string found = differences(run(input, cached), without_cache, "cache on", "cache off");
    if (!found.empty()) return found;
    // The program scanned in place through small views, with a cache of four
    // entries, so that tokens cross views and entries are evicted all the time.
    options viewed = cached;
    viewed.view_chunk = 7;
    viewed.set_token_cache = true;
    viewed.token_cache_bytes = 4 * sizeof(yb_cached_token);
    return differences(run(input, viewed), without_cache, "viewed, tiny cache", "cache off");
}

// A run of the input the way `how` says, but with stops requested from
// inside its statements all the time, against the same run without them
// (`free`): once both have ended, the output, the error, the host calls and
// the place the program ended at must agree, since a stop inside a statement
// neither repeats nor loses what the statement does. A free run that did not
// end within its run calls is not compared. What the current token's name
// lookups last found is left out: a statement started again finds the
// variable its first start made (a new name then names a scalar).
inline std::vector<host_call> without_lookups(std::vector<host_call> calls) {
    for (host_call& call : calls) {
        call.token.operator_index = -1;
        call.token.has_function = call.token.has_scalar = call.token.has_array = false;
    }
    return calls;
}

inline std::string stopped_run_differences(const std::string& input, options how, const outcome& free) {
    const bool ended = free.error != -1 || (!free.stops.empty() && (free.stops.back().code == ENDFILEEND ||
                                                                    free.stops.back().code == ENDOPERATORDETECT));
    if (!ended) return std::string();
    how.stop_after_views = 3;
    how.run_calls = free.calls + max_run_calls;
    const outcome stopped = run(input, how);
    difference_list list("free", "stopped inside statements");
    compare_results(list, free, stopped);
    compare_lists(list, "host call", without_lookups(free.host_calls), without_lookups(stopped.host_calls));
    return list.text();
}

// The ways statement_cache_differences runs an input: free in slices of
// one of these statement budgets, or in step mode with breaks after jumps as
// fuzz_run does; through a string stream, through views of 7 bytes or with
// the whole text in view.
constexpr std::uint64_t compared_budgets[] = {1, 2, 3, 7, 1000};
constexpr unsigned compared_modes = (5 + 1) * 3;

// Runs the input with both caches off, with the token cache only, with both,
// and with a statement cache of one record or of a few, in the way `mode`
// (below compared_modes) picks, traced and repeatable; every difference
// between the runs, or empty.
// Every slice end is compared in full; a free run stops after 2 000
// statements, so that a program looping for ever costs what it does in step mode.
inline std::string statement_cache_differences(const std::string& input, unsigned mode) {
    options how;
    how.trace = true;
    how.repeatable = true;
    how.set_token_cache = true;
    how.set_statement_cache = true;
    const unsigned budget = mode % 6;
    if (budget < 5) {
        how.free_running = true;
        how.statement_budget = compared_budgets[budget];
        how.run_calls = static_cast<int>(std::min<std::uint64_t>(max_run_calls, 2000 / how.statement_budget));
    }
    const unsigned stream = (mode / 6) % 3;
    how.view_chunk = stream == 0 ? std::size_t(1) << 30 : stream == 1 ? 7 : 0;
    options neither = how;
    neither.token_cache_bytes = 0;
    neither.statement_cache_bytes = 0;
    options token_only = how;
    token_only.token_cache_bytes = yb_token_cache::default_bytes;
    token_only.statement_cache_bytes = 0;
    options both = how;
    both.token_cache_bytes = yb_token_cache::default_bytes;
    both.statement_cache_bytes = yb_statement_cache::default_bytes;
    // A statement cache with room for one short record or for a few (by the
    // input's length, so that every way of running meets both): records
    // evict each other all the time, and longer ones never fit.
    const bool one = input.size() % 2 == 0;
    options small = both;
    small.statement_cache_bytes = yb_statement_cache::set_bytes +
                                  (one ? 1 : 4) * yb_statement_cache::short_record_bytes;
    const outcome off = run(input, neither);
    const outcome tokens = run(input, token_only);
    const outcome on = run(input, both);
    std::string found = differences(off, tokens, "both caches off", "token cache only");
    found += differences(tokens, on, "token cache only", "both caches");
    found += differences(off, on, "both caches off", "both caches");
    if (stream == 1)
        found += stopped_run_differences(input,
                                         budget % 3 == 0   ? neither
                                         : budget % 3 == 1 ? token_only
                                                           : both,
                                         budget % 3 == 0   ? off
                                         : budget % 3 == 1 ? tokens
                                                           : on);
    found += differences(off, run(input, small), "both caches off",
                         one ? "a statement cache of one record" : "a statement cache of a few records");
    return found;
}

}  // namespace yb_bounded_run

#endif
