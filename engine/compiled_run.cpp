// The compiled path of the run loop: a chain of compiled statements runs
// from their records, one linked to the next, until one must run on the
// token path, a stop is due or the chain leaves the viewed buffer; what a
// host may see is written when the chain hands control back.
#include "engine/yb_engine.h"
#include "engine/yb_statement_cache.h"

namespace yb_charspace {

bool yb_ybasic::may_run_compiled() const {
    return step_mode == 0 && stop_flags_.load(std::memory_order_relaxed) == 0;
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
            const auto* const entry = reinterpret_cast<const yb_compiled_statement*>(writers[field] & ~std::uintptr_t(1));
            return yb_statement_cache::found_value(*entry, static_cast<int>(writers[field] & 1u), field);
        };
        if (writers[0] != 0) context.found_operator = static_cast<yb_operator_entry*>(value(0));
        if (writers[1] != 0) context.found_function = static_cast<yb_api*>(value(1));
        if (writers[2] != 0) context.found_scalar = static_cast<yb_varone*>(value(2));
        if (writers[3] != 0) context.found_array = static_cast<yb_vararray*>(value(3));
        if (keyword_entry != nullptr) {
            engine.current_operator = keyword_entry->keyword();
            engine.break_before_taken_ = false;
            engine.stop_code = 0;
            engine.stop_position = std::streampos(keyword_entry->exit(keyword_way).after());
        }
    }
};

void yb_ybasic::push_return(const yb_compiled_statement& entry, const chain_leavings& leavings) {
    yb_parse_context& context = program_context;
    yb_data_for_jump back;
    back.reader_state.share_stream(context.reader);
    back.position = std::streampos(entry.resume());
    try {
        gosub_stack.push(back);
    } catch (...) {
        // Out of memory: the program context as the handler had it then,
        // the label's token current.
        leavings.settle(*this);
        context.reader.seek(std::streampos(entry.start));
        context.get_token();
        context.get_token();
        throw;
    }
}

int yb_ybasic::compiled_way(const yb_compiled_statement& entry, yb_number (&values)[3], yb_element_choices& elements) {
    yb_parse_context& context = program_context;
    switch (entry.kind) {
        case yb_compiled_statement::go_to:
        case yb_compiled_statement::go_sub: {
            // A jump to another loaded stream is the handler's to make, and so
            // is a GOSUB the stack's limit refuses.
            const yb_label* const label = static_cast<const yb_label*>(entry.target);
            if (label->reader_state.stream != nullptr && label->reader_state.stream != context.reader.stream) return -1;
            if (entry.kind == yb_compiled_statement::go_sub && gosub_limit != 0 &&
                gosub_stack.count >= static_cast<unsigned>(gosub_limit))
                return -1;
            return 0;
        }
        case yb_compiled_statement::go_back: {
            // A RETURN to another GOSUB than the one recorded, with nothing
            // to return to, or to the host: the handler's too.
            if (gosub_stack.count == 0 || returns_to_host()) return -1;
            const yb_data_for_jump& back = gosub_stack.current->value;
            if ((back.reader_state.stream != nullptr && back.reader_state.stream != context.reader.stream) ||
                std::streamoff(back.position) != entry.exit(0).start)
                return -1;
            return 0;
        }
        case yb_compiled_statement::next_loop:
            return yb_statement_cache::choose_next(entry, values);
        default:
            return entry.has_elements() ? yb_statement_cache::choose_exit_with_elements(entry, values, elements)
                                      : yb_statement_cache::choose_exit(entry, values);
    }
}

