// The language server of ybasic: JSON-RPC messages in, JSON-RPC messages out.
// A document's findings come from ybasic::check, its tokens from
// ybasic::read_tokens, its formatting from ybasic::format.
#ifndef YBASIC_EDITORS_LSP_SERVER_H
#define YBASIC_EDITORS_LSP_SERVER_H

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "document.h"

namespace ybasic_lsp {

using json = nlohmann::json;

// The most bytes one message may hold; a longer one is read past and refused.
constexpr std::size_t max_message_bytes = std::size_t(64) << 20;
// The most bytes a document may hold to be checked.
constexpr std::size_t max_document_bytes = std::size_t(8) << 20;

class language_server {
public:
    // `send` gets every message the server writes: responses and notifications.
    explicit language_server(std::function<void(const json&)> send) : send_(std::move(send)) {}

    // Handles one message, the text of its body.
    void receive(std::string_view body);
    // Answers a message that could not be read at all (code -32700 or -32600).
    void refuse(int code, const std::string& message);

    // True once "exit" came; the process then ends with exit_status().
    bool exited() const { return exited_; }
    int exit_status() const { return shut_down_ ? 0 : 1; }

private:
    struct open_document {
        bool too_large = false;
        document analysed;
    };

    void handle(const json& message);
    json answer(const std::string& method, const json& params);
    void notify(const std::string& method, const json& params);

    void open(const json& params);
    void change(const json& params);
    void close(const json& params);
    void set_text(const std::string& uri, std::string text);
    void publish(const std::string& uri);

    const document& find(const json& params);
    json range_of(const document& d, std::int64_t offset, std::int64_t length) const;
    json location(const std::string& uri, const document& d, const ybasic::token& t) const;
    const ybasic::token* token_at(const document& d, const json& params) const;

    json initialize(const json& params);
    json hover(const json& params);
    json definition(const json& params);
    json references(const json& params);
    json symbols(const json& params);
    json completion(const json& params);
    json formatting(const json& params);

    std::function<void(const json&)> send_;
    std::map<std::string, open_document> documents_;
    bool initialized_ = false;
    bool shut_down_ = false;
    bool exited_ = false;
    bool utf8_ = false;
    // The standard library's names, when the client's initializationOptions
    // ask for it ("standardLibrary": true): programs run with it on.
    std::vector<std::string> library_functions_;
};

// Reads messages with their headers from `in` and writes the server's to
// `out`, until "exit" or the end of the input; gives the exit status.
int serve(std::istream& in, std::ostream& out);

}  // namespace ybasic_lsp

#endif
