// The compiled-statement cache of the program context: what running a
// statement on the token path did, recorded as the evaluator and the handlers
// did it (the numbers and variables read, the operations applied, the number
// built-ins called, the variable assigned, the relation tested, the label
// jumped to, the token that ended it), so that the next time the same
// statement starts it runs from the record without reading its tokens. A
// record is keyed by the stream buffer and the statement's start and stamped
// with the generations of the tables its lookups consulted. Records take the
// size their statement needs, one after another in a ring whose oldest make
// room for new ones, and are found through an index of small sets; each way
// out links to the record of the statement after it. The cache has a fixed
// size, so a program of any length runs in constant memory.
#ifndef YBASIC_ENGINE_YB_STATEMENT_CACHE_H
#define YBASIC_ENGINE_YB_STATEMENT_CACHE_H

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "../functions/yb_functions.h"
#include "../lexer/yb_parse_context.h"
#include "../lexer/yb_token_cache.h"
#include "../values/yb_values.h"

namespace yb_charspace {

class yb_varone;
class yb_vararray;
class yb_label;
class yb_forfor;
class yb_ybasic;

// One step of a compiled statement, applied to a stack of numbers: 16 bytes
// (two words of the store, also where pointers take 4 bytes).
struct alignas(8) yb_compiled_step {
    // call_builtin: the number on top becomes a number built-in's value for it.
    // push_element: the element of `array` the `count` indices on top of the
    // stack select (the first deepest) takes their place; select_element:
    // they select the element an assignment stores into.
    // call_host: the `count` numbers on top become the value of a host
    // function's call (its record's last steps: the call, its place, then
    // the argument texts, see yb_host_call_steps).
    // Codes start at 1: a step's first word never equals a buffer's address.
    enum code_type : std::uint8_t {
        push_number = 1,
        push_scalar,
        add,
        subtract,
        multiply,
        divide,
        power,
        negate,
        call_builtin,
        push_element,
        select_element,
        // push_text: a string literal the record holds (see yb_compiled_statement::texts);
        // push_string: a string scalar's text, read in place; push_length:
        // LEN% of a string scalar, the number of its bytes up to the first NUL,
        // by a call with an argument record; count_in_place: the same, counted
        // where the string is, as the token path counts LEN%(S$).
        push_text,
        push_string,
        push_length,
        count_in_place,
        call_host,
        host_place,
        host_text
    };
    code_type code = push_number;
    bool is_float = false;         // push_number: the class of the number
    std::uint16_t text_bytes = 0;  // call_host: the length of the argument texts
    union {
        std::int32_t i = 0;           // push_number, an int
        float f;                      // push_number, a float
        std::uint32_t count;          // push_element, select_element and call_host: the indices, the arguments
        std::uint32_t text_at;        // push_text: where its bytes start among the record's texts
        std::uint32_t argument_text;  // push_length: the call's argument texts but the string's
        std::int32_t name_offset;     // host_place: where the function's name starts, from the statement's start
    };
    // One variable or built-in a step reads, which keeps the steps small.
    union {
        const yb_varone* scalar =
            nullptr;         // push_scalar, push_string, push_length, count_in_place: its value when the step runs
        yb_vararray* array;  // push_element and select_element
        yb_number_builtin builtin;  // call_builtin
        std::uint32_t text_count;   // push_text: its bytes, the closing NUL included
        yb_api* function;           // call_host
        std::int64_t end_at;        // host_place: token_start of the token that ends the argument list
    };
    yb_number number() const { return is_float ? float_number(f) : int_number(i); }
    void set_number(yb_number n) {
        is_float = n.is_float;
        if (n.is_float)
            f = n.f;
        else
            i = n.i;
    }
};
static_assert(sizeof(yb_compiled_step) == 16, "a step takes two words");

// A host call's argument texts (each argument's source text and a NUL, in
// call order), held in the host_text steps after its call_host and
// host_place steps: `bytes` of them in each step's two unions.
struct yb_compiled_step_texts {
    static constexpr std::size_t offset = 4;
    static constexpr std::size_t bytes = 12;
    static constexpr std::uint32_t capacity = 63;  // the most arguments a call takes
    static void put(yb_compiled_step& step, const char* text, std::size_t count) {
        std::memcpy(reinterpret_cast<unsigned char*>(&step) + offset, text, count);
    }
    static const char* of(const yb_compiled_step& step) { return reinterpret_cast<const char*>(&step) + offset; }
};
static_assert(offsetof(yb_compiled_step, i) == yb_compiled_step_texts::offset &&
                  offsetof(yb_compiled_step, scalar) + sizeof(yb_compiled_step::scalar) <= 16 &&
                  yb_compiled_step_texts::offset + yb_compiled_step_texts::bytes == 16,
              "the texts fill the step's unions");

// The elements a compiled statement's steps selected, in the order the token
// path selects them, left selected when the statement commits; and the slot
// an assignment to an element stores into.
struct yb_element_choices {
    static constexpr std::uint32_t capacity = 20;  // one per step at most
    std::uint32_t count;                           // set by the ways out that run steps which may read elements
    yb_vararray* arrays[capacity];
    std::uint32_t cells[capacity];
    yb_var** target;  // set by the select_element step
};

// How a statement being recorded leaves the program context: the token after
// it, read again from its start, and the found fields the statement's lookups
// left (those it wrote; the others keep what they held before it).
struct yb_exit_draft {
    std::int64_t start = -1;         // token_start of the token after the statement; -1: not known yet
    std::int64_t after = 0;          // where the stream stands after that token
    std::int64_t next = -1;          // see yb_statement_exit
    std::uint8_t found_written = 0;  // bit i: found field i (operator, function, scalar, array)
    void* found[4] = {};
};

// A way out as a record holds it: 16 bytes, the found fields apart.
struct yb_statement_exit {
    static constexpr std::int16_t none = INT16_MIN;
    static constexpr std::uint32_t no_link = UINT32_MAX;
    std::int64_t start;   // token_start of the token after the statement; -1: not known yet
    std::int16_t after_;  // where the stream stands after that token, from `start`; none: -1
    // The start of the statement the run loop reaches from that token when
    // only line ends and labels lie between (step mode off), from `start`;
    // none: not known.
    std::int16_t next_;
    // Where the record of that statement was found in the cache's store
    // (no_link: not yet), which holds while that record is still there.
    std::uint32_t link;
    std::int64_t after() const { return after_ == none ? -1 : start + after_; }
    bool next_known() const { return next_ != none; }
    std::int64_t next() const { return start + next_; }
    // Sets the next statement's start; one too far to hold stays unknown.
    void set_next(std::int64_t next) {
        const std::int64_t distance = next - start;
        next_ = distance > INT16_MIN && distance <= INT16_MAX ? static_cast<std::int16_t>(distance) : none;
        link = no_link;
    }
};
static_assert(sizeof(yb_statement_exit) == 16, "a way out takes two words");

// A statement being recorded, as its run on the token path does it; see
// yb_compiled_statement for the fields.
struct yb_statement_draft {
    static constexpr std::uint32_t step_capacity = 20;
    const void* buffer = nullptr;
    std::int64_t start = 0;
    std::uint8_t kind = 0;
    bool compiled = false;  // false: the statement stays on the token path
    std::uint8_t step_count = 0;
    std::int8_t relation = 0;
    std::uint8_t split = 0;
    std::int32_t depth = 0;
    std::uintptr_t stack_span = 0;
    std::uint64_t stamp = 0;
    void* target = nullptr;
    yb_forfor* loop = nullptr;
    std::int64_t resume = 0;
    yb_operator_entry* keyword = nullptr;
    std::uint64_t call_cost = 0;
    bool element_target = false;
    bool has_elements = false;
    // The string literals the steps push, one after another as push_text
    // steps point at them (a longer statement stays on the token path).
    static constexpr std::uint32_t text_capacity = 256;
    bool has_strings = false;
    std::uint32_t text_bytes = 0;
    yb_exit_draft exits[2];
    yb_compiled_step steps[step_capacity];
    char texts[text_capacity];
};

// A statement as its last run on the token path did it, as the cache holds
// it: a header of 48 bytes, then the words its kind needs (the keyword's
// entry, the loop or return place, the calls' memory, the stack span), its
// steps, the string literals they push, and its ways out, each followed by
// the found fields it wrote that the record does not hold already. Records are built by the cache only.
struct yb_compiled_statement {
    enum kind_type : std::uint8_t { assignment, if_then, go_to, next_loop, go_sub, go_back, for_loop };
    static constexpr std::uint32_t step_capacity = yb_statement_draft::step_capacity;
    enum flag_bits : std::uint8_t {
        flag_compiled = 1,
        flag_element_target = 2,
        flag_has_elements = 4,
        flag_call_cost = 8,
        flag_stack_span = 16,
        // An assignment of one operand (a number or a scalar) or of two and
        // one operation, an IF comparing two operands; with one element, see
        // short_form. A FOR of three operands.
        flag_short = 32,
        flag_short_loop = 64
    };

