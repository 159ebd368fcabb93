// ybasic-dap: a debug adapter for ybasic programs, speaking the Debug Adapter
// Protocol on its standard input and output. One thread reads the client's
// messages; the session serves them and runs the program on the main thread.
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include "protocol.h"
#include "session.h"

int main() {
    std::ios::sync_with_stdio(false);
    // The reader must not flush the output, which the session writes on its own thread.
    std::cin.tie(nullptr);
    auto session = std::make_shared<ybasic_dap::debug_session>(
        [](const nlohmann::json& message) { ybasic_dap::write_message(std::cout, message); });
    // The reader holds the session too: it may still be waiting on the input when serve returns.
    std::thread reader([session] {
        for (;;) {
            ybasic_dap::incoming next = ybasic_dap::read_message(std::cin);
            if (next.status == ybasic_dap::incoming::end) break;
            if (next.status == ybasic_dap::incoming::malformed)
                session->post_malformed(std::move(next.problem));
            else
                session->post(std::move(next.body));
        }
        session->post_end();
    });
    session->serve();
    std::cout.flush();
    reader.detach();
    return 0;
}
