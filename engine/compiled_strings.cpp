// Compiled string statements: a join into its target and a comparison run
// from the record, with the literals' bytes held there and the scalars'
// texts read in place. Each run first checks every operand's class and that
// the budget holds all the token path would allocate, so that anything the
// token path could refuse (a number where a string was, error 107) is left
// to it, with nothing changed; the target ends as the token path leaves it,
// its text in a block of the same size, so the meter counts the same.
#include "engine/yb_compiled_strings.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/yb_engine.h"
#include "lexer/yb_callargs.h"
#include "storage/yb_memory_meter.h"
#include "storage/yb_variables.h"

namespace yb_charspace {

namespace {

// What a string value object costs beside its text.
constexpr std::uint64_t string_object_cost = block_cost(sizeof(yb_str));

// An operand's whole counted text: its characters and the NUL after them.
struct text_piece {
    const char* bytes;
    std::uint32_t count;
};

// The text a push_text or push_string step gives; false when the scalar
// holds no string now.
inline bool piece_of(const yb_compiled_statement& entry, const yb_compiled_step& step, text_piece& out) {
    if (step.code == yb_compiled_step::push_text) {
        out = {entry.texts() + step.text_at, step.text_count};
        return true;
    }
    const yb_var* const value = step.scalar->value;
    if (!value->is_string()) return false;
    const yb_text_store& text = static_cast<const yb_str*>(value)->text;
    if (text.data == nullptr || text.length == 0) return false;
    out = {text.data, text.length};
    return true;
}

// The texts' relation as two string values compare: byte order, unsigned, a
// proper prefix first; equal when every byte is.
bool relate_pieces(text_piece l, text_piece r, std::int32_t relation) {
    const std::uint32_t ln = l.count - 1;
    const std::uint32_t rn = r.count - 1;
    if (relation == rel_equal || relation == rel_not_equal)
        return (ln == rn && std::memcmp(l.bytes, r.bytes, ln) == 0) == (relation == rel_equal);
    const std::uint32_t common = ln < rn ? ln : rn;
    int order = common != 0 ? std::memcmp(l.bytes, r.bytes, common) : 0;
    if (order == 0) order = ln < rn ? -1 : ln > rn ? 1 : 0;
    return relate(order, 0, relation);
}

bool is_string_step(const yb_compiled_step& step) {
    return step.code == yb_compiled_step::push_text || step.code == yb_compiled_step::push_string;
}

}  // namespace

std::uint64_t builtin_call_cost(std::uint64_t text_bytes) {
    constexpr std::uint64_t number_block = sizeof(yb_int) > sizeof(yb_float) ? sizeof(yb_int) : sizeof(yb_float);
    const std::uint64_t texts = 2 * block_cost(2 * text_bytes + 2);
    return block_cost(sizeof(yb_callargs_storage)) + 2 * block_cost(number_block) + 2 * texts;
}

bool string_length_in_place(const yb_compiled_step& step, yb_number& out) {
    const yb_var* const value = step.scalar->value;
    if (!value->is_string()) return false;
    const yb_text_store& text = static_cast<const yb_str*>(value)->text;
    if (text.data == nullptr || text.length == 0) return false;
    out = int_number(static_cast<std::int32_t>(std::strlen(text.data)));
    return true;
}

bool string_length(const yb_compiled_step& step, std::uint64_t held, yb_number& out) {
    if (!string_length_in_place(step, out)) return false;
    // The argument record holds the string, its NUL and the record's last NUL.
    const yb_text_store& text = static_cast<const yb_str*>(step.scalar->value)->text;
    const yb_memory_meter* const meter = current_memory_meter;
    return meter == nullptr ||
           meter->fits(held + builtin_call_cost(std::uint64_t(step.argument_text) + text.length + 1));
}

int compiled_string_form(const yb_statement_draft& draft) {
    // A nesting level could group the joins otherwise, and the token path
    // grows the value differently then.
    if (draft.has_elements || draft.element_target || draft.depth != 0 || draft.call_cost != 0 ||
        draft.step_count == 0)
        return -1;
    for (std::uint32_t i = 0; i < draft.step_count; ++i)
        if (!is_string_step(draft.steps[i])) return -1;
    if (draft.kind == yb_compiled_statement::assignment)
        return draft.target != nullptr && static_cast<const yb_varone*>(draft.target)->value->is_string()
                   ? compiled_string_assignment
                   : -1;
    if (draft.kind == yb_compiled_statement::if_then && draft.step_count == 2) return compiled_string_if;
    return -1;
}

// T$ = a + b + ...: the steps push the operands, joined from the left.
int run_string_assignment(const yb_compiled_statement& entry, yb_ybasic&) {
    yb_var* const target_value = static_cast<const yb_varone*>(entry.target)->value;
    if (!target_value->is_string()) return -1;
    yb_str& target = *static_cast<yb_str*>(target_value);
    const yb_compiled_step* const steps = entry.steps();
    const std::uint32_t count = entry.step_count;
    text_piece pieces[yb_compiled_statement::step_capacity];
    bool reads_target = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!piece_of(entry, steps[i], pieces[i])) return -1;
        if (steps[i].code == yb_compiled_step::push_string && steps[i].scalar->value == target_value)
            reads_target = true;
    }
    const yb_memory_meter* const meter = current_memory_meter;
    try {
        if (count == 1 && steps[0].code == yb_compiled_step::push_string) {
            // The target takes a copy of the whole text, made before its old text goes.
            if (reads_target) {
                target.forget_room();
                return 0;
            }
            if (meter != nullptr && !meter->fits(block_cost(pieces[0].count))) return -1;
            target.forget_room();
            target.text.assign(pieces[0].bytes, pieces[0].count);
            return 0;
        }
        // The value the token path builds: the first operand's text in a
        // block of the room its cost allows, each join in place while it
        // fits, else into a new block of twice the joined length. What it
        // allocates on the way, the value object included, must fit beside
        // what is held (which also keeps every join within the string
        // length the budget allows).
        std::uint64_t total = pieces[0].count;
        std::uint64_t room = free_room(pieces[0].count);
        std::uint64_t cost = string_object_cost + block_cost(pieces[0].count);
        constexpr std::uint64_t longest = 0xFFFFFFFFu;
        for (std::uint32_t i = 1; i < count; ++i) {
            total += pieces[i].count - 1;
            if (total > longest) return -1;
            if (total > room) {
                room = 2 * total < longest ? 2 * total : longest;
                cost += block_cost(room);
            }
        }
        if (meter != nullptr && !meter->fits(cost)) return -1;
        if (!reads_target && target.capacity() == room && target.capacity() > target.text.length) {
            // The target's block is the size the token path's value would
            // take: the join is written into it.
            char* const out = target.text.data;
            std::uint32_t at = 0;
            for (std::uint32_t i = 0; i < count; ++i) {
                if (pieces[i].count > 1) std::memcpy(out + at, pieces[i].bytes, pieces[i].count - 1);
                at += pieces[i].count - 1;
            }
            out[at] = '\0';
            target.text.length = static_cast<std::uint32_t>(total);
            return 0;
        }
        const std::unique_ptr<yb_str> value = make_str(pieces[0].count, pieces[0].bytes);
        for (std::uint32_t i = 1; i < count; ++i) value->join_text(pieces[i].bytes, pieces[i].count);
        target.take_text(*value);
        return 0;
    } catch (const std::bad_alloc&) {
        // The heap refused: the token path runs the statement and fails where it does.
        return -1;
    }
}

// IF a relation b, a and b string literals or scalars.
int run_string_if(const yb_compiled_statement& entry, yb_ybasic&) {
    const yb_compiled_step* const steps = entry.steps();
    text_piece a{}, b{};
    if (!piece_of(entry, steps[0], a) || !piece_of(entry, steps[1], b)) return -1;
    // The token path makes a value of each literal, the left one held while
    // the right one is made.
    if (const yb_memory_meter* meter = current_memory_meter; meter != nullptr) {
        std::uint64_t cost = 0;
        for (std::uint32_t i = 0; i < 2; ++i)
            if (steps[i].code == yb_compiled_step::push_text)
                cost += string_object_cost + block_cost(steps[i].text_count);
        if (cost != 0 && !meter->fits(cost)) return -1;
    }
    const int way = relate_pieces(a, b, entry.relation) ? 1 : 0;
    return entry.exit(way).start < 0 ? -1 : way;
}

}  // namespace yb_charspace
