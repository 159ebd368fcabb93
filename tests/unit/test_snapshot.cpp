// Snapshots: a paused program saved as bytes and taken up by a fresh
// interpreter with the same programs goes on exactly as the original does;
// bytes that are cut, changed or meant for other programs change nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <ybasic/interpreter.h>

#include "test_support.h"

namespace {

using ybasic::interpreter;
using ybasic::outcome;

// Every variable with its sizes and values, as text.
std::string dump(interpreter& basic) {
    // An array is written as its name, an opening bracket and each size with a comma; a scalar as
    // its name and an equals sign. The flat index k walks the elements of all dimensions.
    // Variables appear in visiting order, so two dumps match only if that order matches too.
    std::string text;
    basic.visit_variables([&text](const ybasic::variable& v) {
        text += std::string(v.name()) + (v.is_array() ? "(" : "=");
        for (int d = 0; d < v.dimensions(); ++d) text += std::to_string(v.size(d)) + ",";
        for (std::uint32_t k = 0; k < v.count(); ++k) text += v.printed(k) + ";";
        text += '\n';
    });
    return text;
}

// The output callback captures this, so a host has to stay where it was constructed. Loading is
// checked with EXPECT because gtest's ASSERT macros return from the function and cannot be used in
// a constructor.
struct host {
    interpreter basic;
    std::string printed;
    explicit host(const std::vector<std::string>& programs) {
        basic.set_output([this](std::string_view text) { printed += text; });
        basic.set_input(nullptr);
        for (const std::string& program : programs) EXPECT_TRUE(basic.load_text(program).ok());
    }
    // Runs on through every breakpoint; the stop code it ends with.
    int finish() {
        for (;;) {
            const outcome result = basic.run();
            // Errors come back negated, so error 1 gives -1 and cannot be mistaken for a positive
            // stop code.
            if (!result.ok()) return -result.error_code();
            if (result.stop_code() != ybasic::BREAKPOINTEND) return result.stop_code();
        }
    }
};

// STEP runs 3 * 2 = 6 times and T counts the calls. T reaches 3 at I%=2, J%=1, where DEEPER hits
// the @ inside two loops and two GOSUBs, with one DATA item read. RND() * 0 draws a number without
// altering T, so the RND() printed at the end depends on the generator's state having been carried
// over.
const char* const counting_program =
    "DATA 5, 'five', 7\n"
    "DIM GRID%(3, 2), NAMES$(2), W(4)\n"
    "READ N\n"
    "FOR I% = 1 TO 3\n"
    "  FOR J% = 1 TO 2\n"
    "    GRID%(I%, J%) = I% * 10 + J%\n"
    "    GOSUB STEP\n"
    "  NEXT J%\n"
    "NEXT I%\n"
    "READ NAMES$(1), W(2)\n"
    "PRINT N; NAMES$(1); W(2); T; RND()\n"
    "END\n"
    "STEP: T = T + RND() * 0 + 1\n"
    "  IF T = 3 THEN GOSUB DEEPER\n"
    "  RETURN\n"
    "DEEPER: S$ = 'at three'\n"
    "  @\n"
    "  RETURN\n";

TEST(snapshot, a_restored_program_goes_on_as_the_original_does) {
    host original({counting_program});
    ASSERT_EQ(original.basic.run().stop_code(), ybasic::BREAKPOINTEND);
    ASSERT_EQ(original.basic.call_depth(), 2);
    const std::optional<std::string> bytes = original.basic.snapshot();
    ASSERT_TRUE(bytes.has_value());

    host resumed({counting_program});
    const outcome restored = resumed.basic.restore(*bytes);
    ASSERT_TRUE(restored.ok()) << restored.describe();
    EXPECT_EQ(dump(resumed.basic), dump(original.basic));
    EXPECT_EQ(resumed.basic.call_depth(), 2);
    EXPECT_EQ(resumed.basic.where().offset, original.basic.where().offset);
    // One state, one snapshot.
    EXPECT_EQ(resumed.basic.snapshot(), bytes);

    EXPECT_EQ(original.finish(), ybasic::ENDOPERATORDETECT);
    EXPECT_EQ(resumed.finish(), ybasic::ENDOPERATORDETECT);
    // Printed text is collected by the host and is not in the snapshot. The two strings can be
    // equal because the program prints nothing before its @.
    EXPECT_EQ(resumed.printed, original.printed);
    EXPECT_FALSE(resumed.printed.empty());
}

// The stop codes of every run up to the program's end, and what it printed.
std::string drive(host& h) {
    std::string stops;
    // Step mode and breaks stop a program many times before its end, so run is repeated. The limit
    // of 100 keeps a program that never ends from hanging the test.
    for (int k = 0; k < 100; ++k) {
        const outcome result = h.basic.run();
        stops += std::to_string(result.ok() ? result.stop_code() : -result.error_code()) + " ";
        if (!result.ok() || result.stop_code() == ybasic::ENDOPERATORDETECT ||
            result.stop_code() == ybasic::ENDFILEEND)
            break;
    }
    return stops + h.printed;
}

TEST(snapshot, keeps_routines_the_host_called_breaks_step_mode_and_the_end) {
    const std::string program =
        "X = 1\n@\nGOTO MAIN\nMAIN: PRINT 'main'; X\nEND\nEVENT: X = X + 1\n@\nPRINT 'event'; X\nRETURN\n";
    host original({program});
    original.basic.set_break("GOTO", true, false);
    original.basic.set_step_mode(true);
    ASSERT_EQ(original.basic.run().stop_code(), ybasic::EOLEND);
    // The call also stops at a line end, so the snapshot is taken while EVENT is still under way.
    // EVENT raises X from 1 to 2, and the main program resumes after it, hence event2 followed by
    // main2.
    ASSERT_EQ(original.basic.call("EVENT").stop_code(), ybasic::EOLEND);
    const std::string bytes = original.basic.snapshot().value();

    host resumed({program});
    ASSERT_TRUE(resumed.basic.restore(bytes).ok());
    const std::string expected = drive(original);
    EXPECT_EQ(drive(resumed), expected);
    // Step mode, the routine's way back and the break before GOTO all came along.
    EXPECT_NE(expected.find("3 "), std::string::npos);
    EXPECT_NE(expected.find("9 "), std::string::npos);
    EXPECT_NE(expected.find("6 "), std::string::npos);
    EXPECT_NE(expected.find("event2\nmain2\n"), std::string::npos) << expected;

    // A routine that failed leaves the place the next run goes on from; it comes along too.
    const std::string failing = "X = 1\n@\nPRINT 'main'; X\nEND\nBAD: X = 1 / 0\nRETURN\n";
    host paused({failing});
    ASSERT_EQ(paused.basic.run().stop_code(), ybasic::BREAKPOINTEND);
    ASSERT_EQ(paused.basic.call("BAD").error_code(), 1);
    host taken_up({failing});
    ASSERT_TRUE(taken_up.basic.restore(paused.basic.snapshot().value()).ok());
    // The expected text holds one stop code, 2, and then main1. A single run therefore went on
    // after the @ to END rather than into BAD, and X kept its 1 because the division failed before
    // the assignment.
    const std::string after_failure = drive(paused);
    EXPECT_EQ(drive(taken_up), after_failure);
    EXPECT_EQ(after_failure, "2 main1\n");

    // So did the END: a program that has ended stays ended.
    host ended({program});
    // By now drive has taken resumed to its END, so this snapshot holds a finished program.
    ASSERT_TRUE(ended.basic.restore(resumed.basic.snapshot().value()).ok());
    EXPECT_EQ(ended.basic.run().stop_code(), ybasic::ENDOPERATORDETECT);
    EXPECT_EQ(ended.printed, "");
}

TEST(snapshot, works_for_program_files_and_with_nothing_loaded) {
    const std::filesystem::path file = yb_test::scratch_dir() / "saved.bas";
    std::ofstream(file, std::ios::binary) << "N% = 41\n@\nN% = N% + 1\nPRINT N%\n";
    host original({});
    ASSERT_TRUE(original.basic.load_file(file.string()).ok());
    ASSERT_EQ(original.basic.run().stop_code(), ybasic::BREAKPOINTEND);
    host resumed({});
    ASSERT_TRUE(resumed.basic.load_file(file.string()).ok());
    // The pause falls between the two assignments, so N% travels as 41 and the resumed run makes
    // it 42.
    ASSERT_TRUE(resumed.basic.restore(original.basic.snapshot().value()).ok());
    EXPECT_EQ(resumed.basic.run().stop_code(), ybasic::ENDFILEEND);
    EXPECT_EQ(resumed.printed, "42\n");

    // A REPL's variables, with no program at all.
    host repl({});
    ASSERT_TRUE(repl.basic.execute("DIM T$(2)\nT$(2) = 'kept'\nX = 1.5\n").ok());
    host later({});
    ASSERT_TRUE(later.basic.restore(repl.basic.snapshot().value()).ok());
    EXPECT_EQ(dump(later.basic), dump(repl.basic));
    EXPECT_EQ(later.basic.run().stop_code(), ybasic::NOLOADEND);
    // This host has no program loaded, so a snapshot taken with saved.bas loaded does not match
    // and gives 111.
    EXPECT_EQ(later.basic.restore(original.basic.snapshot().value()).error_code(), 111);
}

TEST(snapshot, is_refused_with_files_open_and_inside_a_callback) {
    const std::string path = (yb_test::scratch_dir() / "open.txt").string();
    // The first @ stops with file #1 open and the second after CLOSE, so the same host shows both
    // the refusal and the success.
    host h({"OPEN '" + path + "' FOR OUTPUT AS FILE #1\n@\nCLOSE #1\n@\n"});
    ASSERT_EQ(h.basic.run().stop_code(), ybasic::BREAKPOINTEND);
    std::string bytes;
    EXPECT_FALSE(h.basic.snapshot().has_value());
    EXPECT_EQ(h.basic.snapshot(bytes).error_code(), 112);
    ASSERT_EQ(h.basic.run().stop_code(), ybasic::BREAKPOINTEND);
    EXPECT_TRUE(h.basic.snapshot(bytes).ok());

    int inside = 0;
    int restored_inside = 0;
    // The snapshot in bytes was taken successfully just above, so the 108 from restore is due to
    // the call coming from inside a callback and not to bad data. Both codes start at 0, so a
    // callback that never ran would fail the checks.
    h.basic.add_function("SAVE%", [&](const ybasic::args& a) {
        std::string unused;
        inside = a.caller().snapshot(unused).error_code();
        restored_inside = a.caller().restore(bytes).error_code();
        return 0;
    });
    EXPECT_TRUE(h.basic.execute("X = SAVE%()").ok());
    EXPECT_EQ(inside, 108);
    EXPECT_EQ(restored_inside, 108);
}

TEST(snapshot, bytes_cut_changed_or_for_other_programs_change_nothing) {
    const std::string program = "A% = 7\nDIM B$(2)\nB$(2) = 'two'\n@\n";
    host source({program});
    ASSERT_EQ(source.basic.run().stop_code(), ybasic::BREAKPOINTEND);
    const std::string bytes = source.basic.snapshot().value();

    host target({program});
    // Z does not exist in the source, so a refused restore that had cleared or replaced variables
    // would show up in the dump.
    ASSERT_TRUE(target.basic.execute("Z = 1").ok());
    const std::string before = dump(target.basic);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_EQ(target.basic.restore(bytes.substr(0, cut)).error_code(), 110) << cut;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::string changed = bytes;
        // XOR with a nonzero value changes the byte whatever it was, so every position is tested
        // with a real difference.
        changed[at] = static_cast<char>(changed[at] ^ 0x21);
        EXPECT_EQ(target.basic.restore(changed).error_code(), 110) << at;
    }
    EXPECT_EQ(target.basic.restore(bytes + "x").error_code(), 110);
    EXPECT_EQ(dump(target.basic), before);

