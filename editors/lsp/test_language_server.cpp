// The language server driven message by message: its life cycle, the
// JSON-RPC errors for what it cannot take, diagnostics on every change, and
// hover, definition, references, symbols, completion and formatting.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <ybasic/interpreter.h>

#include "reference.h"
#include "server.h"

namespace {

using ybasic_lsp::json;

// Drives a language_server in-process and compares the JSON it sends with what a client expects. A
// session's callback appends each outgoing message to sent, so an answer is there as soon as
// receive returns; request finds it by id, and diagnostics takes the newest published list. Apart
// from initialize itself, requests are refused until initialize has come, which is why tests call
// start before they open a document. The callback captures the session's address, so a session is
// passed by reference and not copied. One test goes through serve instead, with framed bytes in
// string streams.
struct session {
    std::vector<json> sent;
    ybasic_lsp::language_server server{[this](const json& message) { sent.push_back(message); }};
    int next_id = 1;

    // The response to a request.
    json request(const std::string& method, const json& params = json::object()) {
        // A fresh id per request keeps the search below from matching an older response, since
        // sent is not emptied between requests.
        const int id = next_id++;
        server.receive(json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump());
        // Notifications carry no id and an unreadable message is answered with a null id, so
        // neither can match here.
        for (const json& message : sent)
            if (message.contains("id") && message["id"] == id) return message;
        return nullptr;
    }
    void notify(const std::string& method, const json& params) {
        server.receive(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump());
    }
    void start() { request("initialize", {{"capabilities", json::object()}}); }
    void open(const std::string& text, const std::string& uri = "file:///t.bas") {
        notify("textDocument/didOpen",
               {{"textDocument", {{"uri", uri}, {"languageId", "ybasic"}, {"version", 1}, {"text", text}}}});
    }
    // The diagnostics published last.
    json diagnostics() const {
        // Searched from the newest back, because earlier lists for the same document are still in
        // sent. Responses have no method, hence the default value.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->value("method", "") == "textDocument/publishDiagnostics")
                return (*it)["params"]["diagnostics"];
        // Null means that nothing was published so far; a document without findings gives an empty
        // array.
        return nullptr;
    }
    // Line and character count from 0, and the URI is the one that open uses by default.
    static json at(int line, int character) {
        return {{"textDocument", {{"uri", "file:///t.bas"}}},
                {"position", {{"line", line}, {"character", character}}}};
    }
};

// 0 stands for a response without an error member.
int error_code(const json& response) {
    return response.contains("error") ? response["error"]["code"].get<int>() : 0;
}

TEST(LanguageServer, LifeCycle) {
    session s;
    // Sent before initialize on purpose: -32002 is the protocol's code for a server that is not
    // initialized.
    EXPECT_EQ(error_code(s.request("textDocument/hover", session::at(0, 0))), -32002);
    const json init = s.request("initialize",
                                {{"capabilities", {{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}}}});
    EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], "utf-8");
    // 1 is the protocol's full-text sync; the server still has to apply an edit with a range, as
    // PublishesTheCheckersFindings shows.
    EXPECT_EQ(init["result"]["capabilities"]["textDocumentSync"]["change"], 1);
    EXPECT_EQ(error_code(s.request("initialize")), -32600);
    EXPECT_TRUE(s.request("shutdown")["result"].is_null());
    // After shutdown even a well-formed request is refused; only then does exit end the process
    // with status 0, as exit_status gives 1 without a shutdown.
    EXPECT_EQ(error_code(s.request("textDocument/hover", session::at(0, 0))), -32600);
    s.notify("exit", json::object());
    EXPECT_TRUE(s.server.exited());
    EXPECT_EQ(s.server.exit_status(), 0);
}