    // The cache's bookkeeping: the record's size in words (0: a gap left
    // at the end of the store, as many words long as the next four bytes
    // say), then the link generation its ways out's links were made in
    // (see yb_statement_cache::linked; 0: none holds).
    std::uint8_t words;
    kind_type kind;
    std::uint8_t flags;
    std::uint8_t step_count;
    std::uint32_t links_made;
    union {
        std::int8_t relation;  // if_then: the relation of the two values
        // for_loop: the steps of the start value; those after it compute the
        // limit and the step, reading the counter as the start value left it.
        std::uint8_t split;
    };
    // How the record runs: the typed function of its kind and its operands'
    // classes (see yb_statement_cache::shape_of); 0: on the token path.
    std::uint8_t shape;
    std::uint8_t depth;     // the deepest expression nesting it reached (deeper: not compiled)
    std::uint8_t exit0_at;  // in words from the record's start
    // Per way out, 2 bits per found field: 0 not written, 1 null, 2 the
    // target, 3 the next pointer after the way out.
    std::uint8_t found_codes[2];
    std::uint8_t steps_at;  // in words from the record's start
    std::uint8_t exit1_at;  // in words; 0: the kind has one way out
    const void* buffer;     // key: the stream buffer read
    std::int64_t start;     // key: the statement's first token_start
    std::uint64_t stamp;    // table generations behind the pointers here
    // assignment, next_loop and for_loop: the yb_varone assigned (an
    // element target: its yb_vararray); go_to and go_sub: the yb_label jumped to.
    void* target;