yb_ybasic::compiled_run yb_ybasic::run_compiled() {
    yb_parse_context& context = program_context;
    yb_viewed_streambuf* const view = context.reader.trusted_view();
    if (view == nullptr) return compiled_run::not_run;
    std::int64_t at = std::streamoff(context.token_start);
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
    ++statements_left_;
    bool first = true;
    chain_leavings leavings;
    for (;;) {
        yb_operator_entry* const keyword = entry->keyword();
        if (keyword != nullptr && (keyword->functor != nullptr || keyword->break_before != 0 || keyword->break_after != 0))
            break;
        int way;
        if (const yb_statement_cache::shape_run run = yb_statement_cache::shape_runs[entry->shape]; run != nullptr) {
            // A typed record makes its effects as it takes its way.
            way = run(*entry, *this);
            if (way < 0) break;
            count_chain_statement();
            leavings.note(*entry, way);
        } else if (entry->shape == yb_statement_cache::host_call_shape) {
            way = host_call_in_chain(*entry, leavings);
            if (way == host_call_handed_back) return compiled_run::ran;
            if (way < 0) break;
        } else {
            yb_number values[3];
            yb_element_choices elements;
            way = compiled_way(*entry, values, elements);
            if (way < 0) break;
            count_chain_statement();
            leavings.note(*entry, way);
            run_effects(*entry, values, elements, leavings);
        }
        first = false;
        // A stop due (the budget spent by this statement, a request) may be
        // taken on the way to the next statement: the run loop passes the
        // line ends and labels, from the token after the statement as the
        // token path leaves it, and learns where the next statement starts.
        // Step mode cannot change while the chain runs (no host code runs in
        // it), so only the stop flags are read again; a request made while a
        // statement runs is seen after it.
        const yb_statement_exit& exit = entry->exit(way);
        if (!exit.next_known() || stop_flags_.load(std::memory_order_relaxed) != 0) {
            leave_chain(leavings, exit.start);
            if (!exit.next_known()) statement_cache_.expect_fold(*entry, way);
            return compiled_run::ran;
        }
        // The next record, by the way out's link while it holds; else found
        // and linked. A record that nests no expression runs within the
        // limits the first one did.
        at = exit.next();
        const yb_compiled_statement* next = statement_cache_.linked(*entry, exit, links);
        if (next == nullptr) {
            next = statement_cache_.find(view, at, depth, depth_limit, stack_bytes, tables);
            if (next == nullptr) break;
            statement_cache_.link(*entry, way, *next, links);
        } else if (next->depth != 0 && !yb_statement_cache::runs_within(*next, depth, depth_limit, stack_bytes)) {
            break;
        }
        entry = next;
    }
    if (first) {
        --statements_left_;
        return compiled_run::not_run;
    }
    // The next statement's first token, read as the run loop would read it.
    leave_chain(leavings, at);
    return compiled_run::ran;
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

void yb_ybasic::run_effects(const yb_compiled_statement& entry, const yb_number (&values)[3],
                            const yb_element_choices& elements, const chain_leavings& leavings) {
    yb_parse_context& context = program_context;
    // The statement's effects, as its handler leaves them.
    switch (entry.kind) {
        case yb_compiled_statement::assignment:
            if (entry.has_elements())
                yb_statement_cache::commit_with_elements(entry, values, elements);
            else
                assign_number(static_cast<yb_varone*>(entry.target)->value, values[0]);
            break;
        case yb_compiled_statement::if_then:
            if (entry.has_elements()) yb_statement_cache::commit_with_elements(entry, values, elements);
            break;
        case yb_compiled_statement::for_loop:
            if (entry.has_elements())
                yb_statement_cache::commit_with_elements(entry, values, elements);
            else
                yb_statement_cache::enter_loop(entry, values);
            break;
        case yb_compiled_statement::next_loop:
            // Its counter is a scalar: an element counter is not recorded.
            assign_number(static_cast<yb_varone*>(entry.target)->value, values[0]);
            next_loop.keep(static_cast<const yb_varone*>(entry.target), entry.loop(), for_loops.generation);
            break;
        case yb_compiled_statement::go_sub:
            push_return(entry, leavings);
            [[fallthrough]];
        case yb_compiled_statement::go_to:
            enter_stream_of(context.reader, *static_cast<const yb_label*>(entry.target));
            break;
        case yb_compiled_statement::go_back:
            // The place returned to is read where the stack holds it, then dropped.
            enter_stream_of(context.reader, gosub_stack.current->value);
            gosub_stack.pop();
            break;
    }
}

void yb_ybasic::leave_chain(const chain_leavings& leavings, std::int64_t token) {
    leavings.settle(*this);
    program_context.reader.seek(std::streampos(token));
    program_context.get_token();
}

}  // namespace yb_charspace
