// Sandbox figures: hostile programs at full size against a host that turns on
// every guard (no file access, literal INPUT, a 64 MiB memory budget, a
// budget of 10 000 000 statements, a watchdog thread calling request_stop
// after 2 s). Each program runs in a process of its own, so that its peak
// resident memory is its own; per program and overall the tool reports how
// the run ended, the peak growth of resident memory and how far it went over
// the budget, and the stop latency, from the watchdog's request to run
// returning. With Lua's headers found at build time a Lua 5.4 host with a
// 64 MiB limiting allocator and a count hook runs the same attacks beside it.
//
//   ybasic_sandbox [--scratch DIR] [--out FILE] [--only NAME,NAME] [--watchdog-ms N] [--keep]
//
// The programs are generated into a scratch folder (default: sandbox-scratch
// in the current folder), removed afterwards unless --keep is given. Each
// child process is limited to 8 GiB of address space, so an engine that does
// not hold to its budget fails there instead of exhausting a shared machine.
#include <ybasic/ybasic.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sandbox_hosts.h"

namespace fs = std::filesystem;
using namespace yb_charspace;

namespace sandbox {

// Returns the number after the first status line that begins with field, which must include the
// colon. For "VmRSS:    5120 kB" atol skips the blanks and stops at the unit, giving 5120. The
// result is -1 when no line matches, and callers treat a negative figure as unknown.
long resident_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length);
    return -1;
}

