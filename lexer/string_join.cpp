// A string assignment whose value is a join of strings read in place
// (literals, string scalars) writes the join straight into its target's
// text, or appends to it for A$ = A$ + ..., instead of building a temporary
// string and moving it over; what the memory budget sees stays as the
// temporary would have it.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/yb_engine.h"
#include "lexer/yb_expression_steps.h"
#include "lexer/yb_parse_context.h"
#include "values/yb_operand.h"
#include "values/yb_value_allocator.h"

namespace yb_charspace {

namespace {

// What the object a join builds its text in would hold of the memory
// budget, charged without being allocated: the object, and its text block
// grown as join_text grows it. So the meter stands at every step where that
// join would have it, refuses (error 107) where it would be refused, and a
// join written straight into its target ends with the same charge.
class yb_join_charge {
public:
    yb_join_charge() = default;
    yb_join_charge(const yb_join_charge&) = delete;
    yb_join_charge& operator=(const yb_join_charge&) = delete;
    ~yb_join_charge() { release(); }

    // The object made for the first term, a text of `count` bytes.
    void start(std::uint32_t count) {
        hold(block_cost(sizeof(yb_str)));
        room_ = free_room(count);
        hold(block_cost(room_));
        length_ = count;
    }
    // `count` bytes joined on, the NUL included; the caller has checked the
    // joined length.
    void join(std::uint32_t count) {
        const std::uint64_t total = std::uint64_t(length_) - 1 + count;
        if (total > room_) {
            const std::uint64_t want = room_to_ask(total, std::min<std::uint64_t>(2 * total, UINT32_MAX));
            hold(block_cost(want));
            held_ -= block_cost(room_);
            credit_cost(block_cost(room_));
            room_ = static_cast<std::uint32_t>(want);
        }
        length_ = static_cast<std::uint32_t>(total);
    }
    // The bytes that join's text block would have.
    std::uint32_t room() const { return room_; }
    void release() {
        credit_cost(held_);
        held_ = 0;
    }

private:
    void hold(std::uint64_t cost) {
        charge_cost(cost);
        held_ += cost;
    }
    std::uint64_t held_ = 0;
    std::uint32_t room_ = 0;
    std::uint32_t length_ = 0;
};

// The terms of a join written straight into its target: string literals and
// string scalars read where they are, after the first term. No call can run
// among them, so what a term reads stays as it was until the join is written.
struct yb_join_terms {
    static constexpr int most = 4;
    yb_operand terms[most];
    int count = 0;
    std::uint64_t chars = 0;  // of the first term and these

