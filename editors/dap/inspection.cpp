// What a stopped program shows a client: its stack of GOSUBs, its scalars
// and arrays, values set and expressions evaluated through execute.
#include <algorithm>

#include "json_fields.h"
#include "session.h"

using nlohmann::json;

namespace ybasic_dap {

namespace {

// Values of variablesReference that this adapter hands out: 1 lists the scalars, 2 lists the
// arrays, and 1000 + n is the array at position n of array_names_, so 1002 is the third array
// listed. An entry sent with 0 has nothing to expand.
constexpr int scalars_reference = 1;
constexpr int arrays_reference = 2;
constexpr int first_array_reference = 1000;
// The host function the adapter evaluates expressions through; the leading
// underscores keep it apart from a program's own names.
constexpr const char* value_function = "__DAP_VALUE";

// The words matter beyond display: logged() compares the type with "string" to decide whether to
// strip the quotes from a value.
std::string type_name(int type) {
    switch (type) {
        case ybasic::INT_TYPE: return "int";
        case ybasic::FLOAT_TYPE: return "float";
        case ybasic::STRING_TYPE: return "string";
        default: return "";
    }
}

// A string in the quotes the program would write it in (the dialect has no escapes).
std::string quoted(std::string_view text) {
    // Double quotes, unless the text holds a double quote and no single one. Exactly one character
    // is added at each end, which logged() relies on when it cuts the first and last off again.
    const char quote = text.find('"') != std::string_view::npos && text.find('\'') == std::string_view::npos ? '\''
                                                                                                             : '"';
    std::string shown(1, quote);
    shown.append(text);
    shown.push_back(quote);
    return shown;
}

// Here k is an element's place in linear order; a scalar is read with k = 0.
std::string shown(const ybasic::variable& v, std::uint32_t k) {
    return v.type(k) == ybasic::STRING_TYPE ? quoted(v.text(k)) : v.printed(k);
}

// An element's indices in the program's notation, from its place in linear
// order (the first index varying fastest).
std::string index_text(const ybasic::variable& v, std::uint32_t k) {
    // Peels k apart like a number with mixed digits, the first index being the lowest digit, and
    // counts from 1. With sizes 3 and 4, k = 7 gives 7 % 3 + 1 = 2, then 7 / 3 = 2 and 2 % 4 + 1 =
    // 3, so "(2, 3)".
    std::string text = "(";
    for (int d = 0; d < v.dimensions(); ++d) {
        // A dimension of size 0 counts as 1, since the remainder and the division below would
        // otherwise divide by zero.
        const std::uint32_t size = v.size(d) == 0 ? 1 : v.size(d);
        if (d != 0) text += ", ";
        text += std::to_string(k % size + 1);
        k /= size;
    }
    return text + ")";
}

// Stands in the value column for a whole array, such as "int(3, 4)"; the elements are listed only
// when the client expands it.
std::string sizes_text(const ybasic::variable& v) {
    std::string text = type_name(v.type()) + "(";
    for (int d = 0; d < v.dimensions(); ++d) {
        if (d != 0) text += ", ";
        text += std::to_string(v.size(d));
    }
    return text + ")";
}

}  // namespace

// An expression's value comes back through a host function's argument, as PRINT would write it.
void debug_session::install_value_function() {
    // The result travels through shown_value_, which value_of clears before the call and reads
    // after it; the returned 0 carries nothing.
    basic_.add_function(value_function, [this](const ybasic::args& a) {
        if (a.size() == 1) {
            shown_value_ = value{a.type(0) == ybasic::STRING_TYPE ? quoted(a.text(0)) : a.printed(0),
                                 type_name(a.type(0))};
        } else {
            a.fail(23);
        }
        return 0;
    });
}

void debug_session::stack_trace(const json& request) {
    // stop() matches frames_ to the engine's call depth before it announces the stop, so the stack
    // is reported from that state only.
    if (phase_ != phase::stopped) return fail(request, "the program is not stopped");
    const ybasic::place at = basic_.where();
    json frames = json::array();
    // Where the program stands; at the end of the text, after its last line.
    int line = at.line;
    int column = at.column;
    if (line == 0) {
        // There is one start for each line, so the count is the last line's number.
        line = static_cast<int>(line_starts_.size());
        column = 1;
    }
    // Depth 0 is the main program; a deeper level is named by the label of the GOSUB that entered
    // it.
    const auto name_at = [this](std::size_t depth) {
        return depth == 0 ? std::string("main program") : frames_[depth - 1].label;
    };
    frames.push_back({{"id", 1},
                      {"name", name_at(frames_.size())},
                      {"line", line},
                      {"column", std::max(1, column)},
                      {"source", source()}});
    for (std::size_t k = frames_.size(); k > 0; --k) {
        const frame& call = frames_[k - 1];
        frames.push_back({{"id", static_cast<int>(frames_.size() - k) + 2},
                          {"name", name_at(k - 1)},
                          {"line", call.line},
                          {"column", std::max(1, call.column)},
                          {"source", source()}});
    }
    respond(request, {{"stackFrames", frames}, {"totalFrames", frames.size()}});
}

// The frame named in the request is not read: every frame gets the same two scopes.
void debug_session::scopes(const json& request) {
    respond(
        request,
        {{"scopes",
          json::array({{{"name", "Scalars"}, {"variablesReference", scalars_reference}, {"expensive", false}},
                       {{"name", "Arrays"}, {"variablesReference", arrays_reference}, {"expensive", false}}})}});
}

void debug_session::variables(const json& request) {
    const json& arguments = field(request, "arguments");
    const std::int64_t reference = number_field(arguments, "variablesReference", 0);
    // Within the element count's range, so that start + count cannot overflow.
    constexpr std::int64_t most = std::int64_t(1) << 32;
    const std::int64_t start = std::clamp<std::int64_t>(number_field(arguments, "start", 0), 0, most);
    const std::int64_t count = std::clamp<std::int64_t>(number_field(arguments, "count", 0), 0, most);
    json listed = json::array();
    if (reference == scalars_reference) {
        basic_.visit_variables([&](const ybasic::variable& v) {
            if (v.is_array()) return;
            listed.push_back({{"name", v.name()},
                              {"value", shown(v, 0)},
                              {"type", type_name(v.type())},
                              {"evaluateName", v.name()},
                              {"variablesReference", 0}});
        });
    } else if (reference == arrays_reference) {
        // Listing the arrays numbers them afresh, so handles refer to the latest listing. Names
        // are kept rather than the visited objects, and the array is looked up again at each later
        // request.
        array_names_.clear();
        basic_.visit_variables([&](const ybasic::variable& v) {
            if (!v.is_array()) return;
            // Taken before the name is appended, so that the id minus 1000 is the name's position.
            const int id = first_array_reference + static_cast<int>(array_names_.size());
            array_names_.emplace_back(v.name());
            listed.push_back({{"name", v.name()},
                              {"value", sizes_text(v)},
                              {"type", type_name(v.type()) + " array"},
                              {"evaluateName", v.name()},
                              {"variablesReference", id},
                              {"indexedVariables", v.count()}});
        });
    } else if (reference >= first_array_reference &&
               reference - first_array_reference < static_cast<std::int64_t>(array_names_.size())) {
        const std::string& name = array_names_[static_cast<std::size_t>(reference - first_array_reference)];
        // If no array has that name any more, the answer is an empty list and not an error.
        basic_.visit_variables([&](const ybasic::variable& v) {
            if (!v.is_array() || v.name() != name) return;
            // A count of 0 or none means up to the last element. For 120 elements, start 100 and
            // count 50 stop at 120; a start past the end lists nothing.
            const std::uint64_t end = count > 0 ? std::min<std::uint64_t>(v.count(), std::uint64_t(start + count))
                                                : v.count();
            for (std::uint64_t k = static_cast<std::uint64_t>(start); k < end; ++k) {
                const auto at = static_cast<std::uint32_t>(k);
                const std::string index = index_text(v, at);
                // The index text serves as the name because set_variable appends it to the array's
                // name to form the assignment's target.
                listed.push_back({{"name", index},
                                  {"value", shown(v, at)},
                                  {"type", type_name(v.type(at))},
                                  {"evaluateName", std::string(v.name()) + index},
                                  {"variablesReference", 0}});
            }
        });
    } else {
        return fail(request, "no such variables: " + std::to_string(reference));
    }
    respond(request, {{"variables", listed}});
}

// Gives the value, or nothing with the reason in error. The expression runs in the paused program,
// so functions it calls take effect there.
std::optional<debug_session::value> debug_session::value_of(const std::string& expression, std::string& error) {
    // A line break would let the text after it run as statements of its own.
    if (expression.find_first_of("\r\n") != std::string::npos) {
        error = "an expression is one line";
        return std::nullopt;
    }
    // Cleared first, so that an earlier value cannot be taken for this one.
    shown_value_.reset();
    // The inner parentheses group the expression as one argument: N% + 1 runs as __DAP_VALUE((N% +
    // 1)).
    const ybasic::outcome result = execute(std::string(value_function) + "((" + expression + "))", "evaluate");
    if (!result.ok()) {
        error = std::string(result.message());
        return std::nullopt;
    }
    if (!shown_value_) error = "no value";
    return shown_value_;
}

void debug_session::set_variable(const json& request) {
    const json& arguments = field(request, "arguments");
    const std::int64_t reference = number_field(arguments, "variablesReference", 0);
    const std::string name = text_field(arguments, "name");
    const std::string wanted = text_field(arguments, "value");
    std::string target;
    if (reference == scalars_reference) {
        target = name;
    } else if (reference >= first_array_reference &&
               reference - first_array_reference < static_cast<std::int64_t>(array_names_.size())) {
        // For array SCORE% and element name "(2, 3)" the target becomes SCORE%(2, 3).
        target = array_names_[static_cast<std::size_t>(reference - first_array_reference)] + name;
    } else {
        return fail(request, "only scalars and array elements can be set");
    }
    if (wanted.find_first_of("\r\n") != std::string::npos) return fail(request, "a value is one line");
    // An assignment in the program's own words: the value converts as the program's would.
    const ybasic::outcome assigned = execute(target + " = " + wanted, "setVariable");
    if (!assigned.ok()) return fail(request, std::string(assigned.message()));
    std::string error;
    // Reads the target back, so that the client shows what was stored after conversion and not
    // what was typed.
    const std::optional<value> now = value_of(target, error);
    if (!now) return fail(request, error);
    respond(request, {{"value", now->shown}, {"type", now->type}, {"variablesReference", 0}});
}

void debug_session::evaluate(const json& request) {
    const json& arguments = field(request, "arguments");
    const std::string expression = text_field(arguments, "expression");
    const std::string context = text_field(arguments, "context");
    // Must come before any evaluation: while INPUT waits, console text is its answer. Clearing the
    // flag ends the waiting loop in the input callback, which runs on this same thread and then
    // picks up input_answer_.
    if (context == "repl" && awaiting_input_) {
        input_answer_ = expression;
        awaiting_input_ = false;
        return respond(request, {{"result", ""}, {"variablesReference", 0}});
    }
    // The running phase passes, because messages are also served between two slices of a run and
    // during an INPUT.
    if (phase_ == phase::idle || phase_ == phase::ended) return fail(request, "no program is being debugged");
    std::string error;
    if (const std::optional<value> found = value_of(expression, error))
        return respond(request, {{"result", found->shown}, {"type", found->type}, {"variablesReference", 0}});
    // Only the console may go on to run statements; a hover or a watch gets the expression's error
    // instead.
    if (context != "repl") return fail(request, error);
    // In the debug console, what is no expression runs as statements: PRINT X, N% = 3, GOSUB SHOW.
    const ybasic::outcome ran = execute(expression, "console");
    if (!ran.ok()) {
        // A name alone that is no variable is read as an assignment without "="; the expression's error says more.
        return fail(request, ran.error_code() == 8 ? error : ran.describe());
    }
    respond(request, {{"result", ""}, {"variablesReference", 0}});
}

void debug_session::exception_info(const json& request) {
    // decide() sets failed_ and error_ when a run ends in an error; a failed evaluation or
    // condition does not touch them.
    if (!failed_) return fail(request, "the program stopped on no error");
    respond(request, {{"exceptionId", "error " + std::to_string(error_.error_code())},
                      {"description", error_.describe()},
                      {"breakMode", "always"}});
}

}  // namespace ybasic_dap
