// Calls into the program from the host (call, RETURNEND, a failed call),
// re-runs (restart), bound variables, owned and named programs, the variable
// listing, the user pointer and the refusal of a nested run (error 108).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <ybasic/ybasic.h>

#include "console/stop_code_name.h"
#include "test_support.h"

using namespace yb_charspace;
using yb_test::error_of;

namespace {

struct host {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine{&out, &in};

    explicit host(const std::string& program, const std::string& answers = "") : in(answers) {
        engine.load_text(program, "prog");
    }
    // What the program printed since the last look.
    std::string printed() {
        std::string text = out.str();
        out.str("");
        return text;
    }
    float number(const char* name) {
        float value = -999;
        engine.readvar(name, value);
        return value;
    }
};

// Sets up, then ends: the handlers follow END or the end of the text.
const char* const event_script =
    "PRINT 'ready'\n"
    "END\n"
    "ONEVENT: PRINT 'event'\n"
    "RETURN\n";

// What describe says of the error a run ends with.
std::string description_of_failed_run(yb_ybasic& engine) {
    try {
        engine.run();
    } catch (const std::exception& error) {
        return engine.describe(error);
    }
    return "no error";
}

}  // namespace

TEST(call_in, call_runs_a_routine_before_between_and_after_runs) {
    struct step {
        const char* action;  // "run" or a label to call
        StopCode stop;
        const char* printed;
    };
    struct scenario {
        const char* program;
        std::vector<step> steps;
    };
    const scenario scenarios[] = {
        // Before the first run; the run then starts at the top.
        {"PRINT 'main'\nGOTO E\nH: PRINT 'h'\nRETURN\nE:\n",
         {{"H", RETURNEND, "h\n"}, {"run", ENDFILEEND, "main\n"}}},
        // Between runs: a paused program keeps its place.
        {"PRINT 1\n@\nPRINT 2\nGOTO E\nH: PRINT 'h'\nRETURN\nE:\n",
         {{"run", BREAKPOINTEND, "1\n"},
          {"H", RETURNEND, "h\n"},
          {"H", RETURNEND, "h\n"},
          {"run", ENDFILEEND, "2\n"}}},
        // After the end of the text, as often as the host likes.
        {"N = 5\nGOTO E\nH: N = N + 1\nPRINT N\nRETURN\nE:\n",
         {{"run", ENDFILEEND, ""}, {"H", RETURNEND, "6\n"}, {"H", RETURNEND, "7\n"}, {"run", ENDFILEEND, ""}}},
        // A routine that stops early is continued by run up to its RETURN;
        // nested GOSUB and FOR work inside it.
        {"GOTO E\nH: FOR I = 1 TO 2\nGOSUB S\n@\nNEXT I\nRETURN\nS: PRINT I\nRETURN\nE:\n",
         {{"H", BREAKPOINTEND, "1\n"},
          {"run", BREAKPOINTEND, "2\n"},
          {"run", RETURNEND, ""},
          {"run", ENDFILEEND, ""}}},
        // A handler on the first line, and a RETURN reached on another line.
        {"H: PRINT 'first'\nGOTO R\nR: RETURN\n", {{"H", RETURNEND, "first\n"}}},
        // A call while another routine is paused returns to it; run then ends that one.
        {"GOTO E\nA: PRINT 'a'\n@\nPRINT 'a2'\nRETURN\nB: PRINT 'b'\nRETURN\nE:\n",
         {{"A", BREAKPOINTEND, "a\n"},
          {"B", RETURNEND, "b\n"},
          {"run", RETURNEND, "a2\n"},
          {"run", ENDFILEEND, ""}}},
    };
    for (const scenario& s : scenarios) {
        SCOPED_TRACE(s.program);
        host h(s.program);
        for (const step& st : s.steps) {
            SCOPED_TRACE(st.action);
            const std::string action = st.action;
            EXPECT_EQ(st.stop, action == "run" ? h.engine.run() : h.engine.call(action));
            EXPECT_EQ(st.printed, h.printed());
        }
        EXPECT_EQ(0u, h.engine.gosub_stack.count);
    }
}