    // The first term and these as the one object a join would have built,
    // in `first`, by the same steps; the terms are left empty.
    void join_into(yb_operand& first) {
        first.make_object();
        yb_str& left = *static_cast<yb_str*>(first.object.get());
        for (int i = 0; i < count; ++i) {
            yb_text_view text = {nullptr, 0};
            terms[i].text_in_place(text);
            left.join_text(text.data, text.length);
            terms[i].borrowed = nullptr;
            terms[i].literal_length = 0;
        }
        count = 0;
    }
};

// Writes the join into the target, which ends with a block of `room` bytes'
// cost as if it had taken the join's text: its own block when that costs as
// much and no term reads the target (appending reads only what it does not
// overwrite), else a new one.
void write_join(yb_str& target, yb_operand& first, yb_join_terms& join, std::uint32_t room) {
    const bool appends = first.borrowed == &target;
    bool reads_target = first.borrowed == &target;
    for (int i = 0; i < join.count; ++i) reads_target = reads_target || join.terms[i].borrowed == &target;
    const auto total = static_cast<std::uint32_t>(join.chars + 1);
    const std::uint32_t own_room = target.capacity();
    const bool in_block = own_room >= total && block_cost(own_room) == block_cost(room) &&
                          (appends || !reads_target);
    char* const into = in_block ? target.text.data : take_text_block(room);
    std::uint32_t at = 0;
    const auto put = [into, &at](const yb_text_view& part) {
        const std::uint32_t n = part.length - 1;
        if (n != 0) std::memcpy(into + at, part.data, n);
        at += n;
    };
    yb_text_view text = {nullptr, 0};
    first.text_in_place(text);
    if (in_block && appends)
        at = text.length - 1;
    else
        put(text);
    for (int i = 0; i < join.count; ++i) {
        join.terms[i].text_in_place(text);
        put(text);
    }
    into[at] = '\0';
    if (in_block)
        target.fill_block(total);
    else
        target.adopt_block(into, total, room);
}

}  // namespace

bool join_into_string(yb_parse_context& context, yb_var* target, yb_operand& out) {
    if (context.recording != nullptr) {
        eval_operand(context, out);
        return false;
    }
    eval_term_operand(context, out);
    yb_text_view first = {nullptr, 0};
    if (context.kind != TK_PLUS || !out.text_in_place(first)) {
        eval_sum_after_term(context, out);
        return false;
    }
    // The sum's loop, its object's charges held by `charge`, the terms by
    // `join`; at a term it does not take, both become the object the loop
    // would hold there, and the loop goes on from that term.
    yb_join_charge charge;
    yb_join_terms join;
    join.chars = first.length - 1;
    charge.start(first.length);
    const auto go_on_as_sum = [&]() {
        charge.release();
        join.join_into(out);
    };
    while (context.kind == TK_PLUS) {
        context.engine->check_stop();
        const std::streamoff operator_at = context.token_start;
        context.get_token();
        yb_operand& term = join.terms[join.count < yb_join_terms::most ? join.count : 0];
        const std::int32_t kind = context.kind;
        const bool string_scalar = kind == TK_VARIABLE_NAME && context.found_scalar->value->is_string();
        const bool short_literal = kind == TK_STRING && context.text.length - 2 <= yb_operand::literal_capacity;
        if (join.count == yb_join_terms::most || (!string_scalar && !short_literal)) {
            go_on_as_sum();
            if (kind == TK_STRING) {
                join_literal_term(context, out, operator_at);
            } else {
                yb_operand right;
                eval_term_operand(context, right);
                add_term_operand(context, out, right, operator_at);
            }
            eval_sum_after_term(context, out);
            return false;
        }
        yb_text_view text = {nullptr, 0};
        // Checked and charged as a join of the term checks and grows its
        // text: a literal's before the token after it is read, a variable's
        // once that token shows that no product or power takes it first.
        const auto add_term = [&]() {
            context.fault_token = operator_at;
            context.engine->check_string_length(join.chars + text.length - 1);
            if (join.chars + text.length > UINT32_MAX) throw_error(err_too_long_name);
            charge.join(text.length);
            context.fault_token = -1;
            join.chars += text.length - 1;
            ++join.count;
        };
        const auto keep = static_cast<std::uint32_t>(join.chars);
        if (short_literal) {
            term.hold_literal(context.text);
            term.text_in_place(text);
            add_term();
        } else {
            term.borrowed = context.found_scalar->value;
            term.text_in_place(text);
        }
        context.get_token();
        const std::int32_t next = context.kind;
        if (next == TK_MUL || next == TK_DIV || next == TK_POW) {
            // A product or power of the term: the loop goes on with it as its
            // right side, a literal taken back out of the join.
            go_on_as_sum();
            if (short_literal) {
                go_on_after_joined_literal(context, out, keep, operator_at);
            } else {
                yb_operand right;
                right.borrowed = term.borrowed;
                term.borrowed = nullptr;
                add_term_operand(context, out, right, operator_at);
            }
            eval_sum_after_term(context, out);
            return false;
        }
        if (!short_literal) add_term();
    }
    if (context.kind == TK_MINUS) {
        go_on_as_sum();
        eval_sum_after_term(context, out);
        return false;
    }
    const std::uint32_t room = charge.room();
    charge.release();
    write_join(*static_cast<yb_str*>(target), out, join, room);
    return true;
}

}  // namespace yb_charspace
