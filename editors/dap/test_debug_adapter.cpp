// ybasic-dap in the suite: the protocol's framing on string streams, and a
// session served on a thread of its own, driven as a client drives it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "protocol.h"
#include "session.h"

namespace {

using nlohmann::json;
using ybasic_dap::incoming;

// Each row feeds raw bytes to read_message and names the expected status and problem; the last
// part checks the writing side.
TEST(debug_adapter, framing_reads_messages_and_names_what_is_wrong) {
    struct case_ {
        std::string bytes;
        incoming::kind status;
        std::string problem;
    };
    // This line has no colon and is far longer than a header; its row expects the problem to be a
    // bad header, not a missing one.
    const std::string long_line(2000, 'x');
    // The second row packs in the tolerated variations: a leading blank line, a lower-case header
    // name, extra spaces, bare line feeds and an unrelated header. Its body {"a":1} is exactly 7
    // bytes. A body cut short, 10 bytes declared and 2 present, counts as the end of input, not as
    // malformed.
    const case_ cases[] = {
        {"Content-Length: 2\r\n\r\n{}", incoming::message, ""},
        {"\r\ncontent-length:  7 \nOther: 1\n\n{\"a\":1}", incoming::message, ""},
        {"Other: 1\r\n\r\n{}", incoming::malformed, "no Content-Length header"},
        {"Content-Length: 2x\r\n\r\n{}", incoming::malformed, "bad Content-Length header"},
        {"Content-Length: 99999999999\r\n\r\n", incoming::malformed, "bad Content-Length header"},
        {"Content-Length: 3\r\n\r\n{x}", incoming::malformed, "the message is not JSON"},
        {"Content-Length: 2\r\n\r\n[]", incoming::malformed, "the message is not a JSON object"},
        {long_line + "\r\n\r\n", incoming::malformed, "bad Content-Length header"},
        {"Content-Length: 10\r\n\r\n{}", incoming::end, ""},
        {"", incoming::end, ""},
    };
    for (const case_& k : cases) {
        std::istringstream in(k.bytes);
        const incoming read = ybasic_dap::read_message(in);
        // Only the first 40 bytes go into a failure message, so the 2000-character row does not
        // flood the log.
        EXPECT_EQ(read.status, k.status) << k.bytes.substr(0, 40);
        EXPECT_EQ(read.problem, k.problem) << k.bytes.substr(0, 40);
    }
    std::ostringstream out;
    // The byte ff is not valid UTF-8, so it must come out as the three-byte replacement character
    // ef bf bd. Content-Length counts bytes: 9 up to the opening quote of the value, 1 for the a,
    // 3 for the replacement and 2 to close make 15.
    ybasic_dap::write_message(out, json{{"text", std::string("a\xff")}});
    EXPECT_EQ(out.str(), "Content-Length: 15\r\n\r\n{\"text\":\"a\xef\xbf\xbd\"}");
}

// A client: messages posted to a session that serves on its own thread, and
// what it sent back, waited for by a predicate.
class client {
public:
    // The callback runs on the serving thread while the test thread reads received_, hence the
    // lock.
    client()
        : session_([this](const json& message) {
              std::lock_guard<std::mutex> lock(mutex_);
              received_.push_back(message);
              arrived_.notify_all();
          }),
          server_([this] { session_.serve(); }) {}
    // The end must be posted before the join, since it is what lets serve return; destroying a
    // thread still joinable would terminate the process.
    ~client() {
        session_.post_end();
        server_.join();
    }
    // The answer is matched by request_seq, so events and other responses arriving in between do
    // not matter.
    json request(const std::string& command, json arguments = json::object()) {
        const int seq = next_seq_++;
        session_.post({{"seq", seq}, {"type", "request"}, {"command", command}, {"arguments", arguments}});
        return wait([seq](const json& m) {
            return m.value("type", "") == "response" && m.value("request_seq", 0) == seq;
        });
    }
    // The next event of this name, after those an earlier call took.
    json event(const std::string& name) {
        // The count of earlier calls for this name is the number of matches to skip: the second
        // call for "stopped" skips one and returns the second such event.
        const std::size_t skip = events_seen_[name]++;
        return wait([&name](const json& m) { return m.value("event", "") == name; }, skip);
    }
    // The first message after `skip` others that `wanted` accepts.
    json wait(const std::function<bool(const json&)>& wanted, std::size_t skip = 0) {
        std::unique_lock<std::mutex> lock(mutex_);
        json found;
        // Every wake-up rescans received_ from the start, so passed begins at 0 each time and
        // counts only accepted messages. The scan also runs before the first sleep, so a message
        // that came early is found. `wanted` runs under mutex_ and must not call back into the
        // client.
        const bool arrived = arrived_.wait_for(lock, std::chrono::seconds(10), [&] {
            std::size_t passed = 0;
            for (const json& m : received_)
                if (wanted(m) && passed++ == skip) {
                    found = m;
                    return true;
                }
            return false;
        });
        // A timeout records a failure but does not end the test; the caller then gets a null json.
        EXPECT_TRUE(arrived) << "no such message came";
        return found;
    }
    ybasic_dap::debug_session& session() { return session_; }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<json> received_;
    std::map<std::string, std::size_t> events_seen_;
    int next_seq_ = 1;
    ybasic_dap::debug_session session_;
    // Declared last so that everything the serving thread touches is constructed before it starts.
    std::thread server_;
};

std::string write_program(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    // The temporary stream closes at the end of this statement, so the program is fully written
    // before its path is returned.
    std::ofstream(path) << text;
    return path;
}

TEST(debug_adapter, a_session_stops_at_a_breakpoint_shows_variables_and_runs_to_the_end) {
    const std::string path = write_program("dap_session.bas", "N% = 6\nDIM A%(2)\nA%(2) = N% * 7\nPRINT A%(2)\n");
    client c;
    EXPECT_TRUE(c.request("initialize")["body"]["supportsConditionalBreakpoints"].get<bool>());
    EXPECT_TRUE(c.request("launch", {{"program", path}})["success"].get<bool>());
    // Sent before configurationDone, so the breakpoint is in place when the program starts.
    const json set = c.request("setBreakpoints", {{"source", {{"path", path}}}, {"breakpoints", {{{"line", 4}}}}});
    EXPECT_TRUE(set["body"]["breakpoints"][0]["verified"].get<bool>());
    c.request("configurationDone");
    EXPECT_EQ(c.event("stopped")["body"]["reason"], "breakpoint");
    EXPECT_EQ(c.request("stackTrace", {{"threadId", 1}})["body"]["stackFrames"][0]["line"], 4);
    const json scalars = c.request("variables", {{"variablesReference", 1}})["body"]["variables"];
    ASSERT_EQ(scalars.size(), 1u);
    EXPECT_EQ(scalars[0]["value"], "6");
    const json arrays = c.request("variables", {{"variablesReference", 2}})["body"]["variables"];
    ASSERT_EQ(arrays.size(), 1u);
    // The reference is taken from the Arrays listing just received, because the session numbers
    // arrays by their position in the last listing.
    const json elements = c.request(
        "variables", {{"variablesReference", arrays[0]["variablesReference"]}})["body"]["variables"];
    // Position 1 holds A%(2), which is 6 * 7 = 42.
    EXPECT_EQ(elements[1]["value"], "42");
    EXPECT_EQ(c.request("evaluate", {{"expression", "A%(2) / 2"}, {"context", "watch"}})["body"]["result"], "21");
    const json bad = c.request("frobnicate");
    EXPECT_FALSE(bad["success"].get<bool>());
    c.session().post_malformed("the message is not JSON");
    // A malformed message has no seq to match, so its answer is found by the text.
    c.wait([](const json& m) { return m.value("message", "") == "the message is not JSON"; });
    c.request("continue", {{"threadId", 1}});
    EXPECT_EQ(c.event("output")["body"]["output"], "42\n");
    EXPECT_EQ(c.event("exited")["body"]["exitCode"], 0);
    c.event("terminated");
}

TEST(debug_adapter, pause_stops_a_running_loop_and_an_error_stops_with_its_place) {
    const std::string path = write_program("dap_loop.bas",
                                           "AGAIN: X% = X% + 1\nIF X% < 1000000000 THEN GOTO AGAIN\nY = 1 / 0\n");
    client c;
    c.request("initialize");
    c.request("launch", {{"program", path}});
    c.request("configurationDone");
    // Gives the program time to enter the loop, which has far too many rounds to finish by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    c.request("pause", {{"threadId", 1}});
    EXPECT_EQ(c.event("stopped")["body"]["reason"], "pause");
    // X% set to its limit: the loop ends and the division fails.
    EXPECT_TRUE(
        c.request("evaluate", {{"expression", "X% = 1000000000"}, {"context", "repl"}})["success"].get<bool>());
    c.request("continue", {{"threadId", 1}});
    const json stopped = c.event("stopped");
    EXPECT_EQ(stopped["body"]["reason"], "exception");
    EXPECT_EQ(stopped["body"]["description"], "Divide by zero");
    EXPECT_EQ(c.request("stackTrace", {{"threadId", 1}})["body"]["stackFrames"][0]["line"], 3);
}

}  // namespace
