// Failures injected into a running engine: a stream buffer that fails its
// Nth operation (a read, a write, a seek, a position read, a flush) stands in
// for the program stream, the console input, the output stream and every data
// file, and a replaced global operator new fails the Nth allocation. Each
// sweep runs a few programs that together use every statement once for every
// N, and checks that each run completes or ends in a clear engine error,
// leaves nothing allocated, and that a file holds every byte written to it
// before the failure. This executable replaces operator new for the whole
// process (counting_allocator.h), so it has a test binary of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <ybasic/ybasic.h>

#include "storage/yb_name_table.h"
#include "test_support.h"

#include "counting_allocator.h"

using namespace yb_charspace;

namespace {

// --- the failing stream buffer ------------------------------------------------------

// Which operations a plan counts, and from which one on they fail. A failed
// read throws, as a file buffer does when the system refuses a read (a read
// that returns end of stream is only a shorter stream); a failed write, seek,
// position read or flush returns the failure value, or throws too when the
// plan says so. From the failing operation on every operation fails, as on a
// full or vanished device.
struct fault_plan {
    long long fail_at = 0;  // 1-based; 0 never
    long long operations = 0;
    bool failed = false;
    bool write_failed_first = false;  // the first failing operation wrote or flushed
    bool throws = false;              // every failing operation throws, as some buffers do

    bool fails(bool writes = false) {
        ++operations;
        if (!failed && fail_at != 0 && operations >= fail_at) {
            failed = true;
            write_failed_first = writes;
        }
        return failed;
    }
};

// Unbuffered: every byte passes to the wrapped buffer at once, so what the
// wrapped buffer holds is exactly what was accepted.
class failing_buffer final : public std::streambuf {
public:
    // Only a buffer that records keeps the bytes it passes on.
    failing_buffer(std::streambuf* inner, fault_plan& plan, bool records = false)
        : inner_(inner), plan_(plan), records_(records) {}

    // The bytes the wrapped buffer accepted through this one, when it records.
    const std::string& accepted() const { return accepted_; }

protected:
    int_type underflow() override {
        read_check();
        return inner_->sgetc();
    }
    int_type uflow() override {
        read_check();
        return inner_->sbumpc();
    }
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        read_check();
        return inner_->sgetn(s, n);
    }
    int_type pbackfail(int_type) override {
        if (failure(false)) return traits_type::eof();
        return inner_->sungetc();
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (failure(true)) return traits_type::eof();
        const int_type put = inner_->sputc(traits_type::to_char_type(c));
        if (records_ && !traits_type::eq_int_type(put, traits_type::eof()))
            accepted_.push_back(traits_type::to_char_type(c));
        return put;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (failure(true)) return 0;
        const std::streamsize put = inner_->sputn(s, n);
        if (records_) accepted_.append(s, static_cast<std::size_t>(put));
        return put;
    }
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override {
        if (failure(false)) return pos_type(off_type(-1));
        return inner_->pubseekoff(off, dir, which);
    }
    pos_type seekpos(pos_type pos, std::ios::openmode which) override {
        if (failure(false)) return pos_type(off_type(-1));
        return inner_->pubseekpos(pos, which);
    }
    int sync() override {
        if (failure(true)) return -1;
        return inner_->pubsync();
    }

private:
    void read_check() {
        if (plan_.fails()) throw std::ios_base::failure("injected read failure");
    }
    bool failure(bool writes) {
        if (!plan_.fails(writes)) return false;
        if (plan_.throws) throw std::ios_base::failure("injected failure");
        return true;
    }

    std::streambuf* inner_;
    fault_plan& plan_;
    bool records_;
    std::string accepted_;
};

// An output buffer of fixed room that allocates nothing, so that a run's
// allocations are the engine's alone.
class fixed_buffer final : public std::streambuf {
public:
    fixed_buffer() { setp(room_, room_ + sizeof room_); }
    std::string text() const { return std::string(pbase(), pptr()); }
    std::size_t size() const { return static_cast<std::size_t>(pptr() - pbase()); }

private:
    char room_[1 << 15];
};

// --- the programs -----------------------------------------------------------------

