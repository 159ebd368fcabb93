// The compiled path of the run loop: a chain of compiled statements runs
// from their records, one linked to the next, until one must run on the
// token path, a stop is due or the chain leaves the viewed buffer; what a
// host may see is written when the chain hands control back.
#include "engine/yb_engine.h"
#include "engine/yb_statement_cache.h"

namespace yb_charspace {

bool yb_ybasic::may_run_compiled() const {
    return step_mode == 0 && run_.stop_flags.load(std::memory_order_relaxed) == 0;
}

// What a chain of compiled statements leaves for a host to see, written when
// the chain hands control back rather than at every statement: no host code
// runs in the chain and no record reads them. For each found field the way
// out that wrote it last, and the keyword statement run last.
struct yb_ybasic::chain_leavings {
    std::uintptr_t writers[4] = {};  // a record's address, its way out in the low bit
    const yb_compiled_statement* keyword_entry = nullptr;
    int keyword_way = 0;

    void note(const yb_compiled_statement& entry, int way) {
        const unsigned codes = entry.found_codes[way];
        const std::uintptr_t writer = reinterpret_cast<std::uintptr_t>(&entry) | static_cast<unsigned>(way);
        // A statement starts with a name, whose lookup writes the operator field.
        writers[0] = writer;
        if (codes & 0x0cu) writers[1] = writer;
        if (codes & 0x30u) writers[2] = writer;
        if (codes & 0xc0u) writers[3] = writer;
        if (entry.kind != yb_compiled_statement::assignment) {
            keyword_entry = &entry;
            keyword_way = way;
        }
    }
    void settle(yb_ybasic& engine) const {
        yb_parse_context& context = engine.program_context;
        const auto value = [this](int field) {
            const auto* const entry = reinterpret_cast<const yb_compiled_statement*>(writers[field] &
                                                                                     ~std::uintptr_t(1));
            return yb_statement_cache::found_value(*entry, static_cast<int>(writers[field] & 1u), field);
        };
        if (writers[0] != 0) context.found_operator = static_cast<yb_operator_entry*>(value(0));
        if (writers[1] != 0) context.found_function = static_cast<yb_api*>(value(1));
        if (writers[2] != 0) context.found_scalar = static_cast<yb_varone*>(value(2));
        if (writers[3] != 0) context.found_array = static_cast<yb_vararray*>(value(3));
        if (keyword_entry != nullptr) {
            engine.current_operator = keyword_entry->keyword();
            engine.run_.break_before_taken = false;
            engine.stop_code = 0;
            engine.stop_position = std::streampos(keyword_entry->exit(keyword_way).after());
        }
    }
};

yb_ybasic::compiled_run yb_ybasic::run_compiled() {
    yb_parse_context& context = program_context;
    yb_viewed_streambuf* const view = context.reader.trusted_view();
    if (view == nullptr) return compiled_run::not_run;
    const std::int64_t at = std::streamoff(context.token_start);
    const std::uint64_t tables = statement_cache_.current_stamp();
    // The limits, like the tables, stay as they are while the chain runs.
    const std::int32_t depth = nesting_depth;
    const std::int32_t depth_limit = nesting_limit;
    const std::size_t stack_bytes = stack_limit;
    const yb_compiled_statement* entry = statement_cache_.find(view, at, depth, depth_limit, stack_bytes, tables);
    if (entry == nullptr) return compiled_run::not_run;
    const std::uint32_t links = statement_cache_.chain_links(tables);
    // Each statement of the chain counts against the budget once it has
    // taken its way; the first one the run loop has counted already, so the
    // count starts one higher (the run loop stops before a statement that
    // spends the budget, so there is room).
    ++run_.statements_left;
    bool first = true;
    chain_leavings leavings;
    for (;;) {
        yb_operator_entry* const keyword = entry->keyword();
        if (keyword != nullptr &&
            (keyword->functor != nullptr || keyword->break_before != 0 || keyword->break_after != 0))
            break;
        const yb_statement_cache::shape_run run = yb_statement_cache::shape_runs[entry->shape];
        int way;
        if (run != nullptr) {
            // A typed record makes its effects as it takes its way.
            try {
                way = run(*entry, *this);
            } catch (...) {
                fail_in_chain(leavings, *entry);
                throw;
            }
            if (way < 0) break;
            count_chain_statement();
            leavings.note(*entry, way);
        } else if (entry->shape == yb_statement_cache::host_call_shape) {
            // The call counts its statement and notes its way out itself.
            way = host_call_in_chain(*entry, leavings);
            if (way == host_call_handed_back) return compiled_run::ran;
            if (way < 0) break;
        } else
            break;
        first = false;
        // A stop due (the budget spent by this statement, a request) may be
        // taken on the way to the next statement: the run loop passes the
        // line ends and labels, from the token after the statement as the
        // token path leaves it, and learns where the next statement starts.
        // Step mode cannot change while the chain runs (no host code runs in
        // it), so only the stop flags are read again; a request made while a
        // statement runs is seen after it.
        const yb_statement_exit& exit = entry->exit(way);
        if (!exit.next_known() || run_.stop_flags.load(std::memory_order_relaxed) != 0) {
            leave_chain(leavings, exit.start);
            if (!exit.next_known()) statement_cache_.expect_fold(*entry, way);
            return compiled_run::ran;
        }
        // The next record, by the way out's link while it holds; else found
        // and linked. A record that nests no expression runs within the
        // limits the first one did.
        const yb_compiled_statement* next = statement_cache_.linked(*entry, exit, links);
        if (next == nullptr) {
            next = statement_cache_.find(view, exit.next(), depth, depth_limit, stack_bytes, tables);
            if (next == nullptr) {
                leave_chain(leavings, exit.next());
                return compiled_run::ran;
            }
            statement_cache_.link(*entry, way, *next, links);
        } else if (next->depth != 0 && !yb_statement_cache::runs_within(*next, depth, depth_limit, stack_bytes)) {
            leave_chain(leavings, next->start);
            return compiled_run::ran;
        }
        entry = next;
    }
    if (first) {
        --run_.statements_left;
        return compiled_run::not_run;
    }
    // The statement the chain stopped before: its first token, read as the
    // run loop would read it (a linked record starts where its link leads).
    leave_chain(leavings, entry->start);
    return compiled_run::ran;
}

void yb_ybasic::fail_in_chain(const chain_leavings& leavings, const yb_compiled_statement& entry) {
    // Only a GOSUB's push can fail. The program context as its handler had
    // it then: the keyword read and made current as the run loop does it,
    // then the label's token.
    leavings.settle(*this);
    program_context.reader.seek(std::streampos(entry.start));
    program_context.get_token();
    current_operator = entry.keyword();
    run_.break_before_taken = false;
    stop_code = 0;
    stop_position = program_context.position();
    program_context.get_token();
}

int yb_ybasic::host_call_in_chain(const yb_compiled_statement& entry, chain_leavings& leavings) {
    yb_number arguments[yb_compiled_statement::step_capacity];
    const std::int32_t call = yb_statement_cache::host_call_arguments(entry, arguments);
    if (call < 0) return -1;
    // Host code finds what the chain did so far settled.
    leavings.settle(*this);
    leavings = chain_leavings{};
    const int way = run_host_call(entry, call, arguments);
    if (way < 0) return host_call_handed_back;
    leavings.note(entry, way);
    return way;
}

void yb_ybasic::leave_chain(const chain_leavings& leavings, std::int64_t token) {
    leavings.settle(*this);
    program_context.reader.seek(std::streampos(token));
    program_context.get_token();
}

}  // namespace yb_charspace
