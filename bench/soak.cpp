// Soak run: one engine loads, runs and resets the example programs over and
// over, then runs one long program in slices of a statement budget. Resident
// memory is sampled after a warm-up and at the end of each part; a part whose
// peak resident memory grows by 1 MiB or more after its warm-up fails, as does
// any run whose output differs from the example's expected output.
//
//   ybasic_soak [--cycles N] [--statements N] [--examples DIR] [--no-memory-check]
//
// Defaults: 10000 cycles, 10^8 statements, the source tree's examples folder.
// Under AddressSanitizer the allocator's quarantine makes resident memory
// meaningless, so the memory check is off there and LeakSanitizer checks for
// leaks at exit instead.
#include <ybasic/ybasic.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif
#ifndef SOAK_UNDER_ASAN
#define SOAK_UNDER_ASAN 0
#endif

namespace fs = std::filesystem;
using namespace yb_charspace;

namespace {

// Resident memory now and at its peak, in KiB, from /proc/self/status.
struct memory {
    long resident = 0;
    long peak = 0;
};

memory sample_memory() {
    memory found;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) found.resident = std::atol(line.c_str() + 6);
        if (line.rfind("VmHWM:", 0) == 0) found.peak = std::atol(line.c_str() + 6);
    }
    return found;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One example: the files it loads (the first is run) and what it prints.
struct example {
    std::string name;
    std::vector<fs::path> files;
    std::string expected;
};

// What the program printed, out of the console's expected output: after the
// banner, before the stop report.
std::string program_output(const std::string& console) {
    const std::string banner = "SN=101\n";
    std::size_t from = console.find(banner);
    from = from == std::string::npos ? 0 : from + banner.size();
    const std::size_t to = console.rfind("\nStop by stop code");
    return console.substr(from, to == std::string::npos || to < from ? std::string::npos : to - from);
}

// The examples of a folder that have an expected output and take no console
// input; an .args file names the program files ($DIR for the folder) and may
// not give switches.
std::vector<example> find_examples(const fs::path& dir) {
    std::vector<example> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const fs::path bas = entry.path();
        if (bas.extension() != ".bas") continue;
        fs::path companion = bas;
        if (!fs::exists(companion.replace_extension(".expected"))) continue;
        if (fs::exists(fs::path(bas).replace_extension(".in"))) continue;
        example next;
        next.name = bas.stem().string();
        next.expected = program_output(read_file(companion));
        const fs::path args = fs::path(bas).replace_extension(".args");
        if (fs::exists(args)) {
            std::istringstream words(read_file(args));
            std::string word;
            bool usable = true;
            while (words >> word) {
                if (word[0] == '-') usable = false;
                if (word.rfind("$DIR/", 0) == 0) word = (dir / word.substr(5)).string();
                next.files.emplace_back(word);
            }
            if (!usable || next.files.empty()) continue;
        } else {
            next.files.push_back(bas);
        }
        found.push_back(std::move(next));
    }
    std::sort(found.begin(), found.end(), [](const example& a, const example& b) { return a.name < b.name; });
    return found;
}

struct part_report {
    const char* what;
    std::uint64_t count;
    memory warm;
    memory end;
    double seconds;
    bool failed;
};

bool check_growth(const part_report& part, bool memory_check) {
    const long growth = part.end.peak - part.warm.peak;
    std::printf(
        "%s: %llu, peak RSS after warm-up %ld KiB, at the end %ld KiB (growth %ld KiB), "
        "RSS at the end %ld KiB, %.2f s\n",
        part.what, static_cast<unsigned long long>(part.count), part.warm.peak, part.end.peak, growth,
        part.end.resident, part.seconds);
    if (memory_check && growth >= 1024) {
        std::printf("FAILED: %s: peak RSS grew by %ld KiB after the warm-up\n", part.what, growth);
        return false;
    }
    return !part.failed;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Load, run and reset cycles over the examples, one example per cycle.
part_report cycle_examples(yb_ybasic& engine, std::ostringstream& output, const std::vector<example>& examples,
                           std::uint64_t cycles) {
    part_report part{"load-run-reset cycles", cycles, {}, {}, 0.0, false};
    const std::uint64_t warm_up = cycles / 10 > 0 ? cycles / 10 : 1;
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t cycle = 0; cycle < cycles; ++cycle) {
        const example& program = examples[cycle % examples.size()];
        output.str("");
        output.clear();
        std::vector<std::unique_ptr<yb_program_file>> files;
        try {
            for (const fs::path& path : program.files) {
                files.push_back(std::make_unique<yb_program_file>());
                files.back()->open(path.string().c_str());
                engine.load(files.back().get());
            }
            engine.set_program_stream(files.front().get());
            StopCode stop = NOLOADEND;
            for (int call = 0; call < 100; ++call) {
                stop = engine.run();
                if (stop == ENDFILEEND || stop == ENDOPERATORDETECT || stop == NOLOADEND) break;
            }
        } catch (const yb_err& error) {
            std::printf("FAILED: %s stopped with error %d in cycle %llu\n", program.name.c_str(), error.code(),
                        static_cast<unsigned long long>(cycle));
            part.failed = true;
        }
        engine.reset();
        engine.set_program_stream(nullptr);
        if (!part.failed && output.str() != program.expected) {
            std::printf("FAILED: %s printed something else in cycle %llu:\n%s\n", program.name.c_str(),
                        static_cast<unsigned long long>(cycle), output.str().c_str());
            part.failed = true;
        }
        if (part.failed) break;
        if (cycle + 1 == warm_up) part.warm = sample_memory();
    }
    part.end = sample_memory();
    part.seconds = seconds_since(start);
    return part;
}

