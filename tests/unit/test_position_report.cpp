// The position report: the line before, the current line and the line after
// a stream position, with every kind of line end, long lines and the ends of
// the stream, and the stream put back where it stood; locate and the engine's
// location, which number the line the report shows, and the engine's line
// table, which bounds what both read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include <ybasic/ybasic.h>

using namespace yb_charspace;

// Found by argument lookup, for the comparisons and messages of the tests.
namespace yb_charspace {
bool operator==(yb_location a, yb_location b) { return a.line == b.line && a.column == b.column; }
std::ostream& operator<<(std::ostream& out, yb_location where) { return out << where.line << ':' << where.column; }
}  // namespace yb_charspace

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

yb_location locate_in(const std::string& text, std::streamoff position) {
    std::istringstream stream(text);
    return locate(&stream, std::streampos(position));
}

TEST(locate, numbers_the_line_and_column_of_a_position) {
    const struct {
        const char* text;
        std::streamoff position;
        yb_location expected;
    } cases[] = {
        {"AA\nBB\nCC", 0, {1, 1}},
        {"AA\nBB\nCC", 4, {2, 2}},
        // On a line end: its line; just after it: the next line.
        {"AA\nBB\nCC", 2, {1, 3}},
        {"AA\nBB\nCC", 3, {2, 1}},
        // The end of a last line without a line end is on that line.
        {"AA\nBB\nCC", 8, {3, 3}},
        // After the last line end, past the end, or no position: no line.
        {"AA\nBB\n", 6, {0, 0}},
        {"AA", 5, {0, 0}},
        {"AA\nBB", -1, {0, 0}},
        {"", 0, {0, 0}},
        // Either byte of a carriage return and line feed is the line end's column.
        {"AA\r\nBB\r\nCC", 2, {1, 3}},
        {"AA\r\nBB\r\nCC", 3, {1, 3}},
        {"AA\r\nBB\r\nCC", 4, {2, 1}},
        {"AA\r\nBB\r\nCC", 9, {3, 2}},
        {"AA\rBB\rCC", 7, {3, 2}},
        // Empty lines count.
        {"\n\nCC", 0, {1, 1}},
        {"\n\nCC", 2, {3, 1}},
        {"\r\n\n\r\rC", 5, {5, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" at " << c.position);
        EXPECT_EQ(c.expected, locate_in(c.text, c.position));
    }
    EXPECT_EQ((yb_location{0, 0}), locate(nullptr, std::streampos(0)));
}

TEST(locate, lines_past_a_line_longer_than_a_report_buffer_are_counted_once) {
    const std::string text = "A\n" + std::string(9000, 'x') + "\r\nB\nC";
    EXPECT_EQ((yb_location{2, 5001}), locate_in(text, 5002));
    EXPECT_EQ((yb_location{3, 1}), locate_in(text, 9004));
    EXPECT_EQ((yb_location{4, 2}), locate_in(text, 9007));
}

// The lines of a text by the report's rule, the last one without a line end
// counted when it is not empty.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            line += text[i];
            continue;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lines.push_back(line);
        line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

TEST(locate, gives_the_line_the_report_shows_at_every_position) {
    for (const std::string text : {"AA\nBB\r\n\r\rC\n\nDD", "\r\nX\rY\n", "A"}) {
        const std::vector<std::string> lines = lines_of(text);
        for (std::streamoff position = 0; position <= std::streamoff(text.size()); ++position) {
            SCOPED_TRACE(testing::Message() << "at " << position);
            std::istringstream stream(text);
            const report shown = report_at(stream, position);
            const yb_location where = locate(&stream, std::streampos(position));
            if (where.line == 0) {
                EXPECT_EQ("", shown.before + shown.current + shown.after);
                continue;
            }
            ASSERT_LE(std::size_t(where.line), lines.size());
            EXPECT_EQ(lines[where.line - 1], shown.current);
            EXPECT_EQ(where.line > 1 ? lines[where.line - 2] : "", shown.before);
        }
    }
}

TEST(locate, leaves_the_stream_where_it_stood) {
    std::istringstream stream("AA\nBB\nCC");
    stream.seekg(4);
    EXPECT_EQ((yb_location{1, 2}), locate(&stream, std::streampos(1)));
    EXPECT_TRUE(stream.good());
    EXPECT_EQ(std::streampos(4), stream.tellg());

    // An ended stream stays ended, with its flags.
    std::string rest;
    stream >> rest >> rest;
    ASSERT_TRUE(stream.eof());
    const std::ios::iostate ended = stream.rdstate();
    EXPECT_EQ((yb_location{3, 2}), locate(&stream, std::streampos(7)));
    EXPECT_EQ(ended, stream.rdstate());
    stream.clear();
    EXPECT_EQ(std::streampos(8), stream.tellg());
}

// A functor that throws a host exception after the statement it watches.
class throw_after : public yb_functor_break_base {
public:
    void before_operator(yb_ybasic*) override {}
    void after_operator(yb_ybasic*) override { throw std::runtime_error("host"); }
};

TEST(location, is_the_line_the_report_shows_after_every_stop_and_error) {
    throw_after thrower;
    const std::function<void(yb_ybasic&)> none = [](yb_ybasic&) {};
    const struct {
        const char* name;
        const char* text;
        std::function<void(yb_ybasic&)> set_up;
        std::int32_t error;  // -1: a stop, with stop_code
        std::int32_t stop_code;
        yb_location expected;
        report shown;
    } cases[] = {
        {"error inside a line",
         "X = 0\nPRINT 10 / X + 1\nPRINT 2\n",
         none,
         err_divide_by_zero,
         0,
         {2, 10},
         {"X = 0", "PRINT 10 / X + 1", "PRINT 2"}},
        {"error after the line end read",
         "X = 0\nPRINT 10 / X\nPRINT 2\n",
         none,
         err_divide_by_zero,
         0,
         {2, 10},
         {"X = 0", "PRINT 10 / X", "PRINT 2"}},
        {"error on a last line without line end",
         "X = 0\nPRINT 10 / X",
         none,
         err_divide_by_zero,
         0,
         {2, 10},
         {"X = 0", "PRINT 10 / X", ""}},
        {"error on a last line with its line end",
         "X = 0\nPRINT 10 / X\n",
         none,
         err_divide_by_zero,
         0,
         {2, 10},
         {"X = 0", "PRINT 10 / X", ""}},
        {"carriage return and line feed",
         "X = 0\r\nPRINT 10 / X\r\nPRINT 2\r\n",
         none,
         err_divide_by_zero,
         0,
         {2, 10},
         {"X = 0", "PRINT 10 / X", "PRINT 2"}},
        {"error on line 1",
         "PRINT 10 / 0\nPRINT 2\n",
         none,
         err_divide_by_zero,
         0,
         {1, 10},
         {"", "PRINT 10 / 0", "PRINT 2"}},
        {"error found at the end, reported where the block began",
         "IF 1 = 2 THEN\nPRINT 1\n",
         none,
         err_else_endif_not_found,
         0,
         {1, 14},
         {"", "IF 1 = 2 THEN", "PRINT 1"}},
        {"load error at the end of the text",
         "PRINT 1\nX = 1 :",
         none,
         err_load_syntax,
         0,
         {2, 7},
         {"PRINT 1", "X = 1 :", ""}},
        {"host exception after a statement that read its line end",
         "DIM A(3)\nPRINT 2\n",
         [&](yb_ybasic& e) { e.set_break_functor("DIM", &thrower); },
         -2,
         0,
         {1, 9},
         {"", "DIM A(3)", "PRINT 2"}},
        {"ran off the end", "PRINT 1\nPRINT 2", none, -1, ENDFILEEND, {0, 0}, {"", "", ""}},
        {"breakpoint",
         "PRINT 1\n@ PRINT 2\nPRINT 3",
         none,
         -1,
         BREAKPOINTEND,
         {2, 2},
         {"PRINT 1", "@ PRINT 2", "PRINT 3"}},
        {"step mode",
         "PRINT 1\nPRINT 2\n",
         [](yb_ybasic& e) { e.step_mode = 1; },
         -1,
         EOLEND,
         {2, 1},
         {"PRINT 1", "PRINT 2", ""}},
        {"statement budget",
         "PRINT 1\nPRINT 2\n",
         [](yb_ybasic& e) { e.set_statement_budget(1); },
         -1,
         INTERRUPTEND,
         {2, 1},
         {"PRINT 1", "PRINT 2", ""}},
        {"END", "PRINT 1\nEND\nPRINT 2", none, -1, ENDOPERATORDETECT, {2, 4}, {"PRINT 1", "END", "PRINT 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        std::istringstream in;
        yb_ybasic engine(&out, &in);
        c.set_up(engine);
        std::istringstream program(c.text);
        std::int32_t error = -1;
        std::int32_t stop = 0;
        try {
            engine.load(&program);
            stop = engine.run();
        } catch (const yb_err& caught) {
            error = caught.code();
        } catch (const std::runtime_error&) {
            error = -2;
        }
        EXPECT_EQ(c.error, error);
        if (c.error == -1) {
            EXPECT_EQ(c.stop_code, stop);
        }

        const std::ios::iostate state = program.rdstate();
        const std::streampos position = program.good() ? program.tellg() : std::streampos(-1);
        EXPECT_EQ(c.expected, engine.location());
        EXPECT_EQ(state, program.rdstate());
        if (program.good()) {
            EXPECT_EQ(position, program.tellg());
        }

        char before[4096], current[4096], after[4096];
        position_report(engine.get_program_stream(), current, before, after);
        EXPECT_EQ(c.shown.before, before);
        EXPECT_EQ(c.shown.current, current);
        EXPECT_EQ(c.shown.after, after);
    }
}

// After an error, location() gives the first byte of the token the error is
// about: the faulty token, the operator, the name, the index expression.
TEST(location, an_error_is_located_at_the_first_byte_of_its_token) {
    const struct {
        const char* text;
        std::int32_t code;
        yb_location expected;
    } cases[] = {
        // lexical and syntax errors: the faulty token
        {"PRINT 1\nPRINT 'unclosed", err_missing_right_quote, {2, 7}},
        {"X = 1.2.3", err_float_two_points, {1, 5}},
        {"PRINT 1 : 2", err_load_syntax, {1, 9}},
        {"X 5", err_missing_equal, {1, 3}},
        {"IF 1 = 1   PRINT 2", err_missing_then, {1, 12}},
        {"FOR I = 1 3\nNEXT I", err_missing_to, {1, 11}},
        {"X = (1 + 2\nPRINT X", err_missing_rparen, {1, 11}},
        {"DIM A(2)\nPRINT A + 1", err_missing_lparen, {2, 9}},
        {"GOTO 99", err_label_not_found, {1, 6}},
        // arithmetic: the operator
        {"PRINT 10 / 0 + 5", err_divide_by_zero, {1, 10}},
        {"X = 0\nPRINT 10 / X", err_divide_by_zero, {2, 10}},
        {"PRINT 7 /\t'A'", err_zero_test_string, {1, 9}},
        {"Y = 'a' - 'b'", err_arithmetic_string, {1, 9}},
        {"Y = 2 * (3 ^ 'b')", err_arithmetic_string, {1, 12}},
        {"Y = -'a'", err_negate_string, {1, 5}},
        {"S$ = 1", err_arithmetic_string, {1, 4}},
        {"IF 'a' <> 1 THEN PRINT 1", err_compare_string_number, {1, 8}},
        // an undefined variable: its name
        {"Y = 1 + Z * 2", err_undefined_variable, {1, 9}},
        {"PRINT B(1)", err_undefined_variable, {1, 7}},
        // an index out of range: its expression
        {"DIM A(2, 2)\nA(1,   3) = 1", err_dimension_too_big, {2, 8}},
        {"DIM A(2)\nPRINT A(2, 1)", err_dimension_count, {2, 12}},
        {"DIM A(2, 2)\nPRINT A(2)", err_dimension_count, {2, 9}},
        {"DIM A(3)\nX = A(1 + 1 - 2)", err_size_not_positive, {2, 7}},
        {"DIM A(0)", err_size_not_positive, {1, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream out;
        std::istringstream in;
        yb_ybasic engine(&out, &in);
        std::istringstream program(c.text);
        std::int32_t error = -1;
        try {
            engine.load(&program);
            engine.run();
        } catch (const yb_err& caught) {
            error = caught.code();
        }
        EXPECT_EQ(c.code, error);
        EXPECT_EQ(c.expected, engine.location());
    }
}

TEST(location, a_run_after_an_error_goes_on_after_the_faulty_statement) {
    for (const char* text : {"X = 0\nPRINT 10 / X\nPRINT 2", "X = 0\nPRINT 10 / X"}) {
        SCOPED_TRACE(text);
        std::ostringstream out;
        std::istringstream in;
        yb_ybasic engine(&out, &in);
        std::istringstream program(text);
        engine.load(&program);
        EXPECT_THROW(engine.run(), yb_err);
        EXPECT_EQ(ENDFILEEND, engine.run());
        EXPECT_EQ(std::string(text).size() > 20 ? "2\n" : "", out.str());
    }
}

TEST(location, is_unknown_without_a_program_stream) {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    EXPECT_EQ((yb_location{0, 0}), engine.location());
}

// A text read through a window of 512 bytes, counting the bytes it hands
// out, so a test can tell how much of the text an operation read.
class counted_text : public std::streambuf {
public:
    explicit counted_text(std::string text) : text_(std::move(text)) { setg(nullptr, nullptr, nullptr); }
    std::size_t bytes_read = 0;

protected:
    int_type underflow() override {
        const std::size_t at = position_;
        if (at >= text_.size()) return traits_type::eof();
        const std::size_t count = std::min<std::size_t>(512, text_.size() - at);
        char* begin = &text_[at];
        setg(begin, begin, begin + count);
        position_ = at + count;
        bytes_read += count;
        return traits_type::to_int_type(*begin);
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override {
        const off_type here = static_cast<off_type>(position_) - (egptr() - gptr());
        const off_type base = direction == std::ios_base::beg   ? 0
                              : direction == std::ios_base::cur ? here
                                                                : static_cast<off_type>(text_.size());
        return seekpos(pos_type(base + offset), which);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode) override {
        const off_type target = position;
        if (target < 0 || target > static_cast<off_type>(text_.size())) return pos_type(off_type(-1));
        position_ = static_cast<std::size_t>(target);
        setg(nullptr, nullptr, nullptr);
        return position;
    }

private:
    std::string text_;
    std::size_t position_ = 0;
};

// Whatever the program stands at, far into a large text or inside a long
// line, the engine's location and position report read at most 64 KiB of
// text plus the lines they show.
TEST(line_table, location_and_report_read_at_most_64_kib_and_the_lines_shown) {
    std::string lines;
    for (int i = 0; i < 40000; ++i) lines += "A = 1\n";  // 240 000 bytes
    std::string long_line = "X = 0";
    while (long_line.size() < 300000) long_line += " + 0";
    const struct {
        const char* name;
        std::string text;
        std::int32_t error;  // 0: a stop
        yb_location expected;
    } cases[] = {
        {"a breakpoint at the end", lines + "PRINT 1\n@ PRINT 2\n", 0, {40002, 2}},
        {"END at the end", lines + "END\nPRINT 2\n", 0, {40001, 4}},
        {"an error at the end of a long line",
         lines + long_line + " + Y\nPRINT 2\n",
         err_undefined_variable,
         {40001, static_cast<std::int32_t>(long_line.size()) + 4}},
    };
    constexpr std::size_t bound = 64 * 1024 + 3 * 4096 + 1024;  // the windows round the reads up
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        counted_text text(c.text);
        std::istream program(&text);
        std::ostringstream out;
        std::istringstream in;
        yb_ybasic engine(&out, &in);
        std::int32_t error = 0;
        try {
            engine.load(&program);
            engine.run();
        } catch (const yb_err& caught) {
            error = caught.code();
        }
        EXPECT_EQ(c.error, error);

        text.bytes_read = 0;
        EXPECT_EQ(c.expected, engine.location());
        EXPECT_LE(text.bytes_read, bound);
        text.bytes_read = 0;
        char before[4096], current[4096], after[4096];
        engine.position_report(current, before, after);
        EXPECT_LE(text.bytes_read, bound);

        // Without the table, locate reads the text from its start.
        text.bytes_read = 0;
        locate(&program, program.tellg());
        EXPECT_GT(text.bytes_read, bound);

        // The same lines as the free report, which walks the text itself.
        char free_before[4096], free_current[4096], free_after[4096];
        position_report(&program, free_current, free_before, free_after);
        EXPECT_STREQ(free_before, before);
        EXPECT_STREQ(free_current, current);
        EXPECT_STREQ(free_after, after);
    }
}

// A stream loaded again with another text gets a new table before the text
// is read, so an error while loading it is placed in the new text.
TEST(line_table, a_stream_loaded_again_is_located_in_its_new_text) {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    std::string first;
    for (int i = 0; i < 20000; ++i) first += "A = 1\n";  // 120 000 bytes
    std::istringstream program(first);
    engine.load(&program);
    EXPECT_EQ(ENDFILEEND, engine.run());
    program.clear();
    program.str(std::string(80000, '\n') + "PRINT 'unclosed\n");
    EXPECT_THROW(engine.load(&program), yb_err);
    EXPECT_EQ((yb_location{80001, 7}), engine.location());
}

// One mark per stride, whatever the text holds; a table with marks every few
// bytes gives every position the line a scan from the start gives.
TEST(line_table, holds_one_mark_per_stride_and_agrees_with_a_scan_from_the_start) {
    const std::string big(1000000, 'x');
    std::istringstream big_stream(big);
    yb_line_table big_table(&big_stream);
    ASSERT_TRUE(big_table.build(big_stream));
    EXPECT_EQ(1000000, big_table.length());
    EXPECT_EQ(1000000u / 65536 + 1, big_table.mark_count());

    const std::string text = "A\r\nBB\n\rC\r\r\nDDD\n\n\rE";
    std::istringstream stream(text);
    for (std::int64_t stride : {1, 2, 3, 5}) {
        SCOPED_TRACE(stride);
        yb_line_table table(&stream, stride);
        ASSERT_TRUE(table.build(stream));
        for (std::streamoff at = 0; at <= static_cast<std::streamoff>(text.size()); ++at) {
            SCOPED_TRACE(at);
            EXPECT_EQ(locate(&stream, std::streampos(at)), locate(&stream, &table, std::streampos(at)));
            char lines[3][4096];
            char table_lines[3][4096];
            stream.clear();
            stream.seekg(at);
            position_report(&stream, lines[0], lines[1], lines[2]);
            position_report(&stream, &table, table_lines[0], table_lines[1], table_lines[2]);
            for (int k = 0; k < 3; ++k) EXPECT_STREQ(lines[k], table_lines[k]);
        }
    }
}

// The table remembers the line its last search reached: a debugger stepping
// forward reads only the text between two positions, and positions in any
// order still get the line a scan from the start gives.
TEST(line_table, a_search_reads_on_from_the_last_one_and_agrees_in_any_order) {
    const std::string text = "A\r\nBB\n\rC\r\r\nDDD\n\n\rE";
    std::istringstream stream(text);
    yb_line_table table(&stream);
    ASSERT_TRUE(table.build(stream));
    const std::streamoff size = static_cast<std::streamoff>(text.size());
    for (int order = 0; order < 3; ++order) {
        for (std::streamoff k = 0; k <= size; ++k) {
            // Forward, backward, and hopping about.
            const std::streamoff at = order == 0 ? k : order == 1 ? size - k : (k * 7) % (size + 1);
            SCOPED_TRACE(at);
            EXPECT_EQ(locate(&stream, std::streampos(at)), locate(&stream, &table, std::streampos(at)));
        }
    }

    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "A = 1\n";  // 120 000 bytes, marks at 0 and 65 536
    counted_text counted(lines);
    std::istream program(&counted);
    yb_line_table big(&program);
    ASSERT_TRUE(big.build(program));
    counted.bytes_read = 0;
    for (std::int32_t line = 10000; line < 10100; ++line)
        EXPECT_EQ((yb_location{line, 1}), locate(&program, &big, std::streampos((line - 1) * 6)));
    // The first search reads from the mark at 0; each step after it, one window.
    EXPECT_LE(counted.bytes_read, 60000u + 100 * 1024);
}

}  // namespace
