// What the sandbox figures share between the ybasic host and the Lua host:
// the outcome of one program, resident-memory readings and the watchdog.
#ifndef YBASIC_BENCH_SANDBOX_HOSTS_H
#define YBASIC_BENCH_SANDBOX_HOSTS_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace sandbox {

using clock = std::chrono::steady_clock;

struct outcome {
    std::string ending;        // how the run ended
    double elapsed_ms = 0;     // from the start of the run to its end
    double latency_ms = -1;    // from the watchdog's request to the end; -1 without a request
    long growth_kib = -1;      // peak resident memory during the run over the resident memory before it
    std::string latency_note;  // how the latency was taken, when not in the run itself
};

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when missing.
long resident_kib(const char* field);
// Starts the peak resident memory again from the resident memory now.
void reset_peak();

// Calls `stop` once `delay` has passed, unless finish came first.
class watchdog {
public:
    watchdog(std::chrono::milliseconds delay, std::function<void()> stop);
    watchdog(const watchdog&) = delete;
    watchdog& operator=(const watchdog&) = delete;
    ~watchdog();
    void finish();

    bool requested = false;  // read after finish
    clock::time_point requested_at;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

// The Lua 5.4 host, when built: runs a chunk in a state whose allocator
// refuses to hold more than `budget` bytes and whose count hook ends the
// chunk once the watchdog has asked.
extern const bool lua_available;
outcome run_lua(const std::string& chunk, std::uint64_t budget, std::chrono::milliseconds delay);

}  // namespace sandbox

#endif