    bool compiled() const { return (flags & flag_compiled) != 0; }
    // assignment: the target is an element, selected by the select_element step.
    bool element_target() const { return (flags & flag_element_target) != 0; }
    bool has_elements() const { return (flags & flag_has_elements) != 0; }
    // if_then, go_to, next_loop, go_sub, go_back, for_loop: the statement's entry.
    yb_operator_entry* keyword() const {
        return kind == assignment ? nullptr : static_cast<yb_operator_entry*>(word(6).pointer);
    }
    // next_loop and for_loop: the loop's record.
    yb_forfor* loop() const { return static_cast<yb_forfor*>(word(7).pointer); }
    // go_sub: where RETURN resumes reading (after the label).
    std::int64_t resume() const { return word(7).number; }
    // The most memory the calls' argument records and values take on the
    // token path (0: no call): the record runs only while the budget has
    // that much room, since there the token path could fail with error 107.
    std::uint64_t call_cost() const {
        return (flags & flag_call_cost) != 0 ? word(extras_at()).unsigned_number : 0;
    }
    // The most native stack its expressions took below their outermost levels.
    std::uintptr_t stack_span() const {
        return (flags & flag_stack_span) != 0
                   ? static_cast<std::uintptr_t>(
                         word(extras_at() + ((flags & flag_call_cost) != 0 ? 1 : 0)).unsigned_number)
                   : 0;
    }
    const yb_compiled_step* steps() const {
        return std::launder(reinterpret_cast<const yb_compiled_step*>(bytes() + 8 * std::size_t(steps_at)));
    }
    // The string literals the push_text steps read, held after the steps.
    const char* texts() const {
        return reinterpret_cast<const char*>(bytes() + 8 * (std::size_t(steps_at) + 2 * std::size_t(step_count)));
    }
    // assignment, go_to, go_sub, go_back: way 0; if_then: way 1 when the
    // relation holds, 0 when it does not; next_loop: way 1 back into the
    // loop (while the loop starts where it did), 0 past it; each recorded
    // when first taken. for_loop: way 0 into the loop (a loop not entered is
    // the token path's, which reads forward to its NEXT); go_back: while the
    // GOSUB returned to is the one it recorded.
    const yb_statement_exit& exit(int way) const { return *exit_at(way); }
    yb_statement_exit& exit(int way) {
        return *std::launder(
            reinterpret_cast<yb_statement_exit*>(reinterpret_cast<unsigned char*>(this) + 8 * exit_words(way)));
    }
    int exit_count() const { return exit1_at != 0 ? 2 : 1; }