// A folder of its own for each test: the tests may run at the same time.
std::filesystem::path scratch_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    for (char& c : name)
        if (c == '/') c = '_';
    std::filesystem::path dir = std::filesystem::path(YB_SCRATCH_DIR) / "fault_injection" / name;
    std::filesystem::create_directories(dir);
    return dir;
}

std::string file_in_scratch(const char* name) { return (scratch_dir() / name).string(); }

struct program {
    const char* name;
    std::string text;
    std::string input;               // what INPUT reads
    std::vector<std::string> files;  // files left behind, checked after each run
};

// Two hundred numbered lines: buckets of the label table grow crowded and
// its index is built while the program loads. An array of the same name is
// made again, so the array table replaces one.
std::string many_labels() {
    std::string text = "N = 0\n";
    for (int line = 1000; line < 1200; ++line) text += std::to_string(line) + " N = N + 1\n";
    text +=
        "IF N < 400 THEN GOTO 1100\n"
        "DIM A(2)\n"
        "DIM A(3)\n"
        "A(3) = N\n"
        "PRINT A(3)\n";
    return text;
}

// Together they run every statement and a call of a built-in function as a
// statement; between them they read the program, the input, DATA and files.
std::vector<program> programs() {
    const std::string kept = file_in_scratch("kept.txt");
    const std::string scratch = file_in_scratch("scratch.txt");
    return {
        {"control_flow",
         "REM jumps, loops, blocks, DATA and console input\n"
         "RANDOMIZE\n"
         "LET A = 1\n"
         "DIM B%(3, 2)\n"
         "FOR I% = 1 TO 3 STEP 1\n"
         "  B%(I%, 1) = I% * 2\n"
         "NEXT I%\n"
         "GOSUB SHOW\n"
         "READ N$, V\n"
         "RESTORE\n"
         "READ M$\n"
         "INPUT X, Y$\n"
         "IF X > 1 THEN\n"
         "  PRINT 'big'; X\n"
         "ELSE\n"
         "  PRINT 'small'\n"
         "ENDIF\n"
         "IF Y$ = 'yes' THEN PRINT Y$, N$; M$; V\n"
         "RND()\n"
         "GOTO DONE\n"
         "PRINT 'skipped'\n"
         "SHOW: PRINT B%(2, 1); A + 0.5\n"
         "RETURN\n"
         "DONE: PRINT 'done'\n"
         "STOP\n"
         "PRINT 'after stop'\n"
         "END\n"
         "DATA 'item', 2.5\n",
         "3, 'yes'\n",
         {}},
        {"many_labels", many_labels(), "", {}},
        {"files",
         "REM a file written and read back, a number opened twice, a file deleted\n"
         "OPEN '" +
             kept +
             "' FOR OUTPUT AS FILE #1\n"
             "FOR I% = 1 TO 12\n"
             "  PRINT #1; I%; ','; I% * I%; ',\"line\"'\n"
             "NEXT I%\n"
             "CLOSE #1\n"
             "OPEN '" +
             kept +
             "' FOR INPUT AS FILE #2\n"
             "T% = 0\n"
             "FOR I% = 1 TO 12\n"
             "  INPUT #2, A%, B%, C$\n"
             "  T% = T% + B%\n"
             "NEXT I%\n"
             "CLOSE\n"
             "PRINT 'sum'; T%; C$\n"
             "OPEN '" +
             scratch +
             "' FOR OUTPUT AS FILE #3\n"
             "OPEN '" +
             scratch +
             "' FOR OUTPUT AS FILE #3\n"
             "PRINT #3; 'gone'\n"
             "CLOSE #3\n"
             "KILL '" +
             scratch +
             "'\n"
             "END\n",
         "",
         {kept}},
    };
}

// --- one run ----------------------------------------------------------------------

enum class fault_target { program, input, output, files, memory };

// How a failing operation other than a read fails.
enum class failure_style { failure_value, exception };

const char* target_name(fault_target target) {
    switch (target) {
        case fault_target::program: return "program";
        case fault_target::input: return "input";
        case fault_target::output: return "output";
        case fault_target::files: return "files";
        case fault_target::memory: return "memory";
    }
    return "?";
}

