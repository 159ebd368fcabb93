// The console host: runs the BASIC program files named on its command line
// with one engine on the standard output and input, offers step mode and
// statement breaks, and reports how the run stopped and where.
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <ybasic/interpreter.h>
#include <ybasic/ybasic.h>

#include "console/check_mode.h"
#include "console/command_line.h"
#include "console/diagnostic.h"
#include "console/functors.h"
#include "console/program_arguments.h"
#include "console/program_text.h"
#include "console/repl.h"
#include "console/seekable_input.h"
#include "console/stop_code_name.h"
#include "console/user_functions.h"

using namespace yb_charspace;

namespace {

// Objects for the whole process, built before main runs. The engine comes
// last, so it is destroyed first, before the streams and functors it points to.
console_settings settings;
yb_functor_break_print_def print_functor;
yb_functor_break_input_def input_functor;
// Direct I/O reads the standard input through a buffer that can seek back.
seekable_input direct_input(std::cin.rdbuf());
// What the step-mode question reads: the same stream the engine reads.
std::istream* question_input = &std::cin;
// The -o and -r files of direct I/O, open from before loading until the run
// has been reported on.
yb_output_file_stream output_file;
yb_program_file input_file;
yb_ybasic engine(&std::cout, &std::cin);

constexpr std::size_t report_buffer_size = 4096;

// The names diagnostics give the programs that are no file, and the console itself.
constexpr std::string_view standard_input_program = "<stdin>";
constexpr std::string_view eval_program = "-e";
constexpr std::string_view console_name = "ybasic";

// Where the console stands, for the name a diagnostic gives an error found
// outside any program.
enum class console_phase { setting_up, loading, running, closing };
console_phase phase = console_phase::setting_up;

// The first program loaded, where the run starts.
std::istream* start_program = nullptr;

// The exit status of a run that Ctrl-C stopped, as a shell reports a process
// ended by SIGINT.
constexpr std::int32_t interrupted_status = 130;

// The first Ctrl-C asks the run to stop at the next statement; the default
// handler, put back here, lets a second one end the process. Both calls are
// safe in a signal handler: a lock-free atomic store and std::signal for the
// signal being handled.
void on_interrupt(int signal_number) {
    std::signal(signal_number, SIG_DFL);
    engine.request_stop();
}

// Hour, minute and second of local time, without leading zeros.
void print_time(std::ostream& out, std::time_t when) {
    // The reentrant forms fill a tm of our own instead of the C library's static one.
    std::tm local{};
#if defined(_WIN32)
    if (localtime_s(&local, &when) != 0) return;
#else
    if (localtime_r(&when, &local) == nullptr) return;
#endif
    out << local.tm_hour << ':' << local.tm_min << ':' << local.tm_sec;
}

// The step-mode question; an ended standard input counts as "N".
bool want_continue() {
    for (;;) {
        std::cout << "\nDo you want continue? (Y/N):";
        char answer = '\0';
        if (!(*question_input >> answer)) return false;
        if (answer == 'Y' || answer == 'y') return true;
        if (answer == 'N' || answer == 'n') return false;
    }
}

// Attaches the PRINT and INPUT functors, or with direct I/O the -o and -r
// files, and the console's output and input streams.
void attach_streams() {
    if (settings.direct_io == 0) {
        engine.set_break_functor("PRINT", &print_functor);
        engine.set_break_functor("INPUT", &input_functor);
    }

    std::ostream* output = &std::cout;
    std::istream* input = &std::cin;
    // Only direct I/O uses the -o and -r files; without it they are not even
    // opened, so an -o file keeps what it holds.
    if (settings.direct_io != 0) {
        input = &direct_input;
        question_input = &direct_input;
        direct_input.tie(&std::cout);
        if (settings.output_given != 0) {
            output_file.open(settings.output_name);
            output = &output_file;
        }
        if (settings.input_given != 0) {
            input_file.open(settings.input_name);
            input = &input_file;
        }
    }
    engine.input_context.reader.set_input_stream(input);
    engine.output.set_output_stream(output);
}

// The name a program is loaded under, which diagnostics show.
std::string program_name(int file) {
    const char* name = settings.file_names[file];
    return std::string(name == std::string_view(standard_input_name) ? standard_input_program : name);
}

// Loads one program file: the standard input read whole for "-", a script
// with a "#!" line from memory without that line, any other file as the
// stream the engine reads on demand.
void load_program_file(int file) {
    yb_program_file& stream = settings.file_streams[file];
    if (settings.file_names[file] == std::string_view(standard_input_name)) {
        engine.load_text(without_interpreter_line(read_all(std::cin)), program_name(file));
        return;
    }
    // A descriptor already open that cannot seek (a pipe: process
    // substitution's /dev/fd/N, /dev/stdin) has its text held in memory. A
    // named pipe itself stays refused: opening it would wait for a writer.
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path = settings.file_names[file];
    const fs::file_status status = fs::status(path, error);
    if (!error && fs::is_symlink(fs::symlink_status(path, error)) && !error &&
        (fs::is_fifo(status) || fs::is_character_file(status))) {
        std::ifstream pipe(settings.file_names[file], std::ios_base::binary);
        if (pipe) {
            engine.load_text(without_interpreter_line(read_all(pipe)), program_name(file));
            return;
        }
    }
    stream.open(settings.file_names[file]);
    if (stream.good() && stream.peek() == '#') {
        char head[2] = {};
        stream.read(head, 2);
        const bool script = stream.gcount() == 2 && head[1] == '!';
        stream.clear();
        stream.seekg(0);
        if (script) {
            std::string text = read_all(stream);
            stream.close();
            engine.load_text(without_interpreter_line(std::move(text)), program_name(file));
            return;
        }
    }
    stream.clear(stream.rdstate() & ~std::ios_base::eofbit);
    engine.load(&stream, program_name(file));
}

void load_eval_program() { engine.load_text(joined_lines(settings.eval_lines), std::string(eval_program)); }

// The program's name and the arguments after "--", for ARG$ and ARGC%.
std::vector<std::string> program_arguments() {
    std::vector<std::string> arguments;
    if (settings.eval_position == 0 && !settings.eval_lines.empty())
        arguments.emplace_back(eval_program);
    else
        arguments.emplace_back(settings.file_count > 0 ? settings.file_names[0] : "");
    for (const char* argument : settings.program_arguments) arguments.emplace_back(argument);
    return arguments;
}

// Registers the demonstration functions, loads every program and applies
// the step and break switches.
void load_programs() {
    register_user_functions(engine);
    register_program_arguments(engine, program_arguments());
    if (settings.standard_library != 0) engine.enable_standard_library();
    engine.reset();
    if (settings.literal_input != 0) engine.set_input_literals_only(true);

    phase = console_phase::loading;
    const bool eval = !settings.eval_lines.empty();
    for (int i = 0; i <= settings.file_count; ++i) {
        if (eval && i == settings.eval_position) {
            load_eval_program();
            if (start_program == nullptr) start_program = engine.get_program_stream();
        }
        if (i == settings.file_count) break;
        load_program_file(i);
        if (start_program == nullptr) start_program = engine.get_program_stream();
    }
    phase = console_phase::setting_up;
    if (settings.step != 0) engine.step_mode = 1;
    if (settings.break_name_given != 0 &&
        !engine.set_break_mode(settings.break_name, settings.break_before_given != 0 ? 1 : 0,
                               settings.break_after_given != 0 ? 1 : 0))
        throw example_usererror(user_error_bad_break_name);
}

// Loads every program file and runs from the start of the first, asking
// after every line in step mode; ends with the stop code, which it returns.
StopCode set_up_and_run() {
    attach_streams();
    load_programs();

    engine.set_program_stream(start_program);
    phase = console_phase::running;
    StopCode stop = NOLOADEND;
    for (;;) {
        stop = engine.run();
        if (stop != EOLEND || settings.step == 0) break;
        static char current[report_buffer_size];
        engine.position_report(current, nullptr, nullptr);
        std::cout << "\nString current: " << current;
        if (!want_continue()) break;
    }
    // A Ctrl-C taken inside a PRINT leaves what the statement wrote before
    // it in the capture: it reaches the console before the report.
    if (!print_functor.capture_buffer.empty()) print_functor.capture_buffer.drain();
    if (settings.quiet == 0) std::cout << "\nStop by stop code\nStop code=" << stop_code_name(stop);
    return stop;
}

// The diagnostic of an error that ended the run or the loading: placed in
// the program where it arose, or, for an error outside any program (a bad
// -n name, a lost write at exit), naming the console or the file at fault.
void report_error(std::int32_t code, const char* message, std::string_view outside = console_name) {
    console_diagnostic diagnostic;
    diagnostic.code = code;
    diagnostic.message = message;
    diagnostic.file = outside;
    static char current[report_buffer_size];
    current[0] = '\0';
    if (phase == console_phase::loading || phase == console_phase::running) {
        const std::string_view name = engine.program_name();
        if (!name.empty()) diagnostic.file = name;
        const yb_location where = engine.location();
        if (where.line > 0) {
            engine.position_report(current, nullptr, nullptr);
            diagnostic.line = where.line;
            diagnostic.column = where.column;
            diagnostic.line_text = current;
        }
    }
    std::cout.flush();
    print_diagnostic(std::cerr, diagnostic);
}

// Closes the program's BASIC files and the -o and -r files once the run has
// ended, by whatever path. When text written to one of them is found lost in
// the final flush, gives the name for its diagnostic (the -o file's, or the
// console's for a BASIC file); empty otherwise.
std::string_view close_files() {
    std::string_view lost;
    if (!engine.close_files()) lost = console_name;
    if (engine.output.stream == &output_file) engine.output.set_output_stream(&std::cout);
    if (engine.input_context.reader.stream == &input_file) engine.input_context.reader.set_input_stream(&std::cin);
    if (!output_file.close()) lost = settings.output_name;
    input_file.close();
    return lost;
}

// Runs the program files and reports how the run stopped, the files' final
// flush and the position; returns the exit status.
std::int32_t run_files() {
    std::int32_t status = 0;
    const bool quiet = settings.quiet != 0;
    try {
        if (set_up_and_run() == INTERRUPTEND) status = interrupted_status;
    } catch (const yb_err& error) {
        if (!quiet) std::cout << "\nStop by YB exception catch";
        status = error.code();
        if (!quiet) error.print(std::cout, error_messages);
        report_error(error.code(), error.what());
    } catch (const example_usererror& error) {
        if (!quiet) std::cout << "\nStop by USER exception catch";
        status = error.code();
        if (!quiet) error.print(std::cout, user_error_messages);
        report_error(error.code(), user_error_message(error.code()));
    }
    // A loss found only now is reported after how the run stopped and
    // decides the exit status, since the program's output is incomplete.
    phase = console_phase::closing;
    const std::string_view lost = close_files();
    if (!lost.empty()) {
        status = err_write_output;
        if (!quiet) yb_err(err_write_output).print(std::cout, error_messages);
        report_error(err_write_output, yb_err(err_write_output).what(), lost);
    }
    if (quiet) return status;
    static char before[report_buffer_size], current[report_buffer_size], after[report_buffer_size];
    engine.position_report(current, before, after);
    std::cout << "\nString  before: " << before << "\nString current: " << current
              << "\nString   after: " << after;
    return status;
}

// The interactive session: the programs loaded, not run, then lines typed
// at the prompt run against them until the input ends.
std::int32_t run_interactive() {
    try {
        attach_streams();
        load_programs();
        if (start_program != nullptr) engine.set_program_stream(start_program);
    } catch (const yb_err& error) {
        report_error(error.code(), error.what());
        return error.code();
    } catch (const example_usererror& error) {
        report_error(error.code(), user_error_message(error.code()));
        return error.code();
    }
    phase = console_phase::running;
    repl_settings session;
    session.quiet = settings.quiet != 0;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        session.history_file = std::string(home) + "/.ybasic_history";
    const std::int32_t status = run_repl(engine, session);
    phase = console_phase::closing;
    const std::string_view lost = close_files();
    if (!lost.empty()) {
        report_error(err_write_output, yb_err(err_write_output).what(), lost);
        return err_write_output;
    }
    return status;
}

int console_main(int argc, char** argv) {
    const std::time_t start = std::time(nullptr);
    std::int32_t status = 0;

    // Installed before the banner, so that a Ctrl-C once the banner shows is
    // always taken as a stop request. A process started with SIGINT ignored
    // (a background job of a shell) keeps ignoring it.
    if (std::signal(SIGINT, on_interrupt) == SIG_IGN) std::signal(SIGINT, SIG_IGN);

    settings.parse(argv, argc);
    if (settings.switch_file_given != 0) {
        settings.read_switch_file();
        settings.parse_switch_lines();
    }

    if (settings.usage_wanted != 0) {
        print_usage(argv, std::cout);
        std::cout << '\n';
        return 0;
    }
    if (settings.version_wanted != 0) {
        std::cout << "ybasic " << ybasic::version().text << '\n';
        return 0;
    }

    const bool quiet = settings.quiet != 0;
    if (!quiet)
        std::cout << "\nybasic " << ybasic::version().text << " - an embeddable BASIC interpreter"
                  << "\nCommand-line version. Use -? for help. SN=" << 101 << '\n';

    if (settings.help != 0) {
        print_usage(argv, std::cout);
        if (quiet) std::cout << '\n';
    } else if (settings.interactive != 0) {
        return run_interactive();
    } else if (settings.file_count > 0 || !settings.eval_lines.empty()) {
        status = run_files();
    }
    if (quiet) {
        std::cout.flush();
        return status;
    }

    const std::time_t stop = std::time(nullptr);
    std::cout << "\nStart time=";
    print_time(std::cout, start);
    std::cout << "\nStop  time=";
    print_time(std::cout, stop);
    std::cout << '\n';
    return status;
}

// A standard stream that was closed when the process started would let the
// next file opened take its descriptor: the program file would then be read as
// console input, or the -o file receive the console's messages. Each closed
// one is opened on the null device instead, so it reads as ended input and
// swallows output.
void keep_standard_streams_apart() {
#if defined(__unix__) || defined(__APPLE__)
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        const int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null_fd != -1 && null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
#endif
}

}  // namespace

int main(int argc, char** argv) {
    keep_standard_streams_apart();
    if (wants_check_mode(argc, argv)) return run_check_mode(argc, argv);
    // Resetting the engine closes every BASIC output file, flushing it, also
    // when an exception of a kind the console does not handle ends the process.
    try {
        const int status = console_main(argc, argv);
        engine.reset();
        return status;
    } catch (...) {
        engine.reset();
        throw;
    }
}