    // One word after the header.
    union word_type {
        void* pointer;
        std::int64_t number;
        std::uint64_t unsigned_number;
    };
    const word_type& word(std::size_t index) const {
        return *std::launder(reinterpret_cast<const word_type*>(bytes() + 8 * index));
    }
    // The first word of the calls' memory and the stack span.
    std::size_t extras_at() const {
        return 6 + (kind != assignment ? 1 : 0) +
               (kind == next_loop || kind == for_loop || kind == go_sub ? 1 : 0);
    }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(this); }
    std::size_t exit_words(int way) const { return way == 0 ? exit0_at : exit1_at; }
    const yb_statement_exit* exit_at(int way) const {
        return std::launder(reinterpret_cast<const yb_statement_exit*>(bytes() + 8 * exit_words(way)));
    }
    // The found pointers that follow a way out.
    // The pointers held after a way out, one word each.
    const word_type* found_after(int way) const {
        return std::launder(
            reinterpret_cast<const word_type*>(reinterpret_cast<const unsigned char*>(exit_at(way)) + 16));
    }
};
static_assert(sizeof(yb_compiled_statement) == 48, "a record's header takes six words");
static_assert(sizeof(yb_compiled_statement::word_type) == 8, "a word of the store");
static_assert(yb_element_choices::capacity == yb_compiled_statement::step_capacity, "a selection for every step");

// The generations of the tables a record depends on: those its names were
// looked up in, the labels and the FOR loop records.
struct yb_statement_generations {
    yb_lookup_generations lookups;
    const std::uint64_t* labels = nullptr;
    const std::uint64_t* for_loops = nullptr;
};

class yb_statement_cache {
public:
    static constexpr std::size_t default_bytes = std::size_t(256) << 10;
    // The bytes a short record takes (an assignment of two operands and one
    // operation): the size is divided between an index of one slot for every
    // `index_share` bytes and the store of the records.
    static constexpr std::size_t short_record_bytes = 112;
    static constexpr std::size_t index_share = 64;
    static constexpr std::uint32_t ways = 8;            // index slots per set
    static constexpr std::size_t set_bytes = 8 * ways;  // the least the index takes
    // What the index and the store take when first allocated; they double,
    // dropping their records, whenever a record would push an older one out,
    // up to the size set. An interpreter that runs a short script stays light.
    static constexpr std::size_t first_bytes = std::size_t(8) << 10;

    explicit yb_statement_cache(const yb_statement_generations& generations)
        : generations_(generations), bytes_(default_bytes), capacity_(first_bytes) {}
    yb_statement_cache(const yb_statement_cache&) = delete;
    yb_statement_cache& operator=(const yb_statement_cache&) = delete;

    // Sets the most bytes the index and the records may take (0 turns the
    // cache off) and empties the cache; the memory is allocated when first needed.
    void resize(std::size_t bytes) {
        folding_ = no_fold;
        sets_.reset();
        store_.reset();
        set_mask_ = 0;
        store_words_ = 0;
        bytes_ = bytes;
        capacity_ = bytes < first_bytes ? bytes : first_bytes;
        empty_store();
    }
    std::size_t size_bytes() const { return bytes_; }
    bool on() const { return bytes_ != 0; }
    // Forgets every record.
    void empty() {
        folding_ = no_fold;
        if (sets_ != nullptr) std::fill(sets_.get(), sets_.get() + set_mask_ + 1, index_set{});
        empty_store();
    }

