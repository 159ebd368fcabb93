// The engine object: construction with its statement table and built-in
// functions, reset of the program state, the statement lookup, break flags and
// functors, and the attachment of the program stream.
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

yb_ybasic::yb_ybasic(std::ostream* out, std::istream* in)
    : scalars(name_table_buckets),
      arrays(name_table_buckets),
      functions(name_table_buckets),
      labels(name_table_buckets),
      for_loops(name_table_buckets),
      files(name_table_buckets),
      program_context(nullptr, this),
      input_context(in, this),
      file_input_context(nullptr, this),
      data_context(nullptr, this),
      token_cache_({&functions.generation, &scalars.generation, &arrays.generation}),
      statement_cache_({{&functions.generation, &scalars.generation, &arrays.generation}, &labels.generation,
                        &for_loops.generation}) {
    for (int i = 0; i < operator_count; ++i) {
        operators[i].keyword = statement_definitions[i].keyword;
        operators[i].handler = statement_definitions[i].handler;
        const yb_text_view keyword = operators[i].keyword;
        std::uint8_t& slot =
            operator_index[keyword.length][static_cast<unsigned char>(keyword.data[0])];
        if (slot == 0) slot = static_cast<std::uint8_t>(i + 1);
    }
    // Entry 22 and after stay cleared: the empty keyword ends every lookup.
    // A failed registration leaves the ones made to the table's destructor.
    register_builtins(*this);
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
    reset();
}

void yb_ybasic::reset() {
    const yb_meter_scope charged = metered();
    token_cache_.empty();
    statement_cache_.empty();
    labels.clear();
    for_loops.clear();
    gosub_stack.clear();
    data_text.reset();
    data_text_charge_ = 0;
    // READ and RESTORE must not reach the discarded text before the next load.
    data_context.reader.set_input_stream(nullptr);
    scalars.clear();
    arrays.clear();
    files.clear();
    // END and STOP reset with the program stream still attached; its line
    // table stays for the report of where they stopped.
    const std::istream* attached = program_context.reader.stream;
    line_tables_.erase(std::remove_if(line_tables_.begin(), line_tables_.end(),
                                      [&](const yb_line_table& table) { return table.source() != attached; }),
                       line_tables_.end());
    // The numbers freed above are not kept on this thread's free list, and a
    // charge that outlived its block (a value the host made and stored
    // itself) is not carried into the next program.
    empty_value_blocks();
    meter_.in_use = 0;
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

void yb_ybasic::set_program_stream(std::istream* program) {
    token_cache_.empty();
    statement_cache_.empty();
    fault_ = {};
    program_context.reader.set_input_stream(program);
}

void yb_ybasic::set_token_cache_size(std::size_t bytes) {
    token_cache_.resize(bytes);
    program_context.cache = bytes != 0 ? &token_cache_ : nullptr;
}

std::size_t yb_ybasic::token_cache_size() const { return token_cache_.size_bytes(); }

void yb_ybasic::set_statement_cache_size(std::size_t bytes) {
    statement_cache_.abandon(program_context);
    statement_cache_.resize(bytes);
}

std::size_t yb_ybasic::statement_cache_size() const { return statement_cache_.size_bytes(); }

std::istream* yb_ybasic::get_program_stream() {
    std::istream* stream = nullptr;
    program_context.reader.get_input_stream(stream);
    return stream;
}

}  // namespace yb_charspace
