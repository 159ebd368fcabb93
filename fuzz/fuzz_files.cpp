// Runs a program from the fuzzer's input as fuzz_run does, but lets OPEN and
// KILL through for a few plain file names, so that the file statements, the
// file table and the encodings are exercised too. Everything happens in a
// folder of the process's own, emptied and filled with three data files
// before every input; a run stops once its files hold more than 2 MB.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "fuzz/bounded_run.h"
#include "fuzz/program_generator.h"

namespace fs = std::filesystem;
using namespace yb_charspace;

namespace {

// "fz" and up to six lower-case letters or digits: a name in the folder.
bool safe_name_literal(const yb_parse_context& context) {
    if (context.kind != TK_STRING || context.text.length < 5) return false;
    const std::uint32_t inner = context.text.length - 3;  // without quotes and NUL
    const char* name = context.text.data + 1;
    if (inner > 8 || name[0] != 'f' || name[1] != 'z') return false;
    for (std::uint32_t i = 2; i < inner; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

bool ends_statement(std::int32_t kind) {
    return kind == TK_END_OF_LINE || kind == TK_END_OF_TEXT || kind == TK_OPERATOR_NAME || kind == TK_BREAKPOINT;
}

// OPEN must name its file by a safe literal followed by FOR; KILL must list
// safe literals only. Anything else is refused with error 38.
struct file_sandbox : yb_functor_break_base {
    void before_operator(yb_ybasic* engine) override {
        yb_parse_context& program = engine->program_context;
        const bool open = token_is(program, "OPEN");
        bool allowed = true;
        program.get_token();
        if (open) {
            allowed = safe_name_literal(program) && program.get_token() == TK_OPERATOR_NAME &&
                      token_is(program, "FOR");
        } else {
            for (;;) {
                if (!safe_name_literal(program)) {
                    allowed = false;
                    break;
                }
                const std::int32_t next = program.get_token();
                if (ends_statement(next)) break;
                if (next != TK_COMMA) {
                    allowed = false;
                    break;
                }
                program.get_token();
            }
        }
        program.seek_to(engine->stop_position);
        if (!allowed) throw_error(err_file_not_open);
    }
    void after_operator(yb_ybasic*) override {}
};

bool files_small() {
    std::uintmax_t total = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::current_path(), error))
        if (entry.is_regular_file(error)) total += entry.file_size(error);
    return total <= (2u << 20);
}

void write_bytes(const char* name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void fresh_folder() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::current_path(), error))
        fs::remove_all(entry.path(), error);
    write_bytes("fza", "1,2.5,'text'\n-7\n");
    write_bytes("fzb", std::string("\xff\xfe"
                                   "1\0,\0"
                                   "2\0\n\0",
                                   10));
    write_bytes("fzc", std::string("\xff\x00\x80'open", 8));
}

fs::path& folder() {
    static fs::path path;
    return path;
}

}  // namespace

// The process works in its folder from here on: name the corpus and the
// artifact prefix by absolute paths. The folder goes when the process ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder() = fs::current_path() / ("fuzz-files-" + std::to_string(getpid()));
    fs::create_directories(folder());
    fs::current_path(folder());
    std::atexit([] {
        std::error_code error;
        fs::current_path(folder().parent_path(), error);
        fs::remove_all(folder(), error);
    });
    return 0;
}

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

// Half byte-level mutation, half programs from the grammar (program_generator.h).
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
    return yb_program_generator::mutate(data, size, max_size, seed, LLVMFuzzerMutate);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static file_sandbox sandbox;
    fresh_folder();
    yb_bounded_run::run(std::string(reinterpret_cast<const char*>(data), size), &sandbox, files_small);
    return 0;
}