    // The record of the statement that starts at `start` in the viewed
    // buffer, when it holds (the tables unchanged: their stamp as
    // current_stamp gave it) and its expressions nest within the limits from
    // the depth given; null otherwise. A chain of compiled statements takes
    // the stamp once, since none of them changes a table (no name is
    // created, no label or loop record added or dropped). A record whose
    // expressions nest runs while the stack limit allows what they took;
    // inside an expression (depth above 0), where the limit counts from an
    // outer level, only on the token path.
    const yb_compiled_statement* find(const void* view, std::int64_t start, std::int32_t depth,
                                      std::int32_t depth_limit, std::size_t stack_limit,
                                      std::uint64_t tables) const {
        const yb_compiled_statement* const entry = lookup(view, start);
        if (entry == nullptr || !entry->compiled() || entry->stamp != tables) return nullptr;
        return runs_within(*entry, depth, depth_limit, stack_limit) ? entry : nullptr;
    }
    // The effects of a record whose steps read or select elements (an
    // assignment, an IF, a FOR), from the values and elements its steps
    // gave: the elements are left selected as the token path leaves them,
    // and an assignment's value goes to its target.
    static void commit_with_elements(const yb_compiled_statement& entry, const yb_number (&values)[3],
                                     const yb_element_choices& elements);
    std::uint64_t current_stamp() const { return stamp(); }
    // How many times the cache has been emptied or resized: a record read
    // before host code ran is still there while this holds.
    std::uint64_t emptyings() const { return emptyings_; }
    // A typed record's run: its way out, its effects made as its handler
    // makes them; -1, with nothing changed, when the token path must run
    // it (an operand or the target of another class, a zero divisor, a way
    // out not recorded yet). Indexed by the record's shape; null for shape
    // 0, whose record the token path runs.
    using shape_run = int (*)(const yb_compiled_statement& entry, yb_ybasic& engine);
    static constexpr std::size_t shape_count = 182;
    // The shape of a number assignment of a host function's value (see
    // yb_ybasic::run_host_call), which the chain runs itself: its entry in
    // shape_runs is null.
    static constexpr std::uint8_t host_call_shape = shape_count - 1;
    // A host call record's arguments, computed by its steps before the call
    // step into `arguments`: the index of the call step, or -1 when the
    // token path must run it (an operand or the target of another class,
    // a zero divisor, no room under the memory budget for the call).
    static std::int32_t host_call_arguments(const yb_compiled_statement& entry, yb_number* arguments);
    static const std::array<shape_run, shape_count> shape_runs;
    // The shape a draft's record takes: its kind and its operands' classes
    // as the run that recorded it left them; 0 for none.
    static std::uint8_t shape_of(const yb_statement_draft& draft);
    // The typed shapes of number assignments, IFs and NEXTs; 0 for others.
    static std::uint8_t typed_shape_of(const yb_statement_draft& draft);
    // A chain assignment's own steps (see run_chain), into `out`: their
    // count; 0 when the draft is no chain.
    static std::uint32_t chain_steps(const yb_statement_draft& draft, yb_compiled_step* out);
    static bool is_chain_shape(std::uint8_t shape);
    // A FOR's effects, as its handler leaves them, from its start, limit
    // and step: the counter, the loop's limit and step, and the loop entered
    // with the host calls open now.
    static void enter_loop(const yb_compiled_statement& entry, const yb_number (&values)[3], std::uint32_t calls);
    // The value a way out leaves in found field `field` (operator,
    // function, scalar, array), which it wrote.
    static void* found_value(const yb_compiled_statement& entry, int way, int field) {
        const unsigned codes = entry.found_codes[way];
        const unsigned code = (codes >> (2 * field)) & 3u;
        if (code != 3) return code == 2 ? entry.target : nullptr;
        int before = 0;
        for (int f = 0; f < field; ++f) before += ((codes >> (2 * f)) & 3u) == 3 ? 1 : 0;
        return entry.found_after(way)[before].pointer;
    }

