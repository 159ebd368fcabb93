// The language server's messages: the life cycle (initialize, shutdown,
// exit), full-text synchronisation with diagnostics published on every
// change, and the requests on labels, keywords, names and formatting. Every
// failure of a request becomes its JSON-RPC error; nothing a client sends
// ends the server but "exit" and the end of its input.
#include "server.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <istream>
#include <new>
#include <ostream>
#include <set>

#include "reference.h"

namespace ybasic_lsp {

namespace {

// JSON-RPC's and the protocol's error codes.
constexpr int parse_error = -32700;
// Besides malformed messages, this answers an oversized message, a second initialize and any
// request after shutdown.
constexpr int invalid_request = -32600;
constexpr int method_not_found = -32601;
constexpr int invalid_params = -32602;
constexpr int internal_error = -32603;
constexpr int server_not_initialized = -32002;
// For a well-formed request that cannot be carried out: the document is too large, or its program
// cannot be formatted.
constexpr int request_failed = -32803;

// A request's failure, answered as its error.
struct rpc_error {
    int code;
    std::string message;
};

// The protocol's kinds of diagnostics, completion items and symbols.
constexpr int severity_error = 1;
constexpr int severity_warning = 2;
constexpr int completion_function = 3;
constexpr int completion_variable = 6;
constexpr int completion_keyword = 14;
constexpr int completion_reference = 18;
// A label that some GOSUB names is shown as a function, any other label as a key.
constexpr int symbol_function = 12;
constexpr int symbol_key = 20;

// With the library's default handler, a byte that is not UTF-8 would throw here while a message is
// being sent.
std::string dump(const json& message) {
    // Program texts need not be UTF-8; a byte that is not comes out as U+FFFD.
    return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

// For messages whose id is missing, unusable or not readable, so the error carries a null id.
// serve() uses it too, for faults in the framing.
void language_server::refuse(int code, const std::string& message) {
    send_({{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", code}, {"message", message}}}});
}

void language_server::receive(std::string_view body) {
    // With exceptions switched off, bad JSON comes back as a discarded value instead of being
    // thrown.
    json message = json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        refuse(parse_error, "Parse error: the message is no JSON text");
        return;
    }
    handle(message);
}

// Sorts a message by its members: no "method" is a response and is dropped, an "id" makes it a
// request that gets one answer, and without an id it is a notification that gets none, even when
// it fails.
void language_server::handle(const json& message) {
    if (!message.is_object()) {
        refuse(invalid_request, "Invalid Request: a message is a JSON object");
        return;
    }
    const auto method = message.find("method");
    const auto id = message.find("id");
    if (method == message.end()) return;  // a response: the server asks nothing
    // Must outlive `params`, which refers to this object when the message has none.
    const json no_params = json::object();
    const auto params_at = message.find("params");
    const json& params = params_at != message.end() ? *params_at : no_params;
    const bool request = id != message.end();
    const json id_value = request ? *id : json(nullptr);
    // An explicit null id counts as present and is refused here, as is a fraction such as 1.5.
    if (request && !id_value.is_string() && !id_value.is_number_integer()) {
        refuse(invalid_request, "Invalid Request: an id is a number or a string");
        return;
    }
    // Silent for a notification, since there is no id to answer.
    auto fail = [&](int code, const std::string& text) {
        if (request) send_({{"jsonrpc", "2.0"}, {"id", id_value}, {"error", {{"code", code}, {"message", text}}}});
    };
    if (!method->is_string()) {
        fail(invalid_request, "Invalid Request: a method is a string");
        return;
    }
    // The result is worked out before send_ is called, so a handler that throws leaves only the
    // error to be sent. Handlers can therefore read params with at() and get(): a missing member
    // or wrong type throws json::exception and is answered as invalid params.
    try {
        if (request)
            send_({{"jsonrpc", "2.0"}, {"id", id_value}, {"result", answer(method->get<std::string>(), params)}});
        else
            notify(method->get<std::string>(), params);
    } catch (const rpc_error& error) {
        fail(error.code, error.message);
    } catch (const json::exception& error) {
        fail(invalid_params, std::string("Invalid params: ") + error.what());
    } catch (const std::bad_alloc&) {
        fail(internal_error, "Internal error: out of memory");
    }
}

// The order of the checks sets the life cycle: after shutdown each request is refused, initialize
// included, and before initialize no other request is served.
json language_server::answer(const std::string& method, const json& params) {
    if (shut_down_) throw rpc_error{invalid_request, "Invalid Request: the server has shut down"};
    if (method == "initialize") {
        if (initialized_) throw rpc_error{invalid_request, "Invalid Request: initialize came twice"};
        return initialize(params);
    }
    if (!initialized_) throw rpc_error{server_not_initialized, "Server not initialized"};
    if (method == "shutdown") {
        shut_down_ = true;
        // The request still needs a result, and null is it. The loop goes on until "exit" or the
        // end of input.
        return nullptr;
    }
    if (method == "textDocument/hover") return hover(params);
    if (method == "textDocument/definition") return definition(params);
    if (method == "textDocument/references") return references(params);
    if (method == "textDocument/documentSymbol") return symbols(params);
    if (method == "textDocument/completion") return completion(params);
    if (method == "textDocument/formatting") return formatting(params);
    throw rpc_error{method_not_found, "Method not found: " + method};
}

void language_server::notify(const std::string& method, const json& params) {
    // Taken in every state, before the check below, so a client can end the server without
    // initialize or shutdown. The flag only takes effect when serve() looks at it after this
    // message.
    if (method == "exit") {
        exited_ = true;
        return;
    }
    // Outside the running state notifications are dropped without a word, as are methods not
    // listed here.
    if (!initialized_ || shut_down_) return;
    if (method == "textDocument/didOpen") open(params);
    if (method == "textDocument/didChange") change(params);
    if (method == "textDocument/didClose") close(params);
}

json language_server::initialize(const json& params) {
    initialized_ = true;
    // Stays null unless each level of the capabilities is present and of the right type, so an odd
    // or missing entry falls back to UTF-16 and is no error.
    const json* encodings = nullptr;
    const auto capabilities = params.find("capabilities");
    if (capabilities != params.end() && capabilities->is_object()) {
        const auto general = capabilities->find("general");
        if (general != capabilities->end() && general->is_object()) {
            const auto offered = general->find("positionEncodings");
            if (offered != general->end() && offered->is_array()) encodings = &*offered;
        }
    }
    // Fixed for the session: documents are built with this flag, and the reply below must name the
    // same encoding, or both sides would count characters differently.
    utf8_ = encodings != nullptr &&
            std::find(encodings->begin(), encodings->end(), json("utf-8")) != encodings->end();
    const auto options = params.find("initializationOptions");
    // These names go to the checker with each document analysed later, and completion offers them.
    if (options != params.end() && options->is_object() && options->value("standardLibrary", false) == true)
        library_functions_ = ybasic::standard_library_functions();
    return {{"capabilities",
             {{"positionEncoding", utf8_ ? "utf-8" : "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", 1}}},
              {"hoverProvider", true},
              {"definitionProvider", true},
              {"referencesProvider", true},
              {"documentSymbolProvider", true},
              {"completionProvider", json::object()},
              {"documentFormattingProvider", true}}},
            {"serverInfo", {{"name", "ybasic-lsp"}, {"version", std::string(ybasic::version_text)}}}};
}

// --- documents ---------------------------------------------------------------

void language_server::open(const json& params) {
    // at() throws when a member is missing; as this is a notification, handle() then drops it
    // without a reply.
    const json& item = params.at("textDocument");
    set_text(item.at("uri").get<std::string>(), item.at("text").get<std::string>());
}

void language_server::change(const json& params) {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    const auto found = documents_.find(uri);
    // A change to a document that is not open is ignored and does not open it.
    if (found == documents_.end()) return;
    // The edits work on a copy, so a bad piece that throws halfway leaves the stored document as
    // it was.
    std::string text = found->second.analysed.text();
    // The pieces apply in order, and the positions of each refer to the text the earlier ones
    // left. That is why the line table is built anew for each range.
    for (const json& piece : params.at("contentChanges")) {
        const std::string replacement = piece.at("text").get<std::string>();
        const auto range = piece.find("range");
        if (range == piece.end()) {
            text = replacement;
            continue;
        }
        // An edit of a range, for a client that sends them all the same.
        const document lines(text, utf8_, false);
        const json& start = range->at("start");
        const json& end = range->at("end");
        // offset_of() clamps to the text, so both offsets are valid for replace(). In "A\nB" the
        // range 1:0 to 1:1 gives 2 and 3, and the replacement "C" makes "A\nC".
        const std::int64_t from = lines.offset_of(
            {start.at("line").get<std::int64_t>(), start.at("character").get<std::int64_t>()});
        const std::int64_t to = lines.offset_of(
            {end.at("line").get<std::int64_t>(), end.at("character").get<std::int64_t>()});
        // Without this check the negative difference would turn into a huge unsigned count, and
        // replace() would erase everything from `from` on.
        if (to < from) throw rpc_error{invalid_params, "Invalid params: a range ends before it starts"};
        text.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), replacement);
        // Stops the growth early. The rest of the pieces no longer matter, as set_text() will not
        // keep a text of this size.
        if (text.size() > max_document_bytes) break;
    }
    set_text(uri, std::move(text));
}

void language_server::close(const json& params) {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    // The empty list clears the findings the client still shows. Closing a document that is not
    // open sends nothing.
    if (documents_.erase(uri) != 0)
        send_({{"jsonrpc", "2.0"},
               {"method", "textDocument/publishDiagnostics"},
               {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
}

// Common end of open and change: creates the entry or replaces what it held, analyses the text and
// publishes the findings.
void language_server::set_text(const std::string& uri, std::string text) {
    open_document& entry = documents_[uri];
    // The size has to be taken before the next line moves the text away. Over the limit an empty
    // document is stored, so the large text is neither kept nor analysed.
    entry.too_large = text.size() > max_document_bytes;
    entry.analysed = entry.too_large ? document() : document(std::move(text), utf8_, true, library_functions_);
    publish(uri);
}

void language_server::publish(const std::string& uri) {
    // at() relies on the entry being there; set_text() makes it just before the call.
    const open_document& entry = documents_.at(uri);
    json all = json::array();
    // The only finding for such a document, put at its very start: the stored document is empty,
    // so the loop below adds nothing.
    if (entry.too_large) {
        all.push_back(
            {{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
             {"severity", severity_warning},
             {"source", "ybasic"},
             {"message", "the document is larger than the " + std::to_string(max_document_bytes >> 20) +
                             " MiB ybasic-lsp checks"}});
    }
    const document& d = entry.analysed;
    for (const ybasic::diagnostic& finding : d.diagnostics()) {
        all.push_back({{"range", range_of(d, finding.offset, finding.length)},
                       {"severity", finding.error ? severity_error : severity_warning},
                       {"code", finding.code},
                       {"source", "ybasic"},
                       {"message", finding.message}});
    }
    // Sent even when the list is empty, because a new list replaces the old one and so removes
    // findings that are gone.
    send_({{"jsonrpc", "2.0"},
           {"method", "textDocument/publishDiagnostics"},
           {"params", {{"uri", uri}, {"diagnostics", all}}}});
}

// The reference points into documents_ and holds until that document changes or closes. Requests
// are answered one at a time, so it lasts for the whole handler.
const document& language_server::find(const json& params) {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    const auto found = documents_.find(uri);
    if (found == documents_.end())
        throw rpc_error{invalid_params, "Invalid params: the document is not open: " + uri};
    // Checked before returning, or requests would be answered from the empty document stored in
    // its place.
    if (found->second.too_large) throw rpc_error{request_failed, "the document is too large to be read"};
    return found->second.analysed;
}

// The end is the position just after the last byte. On a line of ASCII text starting at offset 8,
// offset 10 and length 3 give characters 2 to 5.
json language_server::range_of(const document& d, std::int64_t offset, std::int64_t length) const {
    const position start = d.position_of(offset);
    const position end = d.position_of(offset + length);
    return {{"start", {{"line", start.line}, {"character", start.character}}},
            {"end", {{"line", end.line}, {"character", end.character}}}};
}

json language_server::location(const std::string& uri, const document& d, const ybasic::token& t) const {
    return {{"uri", uri}, {"range", range_of(d, t.offset, t.length)}};
}

// The pointer refers to the document's own token list and is null where no token holds or touches
// the position.
const ybasic::token* language_server::token_at(const document& d, const json& params) const {
    const json& at = params.at("position");
    return d.token_at(d.offset_of({at.at("line").get<std::int64_t>(), at.at("character").get<std::int64_t>()}));
}

// --- requests ----------------------------------------------------------------

json language_server::hover(const json& params) {
    const document& d = find(params);
    const ybasic::token* t = token_at(d, params);
    // A null result tells the client there is nothing to show; it is not an error.
    if (t == nullptr) return nullptr;
    std::string text;
    if (t->type == ybasic::KEYWORD_TOKEN || t->type == ybasic::FUNCTION_TOKEN) {
        const auto& reference = language_reference();
        const auto found = reference.find(std::string(d.word(*t)));
        // The reference need not describe each word, and one without an entry gets no hover.
        if (found == reference.end()) return nullptr;
        text = found->second;
    } else if (t->type == ybasic::LABEL_TOKEN) {
        const std::string_view name = d.word(*t);
        // Stands unless the loop below finds a definition.
        text = "no line carries the label " + std::string(name);
        for (const ybasic::token& other : d.tokens())
            if (other.label_definition && d.word(other) == name)
                text = "label " + std::string(name) + ", line " + std::to_string(other.line);
    } else {
        return nullptr;
    }
    return {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", range_of(d, t->offset, t->length)}};
}

json language_server::definition(const json& params) {
    const document& d = find(params);
    const ybasic::token* t = token_at(d, params);
    if (t == nullptr || t->type != ybasic::LABEL_TOKEN) return nullptr;
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    // word() drops the colon of a label, so the definition "LOOP:" matches the use in "GOTO LOOP".
    // The first definition in the text is taken.
    for (const ybasic::token& other : d.tokens())
        if (other.label_definition && d.word(other) == d.word(*t)) return location(uri, d, other);
    return nullptr;
}

json language_server::references(const json& params) {
    const document& d = find(params);
    const ybasic::token* t = token_at(d, params);
    json all = json::array();
    // Here "nothing found" is an empty list, not null as in definition().
    if (t == nullptr || t->type != ybasic::LABEL_TOKEN) return all;
    // The definition is listed unless the context says otherwise.
    bool declaration = true;
    const auto context = params.find("context");
    if (context != params.end()) declaration = context->value("includeDeclaration", true);
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    for (const ybasic::token& other : d.tokens()) {
        if (other.type != ybasic::LABEL_TOKEN || d.word(other) != d.word(*t)) continue;
        if (other.label_definition && !declaration) continue;
        all.push_back(location(uri, d, other));
    }
    return all;
}

json language_server::symbols(const json& params) {
    const document& d = find(params);
    // Collected in a pass of its own, since a GOSUB may stand before or after the label it calls.
    // Only a label right behind the GOSUB token counts.
    std::set<std::string> called;
    const std::vector<ybasic::token>& tokens = d.tokens();
    // Starts at 1 because each step looks at the token before.
    for (std::size_t i = 1; i < tokens.size(); ++i)
        if (tokens[i].type == ybasic::LABEL_TOKEN && !tokens[i].label_definition &&
            d.word(tokens[i - 1]) == "GOSUB")
            called.insert(std::string(d.word(tokens[i])));
    json all = json::array();
    for (const ybasic::token& t : tokens) {
        if (!t.label_definition) continue;
        const std::string name(d.word(t));
        const json range = range_of(d, t.offset, t.length);
        all.push_back({{"name", name},
                       {"kind", called.count(name) != 0 ? symbol_function : symbol_key},
                       {"detail", called.count(name) != 0 ? "subroutine" : "label"},
                       {"range", range},
                       {"selectionRange", range}});
    }
    return all;
}

json language_server::completion(const json& params) {
    const document& d = find(params);
    json items = json::array();
    // The first offer of a label wins, so the order of the loops decides its kind: labels, library
    // functions, variables, keywords, built-in functions.
    std::set<std::string> offered;
    auto offer = [&](const std::string& label, int kind, const std::string& detail) {
        if (!offered.insert(label).second) return;
        items.push_back({{"label", label}, {"kind", kind}, {"detail", detail}});
    };
    for (const ybasic::token& t : d.tokens())
        if (t.label_definition)
            offer(std::string(d.word(t)), completion_reference, "label, line " + std::to_string(t.line));
    // The library's names before the file's: a call of one reads as a name token.
    for (const std::string& f : library_functions_) offer(f, completion_function, "standard library function");
    // A name inside DATA is a value there and not a variable, so it is left out.
    for (const ybasic::token& t : d.tokens())
        if (t.type == ybasic::NAME_TOKEN && !t.in_data)
            offer(std::string(d.word(t)), completion_variable, "variable");
    for (const std::string& k : ybasic::keywords()) offer(k, completion_keyword, "keyword");
    for (const std::string& f : ybasic::builtin_functions()) offer(f, completion_function, "built-in function");
    // The position in the request is not used: the list is the same everywhere in the document,
    // and narrowing it to what is typed is left to the client.
    return {{"isIncomplete", false}, {"items", items}};
}

json language_server::formatting(const json& params) {
    const document& d = find(params);
    // Empty when the text cannot be formatted; the document's own findings then supply the reason.
    const std::optional<std::string> formatted = ybasic::format(d.text());
    if (!formatted) {
        // Only the first error is added, as line:column: message; warnings before it are passed
        // over.
        std::string why = "the program does not load";
        for (const ybasic::diagnostic& finding : d.diagnostics())
            if (finding.error) {
                why += ": " + std::to_string(finding.line) + ":" + std::to_string(finding.column) + ": " +
                       finding.message;
                break;
            }
        throw rpc_error{request_failed, why};
    }
    json edits = json::array();
    // A text already in shape gives an empty list, so the client has no edit to apply. Otherwise
    // one edit replaces the whole text.
    if (*formatted != d.text())
        edits.push_back(
            {{"range", range_of(d, 0, static_cast<std::int64_t>(d.text().size()))}, {"newText", *formatted}});
    return edits;
}

// --- transport ---------------------------------------------------------------

int serve(std::istream& in, std::ostream& out) {
    language_server server([&](const json& message) {
        // The body is made first because the header states its size in bytes, not characters.
        const std::string body = dump(message);
        out << "Content-Length: " << body.size() << "\r\n\r\n" << body;
        // The client waits for this answer, so it must not stay in the stream's buffer.
        out.flush();
    });
    std::string line;
    // Each turn reads one header block and its body. It ends at "exit", at the end of input, or
    // when a body is cut short.
    for (;;) {
        // The header lines up to an empty one; Content-Length is the only one read.
        std::uint64_t length = 0;  // saturates far beyond any message that is read
        bool has_length = false, any = false;
        // Only an empty line after some header clears this; if getline fails first, the input has
        // ended.
        bool ended = true;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) {
                // Empty lines before the first header are skipped and do not count as a header
                // block.
                if (!any) continue;
                ended = false;
                break;
            }
            any = true;
            const std::string name = "content-length:";
            if (line.size() < name.size()) continue;
            std::string head = line.substr(0, name.size());
            // The header's name matches in any case. The lambda takes unsigned char because
            // tolower() is undefined for negative values.
            std::transform(head.begin(), head.end(), head.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (head != name) continue;
            const std::size_t first = line.find_first_not_of(' ', name.size());
            const std::size_t last = line.find_last_not_of(' ');
            // With only spaces or nothing after the colon there is no value, and the loop below
            // does not run.
            has_length = first != std::string::npos;
            // Starting again from 0 lets the last of several Content-Length lines count.
            length = 0;
            for (std::size_t i = first; has_length && i <= last; ++i) {
                if (line[i] < '0' || line[i] > '9') {
                    has_length = false;
                    break;
                }
                // "42" gives 4, then 4 * 10 + 2 = 42. The cap of 2^60 keeps the next step, at most
                // 10 * 2^60 + 9, below 2^64, so a long row of digits cannot wrap round to a small
                // length.
                length = std::min<std::uint64_t>(length * 10 + static_cast<std::uint64_t>(line[i] - '0'),
                                                 std::uint64_t(1) << 60);
            }
        }
        if (ended) break;
        if (!has_length) {
            // Without a length no body can be skipped, so reading goes on right after the empty
            // line.
            server.refuse(parse_error, "Parse error: a message has no valid Content-Length header");
            continue;
        }
        // Checked before the body's buffer is allocated, so a header alone cannot ask for more
        // memory than the limit.
        if (length > max_message_bytes) {
            // Read past as much as the header claims, without keeping it.
            server.refuse(invalid_request, "Invalid Request: a message is larger than " +
                                               std::to_string(max_message_bytes >> 20) + " MiB");
            // Steps of 1 GiB fit std::streamsize even where it has 32 bits, and let the loop stop
            // once the stream fails: a claim of 3 GiB takes three steps at most.
            constexpr std::uint64_t piece = std::uint64_t(1) << 30;
            while (length > 0 && in) {
                const std::uint64_t step = std::min(length, piece);
                in.ignore(static_cast<std::streamsize>(step));
                length -= step;
            }
            continue;
        }
        std::string body(static_cast<std::size_t>(length), '\0');
        in.read(body.data(), static_cast<std::streamsize>(length));
        // Fewer bytes than promised means the input ended inside the message, which is dropped
        // unparsed.
        if (static_cast<std::uint64_t>(in.gcount()) != length) break;
        server.receive(body);
        // Looked at after each message, so whatever follows "exit" stays unread.
        if (server.exited()) return server.exit_status();
    }
    // Reached when the input ends without "exit"; the server's state still decides the status.
    return server.exit_status();
}

}  // namespace ybasic_lsp