// One program that never ends by itself, run in slices of at most a million
// statements until the count is reached. Its loop assigns numbers and strings,
// joins, indexes an array, compares, calls a subroutine and a built-in, and
// reads DATA, so every statement's temporaries are made and freed again and
// again.
const char* const long_program =
    "DIM M%(10) I% = 0 T$ = '!'\n"
    "AGAIN: I% = I% + 1\n"
    "S$ = 'item ' + D2STR$(I%) + T$\n"
    "M%(I% - I% / 10 * 10 + 1) = LEN%(S$)\n"
    "IF M%(1) >= 0 THEN GOSUB WORK\n"
    "GOTO AGAIN\n"
    "WORK: X = SQR(I%) * 0.5\n"
    "READ D, E$\n"
    "RESTORE\n"
    "RETURN\n"
    "DATA 1.5, 'data'\n";

part_report long_run(yb_ybasic& engine, std::ostringstream& output, std::uint64_t statements) {
    part_report part{"statements of one program", statements, {}, {}, 0.0, false};
    const std::uint64_t slice = 1000000;
    yb_program_text program(long_program);
    output.str("");
    engine.reset();
    engine.load(&program);
    engine.set_program_stream(&program);
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t done = 0;
    std::uint64_t slices = 0;
    try {
        while (done < statements) {
            const std::uint64_t now = statements - done < slice ? statements - done : slice;
            engine.set_statement_budget(now);
            const StopCode stop = engine.run();
            if (stop != INTERRUPTEND) {
                std::printf("FAILED: the long program stopped with stop code %d\n", static_cast<int>(stop));
                part.failed = true;
                break;
            }
            done += now;
            // A tenth of the run, at least one slice, warms up.
            if (++slices == (statements / slice / 10 > 0 ? statements / slice / 10 : 1))
                part.warm = sample_memory();
        }
    } catch (const yb_err& error) {
        std::printf("FAILED: the long program stopped with error %d\n", error.code());
        part.failed = true;
    }
    engine.set_statement_budget(0);
    engine.reset();
    engine.set_program_stream(nullptr);
    if (!output.str().empty()) {
        std::printf("FAILED: the long program printed %s\n", output.str().c_str());
        part.failed = true;
    }
    part.count = done;
    part.end = sample_memory();
    part.seconds = seconds_since(start);
    return part;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t cycles = 10000;
    std::uint64_t statements = 100000000;
    fs::path examples_dir = YB_EXAMPLES_DIR;
    bool memory_check = !SOAK_UNDER_ASAN;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool has_value = i + 1 < argc;
        if (option == "--cycles" && has_value) {
            cycles = std::strtoull(argv[++i], nullptr, 10);
        } else if (option == "--statements" && has_value) {
            statements = std::strtoull(argv[++i], nullptr, 10);
        } else if (option == "--examples" && has_value) {
            examples_dir = argv[++i];
        } else if (option == "--no-memory-check") {
            memory_check = false;
        } else {
            std::fprintf(stderr, "usage: %s [--cycles N] [--statements N] [--examples DIR] [--no-memory-check]\n",
                         argv[0]);
            return 2;
        }
    }
    examples_dir = fs::absolute(examples_dir);
    const std::vector<example> examples = find_examples(examples_dir);
    if (examples.empty()) {
        std::printf("FAILED: no examples in %s\n", examples_dir.string().c_str());
        return 1;
    }
    // Examples that write files write them into a scratch folder of their own.
    const fs::path scratch = fs::temp_directory_path() / ("ybasic_soak_" + std::to_string(getpid()));
    fs::create_directories(scratch);
    fs::current_path(scratch);

    std::printf("%zu examples, memory check %s\n", examples.size(), memory_check ? "on" : "off");
    std::ostringstream output;
    std::istringstream input("");
    yb_ybasic engine(&output, &input);
    bool passed = true;
    if (cycles > 0) passed = check_growth(cycle_examples(engine, output, examples, cycles), memory_check);
    if (passed && statements > 0) passed = check_growth(long_run(engine, output, statements), memory_check);

    fs::current_path(fs::temp_directory_path());
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    std::printf("%s\n", passed ? "soak passed" : "soak FAILED");
    return passed ? 0 : 1;
}