// The labels a call found are remembered by name: more routines than are
// remembered, a long name, and labels defined anew by another load each
// reach their own routine.
TEST(call_in, calls_reach_their_routines_as_labels_come_and_go) {
    const std::string long_name(40, 'L');
    std::string program = "END\n";
    for (const std::string& name :
         {std::string("A"), std::string("B"), std::string("C"), std::string("D"), std::string("E"), long_name})
        program += name + ": PRINT '" + name.substr(0, 1) + "'\nRETURN\n";
    host h(program);
    EXPECT_EQ(ENDOPERATORDETECT, h.engine.run());
    for (int round = 0; round < 2; ++round)
        for (const std::string& name : {std::string("A"), std::string("B"), std::string("C"), std::string("D"),
                                        std::string("E"), long_name, std::string("A")})
            EXPECT_EQ(RETURNEND, h.engine.call(name));
    EXPECT_EQ("ABCDELAABCDELA", [&h] {
        std::string letters;
        for (char c : h.printed())
            if (c != '\n') letters += c;
        return letters;
    }());
    h.engine.reset();
    h.engine.load_text("END\nX: PRINT 'new'\nRETURN\nA: PRINT 'new A'\nRETURN\n");
    EXPECT_EQ(RETURNEND, h.engine.call("A"));
    EXPECT_EQ("new A\n", h.printed());
    EXPECT_EQ(err_label_not_found, error_of([&h] { h.engine.call("B"); }));
}

TEST(call_in, call_after_end_finds_its_label_and_keeps_the_end_state) {
    host h(event_script);
    EXPECT_EQ(ENDOPERATORDETECT, h.engine.run());
    EXPECT_EQ("ready\n", h.printed());
    // END discarded the labels with the rest of the program's state; call
    // reads them again.
    EXPECT_EQ(RETURNEND, h.engine.call("ONEVENT"));
    EXPECT_EQ(RETURNEND, h.engine.call("ONEVENT"));
    EXPECT_EQ("event\nevent\n", h.printed());
    EXPECT_EQ(ENDOPERATORDETECT, h.engine.run());
    EXPECT_EQ("", h.printed());
}

TEST(call_in, call_keeps_breaks_taken_and_an_unknown_label_is_error_12) {
    host h("PRINT 1\nPRINT 2\nGOTO E\nH: N = 1\nRETURN\nE:\n");
    h.engine.set_break_mode("PRINT", 1, 0);
    EXPECT_EQ(BREAKBEFOREOPERATOR, h.engine.run());
    EXPECT_EQ(RETURNEND, h.engine.call("H"));
    EXPECT_EQ(err_label_not_found, error_of([&] { h.engine.call("NOWHERE"); }));
    EXPECT_EQ(err_label_not_found, error_of([&] { h.engine.call("h"); }));
    // The break before the first PRINT was taken before the call.
    EXPECT_EQ(BREAKBEFOREOPERATOR, h.engine.run());
    EXPECT_EQ("1\n", h.printed());
    EXPECT_EQ(1.0f, h.number("N"));
}

TEST(call_in, a_call_with_no_program_stream_attached_leaves_none_attached) {
    host h("GOTO E\nH: X = 1\nRETURN\nE:\n");
    h.engine.load(nullptr);
    EXPECT_EQ(RETURNEND, h.engine.call("H"));
    EXPECT_EQ(1.0f, h.number("X"));
    EXPECT_EQ(nullptr, h.engine.get_program_stream());
    EXPECT_EQ(NOLOADEND, h.engine.run());
}

TEST(call_in, a_routine_paused_from_a_gosub_returns_to_the_host_when_called_again) {
    // The RETURN ran once for the program's GOSUB; called from the host with
    // that GOSUB's record on the stack, it still comes back to the host.
    host h("N = 0\nX: GOSUB H\nGOTO X\nH: N = N + 1\nIF N = 2 THEN @\nRETURN\n");
    EXPECT_EQ(BREAKPOINTEND, h.engine.run());
    EXPECT_EQ(RETURNEND, h.engine.call("H"));
    EXPECT_EQ(RETURNEND, h.engine.call("H"));
    EXPECT_EQ(4.0f, h.number("N"));
    EXPECT_EQ(1u, h.engine.gosub_stack.count);
}