// Puts a failing buffer in front of every data file OPEN opens.
class file_interposer final : public yb_functor_break_base {
public:
    explicit file_interposer(fault_plan& plan) : plan_(plan) {}
    void before_operator(yb_ybasic*) override {}
    void after_operator(yb_ybasic* engine) override {
        engine->files.for_each([&](yb_file_base* file) {
            std::ios* stream = nullptr;
            auto* out = dynamic_cast<yb_output_file*>(file);
            if (out != nullptr) stream = &out->file;
            if (auto* in = dynamic_cast<yb_input_file*>(file)) stream = &in->file;
            if (stream == nullptr || dynamic_cast<failing_buffer*>(stream->rdbuf()) != nullptr) return;
            buffers.push_back(std::make_unique<failing_buffer>(stream->rdbuf(), plan_, true));
            if (out != nullptr && first_writer == nullptr) first_writer = buffers.back().get();
            stream->rdbuf(buffers.back().get());
        });
    }
    // They outlive the engine, which closes its files as it goes.
    std::vector<std::unique_ptr<failing_buffer>> buffers;
    // In front of the first file opened FOR OUTPUT.
    const failing_buffer* first_writer = nullptr;

private:
    fault_plan& plan_;
};

struct run_result {
    enum ending { completed, engine_error, out_of_memory, foreign_exception } how = completed;
    std::string foreign;    // what a foreign exception said
    std::int32_t code = 0;  // the stop code or the error code
    std::string output;
    long long operations = 0;  // stream operations, or allocations, counted
    bool fault_hit = false;
    bool write_failed_first = false;
    long long leaked = 0;            // blocks still allocated once the engine is gone
    std::vector<std::string> files;  // the content of each of the program's files
    // The first output file holds every byte its stream accepted.
    bool first_file_kept = true;
    // After a failed allocation: how and with what output the engine ran the
    // program again (the stop code, or minus the error code).
    std::int32_t rerun_code = 0;
    std::string rerun_output;
};

StopCode run_to_end(yb_ybasic& engine) {
    StopCode stop;
    do stop = engine.run();
    while (stop != ENDFILEEND && stop != ENDOPERATORDETECT && stop != NOLOADEND);
    return stop;
}

// Runs the program to its end with the Nth operation of the target failing
// (n = 0: nothing fails).
run_result run_once(const program& p, fault_target target, long long n,
                    failure_style style = failure_style::failure_value) {
    for (const auto& path : p.files) std::remove(path.c_str());
    run_result result;
    fault_plan plan;
    plan.throws = style == failure_style::exception;
    plan.fail_at = target == fault_target::memory ? 0 : n;
    std::stringbuf program_text(p.text, std::ios::in);
    std::stringbuf input_text(p.input, std::ios::in);
    fixed_buffer output_text;
    failing_buffer program_fault(&program_text, plan);
    failing_buffer input_fault(&input_text, plan);
    failing_buffer output_fault(&output_text, plan);
    file_interposer interposer(plan);
    auto chosen = [&](fault_target t, failing_buffer& fault, std::streambuf& plain) -> std::streambuf* {
        if (target == t) return &fault;
        return &plain;
    };
    std::istream program_stream(chosen(fault_target::program, program_fault, program_text));
    std::istream input_stream(chosen(fault_target::input, input_fault, input_text));
    std::ostream output_stream(chosen(fault_target::output, output_fault, output_text));
    interposer.buffers.reserve(8);

    // What the run wrote; the rest of the output is the run after reset.
    std::size_t first_output = std::string::npos;
    const long long live_before = live_allocations;
    {
        allocation_failure allocation(target == fault_target::memory ? n : 0);
        std::unique_ptr<yb_ybasic> engine;
        try {
            engine = std::make_unique<yb_ybasic>(&output_stream, &input_stream);
            if (target == fault_target::files) engine->set_break_functor("OPEN", &interposer);
            engine->load(&program_stream);
            result.code = run_to_end(*engine);
        } catch (const yb_err& error) {
            result.how = run_result::engine_error;
            result.code = error.code();
        } catch (const std::bad_alloc&) {
            result.how = run_result::out_of_memory;
        } catch (const std::exception& other) {
            result.how = run_result::foreign_exception;
            result.foreign = other.what();
        }
        // An engine whose allocation failed is whole: reset, it loads and
        // runs the program again as a fresh one does.
        if (target == fault_target::memory && engine != nullptr && result.how != run_result::completed) {
            first_output = output_text.size();
            std::istringstream again(p.text);
            input_text.pubseekpos(0, std::ios::in);
            try {
                engine->reset();
                engine->load(&again);
                result.rerun_code = run_to_end(*engine);
            } catch (const yb_err& error) {
                result.rerun_code = -error.code();
            }
            engine.reset();
        }
        engine.reset();
        if (target == fault_target::memory) {
            result.operations = allocations_seen;
            result.fault_hit = n != 0 && n <= allocations_seen;
        } else {
            result.operations = plan.operations;
            result.fault_hit = plan.failed;
            result.write_failed_first = plan.write_failed_first;
        }
    }
    if (interposer.first_writer != nullptr)
        result.first_file_kept = yb_test::read_file(p.files.at(0)) == interposer.first_writer->accepted();
    interposer.buffers.clear();
    result.leaked = live_allocations - live_before;
    const std::string output = output_text.text();
    result.output = output.substr(0, first_output);
    if (first_output != std::string::npos) result.rerun_output = output.substr(first_output);
    for (const auto& path : p.files) {
        result.files.push_back(yb_test::read_file(path));
        std::remove(path.c_str());
    }
    return result;
}

