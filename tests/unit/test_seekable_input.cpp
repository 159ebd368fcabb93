// Direct I/O from a pipe or a terminal: the console's seekable input lets the
// engine step back over what it has read from a source that cannot seek.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <ybasic/ybasic.h>

#include "console/seekable_input.h"

using namespace yb_charspace;

namespace {

// A source that hands out its bytes once and refuses every seek, as a pipe does.
class pipe_buffer : public std::streambuf {
public:
    explicit pipe_buffer(std::string bytes) : bytes_(std::move(bytes)) {}

protected:
    int_type underflow() override {
        if (at_ >= bytes_.size()) return traits_type::eof();
        return traits_type::to_int_type(bytes_[at_]);
    }
    int_type uflow() override {
        if (at_ >= bytes_.size()) return traits_type::eof();
        return traits_type::to_int_type(bytes_[at_++]);
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

TEST(seekable_input, input_statements_read_answers_from_a_source_that_cannot_seek) {
    pipe_buffer pipe("5, 6\n'seven'\n");
    seekable_input input(&pipe);
    std::ostringstream output;
    yb_ybasic engine(&output, &input);
    std::istringstream program("INPUT A, B\nINPUT C$\nPRINT A + B; C$\n");
    engine.load(&program);
    EXPECT_EQ(engine.run(), ENDFILEEND);
    EXPECT_EQ(output.str(), "11seven\n");
}

TEST(seekable_input, seeks_only_within_what_was_read) {
    pipe_buffer pipe("abc");
    seekable_input input(&pipe);
    char c = 0;
    input.get(c);
    input.get(c);
    EXPECT_EQ(input.tellg(), std::streampos(2));
    input.seekg(1);
    input.get(c);
    EXPECT_EQ(c, 'b');
    input.seekg(3);
    EXPECT_TRUE(input.fail()) << "the byte at 3 has not been read yet";
    input.clear();
    input.seekg(2);
    input.get(c);
    EXPECT_EQ(c, 'c');
    input.get(c);
    EXPECT_TRUE(input.eof());
}

}  // namespace