TEST(call_in, a_budget_inside_a_routine_stops_it_and_run_continues_it) {
    host h("GOTO E\nH: A = 1\nB = 2\nC = 3\nRETURN\nE:\n");
    h.engine.set_statement_budget(2);
    EXPECT_EQ(INTERRUPTEND, h.engine.call("H"));
    EXPECT_EQ(-999.0f, h.number("C"));
    EXPECT_EQ(RETURNEND, h.engine.run());
    EXPECT_EQ(3.0f, h.number("C"));
}

TEST(call_in, a_stop_requested_inside_a_routine_ends_the_call_and_run_continues_it) {
    host h("GOTO E\nH: X = HALT()\nY = 1\nRETURN\nE:\n");
    h.engine.add_float_function("HALT", [](yb_ybasic& basic, const yb_args&) {
        basic.request_stop();
        return 0.0f;
    });
    EXPECT_EQ(INTERRUPTEND, h.engine.call("H"));
    EXPECT_EQ(-999.0f, h.number("Y"));
    EXPECT_EQ(RETURNEND, h.engine.run());
    EXPECT_EQ(1.0f, h.number("Y"));
}

TEST(call_in, a_failed_call_drops_its_records_and_the_next_call_and_run_work) {
    host h(
        "N = 0\nPRINT 'start'\n@\nPRINT 'end'\nGOTO E\n"
        "H: N = N + 1\nFOR I = 1 TO 2\nGOSUB S\nNEXT I\nRETURN\n"
        "S: PRINT 10 / (N - 2)\nRETURN\nE:\n");
    EXPECT_EQ(BREAKPOINTEND, h.engine.run());
    EXPECT_EQ(RETURNEND, h.engine.call("H"));
    EXPECT_EQ("start\n-10\n-10\n", h.printed());
    EXPECT_EQ(err_divide_by_zero, error_of([&] { h.engine.call("H"); }));
    // The report shows the fault; the records the call pushed are gone.
    EXPECT_EQ(11, h.engine.location().line);
    EXPECT_EQ("prog", h.engine.program_name());
    EXPECT_EQ(0u, h.engine.gosub_stack.count);
    EXPECT_EQ(0, h.engine.nesting_depth);
    EXPECT_EQ(nullptr, h.engine.for_loops.find(yb_text_view{"I", 2}));
    EXPECT_EQ(2.0f, h.number("N"));
    EXPECT_EQ(RETURNEND, h.engine.call("H"));
    EXPECT_EQ("10\n10\n", h.printed());
    // The program goes on after its "@".
    EXPECT_EQ(ENDFILEEND, h.engine.run());
    EXPECT_EQ("end\n", h.printed());
    // After a failed call, a program loaded anew runs from its start.
    h.engine.writevar("N", 1.0f);
    EXPECT_EQ(err_divide_by_zero, error_of([&] { h.engine.call("H"); }));
    h.engine.load_text("PRINT 'new'\n");
    EXPECT_EQ(ENDFILEEND, h.engine.run());
    EXPECT_EQ("new\n", h.printed());
}

TEST(call_in, a_routine_continued_by_run_that_fails_leaves_the_program_where_it_was_called) {
    host h("PRINT 'a'\n@\nPRINT 'b'\nGOTO E\nH: @\nPRINT 1 / 0\nRETURN\nE:\n");
    EXPECT_EQ(BREAKPOINTEND, h.engine.run());
    EXPECT_EQ(BREAKPOINTEND, h.engine.call("H"));
    EXPECT_EQ(err_divide_by_zero, error_of([&] { h.engine.run(); }));
    EXPECT_EQ(6, h.engine.location().line);
    EXPECT_EQ(ENDFILEEND, h.engine.run());
    EXPECT_EQ("a\nb\n", h.printed());
}