    // Three mismatches: no program, one differing digit in the first line, and the right program
    // followed by an extra one. The bytes are intact here, so the code is 111 rather than 110.
    const std::vector<std::vector<std::string>> others = {
        {}, {"A% = 8\nDIM B$(2)\nB$(2) = 'two'\n@\n"}, {program, "REM\n"}};
    for (const std::vector<std::string>& loaded : others) {
        host other(loaded);
        ASSERT_TRUE(other.basic.execute("Z = 1").ok());
        EXPECT_EQ(other.basic.restore(bytes).error_code(), 111);
        EXPECT_EQ(other.basic.get<float>("Z"), 1.0f);
    }
    // The same target accepts the intact bytes after all the refusals. Its dump then equals the
    // source's, so Z is gone: restore replaces the variables and does not merge them.
    EXPECT_TRUE(target.basic.restore(bytes).ok());
    EXPECT_EQ(dump(target.basic), dump(source.basic));
}

TEST(snapshot, restore_drops_bindings_and_a_budget_too_small_discards_the_state) {
    const std::string program = "DIM BIG(2000)\nBIG(2000) = 3\nX = 2\n@\n";
    host source({program});
    float bound = 5.0f;
    ASSERT_TRUE(source.basic.bind("X", bound));
    ASSERT_EQ(source.basic.run().stop_code(), ybasic::BREAKPOINTEND);
    // While bound, the program's X = 2 writes straight through to the host's float.
    EXPECT_EQ(bound, 2.0f);
    const std::string bytes = source.basic.snapshot().value();

    host target({program});
    float other = 9.0f;
    ASSERT_TRUE(target.basic.bind("X", other));
    ASSERT_TRUE(target.basic.restore(bytes).ok());
    EXPECT_EQ(target.basic.get<float>("X"), 2.0f);
    // Assigning after the restore tells a dropped binding from a live one: X becomes 4 in the
    // interpreter while the host's float keeps its 9.
    ASSERT_TRUE(target.basic.execute("X = 4").ok());
    EXPECT_EQ(other, 9.0f);  // no longer bound

    host small({program});
    // BIG has at least 2000 elements, and 4096 bytes would leave about two bytes for each, so the
    // restore runs out of budget. Unlike 110 and 111, this failure comes with the state discarded,
    // and the dump checks that no half-restored variables remain.
    small.basic.set_memory_budget(4096);
    EXPECT_EQ(small.basic.restore(bytes).error_code(), 107);
    EXPECT_EQ(dump(small.basic), "");
}

}  // namespace
