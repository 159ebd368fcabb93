// A compiled statement that calls a host function: a number assignment of
// the function's value, or the call as a statement, its number arguments
// computed by the record's steps. The call itself is host code, which may read and change what the
// engine shows, so the record sets up what the token path has at the call
// (the statement begun, its lookups' found fields, the argument list's last
// token current) and calls the function as a call read from the text would.
#include "engine/yb_engine.h"
#include "engine/yb_statement_cache.h"
#include "functions/yb_call.h"
#include "storage/yb_variables.h"

namespace yb_charspace {

int yb_ybasic::run_host_call(const yb_compiled_statement& entry, std::int32_t call, const yb_number* arguments) {
    yb_parse_context& context = program_context;
    const yb_compiled_step* const steps = entry.steps();
    const yb_compiled_step& call_step = steps[call];
    const yb_compiled_step& place = steps[call + 1];
    // The argument texts, as the call's record holds them: one NUL after
    // each argument's text. Texts in one step are read where they are.
    char copied[yb_compiled_statement::step_capacity * yb_compiled_step_texts::bytes];
    const char* texts = entry.step_count > std::uint32_t(call) + 2 ? yb_compiled_step_texts::of(steps[call + 2])
                                                                   : "";
    if (entry.step_count > std::uint32_t(call) + 3) {
        std::size_t length = 0;
        for (std::uint32_t i = std::uint32_t(call) + 2; i < entry.step_count; ++i) {
            std::memcpy(copied + length, yb_compiled_step_texts::of(steps[i]), yb_compiled_step_texts::bytes);
            length += yb_compiled_step_texts::bytes;
        }
        texts = copied;
    }
    const std::size_t text_bytes = call_step.text_bytes;
    // All the record gives is read now: host code may empty the cache.
    yb_api& function = *call_step.function;
    // Null for a call as a statement, whose value is discarded.
    yb_var** const target = entry.target != nullptr ? &static_cast<yb_varone*>(entry.target)->value : nullptr;
    const std::int64_t after = entry.exit(0).start;
    const std::streamoff name_at = entry.start + place.name_offset;
    const std::uint64_t tables = statement_cache_.current_stamp();
    const std::uint64_t emptyings = statement_cache_.emptyings();
    const std::int32_t depth_limit = nesting_limit;
    const std::size_t stack_bytes = stack_limit;
    // The statement begins as the run loop begins it, and counts.
    run_.resume_position = std::streampos(entry.start);
    paused.start_statement();
    count_chain_statement();
    for (int field = 0; field < 4; ++field) {
        if (((entry.found_codes[0] >> (2 * field)) & 3u) == 0) continue;
        void* const found = yb_statement_cache::found_value(entry, 0, field);
        switch (field) {
            case 0: context.found_operator = static_cast<yb_operator_entry*>(found); break;
            case 1: context.found_function = static_cast<yb_api*>(found); break;
            case 2: context.found_scalar = static_cast<yb_varone*>(found); break;
            default: context.found_array = static_cast<yb_vararray*>(found); break;
        }
    }
    // The argument list's ")" current, the stream after it.
    context.reader.seek(std::streampos(place.end_at));
    context.get_token();
    const std::streampos after_list = context.reader.tell();
    yb_operand value;
    call_with_numbers(context, function, arguments, static_cast<std::int32_t>(call_step.count),
                      std::string_view(texts, text_bytes), name_at, value);
    // A host function that moved the program stream leaves the statement to
    // go on where the stream now stands, as on the token path: the rest of
    // the expression read from there, then the assignment.
    const std::istream* const stream = context.reader.stream;
    if (stream == nullptr || stream->rdstate() != std::ios::goodbit || context.reader.tell() != after_list) {
        context.get_token();
        if (target == nullptr) return -1;
        eval_operand_after_primary(context, value);
        assign_operand(target, value);
        return -1;
    }
    if (target != nullptr) assign_operand(target, value);
    // What the chain holds may no longer hold after host code: it hands
    // control back after the statement, as a stop due does.
    if (statement_cache_.emptyings() != emptyings || statement_cache_.current_stamp() != tables ||
        nesting_limit != depth_limit || stack_limit != stack_bytes || !may_run_compiled()) {
        context.reader.seek(std::streampos(after));
        context.get_token();
        return -1;
    }
    return 0;
}

}  // namespace yb_charspace