TEST(call_in, after_a_failed_run_call_and_restart_go_on) {
    host h(
        "10 READ A\nPRINT A; ' '; R\nR = R + 1\nIF R = 1 THEN GOTO 10\nPRINT 1 / 0\nDATA 7, 8\n"
        "H: PRINT 'h'\nRETURN\n");
    h.engine.writevar("R", 0.0f);
    EXPECT_EQ(err_divide_by_zero, error_of([&] { h.engine.run(); }));
    EXPECT_EQ("7 0\n8 1\n", h.printed());
    EXPECT_EQ(RETURNEND, h.engine.call("H"));
    EXPECT_EQ("h\n", h.printed());
    h.engine.restart();
    // Variables stay; READ starts at the first item again.
    EXPECT_EQ(err_divide_by_zero, error_of([&] { h.engine.run(); }));
    EXPECT_EQ("7 2\n", h.printed());
}

TEST(call_in, restart_runs_again_after_every_way_of_stopping) {
    struct scenario {
        const char* program;
        const char* first;  // printed by the first run
        const char* again;  // printed by restart + run
    };
    const scenario scenarios[] = {
        // The end of the text.
        {"PRINT 'once'\n", "once\n", "once\n"},
        // END discarded variables, labels and DATA; the labels and DATA are read again.
        {"READ A\nGOSUB 20\nEND\n20 PRINT A\nRETURN\nDATA 3\n", "3\n", "3\n"},
        // Paused inside a subroutine and a loop: their records are dropped.
        {"FOR I = 1 TO 3\nGOSUB S\nNEXT I\nGOTO E\nS: PRINT I\n@\nRETURN\nE:\n", "1\n", "1\n"},
        // STOP discarded the state and the program ran on.
        {"10 PRINT 'x'\nSTOP\nPRINT 'y'\n", "x\ny\n", "x\ny\n"},
    };
    for (const scenario& s : scenarios) {
        SCOPED_TRACE(s.program);
        host h(s.program);
        h.engine.run();
        EXPECT_EQ(s.first, h.printed());
        h.engine.restart();
        EXPECT_EQ(0u, h.engine.gosub_stack.count);
        h.engine.run();
        EXPECT_EQ(s.again, h.printed());
    }
}

TEST(call_in, restart_starts_the_first_loaded_program) {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    engine.load_text("PRINT 'main'\nGOSUB LIB\n", "main");
    engine.load_text("LIB: PRINT 'lib'\nRETURN\n", "lib");
    // Loading leaves the engine at the program loaded last; restart goes to the first.
    engine.restart();
    EXPECT_EQ(ENDFILEEND, engine.run());
    engine.restart();
    EXPECT_EQ(ENDFILEEND, engine.run());
    EXPECT_EQ("main\nlib\nmain\nlib\n", out.str());
}

TEST(call_in, bound_variables_are_the_hosts_storage) {
    float x = 10;
    std::int32_t score = 7;
    host h(
        "PLAYER_X = PLAYER_X + 1\nSCORE% = SCORE% * 2 + PLAYER_X\n"
        "FOR PLAYER_X = 1 TO 3\nNEXT PLAYER_X\nINPUT SCORE%\nS = SCORE%\n",
        "41\n");
    EXPECT_TRUE(h.engine.bind_variable("PLAYER_X", x));
    EXPECT_TRUE(h.engine.bind_variable("SCORE%", score));
    EXPECT_EQ(ENDFILEEND, h.engine.run());
    EXPECT_EQ(4.0f, x);
    EXPECT_EQ(41, score);
    EXPECT_EQ(41.0f, h.number("S"));
    // The host's changes are the program's, and host access goes through too.
    x = 2.5f;
    EXPECT_EQ(2.5f, h.number("PLAYER_X"));
    EXPECT_TRUE(h.engine.writevar("SCORE%", 3.9f));
    EXPECT_EQ(3, score);
    EXPECT_EQ(type_int, h.engine.identvar("SCORE%"));
}

