// END and STOP for hosts: with set_keep_state_on_end the program's state
// stays for the host to read; without it they discard it, as always.
#include <gtest/gtest.h>

#include <string>

#include <ybasic/interpreter.h>

#include "test_support.h"

namespace {

using ybasic::interpreter;

TEST(end_for_hosts, end_and_stop_keep_the_state_only_when_asked) {
    struct ending {
        const char* program;
        int stop;
    };
    const ending endings[] = {
        {"DIM A%(3)\nA%(2) = 7\nS$ = 'kept'\nFOR I = 1 TO 2\nNEXT I\nEND\nPRINT 'never'\n",
         ybasic::ENDOPERATORDETECT},
        {"DIM A%(3)\nA%(2) = 7\nS$ = 'kept'\nFOR I = 1 TO 2\nNEXT I\nSTOP\n", ybasic::ENDFILEEND},
    };
    for (const ending& e : endings) {
        for (const bool keep : {false, true}) {
            interpreter basic;
            basic.set_output(nullptr);
            basic.set_keep_state_on_end(keep);
            ASSERT_TRUE(basic.load_text(e.program).ok());
            EXPECT_EQ(basic.run().stop_code(), e.stop) << e.program;
            EXPECT_EQ(basic.get<std::int32_t>("A%(2)").has_value(), keep) << e.program;
            EXPECT_EQ(basic.get<std::string>("S$").value_or("gone"), keep ? "kept" : "gone") << e.program;
            EXPECT_EQ(basic.get<float>("I").value_or(0.0f), keep ? 3.0f : 0.0f) << e.program;
            // The setting survives reset, and restart runs the program again either way.
            ASSERT_TRUE(basic.restart());
            EXPECT_EQ(basic.run().stop_code(), e.stop) << e.program;
            EXPECT_EQ(basic.get<std::string>("S$").has_value(), keep) << e.program;
        }
    }
}

TEST(end_for_hosts, files_are_closed_whatever_is_kept) {
    const std::string path = (yb_test::scratch_dir() / "written.txt").string();
    interpreter basic;
    basic.set_output(nullptr);
    basic.set_keep_state_on_end(true);
    ASSERT_TRUE(basic.load_text("N% = 5\nOPEN '" + path + "' FOR OUTPUT AS FILE #1\nPRINT #1; N%\nEND\n").ok());
    EXPECT_EQ(basic.run().stop_code(), ybasic::ENDOPERATORDETECT);
    EXPECT_EQ(yb_test::read_file(path), "5\n");
    EXPECT_EQ(basic.get<std::int32_t>("N%"), 5);
    // A program that opens #1 again finds it closed.
    ASSERT_TRUE(basic.restart());
    EXPECT_EQ(basic.run().stop_code(), ybasic::ENDOPERATORDETECT);
}

}  // namespace
