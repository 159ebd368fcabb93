// The position report: the line before, the current line and the line after
// a stream position, with every kind of line end, long lines and the ends of
// the stream, and the stream put back where it stood.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <ybasic/ybasic.h>

using namespace yb_charspace;

namespace {

struct report {
    std::string before, current, after;
};

report report_at(std::istringstream& stream, std::streamoff position) {
    static char before[4096], current[4096], after[4096];
    stream.clear();
    stream.seekg(position);
    position_report(&stream, current, before, after);
    return {before, current, after};
}

TEST(position_report, shows_the_lines_around_the_position) {
    const struct {
        const char* text;
        std::streamoff position;
        report expected;
    } cases[] = {
        {"AA\nBB\nCC", 4, {"AA", "BB", "CC"}},
        {"AA\nBB\nCC", 0, {"", "AA", "BB"}},
        {"AA\nBB\nCC", 1, {"", "AA", "BB"}},
        {"AA\nBB\nCC", 7, {"BB", "CC", ""}},
        // On a line end: the line it ends. Just after it: the next line.
        {"AA\nBB\nCC", 2, {"", "AA", "BB"}},
        {"AA\nBB\nCC", 3, {"AA", "BB", "CC"}},
        {"AA\nBB\nCC\n", 8, {"BB", "CC", ""}},
        // Carriage return and line feed, as one line end.
        {"AA\r\nBB\r\nCC", 5, {"AA", "BB", "CC"}},
        {"AA\r\nBB\r\nCC", 2, {"", "AA", "BB"}},
        {"AA\r\nBB\r\nCC", 3, {"", "AA", "BB"}},
        {"AA\r\nBB\r\nCC", 4, {"AA", "BB", "CC"}},
        {"AA\r\nBB\r\nCC", 6, {"AA", "BB", "CC"}},
        {"AA\r\nBB\r\nCC", 7, {"AA", "BB", "CC"}},
        // Lone carriage returns.
        {"AA\rBB\rCC", 4, {"AA", "BB", "CC"}},
        {"AA\rBB\rCC", 5, {"AA", "BB", "CC"}},
        // Empty lines are reported as empty lines.
        {"AA\n\nCC", 3, {"AA", "", "CC"}},
        {"AA\n\nCC", 4, {"", "CC", ""}},
        {"\nBB\nCC", 1, {"", "BB", "CC"}},
        {"\nBB", 0, {"", "", "BB"}},
        {"\r\nBB", 1, {"", "", "BB"}},
        {"\r\n\r\nCC", 2, {"", "", "CC"}},
        {"AA\n\r\nCC", 3, {"AA", "", "CC"}},
        {"A", 0, {"", "A", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" at " << c.position);
        std::istringstream stream(c.text);
        const report got = report_at(stream, c.position);
        EXPECT_EQ(c.expected.before, got.before);
        EXPECT_EQ(c.expected.current, got.current);
        EXPECT_EQ(c.expected.after, got.after);
        EXPECT_TRUE(stream.good());
        EXPECT_EQ(std::streampos(c.position), stream.tellg());
    }
}

TEST(position_report, at_the_end_of_the_stream_all_lines_are_empty) {
    for (bool read_past_end : {false, true}) {
        SCOPED_TRACE(read_past_end);
        std::istringstream stream("AA\nBB\n");
        stream.seekg(6);
        char c;
        // A read past the end leaves the stream without a position.
        if (read_past_end) stream.get(c);
        char before[4096] = "x", current[4096] = "x", after[4096] = "x";
        position_report(&stream, current, before, after);
        EXPECT_STREQ("", before);
        EXPECT_STREQ("", current);
        EXPECT_STREQ("", after);
        EXPECT_TRUE(stream.good());
        EXPECT_EQ(std::streampos(6), stream.tellg());
    }
}

TEST(position_report, a_long_current_line_is_cut_and_its_rest_is_the_line_after) {
    const std::string long_line(5000, 'x');
    std::istringstream stream("first\n" + long_line + "\nlast");
    const report got = report_at(stream, 10);
    EXPECT_EQ("first", got.before);
    EXPECT_EQ(std::string(4095, 'x'), got.current);
    EXPECT_EQ(std::string(5000 - 4095, 'x'), got.after);

    std::istringstream previous(long_line + "\nshort\nlast");
    const report after_long = report_at(previous, 5002);
    EXPECT_EQ(std::string(4095, 'x'), after_long.before);
    EXPECT_EQ("short", after_long.current);
    EXPECT_EQ("last", after_long.after);
}

TEST(position_report, fills_only_the_buffers_given_and_tolerates_no_stream) {
    std::istringstream stream("AA\nBB\nCC");
    stream.seekg(4);
    char current[4096] = "x";
    position_report(&stream, current, nullptr, nullptr);
    EXPECT_STREQ("BB", current);
    EXPECT_EQ(std::streampos(4), stream.tellg());

    char after[4096] = "x";
    position_report(&stream, nullptr, nullptr, after);
    EXPECT_STREQ("CC", after);

    char before[4096] = "x";
    position_report(nullptr, current, before, after);
    EXPECT_STREQ("", current);
    EXPECT_STREQ("", before);
    EXPECT_STREQ("", after);
}

TEST(position_report, a_run_continues_unaffected_after_a_report) {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    std::istringstream program("PRINT 1\n@ PRINT 2\nPRINT 3");
    engine.load(&program);
    ASSERT_EQ(BREAKPOINTEND, engine.run());
    char before[4096], current[4096], after[4096];
    position_report(engine.get_program_stream(), current, before, after);
    EXPECT_STREQ("PRINT 1", before);
    EXPECT_STREQ("@ PRINT 2", current);
    EXPECT_STREQ("PRINT 3", after);
    ASSERT_EQ(ENDFILEEND, engine.run());
    EXPECT_EQ("1\n2\n3\n", out.str());
    position_report(engine.get_program_stream(), current, before, after);
    EXPECT_STREQ("", before);
    EXPECT_STREQ("", current);
    EXPECT_STREQ("", after);
}

}  // namespace
