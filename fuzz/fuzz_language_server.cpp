// Feeds the language server what a client could send: the input's first
// part, up to a NUL, is a document it opens and then asks every request
// about at places the next bytes choose; every further part is a message body
// as it comes; and the whole input is read once more as framed messages.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "server.h"

using ybasic_lsp::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ybasic_lsp::language_server server([](const json& message) {
        // Every message the server writes must be writable.
        (void)message.dump(-1, ' ', false, json::error_handler_t::replace);
    });
    server.receive(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})");

    const std::size_t end = input.find('\0');
    const std::string text(input.substr(0, end));
    const std::string uri = "file:///fuzz.bas";
    server.receive(json{
        {"jsonrpc", "2.0"},
        {"method", "textDocument/didOpen"},
        {"params", {{"textDocument", {{"uri", uri}, {"languageId", "ybasic"}, {"version", 1}, {"text", text}}}}}}
                       .dump(-1, ' ', false, json::error_handler_t::replace));
    const char* const requests[] = {"textDocument/hover",      "textDocument/definition",
                                    "textDocument/references", "textDocument/completion",
                                    "textDocument/formatting", "textDocument/documentSymbol"};
    std::size_t at = end == std::string_view::npos ? size : end + 1;
    for (int id = 1; id <= 6; ++id) {
        const int line = at < size ? static_cast<unsigned char>(input[at++]) % 40 : id;
        const int character = at < size ? static_cast<unsigned char>(input[at++]) % 80 - 2 : id;
        server.receive(
            json{{"jsonrpc", "2.0"},
                 {"id", id},
                 {"method", requests[id % 6]},
                 {"params",
                  {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}}}}
                .dump());
    }
    // The rest, part by part, as message bodies.
    while (at < size) {
        const std::size_t next = input.find('\0', at);
        server.receive(input.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        at = next == std::string_view::npos ? size : next + 1;
    }

    std::istringstream framed{std::string(input)};
    std::ostringstream out;
    ybasic_lsp::serve(framed, out);
    return 0;
}
