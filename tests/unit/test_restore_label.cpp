// RESTORE LABEL: the DATA pointer goes to the first item at or after the
// label's line, in the file that holds the label, so a library file keeps a
// DATA table of its own.
#include <gtest/gtest.h>

#include <string>

#include "ybasic/ybasic.h"

#include "test_support.h"

using namespace yb_charspace;

namespace {

// Runs the programs loaded in order; what PRINT wrote, or "error N".
std::string run_files(const std::string& main, const std::string& library = "") {
    yb_test::engine_fixture run;
    run.load(main);
    if (!library.empty()) run.load(library);
    run.engine.set_program_stream(run.programs.front().get());
    run.programs.front()->clear();
    run.programs.front()->seekg(0);
    const std::int32_t code = yb_test::error_of([&] { run.engine.run(); });
    return code >= 0 ? run.out.str() + "error " + std::to_string(code) : run.out.str();
}

const std::string library =
    "DIGITS: DATA 'one', 'two'\n"
    "NOTES:\n"
    "REM the table of notes\n"
    "DATA 'do', 're'\n"
    "LAST: RETURN\n";

}  // namespace

TEST(restore_label, reads_from_the_first_data_at_or_after_the_label_in_its_file) {
    struct restore_case {
        const char* main;
        const char* printed;
    };
    const restore_case cases[] = {
        {"READ A$ PRINT A$\nRESTORE NOTES READ A$, B$ PRINT A$; B$\nDATA 'main'\n", "main\ndore\n"},
        {"RESTORE DIGITS READ A$ PRINT A$\nRESTORE READ A$ PRINT A$\nDATA 'main'\n", "one\nmain\n"},
        {"RESTORE 20 READ N% PRINT N%\nDATA 1\n20 DATA 2\nDATA 3\n", "2\n"},
        {"RESTORE HERE READ N% PRINT N%\nDATA 1\nHERE: PRINT 'x'\nDATA 2\n", "2\nx\n"},
        // Past the last DATA of the label's file the pointer stands at the end of the items.
        {"RESTORE LAST READ A$\nDATA 'main'\n", "error 9"},
        {"RESTORE MISSING\n", "error 12"},
        {"RESTORE notes\n", "error 12"},
        // An assignment or a statement after RESTORE is no label.
        {"READ A$ RESTORE X = 2 READ B$ PRINT A$; B$; X\nDATA 'a'\n", "aa2\n"},
        {"READ A$ RESTORE PRINT 'after'\nREAD B$ PRINT B$\nDATA 'a'\n", "after\na\n"},
    };
    for (const restore_case& c : cases) EXPECT_EQ(c.printed, run_files(c.main, library)) << c.main;
}

TEST(restore_label, finds_the_data_again_after_restart) {
    yb_test::engine_fixture run;
    run.load("RESTORE TABLE READ N% PRINT N%\nEND\nDATA 1\nTABLE: DATA 2\n");
    run.engine.run();
    run.engine.restart();
    run.engine.run();
    EXPECT_EQ("2\n2\n", run.out.str());
}