TEST(LanguageServer, AnswersWhatItCannotTakeWithErrors) {
    session s;
    s.start();
    const std::size_t before = s.sent.size();
    // Cut off before the method's value, so this is no JSON at all (-32700). The next two bodies
    // are JSON but not objects; each still has to be answered once.
    s.server.receive("{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\":");
    s.server.receive("[1, 2]");
    s.server.receive("\"text\"");
    // An ASSERT, because the lines below index these entries.
    ASSERT_EQ(s.sent.size(), before + 3);
    EXPECT_EQ(error_code(s.sent[before]), -32700);
    EXPECT_EQ(error_code(s.sent[before + 1]), -32600);
    EXPECT_TRUE(s.sent[before + 1]["id"].is_null());
    EXPECT_EQ(error_code(s.request("workspace/unknown")), -32601);
    EXPECT_EQ(error_code(s.request("textDocument/hover", {{"textDocument", 5}})), -32602);
    EXPECT_EQ(error_code(s.request("textDocument/hover", session::at(0, 0))), -32602);  // not open
    // Notifications get no answer, whatever they are.
    const std::size_t quiet = s.sent.size();
    s.notify("$/unknown", json::object());
    s.notify("textDocument/didOpen", {{"textDocument", 1}});
    EXPECT_EQ(s.sent.size(), quiet);
    // A document too large is refused by every request on it.
    s.open(std::string(ybasic_lsp::max_document_bytes + 1, ' '));
    // The text is one byte over the limit, 8388609 bytes: opening it still publishes one finding,
    // while requests on it fail with -32803.
    ASSERT_EQ(s.diagnostics().size(), 1u);
    EXPECT_EQ(error_code(s.request("textDocument/formatting", {{"textDocument", {{"uri", "file:///t.bas"}}}})),
              -32803);
}

// The bodies framed as a client sends them; a body that starts with a header
// line is written as it is.
std::string framed(const std::vector<std::string>& bodies) {
    std::string input;
    for (const std::string& body : bodies) {
        // rfind from position 0 can match only at the start, so this asks whether the body begins
        // with a header name.
        if (body.rfind("Content-", 0) == 0)
            input += body + "\r\n\r\n";
        else
            input += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    return input;
}

TEST(LanguageServer, ServesFramedMessages) {
    const std::string start = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})";
    const std::string stop = R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})";
    const std::string exit = R"({"jsonrpc":"2.0","method":"exit"})";
    // The text that is not JSON and the header block without a length must not stop the loop: the
    // shutdown and exit after them still have to be read for status 0.
    std::istringstream in(framed({start, "not json", "Content-Type: no length", stop, exit}));
    std::ostringstream out;
    EXPECT_EQ(ybasic_lsp::serve(in, out), 0);
    EXPECT_NE(out.str().find("\"code\":-32700"), std::string::npos);
    // The literal relies on nlohmann::json writing keys in sorted order and without spaces: id,
    // jsonrpc, result.
    EXPECT_NE(out.str().find("\"id\":2,\"jsonrpc\":\"2.0\",\"result\":null"), std::string::npos);
    // A message longer than allowed is read past; this one swallows the
    // rest, so the server ends with its input, without a shutdown.
    std::istringstream huge(framed({start, "Content-Length: 99999999999999999999999", stop, exit}));
    std::ostringstream refused;
    // The announced length is larger than a 64-bit integer holds, so reading the number must cope
    // with overflow as well.
    EXPECT_EQ(ybasic_lsp::serve(huge, refused), 1);
    EXPECT_NE(refused.str().find("\"code\":-32600"), std::string::npos);
}

TEST(LanguageServer, PublishesTheCheckersFindings) {
    session s;
    s.start();
    s.open("PRINT 1\nGOTO NOWHERE\n");
    json found = s.diagnostics();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["code"], "W10");
    EXPECT_EQ(found[0]["severity"], 2);
    EXPECT_EQ(found[0]["range"]["start"]["line"], 1);
    EXPECT_EQ(found[0]["range"]["start"]["character"], 5);
    // A change without a range replaces the whole text.
    s.notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///t.bas"}, {"version", 2}}},
                                        {"contentChanges", {{{"text", "PRINT 'open\n"}}}}});
    found = s.diagnostics();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["code"], "E57");
    EXPECT_EQ(found[0]["severity"], 1);
    // An edit of a range applies to the text the server holds.
    s.notify(
        "textDocument/didChange",
        {{"textDocument", {{"uri", "file:///t.bas"}, {"version", 3}}},
         {"contentChanges",
          {{{"range", {{"start", {{"line", 0}, {"character", 11}}}, {"end", {{"line", 0}, {"character", 11}}}}},
            {"text", "'"}}}}});
    // PRINT 'open is 11 characters long, so the empty range at character 11 inserts the closing
    // quote at the line's end and the text loads again.
    EXPECT_TRUE(s.diagnostics().empty());
    s.notify("textDocument/didClose", {{"textDocument", {{"uri", "file:///t.bas"}}}});
    EXPECT_TRUE(s.diagnostics().empty());
}

