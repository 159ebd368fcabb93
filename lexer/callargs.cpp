// The argument record of a function call: the argument list is read from the
// program text, each argument evaluated and appended by type, and its raw
// source text copied by re-reading the stream bytes it came from.
#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/yb_engine.h"
#include "lexer/yb_callargs.h"
#include "lexer/yb_parse_context.h"
#include "values/yb_operand.h"
#include "values/yb_value_allocator.h"

namespace yb_charspace {

namespace {

// Released argument storage kept for the next call of this thread, each block
// as clean as a value-initialised one, so a call in a loop allocates nothing.
// Trivially destructible, so it stays usable after thread-exit cleanup
// (blocks released later go straight back to the heap). It owns the blocks
// it holds; they leave it only inside a yb_callargs_storage_ptr.
struct storage_pool {
    static constexpr int capacity = 16;
    yb_callargs_storage* blocks[capacity];
    int count;
    bool armed;   // the cleanup below is registered
    bool closed;  // the thread is ending: no more keeping
};
thread_local storage_pool pool = {{}, 0, false, false};

struct storage_pool_cleanup {
    ~storage_pool_cleanup() {
        pool.closed = true;
        while (pool.count > 0) std::default_delete<yb_callargs_storage>()(pool.blocks[--pool.count]);
    }
};

void arm_pool_cleanup() {
    static thread_local storage_pool_cleanup cleanup;
    (void)cleanup;
    pool.armed = true;
}

// Zeroes the first `count` entries: the few of a usual call by plain
// stores, where a call of memset would cost more than its work.
template <class Entry>
void clear_entries(Entry* entries, std::int32_t count) {
    switch (count) {
        case 3: entries[2] = 0; [[fallthrough]];
        case 2: entries[1] = 0; [[fallthrough]];
        case 1: entries[0] = 0; [[fallthrough]];
        case 0: return;
        default:
            if (count > 0) std::memset(entries, 0, sizeof(Entry) * static_cast<std::size_t>(count));
    }
}

}  // namespace

yb_callargs_storage_ptr yb_callargs::take_storage() {
    if (pool.count > 0) return yb_callargs_storage_ptr(pool.blocks[--pool.count]);
    // Value-initialised: every count starts at 0. Charged before it is made.
    const std::uint64_t cost = block_cost(sizeof(yb_callargs_storage));
    charge_cost(cost);
    yb_callargs_storage_ptr block;
    try {
        block.reset(std::make_unique<yb_callargs_storage>().release());
    } catch (...) {
        credit_cost(cost);
        throw;
    }
    block->charged = cost;
    return block;
}

void yb_callargs::grow_text(std::string* text, std::size_t extra) {
    grow_charged(*text, extra, storage_->charged);
}

void yb_callargs_storage_return::operator()(yb_callargs_storage* block) const noexcept {
    if (block->charged != 0) credit_cost(block->charged);
    block->charged = 0;
    if (pool.closed || pool.count == storage_pool::capacity) {
        std::default_delete<yb_callargs_storage>()(block);
        return;
    }
    // Back to the state of a fresh block: the entries the call wrote are
    // zeroed, the texts emptied (keeping their room). A call of at most one
    // argument, the most common, wrote no entry past the first two of each
    // array, which plain stores clear at once.
    const std::int32_t floats = block->descrf[0];
    const std::int32_t ints = block->descri[0];
    const std::int32_t strings = block->descrc[0];
    if (std::int64_t(floats) + ints + strings <= 1 && (floats | ints | strings) >= 0) {
        block->parf[0] = 0;
        block->pari[0] = 0;
        block->descrf[0] = block->descrf[1] = 0;
        block->descri[0] = block->descri[1] = 0;
        block->descrc[0] = block->descrc[1] = 0;
    } else {
        // Counts a host set beyond the arrays clear them whole.
        constexpr std::int32_t values = max_call_arguments + 1;
        clear_entries(block->parf, std::min(floats, values));
        clear_entries(block->pari, std::min(ints, values));
        clear_entries(block->descrf, std::min(floats, values) + 1);
        clear_entries(block->descri, std::min(ints, values) + 1);
        clear_entries(block->descrc, std::min(strings, values) + 1);
    }
    // A long call's texts are not kept for the next one.
    for (std::string* text : {&block->partext, &block->parc}) {
        if (text->capacity() > pooled_text_room) std::string().swap(*text);
        text->clear();
    }
    if (!pool.armed) arm_pool_cleanup();
    pool.blocks[pool.count++] = block;
}

void build_call_args(yb_callargs& record) {
    if (record.storage_ != nullptr) free_call_args(record);
    record.storage_ = yb_callargs::take_storage();
    yb_callargs_storage& s = *record.storage_;
    record.descrf = s.descrf;
    record.descri = s.descri;
    record.descrc = s.descrc;
    record.partext = &s.partext;
    record.parc = &s.parc;
    record.parf = s.parf;
    record.pari = s.pari;
}

void free_call_args(yb_callargs& record) {
    record.storage_.reset();
    record.descrf = nullptr;
    record.descri = nullptr;
    record.descrc = nullptr;
    record.partext = nullptr;
    record.parc = nullptr;
    record.parf = nullptr;
    record.pari = nullptr;
}

namespace {

// add_number_to_callargs, inline for the builders below.
inline void append_number(yb_callargs& record, const yb_number& number, std::int32_t position) {
    require_number_room();
    std::int32_t* const descriptor = number.is_float ? record.descrf : record.descri;
    if (number.is_float)
        record.parf[descriptor[0]] = number.f;
    else
        record.pari[descriptor[0]] = number.i;
    descriptor[0] += 1;
    descriptor[descriptor[0]] = position;
}

}  // namespace

void add_number_to_callargs(yb_callargs& record, const yb_number& number, std::int32_t position) {
    append_number(record, number, position);
}

namespace {

// Appends `count` bytes to a text whose room is made: a short text's bytes
// cost less one by one than a call of append.
void append_made_room(std::string& out, const char* bytes, std::size_t count) {
    if (count <= 8)
        for (std::size_t i = 0; i < count; ++i) out.push_back(bytes[i]);
    else
        out.append(bytes, count);
}

}  // namespace

void build_number_call_args(yb_callargs& record, const yb_number* arguments, std::int32_t count,
                            std::string_view texts) {
    build_call_args(record);
    for (std::int32_t k = 0; k < count; ++k) {
        append_number(record, arguments[k], k);
        if (k >= max_call_arguments) throw_error(err_too_many_parameters);
    }
    record.make_room(record.partext, texts.size() + 1);
    append_made_room(*record.partext, texts.data(), texts.size());
    record.partext->push_back('\0');
    record.make_room(record.parc, 1);
    record.parc->push_back('\0');
}

namespace {

// The read position, also when the stream has just ended: the end is where
// the last token stopped.
std::streampos read_position(yb_parse_context& context) { return context.reader.position_or_end(); }

// Appends the source bytes from `start` up to the first byte of the token
// that ended the argument, then a NUL, and puts the stream back where it
// stood. A "," or ")" is the last byte read. Any other token (a line end of
// one or two bytes, the next argument) starts after the blanks from
// token_start, where its read began; those blanks belong to the text.
void copy_argument_text(yb_parse_context& context, std::streampos start, yb_callargs& record) {
    std::string& out = *record.partext;
    const std::streampos here = read_position(context);
    const std::streamoff total = here - start;
    record.make_room(&out, total > 0 ? static_cast<std::size_t>(total) + 1 : 1);
    if (total > 0) {
        const bool ends_in_one_byte = context.kind == TK_COMMA || context.kind == TK_RPAREN;
        std::streamoff blanks_from = total - 1;
        if (!ends_in_one_byte) {
            blanks_from = context.token_start - start;
            if (blanks_from < 0 || blanks_from > total) blanks_from = total;
        }
        // Bytes still in view are copied from there; the stream stays put.
        yb_viewed_streambuf* view = context.reader.direct_view();
        if (view != nullptr && total <= view->view_next() - view->view_begin()) {
            const char* first = view->view_next() - total;
            std::streamoff count = blanks_from;
            if (!ends_in_one_byte)
                while (count < total && is_blank(static_cast<unsigned char>(first[count]))) ++count;
            append_made_room(out, first, static_cast<std::size_t>(count));
            out.push_back('\0');
            return;
        }
        context.seek_to(start);
        std::istream* s = context.reader.stream;
        char c = '\0';
        for (std::streamoff i = 0; i < total; ++i) {
            if ((i & 0xFFFF) == 0xFFFF) context.engine->check_stop();
            context.reader.get_byte(c);
            if (!s->good() || (i >= blanks_from && !is_blank(static_cast<unsigned char>(c)))) break;
            out.push_back(c);
        }
        context.seek_to(here);
    }
    out.push_back('\0');
}

// The NUL after the last argument of each text.
inline void end_texts(yb_callargs& record) {
    record.make_room(record.partext, 1);
    record.partext->push_back('\0');
    record.make_room(record.parc, 1);
    record.parc->push_back('\0');
}

}  // namespace

void read_call_args(yb_parse_context& context, yb_callargs& record) {
    // Argument lists nest through their expressions; they count as nesting.
    yb_nesting_guard nesting(context.engine);
    build_call_args(record);

    context.get_token();
    std::streampos start = read_position(context);
    if (context.kind == TK_LPAREN) {
        context.get_token();
    } else if (context.kind == TK_END_OF_TEXT) {
        // A name that ends the text is a call without arguments, as it is
        // before a line end: X = RND works on a last line without a line end.
        end_texts(record);
        return;
    }

    std::int32_t count = 0;
    for (;;) {
        // Also after the last argument, whose text may have been long to copy.
        context.engine->check_stop();
        switch (context.kind) {
            case TK_RPAREN: end_texts(record); return;
            case TK_END_OF_LINE:
                // The caller reads this line end again.
                context.step_back();
                end_texts(record);
                return;
            case TK_COMMA:
                start = read_position(context);
                context.get_token();
                break;
            default:
                // Arguments need no comma between them: F(1 2) has two.
                break;
        }
        // A number goes into the record as its value object would put it
        // there, without one being made.
        yb_operand value;
        eval_operand(context, value);
        if (value.is_number())
            append_number(record, value.number, count);
        else
            value.readable()->add_to_callargs(&record, count);
        copy_argument_text(context, start, record);
        // The arrays hold a 64th argument, so it is stored before the refusal.
        if (++count > max_call_arguments) throw_error(err_too_many_parameters);
    }
}

}  // namespace yb_charspace
