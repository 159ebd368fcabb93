// The interactive session: reading a line (with line editing and a history
// file when the standard input is a terminal and libedit is there), telling
// whether a block goes on, running it with execute, and Ctrl-C.
#include "console/repl.h"

#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <iostream>

#if defined(YBASIC_HAVE_LIBEDIT)
#include <editline/readline.h>
#include <unistd.h>
#endif

#include "console/diagnostic.h"
#include "console/stop_code_name.h"
#include "console/user_functions.h"

using namespace yb_charspace;

namespace {

// The words that open and close blocks, skipping strings and what follows REM.
struct block_balance {
    int depth = 0;
    bool open_string = false;
};

block_balance balance_of(std::string_view text) {
    block_balance b;
    char quote = '\0';
    std::size_t i = 0;
    // One line at a time: a block IF is one whose THEN ends its line.
    std::string last_word;
    auto end_line = [&] {
        if (last_word == "THEN") ++b.depth;
        last_word.clear();
    };
    while (i < text.size()) {
        const char c = text[i];
        if (quote != '\0') {
            if (c == quote) quote = '\0';
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            last_word = "\"";
            ++i;
            continue;
        }
        if (c == '\n') {
            end_line();
            ++i;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t end = i;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_' ||
                                         text[end] == '%' || text[end] == '$'))
                ++end;
            const std::string_view word = text.substr(i, end - i);
            if (word == "FOR")
                ++b.depth;
            else if (word == "NEXT" || word == "ENDIF")
                --b.depth;
            if (word == "REM") {
                while (end < text.size() && text[end] != '\n') ++end;
                last_word.clear();
            } else {
                last_word = std::string(word);
            }
            i = end;
            continue;
        }
        if (c != ' ' && c != '\t' && c != '\r') last_word = std::string(1, c);
        ++i;
    }
    end_line();
    b.open_string = quote != '\0';
    return b;
}

yb_ybasic* running_engine = nullptr;

// Ctrl-C while a line runs stops it before its next statement; a second one
// ends the process, for a line stuck where no statement starts.
void on_interrupt(int signal_number) {
    std::signal(signal_number, SIG_DFL);
    if (running_engine != nullptr) running_engine->request_stop();
}

// One line of input without its line end; false at the end of the input.
class line_reader {
public:
    explicit line_reader(const repl_settings& settings) {
#if defined(YBASIC_HAVE_LIBEDIT)
        history_ = settings.history_file;
        editing_ = isatty(STDIN_FILENO) != 0;
        if (editing_) {
            rl_readline_name = "ybasic";
            using_history();
            if (!history_.empty()) read_history(history_.c_str());
        }
#else
        (void)settings;
#endif
    }
    ~line_reader() {
#if defined(YBASIC_HAVE_LIBEDIT)
        if (editing_ && !history_.empty()) write_history(history_.c_str());
#endif
    }
    line_reader(const line_reader&) = delete;
    line_reader& operator=(const line_reader&) = delete;

    bool read(const char* prompt, std::string& line) {
        std::cout.flush();
#if defined(YBASIC_HAVE_LIBEDIT)
        if (editing_) {
            char* typed = readline(prompt);
            if (typed == nullptr) return false;
            line = typed;
            std::free(typed);
            if (!line.empty()) add_history(line.c_str());
            return true;
        }
#endif
        (void)prompt;
        if (!std::getline(std::cin, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }

private:
#if defined(YBASIC_HAVE_LIBEDIT)
    std::string history_;
    bool editing_ = false;
#endif
};

// The diagnostic of an error a block's run ended with; the line's text from
// the block itself, or from the loaded program the block called into.
void report(yb_ybasic& engine, std::int32_t code, const char* message, const std::string& block) {
    const yb_ybasic::yb_executed_place& place = engine.executed_place();
    console_diagnostic d;
    d.code = code;
    d.message = message;
    d.file = place.name.empty() ? repl_name : std::string_view(place.name);
    d.line = place.where.line;
    d.column = place.where.column;
    std::string text;
    static char current[4096];
    if (d.file == repl_name) {
        std::size_t start = 0;
        for (int line = 1; line < d.line && start != std::string::npos; ++line) {
            start = block.find('\n', start);
            if (start != std::string::npos) ++start;
        }
        if (start != std::string::npos) text = block.substr(start, block.find('\n', start) - start);
        d.line_text = text;
    } else {
        engine.position_report(current, nullptr, nullptr);
        d.line_text = current;
    }
    std::cout.flush();
    print_diagnostic(std::cerr, d);
}

}  // namespace

bool repl_needs_more(std::string_view text) {
    const block_balance b = balance_of(text);
    return b.depth > 0 || b.open_string;
}

int run_repl(yb_ybasic& engine, const repl_settings& settings) {
    if (!settings.quiet)
        std::cout << "Type BASIC statements to run them; a FOR or block IF runs once it is closed. "
                     "Ctrl-C stops a line, Ctrl-D leaves.\n";
    // The session's own END or STOP keeps its variables.
    engine.set_keep_state_on_end(true);
    line_reader reader(settings);
    std::string block, line;
    for (;;) {
        std::signal(SIGINT, SIG_IGN);
        if (!reader.read(block.empty() ? "> " : "... ", line)) break;
        block += line;
        block += '\n';
        if (repl_needs_more(block)) continue;
        running_engine = &engine;
        std::signal(SIGINT, on_interrupt);
        try {
            const StopCode stop = engine.execute(block, std::string(repl_name));
            if (stop != ENDFILEEND && !settings.quiet) std::cout << "Stop code=" << stop_code_name(stop) << '\n';
        } catch (const yb_err& error) {
            report(engine, error.code(), error.what(), block);
        } catch (const example_usererror& error) {
            report(engine, error.code(), user_error_message(error.code()), block);
        }
        std::signal(SIGINT, SIG_IGN);
        running_engine = nullptr;
        block.clear();
    }
    if (!block.empty()) std::cerr << repl_name << ": the last lines were left unfinished and did not run\n";
    std::cout << '\n';
    return 0;
}