TEST(LanguageServer, NavigatesLabelsAndOffersWords) {
    session s;
    s.start();
    // A character beyond U+FFFF counts two UTF-16 units before GOSUB.
    s.open("S$ = '\xF0\x9F\x98\x80' GOSUB SHOW\nEND\nSHOW: PRINT ABS(-2)\nRETURN\n");
    // start offers no encodings, so positions count UTF-16 units: the string literal takes 5 to 8,
    // GOSUB 10 to 14 and SHOW 16 to 19, which puts 18 inside the label.
    const json definition = s.request("textDocument/definition", session::at(0, 18))["result"];
    EXPECT_EQ(definition["range"]["start"]["line"], 2);
    EXPECT_EQ(definition["range"]["start"]["character"], 0);
    const json uses = s.request("textDocument/references", session::at(2, 1))["result"];
    // The definition counts along with the use after GOSUB.
    EXPECT_EQ(uses.size(), 2u);
    const json symbols = s.request("textDocument/documentSymbol",
                                   {{"textDocument", {{"uri", "file:///t.bas"}}}})["result"];
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0]["name"], "SHOW");
    // 12 is the protocol's symbol kind for a function.
    EXPECT_EQ(symbols[0]["kind"], 12);
    // ABS takes characters 12 to 14 of its line, so this is its last letter; 7 below lies inside
    // PRINT.
    const json hover = s.request("textDocument/hover", session::at(2, 14))["result"];
    EXPECT_NE(hover["contents"]["value"].get<std::string>().find("absolute value"), std::string::npos);
    EXPECT_NE(
        s.request("textDocument/hover", session::at(2, 7))["result"]["contents"]["value"].get<std::string>().find(
            "PRINT"),
        std::string::npos);
    EXPECT_TRUE(s.request("textDocument/hover", session::at(0, 0))["result"].is_null());
    std::vector<std::string> labels;
    const json completion = s.request("textDocument/completion", session::at(1, 0));
    for (const json& item : completion["result"]["items"]) labels.push_back(item["label"]);
    // One word from each source: a label and a variable of the text, two keywords and two built-in
    // functions.
    for (const char* word : {"SHOW", "S$", "PRINT", "GOSUB", "ABS", "STR2INT%"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), word), labels.end()) << word;
}

TEST(LanguageServer, KnowsTheStandardLibraryWhenTheClientAsks) {
    const std::string program = "S$ = MID$('abc', 2, 1)\n";
    // How completion offers the word: "variable" for a name of the file, or as a function.
    const auto completes = [](session& s, const std::string& word) {
        // Held in a variable because the loop walks a reference into it; a temporary would be gone
        // before the first item.
        const json response = s.request("textDocument/completion", session::at(0, 0));
        for (const json& item : response["result"]["items"])
            if (item["label"] == word) return item["detail"].get<std::string>();
        return std::string();
    };
    session off;
    off.start();
    off.open(program);
    EXPECT_EQ(off.diagnostics().size(), 1u);  // W7: MID$ is no function without the library
    EXPECT_EQ(completes(off, "MID$"), "variable");
    session on;
    // start is not used here, since the option travels in initialize and a second initialize is
    // refused.
    on.request("initialize",
               {{"capabilities", json::object()}, {"initializationOptions", {{"standardLibrary", true}}}});
    on.open(program);
    EXPECT_TRUE(on.diagnostics().empty());
    EXPECT_EQ(completes(on, "MID$"), "standard library function");
}

TEST(LanguageServer, FormatsAProgramThatLoads) {
    session s;
    s.start();
    s.open("X=1+2\n");
    const json edits = s.request("textDocument/formatting",
                                 {{"textDocument", {{"uri", "file:///t.bas"}}}})["result"];
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0]["newText"], "X = 1 + 2\n");
    EXPECT_EQ(edits[0]["range"]["end"]["line"], 1);
    // Opened again under the same URI, this text takes the place of the first. It does not load,
    // so formatting answers with an error instead of edits.
    s.open("X = 1 : Y = 2\n");
    EXPECT_EQ(error_code(s.request("textDocument/formatting", {{"textDocument", {{"uri", "file:///t.bas"}}}})),
              -32803);
}

TEST(LanguageServer, HoverCoversEveryKeywordAndBuiltin) {
    const auto& reference = ybasic_lsp::language_reference();
    // A keyword or built-in added to the interpreter without an entry in the reference fails here
    // and is named in the output.
    for (const std::string& word : ybasic::keywords()) EXPECT_EQ(reference.count(word), 1u) << word;
    for (const std::string& name : ybasic::builtin_functions()) EXPECT_EQ(reference.count(name), 1u) << name;
}

}  // namespace
