// The console host: runs the BASIC program files named on its command line
// with one engine on the standard output and input, offers step mode and
// statement breaks, and reports how the run stopped and where.
#include <csignal>
#include <ctime>
#include <iostream>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <ybasic/ybasic.h>

#include "console/command_line.h"
#include "console/functors.h"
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

// Registers the demonstration functions, loads every program file and applies
// the step and break switches.
void load_programs() {
    register_user_functions(engine);
    engine.reset();

    for (int i = 0; i < settings.file_count; ++i) {
        settings.file_streams[i].open(settings.file_names[i]);
        engine.load(&settings.file_streams[i]);
    }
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

    engine.set_program_stream(&settings.file_streams[0]);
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
    std::cout << "\nStop by stop code\nStop code=" << stop_code_name(stop);
    return stop;
}

// Closes the program's BASIC files and the -o and -r files once the run has
// ended, by whatever path; false when text written to one of them is found
// lost in the final flush.
bool close_files() {
    bool written = engine.close_files();
    if (engine.output.stream == &output_file) engine.output.set_output_stream(&std::cout);
    if (engine.input_context.reader.stream == &input_file) engine.input_context.reader.set_input_stream(&std::cin);
    if (!output_file.close()) written = false;
    input_file.close();
    return written;
}

// Runs the program files and reports how the run stopped, the files' final
// flush and the position; returns the exit status.
std::int32_t run_files() {
    std::int32_t status = 0;
    try {
        if (set_up_and_run() == INTERRUPTEND) status = interrupted_status;
    } catch (const yb_err& error) {
        std::cout << "\nStop by YB exception catch";
        status = error.code();
        error.print(std::cout, error_messages);
    } catch (const example_usererror& error) {
        std::cout << "\nStop by USER exception catch";
        status = error.code();
        error.print(std::cout, user_error_messages);
    }
    // A loss found only now is reported after how the run stopped and
    // decides the exit status, since the program's output is incomplete.
    if (!close_files()) {
        status = err_write_output;
        yb_err(err_write_output).print(std::cout, error_messages);
    }
    static char before[report_buffer_size], current[report_buffer_size], after[report_buffer_size];
    engine.position_report(current, before, after);
    std::cout << "\nString  before: " << before << "\nString current: " << current
              << "\nString   after: " << after;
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

    std::cout << "\nybasic 1.0 - an embeddable BASIC interpreter"
              << "\nCommand-line version. Use -? for help. SN=" << 101 << '\n';

    if (settings.help != 0) {
        print_usage(argv, std::cout);
    } else if (settings.file_count > 0) {
        status = run_files();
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