std::string describe(const run_result& r) {
    std::ostringstream text;
    const char* how[] = {"completed, stop code ", "error ", "out of memory ", "exception "};
    text << how[r.how] << r.code << ' ' << r.foreign << ", output:\n" << r.output;
    return text.str();
}

// --- the sweeps -------------------------------------------------------------------

// A sweep fails every N from 1 to this bound and, past it, about 300 points
// spread evenly up to the run's last operation, so that the sweeps of the
// program stream (one run per byte read) stay short in a sanitizer build.
constexpr long long every_n_up_to = 1000;

std::vector<long long> sweep_points(long long total) {
    std::vector<long long> points;
    const long long dense = total < every_n_up_to ? total : every_n_up_to;
    for (long long n = 1; n <= dense; ++n) points.push_back(n);
    if (total > dense) {
        const long long stride = (total - dense) / 300 + 1;
        for (long long n = dense + stride; n <= total; n += stride) points.push_back(n);
        points.push_back(total);
    }
    return points;
}

bool error_allowed(fault_target target, std::int32_t code) {
    if (target == fault_target::memory) return code == err_too_long_name || code == err_dimension_too_big;
    return code == err_read_input || code == err_write_output;
}

struct sweep_case {
    fault_target target;
    std::size_t program;
    failure_style style = failure_style::failure_value;
};

class fault_sweep : public ::testing::TestWithParam<sweep_case> {};