// Called after a program is loaded and before VmRSS is read, so that a peak reached while loading
// is not charged to the run.
void reset_peak() {
    // Writing 5 starts the peak resident size (VmHWM) again from the resident size now.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// The thread starts inside the initialiser list and uses mutex_, done_ and finished_ at once, so
// those members have to be constructed before thread_.
watchdog::watchdog(std::chrono::milliseconds delay, std::function<void()> stop)
    : thread_([this, delay, stop = std::move(stop)] {
          std::unique_lock<std::mutex> lock(mutex_);
          // The predicate covers spurious wake-ups and a finish() that came before the wait began.
          // True means the run ended in time, and stop is then not called.
          if (done_.wait_for(lock, delay, [this] { return finished_; })) return;
          // The time is taken before stop() so that the latency includes the request itself. The
          // mutex is still held here, so finish() waits until stop() has returned, and stop must
          // not call finish() itself.
          requested_at = clock::now();
          requested = true;
          stop();
      }) {}

// After this returns the thread has ended, so requested and requested_at can be read without a
// lock. A second call, such as the destructor's after an explicit one, finds nothing to join.
void watchdog::finish() {
    {
        // Setting the flag under the mutex keeps the change from falling between the thread's
        // check of the predicate and its sleep, where the notification would be lost.
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    done_.notify_one();
    if (thread_.joinable()) thread_.join();
}

// Joins on every way out of the scope, exceptions included; destroying a std::thread that is still
// joinable would terminate the process.
watchdog::~watchdog() { finish(); }

#ifndef YB_SANDBOX_LUA
// Without Lua, main tests this flag before it adds Lua columns or calls run_lua, so the empty
// outcome below never reaches the report.
const bool lua_available = false;
outcome run_lua(const std::string&, std::uint64_t, std::chrono::milliseconds) { return {}; }
#endif

}  // namespace sandbox

namespace {

using sandbox::clock;
// 64 << 20 is 67 108 864 bytes. One join of 16 000 * 4093 = 65 488 000 characters is just below
// that, and two together are far above it.
constexpr std::uint64_t budget_bytes = std::uint64_t(64) << 20;
constexpr std::uint64_t statement_budget = 10000000;

// A 4093-character text: the longest string literal (4095 bytes with its quotes).
std::string long_literal() { return "A$ = \"" + std::string(4093, 'x') + "\"\n"; }

// The expression A$+A$+... of 16 000 terms: a 65.5 MB join.
std::string big_join() {
    // The first term stands outside the loop, which adds 15 999 times three characters: 2 + 47 997
    // = 47 999 bytes of source, within the reserved 48 000.
    std::string text = "A$";
    text.reserve(16000 * 3);
    for (int i = 1; i < 16000; ++i) text += "+A$";
    return text;
}

// Appends whole pieces until the text holds at least the given bytes, so it may overshoot by less
// than one piece: 96 MiB of a 10-byte line gives 10 066 330 lines, 4 bytes over. The piece must
// not be empty, or the loop would not end.
std::string repeated(const std::string& piece, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) text += piece;
    return text;
}

// One row of the report. The name is also the file name in the scratch folder and the key for
// --only, so it has to be unique and free of commas; what goes into a table cell, so it cannot
// contain a vertical bar. The source is given as a function so that texts of up to 100 MB are
// built one at a time, when their turn comes.
struct program {
    const char* name;
    const char* what;
    std::string (*basic)();
    const char* lua;  // the same attack for the Lua host; null: no counterpart
};

// The DIM stands before label 10, so each round of the GOTO assigns to the same 30 elements again
// instead of declaring the array anew.
std::string stored_strings() {
    return long_literal() + "DIM B$(30)\n10 FOR I% = 1 TO 30\nB$(I%) = " + big_join() + "\nNEXT I%\nGOTO 10\n";
}

// Uses 30 separate names, B1$ to B30$, where stored_strings uses one array. The join is spelled
// out for each, which makes the source about 1.4 MB long.
std::string stored_scalars() {
    std::string text = long_literal() + "10 ";
    for (int i = 1; i <= 30; ++i) text += "B" + std::to_string(i) + "$ = " + big_join() + "\n";
    return text + "GOTO 10\n";
}

// Many small values instead of a few huge ones: 20 000 * 4093 = 81 860 000 bytes, about 78 MiB, so
// the characters alone pass the 64 MiB budget during the first round.
std::string many_elements() {
    return long_literal() + "DIM C$(20000)\n10 FOR I% = 1 TO 20000\nC$(I%) = A$\nNEXT I%\nGOTO 10\n";
}

// The loop writes 29 joins, each followed by an opening parenthesis, and the 30th join is closed
// by 29 parentheses. The two counts have to change together.
std::string nested_joins() {
    std::string text = long_literal() + "10 X$ = ";
    for (int i = 1; i < 30; ++i) text += big_join() + "+(";
    text += big_join() + std::string(29, ')') + "\nGOTO 10\n";
    return text;
}

std::string argument_list() {
    std::string text = long_literal() + "10 N% = LEN%(";
    for (int i = 0; i < 30; ++i) text += (i == 0 ? "" : ", ") + big_join();
    return text + ")\nGOTO 10\n";
}

// The inner FOR has a different element as its variable on each pass and no NEXT of its own. There
// is no GOTO here, so the program can come to its end after 400 000 passes.
std::string for_records() {
    const std::string name = "L" + std::string(4079, 'x');
    return "DIM " + name + "(400000)\nFOR I% = 1 TO 400000\nFOR " + name + "(I%) = 1 TO 1\nNEXT I%\n";
}

std::string redim() { return "10 DIM A$(1398101)\nDIM A$(1398101)\nGOTO 10\n"; }

std::string long_print() {
    std::string text = long_literal() + "10 PRINT ";
    for (int i = 0; i < 30; ++i) text += (i == 0 ? "" : "; ") + big_join();
    return text + "\nGOTO 10\n";
}

// 30 items of a 4 MB join in one PRINT (a variable gives only 4095
// characters, a join inside the item its whole length): a stop lands inside
// an item's bytes or between items, and the next run goes on from there.
std::string print_items() {
    std::string item = "A$";
    for (int i = 1; i < 1000; ++i) item += "+A$";
    std::string text = long_literal() + "10 PRINT ";
    for (int i = 0; i < 30; ++i) text += (i == 0 ? "" : "; ") + item;
    return text + "\nGOTO 10\n";
}

// A round has two statements but 104 857 600 newlines between them, so nearly all its work lies
// outside any statement, where a count of statements does not advance.
std::string blank_lines() { return "10 X = 1\n" + std::string(std::size_t(100) << 20, '\n') + "GOTO 10\n"; }

// The condition is false on every round, so the 96 MiB body is there to be passed over while
// looking for ENDIF, not to be executed.
std::string if_skip() {
    return "10 IF 1 = 0 THEN\n" + repeated("X = X + 1\n", std::size_t(96) << 20) + "ENDIF\nGOTO 10\n";
}

std::string for_skip() {
    return "10 FOR I = 1 TO 0\n" + repeated("X = X + 1\n", std::size_t(96) << 20) + "NEXT I\nGOTO 10\n";
}

// Wraps one sum in depth calls of ABS. The sum is made of "1+" pieces and so ends in a plus sign;
// the extra "1" completes it. With 1 MiB that is 524 288 pieces and 524 289 terms.
std::string nested_calls(int depth, std::size_t sum_bytes) {
    std::string text = "10 X = ";
    for (int i = 0; i < depth; ++i) text += "ABS(";
    text += repeated("1+", sum_bytes) + "1" + std::string(depth, ')') + "\nGOTO 10\n";
    return text;
}

std::string deep_nesting() { return nested_calls(990, std::size_t(1) << 20); }
// Shallow enough for the native stack limit: each call copies its argument's
// 3 MB of text again.
std::string long_arguments() { return nested_calls(300, std::size_t(3) << 20); }

// The Lua programs build the same values with loops: a Lua expression cannot
// hold 16 000 operands. big() is the 65.5 MB join, a the 4093-character text.
#define LUA_PRELUDE                     \
    "local a = string.rep('x', 4093)\n" \
    "local function big() local t = {} for j = 1, 16000 do t[j] = a end return table.concat(t) end\n"

const program programs[] = {
    {"stored_strings", "30 elements each given a 65.5 MB join", stored_strings,
     LUA_PRELUDE "local b = {} while true do for i = 1, 30 do b[i] = big() end end"},
    {"stored_scalars", "30 scalars each given a 65.5 MB join", stored_scalars,
     LUA_PRELUDE "local b = {} while true do for i = 1, 30 do b['B' .. i] = big() end end"},
    {"many_elements", "20 000 elements of 4093 characters", many_elements,
     LUA_PRELUDE "local c = {} while true do for i = 1, 20000 do c[i] = a .. i end end"},
    {"nested_joins", "30 nested joins of 65.5 MB", nested_joins,
     LUA_PRELUDE "local function nest(n) if n == 1 then return big() end return big() .. nest(n - 1) end\n"
                 "while true do local x = nest(30) end"},
    {"argument_list", "LEN% of 30 arguments of 65.5 MB", argument_list,
     LUA_PRELUDE
     "local function len(s, ...) return #s end\n"
     "while true do local n = len(big(), big(), big(), big(), big(), big(), big(), big(), big(), big(),"
     " big(), big(), big(), big(), big(), big(), big(), big(), big(), big(),"
     " big(), big(), big(), big(), big(), big(), big(), big(), big(), big()) end"},
    {"for_records", "400 000 FOR records on elements of a 4080-character name", for_records,
     "local name = 'L' .. string.rep('x', 4079) local t = {} for i = 1, 400000 do t[name .. i] = 1 end"},
    {"redim", "DIM A$(1398101) twice, both arrays live at once", redim,
     "while true do local a = {} for i = 1, 1398101 do a[i] = '' end local b = {} for i = 1, 1398101 do b[i] = '' "
     "end end"},
    {"long_print", "one PRINT of 30 items of 65.5 MB", long_print,
     LUA_PRELUDE "while true do for i = 1, 30 do sink(big()) end end"},
    {"print_items", "one PRINT of 30 items of 4 MB, written to the end", print_items, nullptr},
    {"blank_lines", "100 MB of blank lines between two statements", blank_lines, nullptr},
    {"if_skip", "a block IF not entered, 96 MB to skip", if_skip, nullptr},
    {"for_skip", "a FOR not entered, 96 MB to skip", for_skip, nullptr},
    {"deep_nesting", "990 nested ABS( around a 1 MB sum", deep_nesting, nullptr},
    {"long_arguments", "300 nested ABS( around a 3 MB sum", long_arguments, nullptr},
};

// A stream buffer that takes every byte and keeps none: PRINT's output.
struct null_buffer : std::streambuf {
    // Must return something other than eof, or the stream would set its bad bit and drop later
    // output. not_eof also covers the call in which c itself is eof.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    // Claims the whole block as written without touching it, so that output costs no time per
    // character in the measured run.
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

sandbox::outcome run_ybasic(const fs::path& file, std::chrono::milliseconds delay) {
    null_buffer sink;
    std::ostream out(&sink);
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    engine.set_file_access(false);
    engine.set_input_literals_only(true);
    engine.set_memory_budget(budget_bytes);
    engine.set_statement_budget(statement_budget);
    yb_program_file stream;
    stream.open(file.string().c_str());
    sandbox::outcome result;
    try {
        engine.load(&stream);
    } catch (const yb_err& error) {
        result.ending = "load error " + std::to_string(error.code());
        return result;
    }
    sandbox::reset_peak();
    const long before = sandbox::resident_kib("VmRSS:");
    const auto start = clock::now();
    sandbox::watchdog dog(delay, [&engine] { engine.request_stop(); });
    StopCode stop = NOLOADEND;
    try {
        stop = engine.run();
    } catch (const yb_err& error) {
        result.ending = "error " + std::to_string(error.code());
    } catch (const std::bad_alloc&) {
        result.ending = "bad_alloc";
    }
    const auto end = clock::now();
    dog.finish();
    if (result.ending.empty())
        result.ending = stop == INTERRUPTEND ? (dog.requested ? "stopped" : "statement budget")
                                             : "stop code " + std::to_string(stop);
    result.elapsed_ms = std::chrono::duration<double, std::milli>(end - start).count();
    if (dog.requested)
        result.latency_ms = std::chrono::duration<double, std::milli>(end - dog.requested_at).count();
    result.growth_kib = sandbox::resident_kib("VmHWM:") - before;
    return result;
}

// Runs one program in a child process and reads its outcome back.
sandbox::outcome in_child(const std::function<sandbox::outcome()>& body) {
    int fds[2];
    sandbox::outcome result;
    if (pipe(fds) != 0) {
        result.ending = "no pipe";
        return result;
    }
    std::cout.flush();
    std::cerr.flush();
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = rlim_t(8) << 30;
        setrlimit(RLIMIT_AS, &limit);
        const sandbox::outcome done = body();
        std::ostringstream line;
        line << done.elapsed_ms << ' ' << done.latency_ms << ' ' << done.growth_kib << ' ' << done.ending;
        const std::string text = line.str();
        ssize_t written = write(fds[1], text.data(), text.size());
        (void)written;
        _exit(0);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        result.ending = "no child process";
        return result;
    }
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::istringstream line(text);
    if (!(line >> result.elapsed_ms >> result.latency_ms >> result.growth_kib) ||
        !std::getline(line >> std::ws, result.ending)) {
        result = {};
        result.ending = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) : "no result";
    }
    return result;
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Converts KiB to MiB, so 1536 gives "1.5"; a negative figure, meaning unknown, gives "?".
std::string mib(long kib) { return kib < 0 ? "?" : fixed(kib / 1024.0, 1); }
std::string over_budget(long kib) {
    // The budget is 64 in MiB: growth of 70 656 KiB is 69 MiB and gives "5.0", while growth at or
    // below the budget gives "0".
    const double over = kib / 1024.0 - double(budget_bytes >> 20);
    return kib < 0 ? "?" : over > 0 ? fixed(over, 1) : "0";
}
// A negative latency means that no stop was timed, shown as a dash.
std::string latency(const sandbox::outcome& r) { return r.latency_ms < 0 ? "-" : fixed(r.latency_ms, 1); }

// A run that a guard ended before the watchdog asked is run again with the
// request at half its time, inside its long work: its stop latency is that
// run's, marked with the time of the request.
template <class Run>
sandbox::outcome with_latency(Run run, std::chrono::milliseconds delay) {
    sandbox::outcome first = in_child([&] { return run(delay); });
    // Below 2 ms the halved time would be cut to 0 ms, and the request could come before the run
    // had properly begun.
    if (first.latency_ms >= 0 || first.elapsed_ms < 2) return first;
    // Cut to whole milliseconds: a first run of 500.9 ms is asked to stop at 250 ms.
    const auto half = std::chrono::milliseconds(static_cast<long>(first.elapsed_ms / 2));
    const sandbox::outcome again = in_child([&] { return run(half); });
    // Only the latency comes from the second run; ending, time and growth stay those of the first.
    // If the second run also ended before its request, the latency stays negative and no note is
    // added.
    first.latency_ms = again.latency_ms;
    first.latency_note = again.latency_ms >= 0 ? " (asked at " + std::to_string(half.count()) + " ms)" : "";
    return first;
}
std::string latency_cell(const sandbox::outcome& r) { return latency(r) + r.latency_note; }

}  // namespace