    // The way out a statement just took, whose next statement is not known:
    // the run loop tells where the next statement starts (fold_at) when it
    // reaches it over line ends and labels only, and forgets it (drop_fold)
    // when anything else comes first.
    void expect_fold(const yb_compiled_statement& entry, int way) {
        folding_ = place_of(entry);
        fold_way_ = way;
    }
    bool folding() const { return folding_ != no_fold; }
    // The record is still there: a record dropped from the store drops its fold.
    void fold_at(std::int64_t next) {
        record_at(folding_)->exit(fold_way_).set_next(next);
        folding_ = no_fold;
    }
    void drop_fold() { folding_ = no_fold; }
    // The link generation of a chain about to run with these tables: a
    // link holds while no record has been dropped or replaced and the
    // tables have not changed since it was made, which the generation
    // tells, since it moves on whenever either happens.
    std::uint32_t chain_links(std::uint64_t tables) {
        if (tables != links_tables_) {
            links_tables_ = tables;
            forget_links();
        }
        return links_generation_;
    }
    // The record a way out of `from` links to, while the link holds (made
    // in the generation given, which chain_links gave); null otherwise.
    const yb_compiled_statement* linked(const yb_compiled_statement& from, const yb_statement_exit& exit,
                                        std::uint32_t generation) const {
        return from.links_made == generation && exit.link != yb_statement_exit::no_link ? record_at(exit.link)
                                                                                        : nullptr;
    }
    // Links the way out to the record of its next statement, found by find
    // in this generation; the links of an older one are forgotten first.
    void link(const yb_compiled_statement& from, int way, const yb_compiled_statement& to,
              std::uint32_t generation) {
        yb_compiled_statement& entry = *record_at(place_of(from));
        if (entry.links_made != generation) {
            for (int w = 0; w < entry.exit_count(); ++w) entry.exit(w).link = yb_statement_exit::no_link;
            entry.links_made = generation;
        }
        entry.exit(way).link = place_of(to);
    }
    // The limits allow the record to run, from the nesting depth given (see find).
    static bool runs_within(const yb_compiled_statement& entry, std::int32_t depth, std::int32_t depth_limit,
                            std::size_t stack_limit) {
        if (std::int64_t(depth) + entry.depth > depth_limit) return false;
        return entry.depth == 0 || stack_limit == 0 || (depth == 0 && entry.stack_span() <= stack_limit);
    }

private:
    // The recorder fills the drafts the cache stores.
    friend class yb_statement_recorder;