TEST_P(fault_sweep, every_failure_ends_cleanly_and_keeps_what_was_written) {
    const fault_target target = GetParam().target;
    const failure_style style = GetParam().style;
    const program p = programs()[GetParam().program];
    // Warms the value allocator's cache up and gives what a run without a
    // fault counts and writes.
    run_once(p, target, 0);
    const run_result reference = run_once(p, target, 0);
    ASSERT_EQ(reference.how, run_result::completed) << describe(reference);
    ASSERT_EQ(reference.leaked, 0);
    ASSERT_GT(reference.operations, 0);
    RecordProperty("operations", std::to_string(reference.operations));

    for (long long n : sweep_points(reference.operations)) {
        const run_result r = run_once(p, target, n, style);
        SCOPED_TRACE(std::string(p.name) + ", " + target_name(target) + " failing at operation " +
                     std::to_string(n) + " of " + std::to_string(reference.operations) + ": " + describe(r));
        ASSERT_TRUE(r.fault_hit);
        if (r.how == run_result::engine_error) {
            EXPECT_TRUE(error_allowed(target, r.code));
        }
        if (r.how == run_result::out_of_memory) {
            EXPECT_EQ(target, fault_target::memory);
        }
        EXPECT_NE(r.how, run_result::foreign_exception);
        EXPECT_EQ(r.leaked, 0) << "blocks left allocated";
        if (r.rerun_code != 0) {
            EXPECT_EQ(r.rerun_code, reference.code) << "the run after reset";
            EXPECT_EQ(r.rerun_output, reference.output) << "the run after reset";
        }
        // A run that completes although a read, seek or position read failed
        // has missed the failure unless it came after the last statement
        // had run. A failed write or flush that is not noticed only loses
        // output.
        if (r.how == run_result::completed && target != fault_target::memory && !r.write_failed_first) {
            EXPECT_EQ(r.output, reference.output) << "a failed read went unnoticed";
        }
        // What reached the output or a file before the failure is the start
        // of what the run without a fault wrote there.
        EXPECT_EQ(r.output, reference.output.substr(0, r.output.size()));
        for (std::size_t i = 0; i < r.files.size(); ++i)
            EXPECT_EQ(r.files[i], reference.files[i].substr(0, r.files[i].size())) << p.files[i];
        // Every byte the file accepted before its stream failed is in it.
        EXPECT_TRUE(r.first_file_kept);
        if (::testing::Test::HasFailure()) return;
    }
    // One past the last operation nothing fails.
    const run_result past = run_once(p, target, reference.operations + 1);
    EXPECT_FALSE(past.fault_hit);
    EXPECT_EQ(past.output, reference.output);
}

std::vector<sweep_case> sweep_cases() {
    return {{fault_target::program, 0},
            {fault_target::input, 0},
            {fault_target::output, 0},
            {fault_target::memory, 0},
            {fault_target::program, 1},
            {fault_target::memory, 1},
            {fault_target::program, 2},
            {fault_target::output, 2},
            {fault_target::files, 2},
            {fault_target::memory, 2},
            {fault_target::program, 0, failure_style::exception},
            {fault_target::output, 0, failure_style::exception},
            {fault_target::files, 2, failure_style::exception}};
}

INSTANTIATE_TEST_SUITE_P(programs, fault_sweep, ::testing::ValuesIn(sweep_cases()),
                         [](const ::testing::TestParamInfo<sweep_case>& info) {
                             return std::string(programs()[info.param.program].name) + "_" +
                                    target_name(info.param.target) +
                                    (info.param.style == failure_style::exception ? "_throwing" : "");
                         });

// An element is in the table or destroyed, never both: every allocation of
// an insert or a replace into a table with crowded buckets fails in turn.
struct named : yb_type_name {
    static int alive;
    explicit named(const std::string& name) : yb_type_name(name.c_str()) { ++alive; }
    named(const named&) = delete;
    named& operator=(const named&) = delete;
    ~named() { --alive; }
};
int named::alive = 0;

TEST(fault_injection, a_name_table_stays_whole_when_an_allocation_fails) {
    auto name_of = [](const std::string& name) {
        return yb_text_view{name.c_str(), static_cast<std::uint32_t>(name.size() + 1)};
    };
    std::vector<std::string> names;
    for (int n = 1000; n < 1400; ++n) names.push_back(std::to_string(n));
    for (long long fail_at = 1;; ++fail_at) {
        const long long live_before = live_allocations;
        {
            mhashtable<named> table;
            std::size_t inserted = 0;
            {
                allocation_failure allocation(fail_at);
                try {
                    for (; inserted < names.size(); ++inserted)
                        table.insert_front(std::make_unique<named>(names[inserted]));
                    for (std::size_t i = 0; i < names.size(); i += 37)
                        table.replace(std::make_unique<named>(names[i]));
                } catch (const std::bad_alloc&) {
                }
            }
            EXPECT_EQ(named::alive, static_cast<int>(inserted)) << "failing allocation " << fail_at;
            for (std::size_t i = 0; i < names.size(); ++i) {
                EXPECT_EQ(table.find(name_of(names[i])) != nullptr, i < inserted)
                    << names[i] << ", failing allocation " << fail_at;
            }
        }
        EXPECT_EQ(named::alive, 0);
        EXPECT_EQ(live_allocations, live_before) << "failing allocation " << fail_at;
        // A failure the index absorbs leaves the inserts going on.
        if (fail_at > allocations_seen || ::testing::Test::HasFailure()) break;
    }
}

