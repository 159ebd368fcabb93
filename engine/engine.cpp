// The engine object: construction with its statement table and built-in
// functions, reset of the program state (by the host, or by STOP and END,
// which keep the loaded programs and bindings), the statement lookup, break
// flags and functors, and the attachment of the program stream.
#include "engine/yb_engine.h"
#include "values/yb_value_allocator.h"

#include <algorithm>

// The token cache's size in a new engine; a build may change it (the test
// suite runs once with the cache off).
#ifndef YBASIC_TOKEN_CACHE_DEFAULT
#define YBASIC_TOKEN_CACHE_DEFAULT (std::size_t(1) << 20)
#endif
// The same for the compiled-statement cache.
#ifndef YBASIC_STATEMENT_CACHE_DEFAULT
#define YBASIC_STATEMENT_CACHE_DEFAULT (std::size_t(256) << 10)
#endif

namespace yb_charspace {

yb_functor_break_base::~yb_functor_break_base() = default;

namespace {

struct yb_operator_index {
    std::uint8_t slots[16][256] = {};
    yb_operator_index() {
        for (int i = 0; i < operator_count; ++i) {
            const yb_text_view keyword = statement_definitions[i].keyword;
            std::uint8_t& slot = slots[keyword.length][static_cast<unsigned char>(keyword.data[0])];
            if (slot == 0) slot = static_cast<std::uint8_t>(i + 1);
        }
    }
};

// Built once, by the first engine of any thread.
const yb_operator_index& shared_operator_index() {
    static const yb_operator_index index;
    return index;
}

}  // namespace

yb_ybasic::yb_ybasic(std::ostream* out, std::istream* in)
    : scalars(name_table_buckets, light_table_buckets),
      arrays(name_table_buckets, light_table_buckets),
      functions(name_table_buckets, light_table_buckets),
      labels(name_table_buckets, light_table_buckets),
      for_loops(name_table_buckets, light_table_buckets),
      files(name_table_buckets, light_table_buckets),
      program_context(nullptr, this),
      input_context(in, this),
      file_input_context(nullptr, this),
      data_context(nullptr, this),
      token_cache_({&functions.generation, &scalars.generation, &arrays.generation}),
      statement_cache_({{&functions.generation, &scalars.generation, &arrays.generation},
                        &labels.generation,
                        &for_loops.generation}) {
    for (int i = 0; i < operator_count; ++i) {
        operators[i].keyword = statement_definitions[i].keyword;
        operators[i].handler = statement_definitions[i].handler;
    }
    operator_index = shared_operator_index().slots;
    // Entry 22 and after stay cleared: the empty keyword ends every lookup.
    // A failed registration leaves the ones made to the table's destructor.
    register_builtins(*this);
    // Answers and DATA items read back the numbers PRINT writes.
    for (yb_parse_context* context : {&input_context, &file_input_context, &data_context})
        context->reads_written_numbers = true;
    output.set_output_stream(out);
    step_mode = 0;
    set_token_cache_size(YBASIC_TOKEN_CACHE_DEFAULT);
    set_statement_cache_size(YBASIC_STATEMENT_CACHE_DEFAULT);
}

yb_ybasic::~yb_ybasic() {
    {
        // Registrations are the host's, never charged.
        const yb_meter_scope uncharged(nullptr);
        functions.clear();
    }
    call_in_.bindings.clear();
    discard_program_state(false);
}

void yb_ybasic::reset() {
    yb_busy_guard busy(*this);
    call_in_.bindings.clear();
    discard_program_state(false);
    call_in_.host_frames.clear();
    set_host_return_floor();
    call_in_.resume.reset();
    // The texts the engine owns go now; the program context must not read
    // on in one of them.
    std::istream* attached = get_program_stream();
    for (const yb_loaded_program& program : call_in_.programs)
        if (program.owned != nullptr && program.owned.get() == attached)
            program_context.reader.set_input_stream(nullptr);
    // With it goes its line table: another stream may be made at its address.
    keep_line_tables([](const std::istream*) { return false; });
    call_in_.programs.clear();
    call_in_.programs_discarded = false;
}

template <class Kept>
void yb_ybasic::keep_line_tables(Kept kept) {
    line_tables_.keep(program_context.reader.stream, kept);
}

void yb_ybasic::discard_program_state(bool by_program) {
    const yb_meter_scope charged = metered();
    token_cache_.empty();
    statement_cache_.empty();
    paused.clear();
    labels.clear();
    for_loops.clear();
    gosub_stack.clear();
    data_text.reset();
    data_marks.clear();
    limits_.data_text_charge = 0;
    // READ and RESTORE must not reach the discarded text before the next load.
    data_context.reader.set_input_stream(nullptr);
    scalars.clear();
    // STOP and END in a run free large arrays a block at a time, as a DIM
    // that replaces one does; a host's reset frees everything.
    discard_arrays(by_program && run_.running);
    // The contexts' last lookups named variables that are gone: they name
    // none now, rather than freed memory a host could read.
    for (yb_parse_context* context : {&program_context, &input_context, &file_input_context, &data_context}) {
        context->found_scalar = nullptr;
        context->found_array = nullptr;
    }
    files.clear();
    // END and STOP reset with the program stream still attached; its line
    // table stays for the report of where they stopped, and so do those of
    // the programs they keep loaded, which restart and call read again.
    if (by_program)
        keep_line_tables([this](const std::istream* source) {
            return std::any_of(call_in_.programs.begin(), call_in_.programs.end(),
                               [source](const yb_loaded_program& program) { return program.stream == source; });
        });
    else
        keep_line_tables([](const std::istream*) { return false; });
    // The numbers freed above are not kept on this thread's free list, and a
    // charge that outlived its block (a value the host made and stored
    // itself) is not carried into the next program.
    empty_value_blocks();
    // Arrays a stop request left half freed stay charged (with any charge
    // that outlived its block, dropped at the next emptying), and so do the
    // texts the engine keeps for programs that stay loaded.
    if (limits_.released_arrays.empty()) limits_.meter.in_use = by_program ? limits_.kept_text_charge : 0;
    if (!by_program) limits_.kept_text_charge = 0;
    // The GOSUB records under the open routines are gone: their RETURN now
    // comes back to the host from the empty stack.
    for (yb_host_frame& frame : call_in_.host_frames) frame.gosub_floor = 0;
    if (call_in_.resume) call_in_.resume->gosub_floor = 0;
    call_in_.execute_floor = 0;
    set_host_return_floor();
    // Charged anew, after the meter was emptied.
    for (const yb_binding& binding : call_in_.bindings) attach_binding(binding);
    if (by_program && !call_in_.programs.empty()) call_in_.programs_discarded = true;
}

bool yb_ybasic::set_break_mode(const char* keyword, std::int32_t before, std::int32_t after) {
    yb_operator_entry* entry = find_operator(c_text_view(keyword));
    if (entry == nullptr) return false;
    entry->break_before = before;
    entry->break_after = after;
    return true;
}

bool yb_ybasic::set_break_functor(const char* keyword, yb_functor_break_base* functor) {
    yb_operator_entry* entry = find_operator(c_text_view(keyword));
    if (entry == nullptr) return false;
    entry->functor = functor;
    return true;
}

bool yb_ybasic::input_reads_file() {
    // The token after the keyword; the statement reads it again.
    program_context.get_token();
    const bool from_file = program_context.kind == TK_HASH;
    program_context.seek_to(stop_position);
    return from_file;
}

void yb_ybasic::set_program_stream(std::istream* program) {
    token_cache_.empty();
    statement_cache_.empty();
    call_in_.resume.reset();
    fault_ = {};
    program_context.reader.set_input_stream(program);
}

void yb_ybasic::set_token_cache_size(std::size_t bytes) {
    token_cache_.resize(bytes);
    program_context.cache = bytes != 0 ? &token_cache_ : nullptr;
}

std::size_t yb_ybasic::token_cache_size() const { return token_cache_.size_bytes(); }

void yb_ybasic::set_statement_cache_size(std::size_t bytes) {
    statement_recorder_.abandon(program_context);
    statement_cache_.resize(bytes);
}

std::size_t yb_ybasic::statement_cache_size() const { return statement_cache_.size_bytes(); }

std::istream* yb_ybasic::get_program_stream() {
    std::istream* stream = nullptr;
    program_context.reader.get_input_stream(stream);
    return stream;
}

}  // namespace yb_charspace
