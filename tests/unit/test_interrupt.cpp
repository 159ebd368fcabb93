// Stopping a run from the host: request_stop, the statement budget and the
// stop code INTERRUPTEND they end a run with, in the engine and the console.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <ybasic/ybasic.h>

#include "test_support.h"

using namespace yb_charspace;

namespace {

struct interrupt_fixture : yb_test::engine_fixture {
    // An int variable's value; -1 when there is none.
    std::int32_t value(const char* name) {
        std::int32_t v = -1;
        return engine.readvar(name, v) ? v : -1;
    }
};

std::int32_t calls = 0;
std::int32_t count_call(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                        const float*, const std::int32_t*, const char*) {
    ++calls;
    return 0;
}

TEST(interrupt, stop_codes_keep_their_values) {
    const std::int32_t codes[] = {ENDFILEEND,          ENDOPERATORDETECT,  EOLEND,      BREAKPOINTEND, NOLOADEND,
                                  BREAKBEFOREOPERATOR, BREAKAFTEROPERATOR, INTERRUPTEND};
    for (std::int32_t i = 0; i < 8; ++i) EXPECT_EQ(codes[i], i + 1);
}

// Each run of a one-line loop executes exactly the budget's statements: those
// after THEN and those reached by the jump count, and the next run goes on
// with the statement the last one stopped before.
TEST(interrupt, budget_counts_every_statement_of_a_one_line_loop) {
    interrupt_fixture f;
    f.load("10 N% = N% + 1 IF 1 = 1 THEN GOTO 10\n");
    f.engine.set_statement_budget(7);
    // N%, IF, GOTO, N%, IF, GOTO, N%; stops before IF, just after "+ 1".
    EXPECT_EQ(f.engine.run(), INTERRUPTEND);
    EXPECT_EQ(f.value("N%"), 3);
    EXPECT_EQ(f.engine.stop_position, std::streampos(14));
    // IF, GOTO, N%, IF, GOTO, N%, IF; stops before GOTO.
    EXPECT_EQ(f.engine.run(), INTERRUPTEND);
    EXPECT_EQ(f.value("N%"), 5);
    EXPECT_EQ(f.engine.run(), INTERRUPTEND);
    EXPECT_EQ(f.value("N%"), 7);
}

TEST(interrupt, budget_of_n_runs_exactly_n_statements_of_each_kind) {
    // Keywords, an assignment without LET and a function call as a statement:
    // seven statements, each adding one to N% or calls.
    const std::string program =
        "LET N% = N% + 1\nN% = N% + 1\nTICK\nLET N% = N% + 1 N% = N% + 1\nTICK 1\nN% = N% + 1\n";
    struct {
        std::uint64_t budget;
        std::int32_t stop;
        std::int32_t executed;
    } cases[] = {{1, INTERRUPTEND, 1}, {3, INTERRUPTEND, 3}, {6, INTERRUPTEND, 6},
                 {7, ENDFILEEND, 7},   {8, ENDFILEEND, 7},   {0, ENDFILEEND, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        interrupt_fixture f;
        f.engine.add_apii("TICK", count_call);
        calls = 0;
        f.load(program);
        f.engine.writevar("N%", std::int32_t{0});
        f.engine.set_statement_budget(c.budget);
        EXPECT_EQ(f.engine.run(), c.stop);
        EXPECT_EQ(f.value("N%") + calls, c.executed);
        // The rest of the program runs with no budget.
        f.engine.set_statement_budget(0);
        EXPECT_EQ(f.engine.run(), ENDFILEEND);
        EXPECT_EQ(f.value("N%") + calls, 7);
    }
}

TEST(interrupt, budget_zero_sets_no_limit) {
    interrupt_fixture f;
    f.load("10 N% = N% + 1 IF N% < 100000 THEN GOTO 10\n");
    f.engine.set_statement_budget(5);
    f.engine.set_statement_budget(0);
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_EQ(f.value("N%"), 100000);
}

TEST(interrupt, request_from_another_thread_ends_an_endless_loop) {
    interrupt_fixture f;
    f.load("10 N% = N% + 1 GOTO 10\n");
    std::thread stopper([&f] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        f.engine.request_stop();
    });
    const StopCode stop = f.engine.run();
    stopper.join();
    EXPECT_EQ(stop, INTERRUPTEND);
    // The request was taken: the loop goes on counting from where it stopped.
    const std::int32_t before = f.value("N%");
    f.engine.set_statement_budget(4);
    EXPECT_EQ(f.engine.run(), INTERRUPTEND);
    EXPECT_EQ(f.value("N%"), before + 2);
}

TEST(interrupt, request_between_runs_stops_before_the_first_statement) {
    interrupt_fixture f;
    f.load("N% = 1\nPRINT N%\n");
    f.engine.request_stop();
    EXPECT_EQ(f.engine.run(), INTERRUPTEND);
    EXPECT_EQ(f.value("N%"), -1);
    EXPECT_EQ(f.engine.stop_position, std::streampos(0));
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_EQ(f.out.str(), "1\n");
}

// A stop between a break before and the statement it stopped at does not
// take the break a second time.
TEST(interrupt, request_after_a_break_before_keeps_the_break_taken) {
    interrupt_fixture f;
    ASSERT_TRUE(f.engine.set_break_mode("LET", 1, 0));
    f.load("LET N% = 1\n");
    EXPECT_EQ(f.engine.run(), BREAKBEFOREOPERATOR);
    f.engine.request_stop();
    EXPECT_EQ(f.engine.run(), INTERRUPTEND);
    EXPECT_EQ(f.value("N%"), -1);
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_EQ(f.value("N%"), 1);
}

// ASK%() asks for a stop the first time it is called and gives 1, BIG%() the
// same with 200 000; LATER%() asks for a stop between statements; ARGS%
// counts its arguments.
struct long_work_fixture : interrupt_fixture {
    std::int32_t asked = 0;
    long_work_fixture() {
        engine.add_int_function("ASK%", [this](yb_ybasic& e, const yb_args&) {
            if (asked++ == 0) e.request_stop();
            return 1;
        });
        engine.add_int_function("BIG%", [this](yb_ybasic& e, const yb_args&) {
            if (asked++ == 0) e.request_stop();
            return 200000;
        });
        engine.add_int_function("LATER%", [](yb_ybasic& e, const yb_args&) {
            e.request_stop_between_statements();
            return 1;
        });
        engine.add_int_function(
            "ARGS%", [](yb_ybasic&, const yb_args& args) { return static_cast<std::int32_t>(args.size()); });
    }
};

// A request made inside a statement is taken inside its long work at the
// last place the statement can go on from exactly: the next run finishes it
// without doing anything twice. A host function's call (ASK% itself) is such
// an effect, so the stop waits for the next such place, or the next statement.
TEST(interrupt, request_inside_a_statement_neither_repeats_nor_loses_an_effect) {
    struct {
        const char* name;
        const char* statement;  // the second line; the first is "N% = 1"
        const char* output;     // after the stop, and after the next run
        const char* final_output;
        bool inside;  // the stop is taken inside the statement
    } cases[] = {
        {"print items", "PRINT \"a\"; ASK%(); \"b\"", "a1", "a1b\n", true},
        {"join", "A$ = \"a\" + D2STR$(ASK%()) + \"b\" PRINT A$", "", "a1b\n", false},
        {"sum", "X = 1 + ASK%() + 2 PRINT X", "", "4\n", false},
        {"product", "X = 2 * ASK%() * 3 PRINT X", "", "6\n", false},
        {"arguments", "PRINT ARGS%(ASK%(), 2, 3)", "3", "3\n", true},
        {"line IF skip", "IF ASK%() = 0 THEN PRINT \"x\" PRINT \"y\"", "", "", true},
        {"block IF skip", "IF ASK%() = 0 THEN\nPRINT \"x\"\nENDIF", "", "", true},
        {"FOR skip", "FOR I = 2 TO ASK%()\nPRINT \"x\"\nNEXT I", "", "", true},
        {"DIM items", "DIM A(ASK%()), B(2) PRINT \"d\"", "", "d\n", true},
        {"DIM building an array", "DIM A(BIG%()) PRINT \"d\"", "", "d\n", false},
        // READ goes on with Y: the item X took is not taken again.
        {"READ list", "READ X, Y PRINT X; Y", "", "12\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        long_work_fixture f;
        const std::string first = "N% = 1\n";
        f.load(first + c.statement + "\nN% = 2\nDATA ASK%(), 2, 3, 4\n");
        EXPECT_EQ(f.engine.run(), INTERRUPTEND);
        if (c.inside) {
            EXPECT_EQ(f.engine.stop_position, std::streampos(first.size()));
            EXPECT_EQ(f.engine.location().line, 2);
        } else {
            EXPECT_GT(f.engine.stop_position, std::streampos(first.size()));
        }
        EXPECT_EQ(f.value("N%"), 1);
        EXPECT_EQ(f.out.str(), c.output);
        EXPECT_EQ(f.engine.run(), ENDFILEEND);
        EXPECT_EQ(f.value("N%"), 2);
        EXPECT_EQ(f.out.str(), c.final_output);
    }
}

// A statement going on after a stop fails as it would have without it, and
// what it did before the error, in either run, stands.
TEST(interrupt, statement_going_on_after_a_stop_fails_keeping_its_effects) {
    {
        long_work_fixture f;
        f.load("N% = 1\nREAD X%, N%, Z%\nN% = 3\nDATA ASK%(), 2\n");
        EXPECT_EQ(f.engine.run(), INTERRUPTEND);
        EXPECT_EQ(f.value("X%"), 1);
        EXPECT_EQ(f.value("N%"), 1);
        try {
            f.engine.run();
            ADD_FAILURE() << "READ found an item too many";
        } catch (const yb_err& error) {
            EXPECT_EQ(error.code(), err_read_input);
        }
        EXPECT_EQ(f.value("X%"), 1);
        EXPECT_EQ(f.value("N%"), 2);
        EXPECT_EQ(f.value("Z%"), 0);  // named, so made, but given nothing
        EXPECT_EQ(f.engine.location().line, 2);
    }
    {
        long_work_fixture f;
        f.load("PRINT \"a\"; ASK%(); 1 / 0\n");
        EXPECT_EQ(f.engine.run(), INTERRUPTEND);
        EXPECT_EQ(f.out.str(), "a1");
        try {
            f.engine.run();
            ADD_FAILURE() << "no division by zero";
        } catch (const yb_err& error) {
            EXPECT_EQ(error.code(), err_divide_by_zero);
        }
        EXPECT_EQ(f.out.str(), "a1");
        EXPECT_EQ(f.engine.location().line, 1);
    }
}

// A string item longer than 64 KiB is written in pieces with a stop possible
// between them; the next run writes the rest of it.
TEST(interrupt, request_taken_inside_a_long_print_item) {
    long_work_fixture f;
    const std::string setup = "B$ = \"" + std::string(4000, 'x') + "\"\n";
    std::string item;
    for (int i = 0; i < 32; ++i) item += "B$ + ";
    f.load(setup + "PRINT \"a\"; " + item + "D2STR$(ASK%())\n");
    EXPECT_EQ(f.engine.run(), INTERRUPTEND);
    EXPECT_EQ(f.engine.stop_position, std::streampos(setup.size()));
    EXPECT_EQ(f.out.str(), "a" + std::string(64 * 1024, 'x'));
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_EQ(f.out.str(), "a" + std::string(128000, 'x') + "1\n");

    // The rest of the text is held until the statement goes on, or the
    // program starts again: restart drops it, and the PRINT runs whole.
    long_work_fixture dropped;
    dropped.load(setup + "PRINT " + item + "D2STR$(ASK%())\n");
    EXPECT_EQ(dropped.engine.run(), INTERRUPTEND);
    dropped.engine.restart();
    EXPECT_EQ(dropped.engine.run(), ENDFILEEND);
    EXPECT_EQ(dropped.out.str(), std::string(64 * 1024, 'x') + std::string(128000, 'x') + "1\n");
    // And one is held when the engine goes.
    long_work_fixture kept;
    kept.load(setup + "PRINT " + item + "D2STR$(ASK%())\n");
    EXPECT_EQ(kept.engine.run(), INTERRUPTEND);
}

// A request left after the statement that made it is taken at the next line
// end, before the blank lines after it are passed.
TEST(interrupt, request_taken_at_a_line_end_between_statements) {
    long_work_fixture f;
    f.load("N% = ASK%()\n\n\nN% = 2\n");
    EXPECT_EQ(f.engine.run(), INTERRUPTEND);
    EXPECT_EQ(f.engine.stop_position, std::streampos(12));
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_EQ(f.value("N%"), 2);
}

// In step mode a request made between runs is taken at a line end before
// the step there, so a blank line does not swallow it.
TEST(interrupt, request_wins_over_a_step_at_a_line_end) {
    interrupt_fixture f;
    f.engine.step_mode = 1;
    f.load("N% = 1\n\nN% = 2\n");
    EXPECT_EQ(f.engine.run(), EOLEND);
    f.engine.request_stop();
    EXPECT_EQ(f.engine.run(), INTERRUPTEND);
    EXPECT_EQ(f.value("N%"), 1);
    EXPECT_EQ(f.engine.run(), EOLEND);
    EXPECT_EQ(f.value("N%"), 2);
}

// A host's own hook that ends a slice lets the statement finish: the run
// stops before the next one, and the next run does not repeat the PRINT.
TEST(interrupt, request_between_statements_lets_the_statement_finish) {
    long_work_fixture f;
    f.load("N% = 1\nPRINT \"a\"; LATER%(); \"b\"\nN% = 2\n");
    EXPECT_EQ(f.engine.run(), INTERRUPTEND);
    EXPECT_EQ(f.out.str(), "a1b\n");
    EXPECT_EQ(f.value("N%"), 1);
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_EQ(f.out.str(), "a1b\n");
    EXPECT_EQ(f.value("N%"), 2);
}

// Once the budget is spent, the run stops on its way to the next statement
// after passing budget_passing_limit line ends, or inside a long run of
// blanks; the next run goes on from there.
TEST(interrupt, spent_budget_stops_inside_long_text_between_statements) {
    const std::string lines(budget_passing_limit + 10, '\n');
    const std::string blanks(long_blank_run + 10, ' ');
    for (const std::string& gap : {lines, blanks}) {
        interrupt_fixture f;
        f.load("N% = 1\n" + gap + "N% = 2\n");
        f.engine.set_statement_budget(1);
        EXPECT_EQ(f.engine.run(), INTERRUPTEND);
        EXPECT_EQ(f.value("N%"), 1);
        EXPECT_LT(f.engine.stop_position, std::streampos(7 + gap.size()));
        EXPECT_EQ(f.engine.run(), ENDFILEEND);
        EXPECT_EQ(f.value("N%"), 2);
    }
}

// A statement stopped inside has passed its break before; it goes on
// without a second one.
TEST(interrupt, statement_stopped_inside_goes_on_without_a_second_break) {
    long_work_fixture f;
    ASSERT_TRUE(f.engine.set_break_mode("PRINT", 1, 0));
    f.load("PRINT \"a\"; ASK%(); \"b\"\n");
    EXPECT_EQ(f.engine.run(), BREAKBEFOREOPERATOR);
    EXPECT_EQ(f.engine.run(), INTERRUPTEND);
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_EQ(f.out.str(), "a1b\n");
}

struct host_failure {};

// A request made between runs is the next run's, and that run consumes it
// even when it reaches no statement.
TEST(interrupt, request_between_runs_is_consumed_by_a_run_without_statements) {
    interrupt_fixture f;
    f.load("N% = 1\n");
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    f.engine.request_stop();
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    f.engine.reset();
    f.load("N% = 2\n");
    EXPECT_EQ(f.engine.run(), ENDFILEEND);
    EXPECT_EQ(f.value("N%"), 2);
}

// A request belongs to the run it was made in: however that run ends, the
// next program runs from its first statement.
TEST(interrupt, run_consumes_the_request_made_during_its_last_statement) {
    struct {
        const char* name;
        const char* program;
        std::int32_t stop;  // -1: the run fails
    } cases[] = {
        {"end of text", "N% = 1\nASK%", ENDFILEEND},
        {"breakpoint", "N% = ASK%() @\n", BREAKPOINTEND},
        {"error", "N% = 1\nX = FAIL%()\n", -1},
        {"host exception", "N% = 1\nFAIL\n", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        long_work_fixture f;
        f.engine.add_int_function("FAIL%", [](yb_ybasic& e, const yb_args&) -> std::int32_t {
            e.request_stop();
            throw_error(err_divide_by_zero);
        });
        f.engine.add_int_function("FAIL", [](yb_ybasic& e, const yb_args&) -> std::int32_t {
            e.request_stop();
            throw host_failure();
        });
        f.load(c.program);
        if (c.stop == -1)
            EXPECT_ANY_THROW(f.engine.run());
        else
            EXPECT_EQ(f.engine.run(), c.stop);
        f.engine.reset();
        f.load("N% = 5\nPRINT N%\n");
        EXPECT_EQ(f.engine.run(), ENDFILEEND);
        EXPECT_EQ(f.out.str(), "5\n");
    }
}

#if defined(__unix__) || defined(__APPLE__)
// Ctrl-C stops the console's run with INTERRUPTEND and exit status 130. The
// signal is sent once the banner shows, by when the console's handler is in place.
TEST(interrupt, console_turns_sigint_into_a_stop) {
    std::string path_text = (yb_test::scratch_root() / "yb_interrupt_XXXXXX").string();
    char* path = path_text.data();
    const int fd = mkstemp(path);
    ASSERT_NE(fd, -1);
    const std::string program = "10 GOTO 10\n";
    ASSERT_EQ(write(fd, program.data(), program.size()), static_cast<ssize_t>(program.size()));
    close(fd);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        dup2(pipe_fds[1], 1);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        execl(YB_CONSOLE_PATH, YB_CONSOLE_PATH, path, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_fds[1]);
    std::string output;
    char buffer[256];
    bool signalled = false;
    for (;;) {
        const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
        if (!signalled && output.find("SN=101\n") != std::string::npos) {
            kill(child, SIGINT);
            signalled = true;
        }
    }
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::remove(path);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_NE(
        output.find("Stop by stop code\nStop code=INTERRUPTEND\nString  before: \nString current: 10 GOTO 10"),
        std::string::npos)
        << output;
}
#endif

}  // namespace