    // A set of index slots: a tag of each record's key (0: free) and where
    // the record starts in the store, in words.
    struct alignas(set_bytes) index_set {
        std::uint32_t tags[ways] = {};
        std::uint32_t places[ways] = {};
    };
    static_assert(sizeof(index_set) == set_bytes, "a set takes a cache line");
    // A key's tag and its two sets: a record goes into the first with a
    // free slot, so that sets rarely overflow while the store has room.
    struct key_hash {
        std::uint32_t sets[2];
        std::uint32_t tag;
    };
    key_hash hash(const void* buffer, std::int64_t start) const {
        // A multiplication spreads the position's bits upwards: the sets are
        // taken from the product's upper half, where statements a power of
        // two apart spread over all of them, and the tag from its lower half,
        // which differs for any two positions less than 4 GiB apart.
        const std::uint64_t x =
            (static_cast<std::uint64_t>(start) ^
             (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(buffer)) * 0x9E3779B97F4A7C15ull)) *
            0xD6E8FEB86659FD93ull;
        const std::uint32_t first = static_cast<std::uint32_t>(x >> 32) & set_mask_;
        const std::uint32_t second = (first ^ (static_cast<std::uint32_t>(x >> 48) | 1u)) & set_mask_;
        return {{first, second}, static_cast<std::uint32_t>(x) | 1u};
    }
    yb_compiled_statement* record_at(std::uint32_t place) const {
        return std::launder(reinterpret_cast<yb_compiled_statement*>(store_.get() + 8 * std::size_t(place)));
    }
    std::uint32_t place_of(const yb_compiled_statement& entry) const {
        return static_cast<std::uint32_t>((entry.bytes() - store_.get()) / 8);
    }
    // The record of the key in this set, or null.
    const yb_compiled_statement* lookup_in(std::uint32_t set_index, std::uint32_t tag, const void* buffer,
                                           std::int64_t start) const {
        const index_set& set = sets_[set_index];
        for (std::uint32_t way = 0; way < ways; ++way) {
            if (set.tags[way] != tag) continue;
            const yb_compiled_statement* const entry = record_at(set.places[way]);
            if (entry->start == start && entry->buffer == buffer) return entry;
        }
        return nullptr;
    }
    // The last key looked up is remembered until the index changes: a
    // statement the run loop did not find is looked up again as the token
    // path records it.
    const yb_compiled_statement* lookup(const void* buffer, std::int64_t start) const {
        if (buffer == memo_buffer_ && start == memo_start_) return memo_entry_;
        if (sets_ == nullptr) return nullptr;
        const key_hash h = hash(buffer, start);
        const yb_compiled_statement* entry = lookup_in(h.sets[0], h.tag, buffer, start);
        if (entry == nullptr) entry = lookup_in(h.sets[1], h.tag, buffer, start);
        memo_buffer_ = buffer;
        memo_start_ = start;
        memo_entry_ = entry;
        return entry;
    }
    void forget_lookup() { memo_buffer_ = nullptr; }
    // Every link made so far stops holding.
    void forget_links();
    // Allocates the index and the store when first needed; false when the
    // size leaves no room or the memory is not there (the size is then 0).
    bool ready() { return sets_ != nullptr || allocate(); }
    bool allocate();
    void empty_store() {
        ++emptyings_;
        forget_lookup();
        head_ = 0;
        tail_ = 0;
        used_ = 0;
    }
    // Room for a record of `words` words at the head of the store, the
    // oldest records dropped to make it; null when the store is smaller.
    unsigned char* make_room(std::uint32_t words);
    void drop_oldest();
    // The index and the store at twice the size (at most the size set), empty.
    void grow();
    // Stores the draft as the record of its key, in place of any other:
    // compiled, with its ways out, when `taken` (the way out just taken) is
    // given; else only the key and the verdict. Null when the store is too
    // small for it.
    const yb_compiled_statement* store(const yb_statement_draft& draft, const yb_exit_draft* taken);
    // A record's way out as a draft holds it.
    static yb_exit_draft draft_of(const yb_compiled_statement& entry, int way);

    std::uint64_t stamp() const {
        return *generations_.lookups.functions + *generations_.lookups.scalars + *generations_.lookups.arrays +
               *generations_.labels + *generations_.for_loops;
    }

    yb_statement_generations generations_;
    std::size_t bytes_;
    std::size_t capacity_;  // what the index and the store take now (allocated or to be), at most bytes_
    // The index, set_mask_ + 1 sets, and the store: a ring of records laid
    // one after another, the oldest at tail_, the next one made at head_,
    // used_ words taken (gaps included).
    std::unique_ptr<index_set[]> sets_;
    std::unique_ptr<unsigned char[]> store_;
    std::uint32_t set_mask_ = 0;
    std::uint32_t store_words_ = 0;
    std::uint32_t head_ = 0;
    std::uint32_t tail_ = 0;
    std::uint32_t used_ = 0;
    std::uint32_t victim_ = 0;  // turns over the ways a full set gives up
    // The generation links are made in (see chain_links), and the tables
    // it was taken with.
    std::uint32_t links_generation_ = 1;
    std::uint64_t links_tables_ = 0;
    // The last lookup (see lookup); no buffer: none.
    mutable const void* memo_buffer_ = nullptr;
    mutable std::int64_t memo_start_ = 0;
    mutable const yb_compiled_statement* memo_entry_ = nullptr;
    // The way out waiting for its next statement (see expect_fold): its
    // record's place in the store.
    static constexpr std::uint32_t no_fold = UINT32_MAX;
    std::uint32_t folding_ = no_fold;
    int fold_way_ = 0;
    std::uint64_t emptyings_ = 0;
};

}  // namespace yb_charspace

#endif