// An index build that fails for want of memory is not tried again by every
// insert that follows: the table waits until it holds twice the elements.
TEST(fault_injection, a_failed_index_build_waits_until_the_table_has_doubled) {
    std::vector<std::string> names;
    for (int n = 1000; n < 2000; ++n) names.push_back(std::to_string(n));
    // The insert that builds the index first.
    std::size_t builds_at = 0;
    {
        mhashtable<named> table;
        while (!table.indexed()) table.insert_front(std::make_unique<named>(names[builds_at++]));
    }
    ASSERT_LT(4 * builds_at, names.size());
    bool failed_build = false;
    for (long long fail_at = 1; !failed_build && fail_at < 50; ++fail_at) {
        mhashtable<named> table;
        for (std::size_t i = 0; i + 1 < builds_at; ++i) table.insert_front(std::make_unique<named>(names[i]));
        auto last = std::make_unique<named>(names[builds_at - 1]);
        try {
            allocation_failure allocation(fail_at);
            table.insert_front(std::move(last));
        } catch (const std::bad_alloc&) {
            continue;  // the insert itself failed
        }
        if (table.indexed()) continue;
        // The build failed and the element is in.
        failed_build = true;
        std::size_t i = builds_at;
        for (; i < 2 * builds_at - 1; ++i) {
            table.insert_front(std::make_unique<named>(names[i]));
            EXPECT_FALSE(table.indexed()) << "insert " << i;
        }
        while (!table.indexed() && i < names.size()) table.insert_front(std::make_unique<named>(names[i++]));
        EXPECT_TRUE(table.indexed());
        for (std::size_t k = 0; k < i; ++k) EXPECT_NE(table.find(yb_text_view{names[k].c_str(), 5}), nullptr);
    }
    EXPECT_TRUE(failed_build);
}

// Every allocation of a load fails in turn: load either reaches the host
// as std::bad_alloc or stores the whole DATA text, so READ never finds it
// missing.
TEST(fault_injection, load_raises_bad_alloc_when_the_data_text_cannot_be_stored) {
    const std::string program = "DATA 1, 'a text longer than a short string', 3\nREAD A, B$, C\nPRINT A; B$; C\n";
    int failed_loads = 0;
    for (long long fail_at = 1;; ++fail_at) {
        std::ostringstream out;
        std::istringstream in;
        std::istringstream text(program);
        yb_ybasic engine(&out, &in);
        bool loaded = false;
        long long seen = 0;
        {
            allocation_failure allocation(fail_at);
            try {
                engine.load(&text);
                loaded = true;
            } catch (const std::bad_alloc&) {
                ++failed_loads;
            }
            seen = allocations_seen;
        }
        if (loaded) {
            EXPECT_EQ(-1, yb_test::error_of([&] { engine.run(); })) << "failing allocation " << fail_at;
            EXPECT_EQ("1a text longer than a short string3\n", out.str()) << "failing allocation " << fail_at;
        }
        if (fail_at > seen) break;
    }
    EXPECT_GT(failed_loads, 0);
}

TEST(fault_injection, the_programs_run_without_faults) {
    const auto all = programs();
    const run_result control = run_once(all[0], fault_target::program, 0);
    EXPECT_EQ(control.how, run_result::completed);
    EXPECT_EQ(control.code, ENDOPERATORDETECT);
    EXPECT_EQ(control.output, "41.5\nbig3\nyes\titemitem2.5\ndone\nafter stop\n");
    const run_result labels = run_once(all[1], fault_target::program, 0);
    EXPECT_EQ(labels.code, ENDFILEEND);
    EXPECT_EQ(labels.output, "400\n");
    const run_result files = run_once(all[2], fault_target::files, 0);
    EXPECT_EQ(files.code, ENDOPERATORDETECT);
    EXPECT_EQ(files.output, "sum650line\n");
    EXPECT_EQ(files.files.at(0).substr(0, 22), "1,1,\"line\"\n2,4,\"line\"\n");
    EXPECT_EQ(files.files.at(0).size(), 147u);
    EXPECT_TRUE(files.first_file_kept);
}

}  // namespace