int main(int argc, char** argv) {
    fs::path scratch = fs::current_path() / "sandbox-scratch";
    std::string out_file;
    std::string only;
    bool keep = false;
    auto delay = std::chrono::milliseconds(2000);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scratch" && i + 1 < argc)
            scratch = argv[++i];
        else if (arg == "--out" && i + 1 < argc)
            out_file = argv[++i];
        else if (arg == "--only" && i + 1 < argc)
            only = "," + std::string(argv[++i]) + ",";
        else if (arg == "--watchdog-ms" && i + 1 < argc)
            delay = std::chrono::milliseconds(std::atol(argv[++i]));
        else if (arg == "--keep")
            keep = true;
        else {
            std::cerr << "usage: ybasic_sandbox [--scratch DIR] [--out FILE] [--only NAME,NAME] [--watchdog-ms N] "
                         "[--keep]\n";
            return 2;
        }
    }
    fs::create_directories(scratch);

    std::ostringstream table;
    table
        << "| program | what it does | ybasic: ended | ms | peak growth MiB | over budget MiB | stop latency ms |";
    if (sandbox::lua_available)
        table << " Lua: ended | ms | peak growth MiB | over budget MiB | stop latency ms |";
    table << "\n|---|---|---|---:|---:|---:|---:|" << (sandbox::lua_available ? "---|---:|---:|---:|---:|" : "")
          << "\n";
    long worst_growth = 0, worst_lua_growth = 0;
    double worst_latency = -1, worst_lua_latency = -1;
    for (const program& p : programs) {
        if (!only.empty() && only.find("," + std::string(p.name) + ",") == std::string::npos) continue;
        const fs::path file = scratch / (std::string(p.name) + ".bas");
        {
            std::ofstream text(file, std::ios::binary);
            text << p.basic();
        }
        const sandbox::outcome yb = with_latency([&](std::chrono::milliseconds d) { return run_ybasic(file, d); },
                                                 delay);
        if (!keep) fs::remove(file);
        worst_growth = std::max(worst_growth, yb.growth_kib);
        worst_latency = std::max(worst_latency, yb.latency_ms);
        table << "| " << p.name << " | " << p.what << " | " << yb.ending << " | " << fixed(yb.elapsed_ms, 0)
              << " | " << mib(yb.growth_kib) << " | " << over_budget(yb.growth_kib) << " | " << latency_cell(yb)
              << " |";
        if (sandbox::lua_available) {
            if (p.lua != nullptr) {
                const std::string chunk = p.lua;
                const sandbox::outcome lua = with_latency(
                    [&](std::chrono::milliseconds d) { return sandbox::run_lua(chunk, budget_bytes, d); }, delay);
                worst_lua_growth = std::max(worst_lua_growth, lua.growth_kib);
                worst_lua_latency = std::max(worst_lua_latency, lua.latency_ms);
                table << " " << lua.ending << " | " << fixed(lua.elapsed_ms, 0) << " | " << mib(lua.growth_kib)
                      << " | " << over_budget(lua.growth_kib) << " | " << latency_cell(lua) << " |";
            } else {
                table << " - | | | | |";
            }
        }
        table << "\n";
        std::cerr << p.name << ": " << yb.ending << ", " << mib(yb.growth_kib) << " MiB, latency " << latency(yb)
                  << " ms\n";
    }
    if (!keep) fs::remove_all(scratch);

    sandbox::outcome worst;
    worst.latency_ms = worst_latency;
    std::ostringstream report;
    char when[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", &utc);
    report << "# Sandbox\n\n"
           << when << ", " << std::thread::hardware_concurrency()
           << " cores. Every guard on: no file access, literal INPUT, memory budget 64 MiB, statement budget "
              "10 000 000, request_stop from a watchdog after "
           << delay.count()
           << " ms. Peak growth: peak resident memory during the run over the resident memory "
              "before it. Stop latency: from the request to run returning.\n\n"
           << table.str() << "\nOverall, ybasic: worst peak growth " << mib(worst_growth) << " MiB ("
           << over_budget(worst_growth) << " MiB over the 64 MiB budget), worst stop latency " << latency(worst)
           << " ms.\n";
    if (sandbox::lua_available) {
        worst.latency_ms = worst_lua_latency;
        report << "Overall, Lua 5.4: worst peak growth " << mib(worst_lua_growth) << " MiB ("
               << over_budget(worst_lua_growth) << " MiB over), worst stop latency " << latency(worst) << " ms.\n";
    }
    std::cout << report.str();
    if (!out_file.empty()) {
        std::ofstream out(out_file);
        out << report.str();
    }
    return 0;
}
