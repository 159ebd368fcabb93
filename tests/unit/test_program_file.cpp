// The windowed program file stream must behave as a binary std::ifstream does
// for every read, position and seek the engine makes, and the in-memory
// program text as a std::istringstream does.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "streams/yb_program_file.h"
#include "streams/yb_program_text.h"

#include "test_support.h"

using yb_charspace::yb_program_file;
using yb_charspace::yb_program_text;
using yb_charspace::yb_window_filebuf;

namespace {

// The temporary stream is destroyed at the end of its statement, which flushes and closes the
// file, so a reader may open the returned path at once. Binary mode keeps bytes such as '\n' and
// '\r' unchanged.
std::string scratch_file(const std::string& name, const std::string& content) {
    std::string path = (yb_test::scratch_root() / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// These checks use EXPECT, so a mismatch is recorded and the steps go on. There is no check of
// bad() by itself; fail() is also true when bad is set.
void expect_same_state(std::istream& a, std::istream& b, const char* what) {
    EXPECT_EQ(a.good(), b.good()) << what;
    EXPECT_EQ(a.eof(), b.eof()) << what;
    EXPECT_EQ(a.fail(), b.fail()) << what;
}

// Random gets, positions and seeks on both streams, which must agree in every
// byte, position and state flag.
void expect_same_over_random_steps(std::istream& reference, std::istream& tested, std::size_t size,
                                   std::mt19937& random) {
    // Each step makes the same call on both streams. An ASSERT that fails returns from this helper
    // only, so the calling test still reaches its own cleanup.
    for (int step = 0; step < 20000; ++step) {
        switch (random() % 6) {
            case 0:
            case 1: {
                char x = 0, y = 0;
                reference.get(x);
                tested.get(y);
                expect_same_state(reference, tested, "get");
                // A get that fails delivers no byte, so x and y are compared only after a
                // successful one.
                if (reference.good()) {
                    ASSERT_EQ(x, y) << "byte at step " << step;
                }
                break;
            }
            // While a stream has failed, tellg gives -1, and the tested stream must give that too.
            case 2: ASSERT_EQ(reference.tellg(), tested.tellg()) << "tellg at step " << step; break;
            case 3: {
                // Targets run from 0 to size + 9, so some lie at or past the end; the reference
                // decides what such a seek does. The added 10 also keeps the modulus above zero
                // for an empty text.
                std::streamoff to = static_cast<std::streamoff>(random() % (size + 10));
                // A seekg does nothing while the fail bit is set, so the state left by an earlier
                // failed get is cleared first.
                reference.clear();
                tested.clear();
                reference.seekg(to);
                tested.seekg(to);
                expect_same_state(reference, tested, "seekg");
                break;
            }
            case 4:
                reference.clear();
                tested.clear();
                reference.seekg(0, std::ios::end);
                tested.seekg(0, std::ios::end);
                ASSERT_EQ(reference.tellg(), tested.tellg());
                break;
            default: {
                std::streampos here = reference.tellg();
                // This skips both position 0, which has no byte before it, and the -1 of a failed
                // stream.
                if (here > 0) {
                    reference.clear();
                    tested.clear();
                    reference.seekg(here - std::streamoff(1));
                    tested.seekg(here - std::streamoff(1));
                }
                break;
            }
        }
    }
}

TEST(program_file, matches_ifstream_over_random_reads_and_seeks) {
    std::string content;
    // The fixed seed makes a failure repeatable. The same generator then picks the steps, so
    // changing the content length changes the steps too.
    std::mt19937 random(7);
    // Several windows long, so seeks land inside and outside the window.
    for (std::size_t i = 0; i < 3 * yb_window_filebuf::window_size + 123; ++i)
        content += static_cast<char>(random() % 256);
    std::string path = scratch_file("yb_program_file_random.bin", content);

    std::ifstream reference(path, std::ios::binary);
    yb_program_file window(path.c_str());
    ASSERT_TRUE(window.is_open());
    expect_same_over_random_steps(reference, window, content.size(), random);
    std::remove(path.c_str());
}

TEST(program_text, matches_istringstream_over_random_reads_and_seeks) {
    std::mt19937 random(11);
    // With size 0 no get can succeed, and with size 1 the first byte is also the last.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(5000)}) {
        std::string content;
        for (std::size_t i = 0; i < size; ++i) content += static_cast<char>(random() % 256);
        std::istringstream reference(content);
        yb_program_text text(content);
        expect_same_over_random_steps(reference, text, content.size(), random);
    }
}

TEST(program_file, reports_the_end_as_ifstream_does) {
    std::string path = scratch_file("yb_program_file_short.bin", "AB");
    yb_program_file window(path.c_str());
    char c = 0;
    window.get(c);
    window.get(c);
    // Taking the last byte does not set eof; only the third get, which finds nothing, sets eof and
    // fail together.
    EXPECT_TRUE(window.good());
    window.get(c);
    EXPECT_TRUE(window.eof());
    EXPECT_TRUE(window.fail());
    EXPECT_EQ(window.tellg(), std::streampos(-1));
    // Without this clear the seek would be ignored and c would not be read again.
    window.clear();
    window.seekg(1);
    window.get(c);
    EXPECT_EQ(c, 'B');
    std::remove(path.c_str());
}

TEST(program_file, missing_files_and_directories_leave_the_stream_failed) {
    // The directory is a case of its own because a POSIX open for reading can succeed on one.
    for (const std::string& name :
         {std::string("/nonexistent/ybasic/program.bas"), yb_test::scratch_root().string()}) {
        yb_program_file window(name.c_str());
        EXPECT_FALSE(window.is_open()) << name;
        EXPECT_TRUE(window.fail()) << name;
        EXPECT_FALSE(window.eof()) << name;
        char c;
        // On a failed stream get stops before reading the buffer, so it must not report an end of
        // file.
        window.get(c);
        EXPECT_FALSE(window.eof()) << name;
        EXPECT_TRUE(window.fail()) << name;
    }
}

}  // namespace

TEST(program_file, seeks_out_of_the_window_and_the_end_of_the_text_keep_bytes_in_view) {
    // The token cache hands out tokens only from bytes in view, so a jump
    // far away, and one back from the end of the text, must find the bytes
    // there in view without a read first.
    std::string content;
    // Steps of 7 letters (a, h, o, v, c) make neighbouring bytes differ, so a view that is off by
    // one shows. The letters repeat every 26 bytes, which is why the offset is checked as well.
    for (std::size_t i = 0; i < 4 * yb_window_filebuf::window_size + 77; ++i)
        content += static_cast<char>('a' + (i * 7) % 26);
    const std::string path = scratch_file("view_after_seek.bas", content);
    yb_program_file file(path.c_str());
    ASSERT_TRUE(file.is_open());
    auto* view = dynamic_cast<yb_charspace::yb_viewed_streambuf*>(file.rdbuf());
    ASSERT_NE(view, nullptr);
    const std::size_t far = 3 * yb_window_filebuf::window_size + 5;
    // The order matters: forward beyond the first window, back near the start, forward again, then
    // to the byte before a block boundary and to the last byte, where just one byte remains.
    for (std::size_t target : {far, std::size_t(10), far, yb_window_filebuf::block_size - 1, content.size() - 1}) {
        file.seekg(static_cast<std::streamoff>(target));
        // An empty view must stop the test here, since the next line dereferences view_next().
        ASSERT_LT(view->view_next(), view->view_end()) << target;
        EXPECT_EQ(*view->view_next(), content[target]) << target;
        EXPECT_EQ(view->view_offset(), static_cast<std::streamoff>(target));
    }
    char c = 0;
    // The loop ends on a get that fails, leaving eof and fail set, so the clear below must come
    // before the seek back.
    while (file.get(c)) {
    }
    EXPECT_TRUE(file.eof());
    file.clear();
    file.seekg(static_cast<std::streamoff>(content.size() - 3));
    ASSERT_LT(view->view_next(), view->view_end());
    EXPECT_EQ(*view->view_next(), content[content.size() - 3]);
}