TEST(call_in, bind_variable_checks_type_and_name_and_lasts_until_reset) {
    float f = 0;
    std::int32_t i = 0;
    host h("DIM A(2)\nX = 1\n");
    h.engine.run();
    EXPECT_EQ(err_arithmetic_string, error_of([&] { h.engine.bind_variable("N%", f); }));
    EXPECT_EQ(err_arithmetic_string, error_of([&] { h.engine.bind_variable("S$", f); }));
    EXPECT_EQ(err_arithmetic_string, error_of([&] { h.engine.bind_variable("X", i); }));
    for (const char* name : {"A", "X(1)", "X + 1", "7", "PRINT", "RND", "", "TWO WORDS"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(h.engine.bind_variable(name, f));
    }
    EXPECT_EQ(type_none, h.engine.identvar("TWO"));
    // Binding an existing variable takes it over; binding again moves it.
    float first = 1, second = 2;
    EXPECT_TRUE(h.engine.bind_variable("X", first));
    EXPECT_TRUE(h.engine.bind_variable("X", second));
    h.engine.writevar("X", 9.0f);
    EXPECT_EQ(1.0f, first);
    EXPECT_EQ(9.0f, second);
    // END keeps the binding; reset ends it and leaves the storage alone.
    host ended("X = X + 1\nEND\n");
    float kept = 1;
    ended.engine.bind_variable("X", kept);
    ended.engine.run();
    ended.engine.restart();
    ended.engine.run();
    EXPECT_EQ(3.0f, kept);
    ended.engine.reset();
    EXPECT_EQ(type_none, ended.engine.identvar("X"));
    EXPECT_EQ(3.0f, kept);
}

TEST(call_in, programs_have_names_and_describe_places_the_error) {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    engine.load_text("GOSUB LIB\n", "main.bas");
    engine.load_text("LIB: X = 1\nPRINT Y\nRETURN\n", "lib.bas");
    engine.restart();
    std::string text = description_of_failed_run(engine);
    EXPECT_EQ("lib.bas", engine.program_name());
    EXPECT_EQ(0u, text.rfind("lib.bas:2:", 0)) << text;
    EXPECT_EQ(": Use variable before definition", text.substr(text.size() - 32)) << text;
    // An unnamed borrowed program and a host's own exception.
    yb_program_text borrowed("A = 1\nB = FAIL()\n");
    engine.reset();
    engine.add_float_function(
        "FAIL", [](yb_ybasic&, const yb_args&) -> float { throw std::runtime_error("host says no"); });
    engine.load(&borrowed);
    text = description_of_failed_run(engine);
    EXPECT_EQ("", engine.program_name());
    EXPECT_EQ(0u, text.rfind("2:", 0)) << text;
    EXPECT_EQ(": host says no", text.substr(text.size() - 14)) << text;
    // A named borrowed stream; with no line to show, just the name.
    yb_program_text named("PRINT 1\n");
    engine.load(&named, "named");
    EXPECT_EQ("named", engine.program_name());
    EXPECT_EQ("named:1:1: Divide by zero", engine.describe(yb_err(err_divide_by_zero)));
    engine.run();
    EXPECT_EQ("named: Divide by zero", engine.describe(yb_err(err_divide_by_zero)));
}

TEST(call_in, load_file_owns_the_file_and_reset_lets_owned_programs_go) {
    const auto dir = yb_test::scratch_dir();
    const std::string path = (dir / "game.bas").string();
    std::ofstream(path, std::ios::binary) << "PRINT 'from file'\n";
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    engine.load_file(path);
    EXPECT_EQ(path, engine.program_name());
    EXPECT_EQ(ENDFILEEND, engine.run());
    EXPECT_EQ("from file\n", out.str());
    const std::string missing = (dir / "missing.bas").string();
    try {
        engine.load_file(missing);
        ADD_FAILURE() << "no error";
    } catch (const yb_err& error) {
        EXPECT_EQ(err_read_input, error.code());
        EXPECT_EQ(missing + ": Error read input stream", engine.describe(error));
    }
    // The owned program is gone with reset: nothing is left to read.
    engine.reset();
    EXPECT_EQ(NOLOADEND, engine.run());
    EXPECT_EQ("", engine.program_name());
    // A failed load keeps its text for the report.
    EXPECT_EQ(err_missing_right_quote, error_of([&] { engine.load_text("X = 1\nPRINT 'open\n", "bad"); }));
    EXPECT_EQ("bad", engine.program_name());
    EXPECT_EQ(2, engine.location().line);
}

TEST(call_in, for_each_variable_lists_scalars_then_arrays_by_name) {
    host h("Z = 1\nA$ = 'x'\nN% = 2\nDIM M%(3)\nDIM B(2)\n");
    float bound = 0;
    h.engine.bind_variable("P", bound);
    h.engine.run();
    std::vector<std::string> seen;
    h.engine.for_each_variable([&seen, &h](std::string_view name, int type, bool is_array) {
        seen.push_back(std::string(name) + ":" + std::to_string(type) + (is_array ? "[]" : ""));
        h.engine.writevar("NEW", 1.0f);  // the tables may change meanwhile
    });
    EXPECT_EQ((std::vector<std::string>{"A$:2", "N%:1", "P:0", "Z:0", "B:0[]", "M%:1[]"}), seen);
}

TEST(call_in, user_data_comes_back_to_callbacks) {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    EXPECT_EQ(nullptr, engine.user_data());
    int counter = 0;
    engine.set_user_data(&counter);
    engine.add_apif("BUMP",
                    [](yb_ybasic* basic, const char*, const std::int32_t*, const std::int32_t*,
                       const std::int32_t*, const float*, const std::int32_t*, const char*) -> float {
                        return static_cast<float>(++*static_cast<int*>(basic->user_data()));
                    });
    engine.reset();
    engine.load_text("A = BUMP()\nB = BUMP()\n");
    engine.run();
    EXPECT_EQ(2, counter);
}

TEST(call_in, run_call_load_reset_and_restart_from_a_callback_are_error_108) {
    const char* const actions[] = {"run", "call", "load", "reset", "restart"};
    for (const char* action : actions) {
        SCOPED_TRACE(action);
        std::string which = action;
        host h("X = 1\nY = AGAIN()\nGOTO E\nH: RETURN\nE:\n");
        h.engine.add_float_function("AGAIN", [&which](yb_ybasic& basic, const yb_args&) -> float {
            if (which == "run") basic.run();
            if (which == "call") basic.call("H");
            if (which == "load") basic.load_text("PRINT 1\n");
            if (which == "reset") basic.reset();
            if (which == "restart") basic.restart();
            return 0;
        });
        EXPECT_EQ(err_engine_running, error_of([&] { h.engine.run(); }));
        EXPECT_STREQ("The engine is already running", error_messages[err_engine_running]);
        // Nothing was corrupted: the engine goes on as after any error.
        EXPECT_EQ(1.0f, h.number("X"));
        h.engine.restart();
        which.clear();
        EXPECT_EQ(ENDFILEEND, h.engine.run());
    }
}

TEST(call_in, the_console_names_every_stop_code_returnend_included) {
    EXPECT_STREQ("ENDFILEEND", stop_code_name(ENDFILEEND));
    EXPECT_STREQ("INTERRUPTEND", stop_code_name(INTERRUPTEND));
    EXPECT_STREQ("RETURNEND", stop_code_name(RETURNEND));
    EXPECT_EQ(9, RETURNEND);
    EXPECT_STREQ("Unknown stop code", stop_code_name(10));
}

TEST(call_in, calls_and_restarts_are_held_to_the_memory_budget) {
    host h("FOR I = 1 TO 2\nGOSUB S\nNEXT I\nGOTO E\nS: A$ = 'x' + 'y'\nRETURN\nH: DIM B(100000)\nRETURN\nE:\n");
    h.engine.set_memory_budget(std::uint64_t(1) << 20);
    EXPECT_EQ(err_memory_budget, error_of([&] { h.engine.call("H"); }));
    // What restart drops is credited back: the charge does not grow run after run.
    h.engine.restart();
    h.engine.run();
    h.engine.restart();
    const std::uint64_t held = h.engine.memory_in_use();
    EXPECT_GT(held, 0u);
    for (int i = 0; i < 5; ++i) {
        h.engine.run();
        h.engine.restart();
    }
    EXPECT_EQ(held, h.engine.memory_in_use());
}
