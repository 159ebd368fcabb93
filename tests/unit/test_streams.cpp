// Stream adapters and BASIC files: the byte level must leave the stream's
// flags as the stream's own get and put do, the character level must give
// the exact bytes of each encoding, and a file must be complete on disk once
// its object is gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/yb_errors.h"
#include "storage/yb_name_table.h"
#include "streams/yb_files.h"
#include "streams/yb_streams.h"
#include "values/yb_values.h"

#include "test_support.h"

#if defined(YBASIC_POSIX_FILES)
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace yb_charspace;

namespace {

using yb_test::error_of;

// Runs the input and output adapters over string streams, handmade buffers and real files, and
// compares bytes, characters, stream flags and error codes. This helper builds a string byte by
// byte, so zero bytes are kept and values above 127 can be written as hex. The character calls get
// and put follow the adapter's mode bits, while get_byte and put_byte pass raw bytes whatever the
// mode. With a stream attached, a failing byte call only leaves flags on that stream, whereas a
// failing character read raises an error that error_of returns. The file classes join a file
// stream to an adapter and hand that adapter out.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

std::string scratch_path(const std::string& name) { return (yb_test::scratch_root() / name).string(); }

// Encodes the characters through an adapter of the given class and mode.
template <class Adapter>
std::string encode(std::int32_t mode, std::initializer_list<char16_t> chars) {
    // Each call builds a fresh adapter, so the file variant has not yet written its mark and puts
    // one before the first character where the mode has one. The mode can be set first because
    // attaching a stream keeps it.
    std::ostringstream sink;
    Adapter out;
    out.mode = mode;
    out.set_output_stream(&sink);
    for (char16_t c : chars) out.put(c);
    return sink.str();
}

// Decodes every character until the end of the stream.
std::u16string decode(std::int32_t mode, const std::string& data) {
    std::istringstream source(data);
    yb_istream in;
    in.mode = mode;
    in.set_input_stream(&source);
    std::u16string out;
    for (;;) {
        // The start value is neither 0 nor a character these tests decode, so a get that left its
        // argument untouched at the end would fail the check for 0 below.
        char16_t c = 0xFFFF;
        char16_t r = in.get(c);
        EXPECT_EQ(r, c);
        // The end shows only after a read has run into it, so the test follows the read and the 0
        // that came with the end is not appended. A character cut short by the end would fail the
        // check here; such input is read without this helper.
        if (in.eof()) {
            EXPECT_EQ(c, 0) << "a read at the end gives 0";
            break;
        }
        out += c;
    }
    return out;
}

// --- encodings ------------------------------------------------------------------

struct encoding_case {
    // The mode is a set of bits, not a list of choices, so the cases also combine them. Only CHAR
    // alone needs its own decoded text, because it writes just the low byte: U+20AC becomes 0xAC
    // and comes back as U+00AC.
    std::int32_t mode;
    std::string plain;                         // U+0041 U+20AC through yb_ostream
    std::string file;                          // the same through yb_ostream_for_file
    std::u16string decoded = u"\u0041\u20AC";  // plain read back in the same mode
};

TEST(stream_encoding, worked_bytes_of_every_mode) {
    // U+20AC has the high byte 0x20 and the low byte 0xAC, which gives AC 20 or, reversed, 20 AC.
    // In UTF-8 its sixteen bits split into 4, 6 and 6, which gives E2 82 AC.
    const std::string unicode = bytes({0x41, 0x00, 0xAC, 0x20});
    const std::string reverse = bytes({0x00, 0x41, 0x20, 0xAC});
    const std::string utf8 = bytes({0x41, 0xE2, 0x82, 0xAC});
    const encoding_case cases[] = {
        {mode_unicode, unicode, bytes({0xFF, 0xFE}) + unicode},
        {mode_unicode_reverse, reverse, bytes({0xFE, 0xFF}) + reverse},
        {mode_utf8, utf8, bytes({0xEF, 0xBB, 0xBF}) + utf8},
        {mode_char, bytes({0x41, 0xAC}), bytes({0x41, 0xAC}), u"\u0041\u00AC"},
        // The reverse bit does not change UTF-8.
        {mode_utf8 | mode_unicode_reverse, utf8, bytes({0xEF, 0xBB, 0xBF}) + utf8},
        {mode_utf8 | mode_char, utf8, bytes({0xEF, 0xBB, 0xBF}) + utf8},
        {mode_utf8 | mode_char | mode_unicode_reverse, utf8, bytes({0xEF, 0xBB, 0xBF}) + utf8},
        // CHAR combined with the reverse bit is the two-byte form, high byte first.
        {mode_char | mode_unicode_reverse, reverse, bytes({0xFE, 0xFF}) + reverse},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode<yb_ostream>(c.mode, {u'\u0041', u'\u20AC'}), c.plain) << "mode " << c.mode;
        EXPECT_EQ(encode<yb_ostream_for_file>(c.mode, {u'\u0041', u'\u20AC'}), c.file) << "mode " << c.mode;
        EXPECT_EQ(decode(c.mode, c.plain), c.decoded) << "mode " << c.mode;
    }
}

TEST(stream_encoding, utf8_length_boundaries_and_single_byte_truncation) {
    EXPECT_EQ(encode<yb_ostream>(mode_utf8, {u'\u00E9'}), bytes({0xC3, 0xA9}));
    // Each neighbouring pair lies on either side of a change in length: U+007F takes one byte and
    // U+0080 two, U+07FF two and U+0800 three. U+FFFF is the largest value a char16_t holds, so
    // put never needs a fourth byte.
    EXPECT_EQ(encode<yb_ostream>(mode_utf8, {u'\u007F', u'\u0080', u'\u07FF', u'\u0800', u'\uFFFF'}),
              bytes({0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}));
    EXPECT_EQ(encode<yb_ostream>(mode_utf8, {char16_t(0xD800)}), bytes({0xED, 0xA0, 0x80}));
    EXPECT_EQ(encode<yb_ostream>(mode_char, {u'\u00E9'}), bytes({0xE9}));
    // Only the low byte of U+0141 is written, so the output is the letter A and the loss raises no
    // error.
    EXPECT_EQ(encode<yb_ostream>(mode_char, {u'\u0141'}), bytes({0x41}));
}

TEST(stream_encoding, byte_order_mark_only_before_the_first_character) {
    std::ostringstream sink;
    yb_ostream_for_file out;
    out.mode = mode_utf8;
    out.set_output_stream(&sink);
    char b = 'x';
    out.put_byte(b);  // the byte level never writes a mark
    EXPECT_FALSE(out.bom_written);
    out.put(u'A');
    EXPECT_TRUE(out.bom_written);
    out.put(u'B');
    // Retargeting keeps the flag: no second mark.
    std::ostringstream second;
    // The flag belongs to the adapter, not to the stream, so the second sink receives only "C".
    out.set_output_stream(&second);
    out.put(u'C');
    EXPECT_EQ(sink.str(), "x" + bytes({0xEF, 0xBB, 0xBF}) + "AB");
    EXPECT_EQ(second.str(), "C");
}

TEST(stream_decoding, utf8_sequences) {
    EXPECT_EQ(decode(mode_utf8, bytes({0xC3, 0xA9})), u"\u00E9");
    EXPECT_EQ(decode(mode_utf8, bytes({0xE2, 0x82, 0xAC})), u"\u20AC");
    EXPECT_EQ(decode(mode_utf8, bytes({0xF0, 0x9F, 0x98, 0x80})), u"\uF600");  // low 16 bits of U+1F600
    EXPECT_EQ(decode(mode_utf8, bytes({0xC0, 0x81})), u"\u0001");              // overlong, as it decodes
    // The lead byte 0xFC announces five more bytes, the longest form read here. All the payload
    // bits are zero except the last, so the result is 1.
    EXPECT_EQ(decode(mode_utf8, bytes({0xFC, 0x80, 0x80, 0x80, 0x80, 0x81})), u"\u0001");
    // A mark is an ordinary character when reading.
    EXPECT_EQ(decode(mode_utf8, bytes({0xEF, 0xBB, 0xBF, 0x41})), u"\uFEFF\u0041");
    EXPECT_EQ(decode(mode_unicode, bytes({0xFF, 0xFE, 0x41, 0x00})), u"\uFEFF\u0041");
}

TEST(stream_decoding, utf8_faults) {
    struct {
        // Four lead bytes cannot start a sequence: 0x80 and 0xBF are continuation bytes, and 0xFE
        // and 0xFF are beyond the longest form. A wrong byte after a good lead and an end inside a
        // sequence have separate codes; E2 82 lacks its third byte.
        std::string data;
        std::int32_t error;
    } cases[] = {
        {bytes({0x80}), err_utf8_too_many},     {bytes({0xBF}), err_utf8_too_many},
        {bytes({0xFE}), err_utf8_too_many},     {bytes({0xFF}), err_utf8_too_many},
        {bytes({0xC3, 0x41}), err_utf8_record}, {bytes({0xC3}), err_utf8_eof},
        {bytes({0xE2, 0x82}), err_utf8_eof},
    };
    for (const auto& c : cases) {
        std::istringstream source(c.data);
        yb_istream in;
        in.mode = mode_utf8;
        in.set_input_stream(&source);
        char16_t ch = 0;
        EXPECT_EQ(error_of([&] { in.get(ch); }), c.error);
    }
}

TEST(stream_decoding, two_byte_and_single_byte_forms) {
    EXPECT_EQ(decode(mode_unicode, bytes({0x41, 0x00, 0xAC, 0x20})), u"\u0041\u20AC");
    EXPECT_EQ(decode(mode_unicode_reverse, bytes({0x00, 0x41, 0x20, 0xAC})), u"\u0041\u20AC");
    EXPECT_EQ(decode(mode_char, bytes({0x41, 0xE9})), u"\u0041\u00E9");

    // An odd last byte comes back alone, as the low (or, reversed, high) byte.
    for (std::int32_t mode : {mode_unicode, mode_unicode_reverse}) {
        std::istringstream source(bytes({0x41, 0x00, 0x42}));
        yb_istream in;
        in.mode = mode;
        in.set_input_stream(&source);
        char16_t c = 0;
        // The first get consumes 41 00 and the second finds only 42. That byte is not lost,
        // although eof is already true, so a caller that looks only at eof would drop it.
        in.get(c);
        in.get(c);
        EXPECT_TRUE(in.eof());
        EXPECT_EQ(c, mode == mode_unicode ? 0x0042 : 0x4200);
    }
}

TEST(stream_decoding, get_at_the_end_gives_zero_in_every_mode) {
    // The eight values cover every combination of the three mode bits. The character starts as
    // 0x1234, so the 0 afterwards must come from the read itself.
    for (std::int32_t mode : {0, 1, 2, 3, 4, 5, 6, 7}) {
        std::istringstream empty("");
        yb_istream in;
        in.mode = mode;
        in.set_input_stream(&empty);
        char16_t c = 0x1234;
        EXPECT_EQ(in.get(c), 0);
        EXPECT_EQ(c, 0);
        EXPECT_TRUE(in.eof());
    }
}

TEST(stream_decoding, a_failed_stream_raises_read_error) {
    for (std::int32_t mode : {mode_unicode, mode_utf8, mode_char}) {
        std::istringstream source("AB");
        // The bytes are still there, but a bad stream must not look like one that has ended: the
        // read raises an error instead of giving the 0 that marks the end.
        source.setstate(std::ios::badbit);
        yb_istream in;
        in.mode = mode;
        in.set_input_stream(&source);
        char16_t c = 0;
        EXPECT_EQ(error_of([&] { in.get(c); }), err_read_input) << "mode " << mode;
    }
}

// --- the byte level ----------------------------------------------------------------

// Reads through the adapter and through istream::get side by side.
TEST(stream_bytes, get_byte_leaves_the_flags_of_istream_get) {
    const std::ios::iostate entry_states[] = {std::ios::goodbit, std::ios::eofbit, std::ios::failbit,
                                              std::ios::badbit, std::ios::eofbit | std::ios::failbit};
    for (std::ios::iostate entry : entry_states) {
        std::istringstream mine("ab");
        std::istringstream reference("ab");
        mine.setstate(entry);
        reference.setstate(entry);
        yb_istream in;
        in.set_input_stream(&mine);
        // Four reads on two bytes cover every stage: two that succeed when the stream starts good,
        // one that runs into the end and one on a stream that has already failed.
        for (int k = 0; k < 4; ++k) {
            char a = '?';
            char b = '?';
            in.get_byte(a);
            reference.get(b);
            ASSERT_EQ(mine.rdstate(), reference.rdstate()) << "entry " << entry << " read " << k;
            // The characters are compared only after a successful reference read; when it fails,
            // the flags are what has to agree.
            if (reference) {
                EXPECT_EQ(a, b);
            }
            EXPECT_EQ(in.good(), reference.good());
            EXPECT_EQ(in.eof(), reference.eof());
        }
    }
}

TEST(stream_bytes, get_byte_still_flushes_a_tied_stream) {
    std::ostringstream prompt;
    std::istringstream answer("y");
    answer.tie(&prompt);
    prompt << "continue?";
    yb_istream in;
    in.set_input_stream(&answer);
    char c = 0;
    in.get_byte(c);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(prompt.str(), "continue?");
}

TEST(stream_bytes, every_byte_value_passes_unchanged) {
    std::string all;
    for (int v = 0; v < 256; ++v) all += static_cast<char>(v);
    std::istringstream source(all);
    std::ostringstream sink;
    yb_istream in;
    yb_ostream out;
    in.set_input_stream(&source);
    out.set_output_stream(&sink);
    char c = 0;
    // The loop must end on eof and not on a byte's value: as a signed char, 0xFF equals -1, the
    // usual end marker, and it has to pass through like the other 255.
    for (in.get_byte(c); !in.eof(); in.get_byte(c)) out.put_byte(c);
    EXPECT_EQ(sink.str(), all);
}

TEST(stream_bytes, put_byte_leaves_the_flags_of_ostream_put) {
    // A full fixed-size buffer makes the write itself fail.
    char area_mine[2];
    char area_reference[2];
    struct fixed : std::streambuf {
        // With room for two bytes and no overflow function of its own, the buffer refuses the
        // third. Writes 0 and 1 succeed, write 2 fails in the buffer, and write 3 meets a stream
        // that has already failed.
        explicit fixed(char* p) { setp(p, p + 2); }
    } buffer_mine(area_mine), buffer_reference(area_reference);
    std::ostream mine(&buffer_mine);
    std::ostream reference(&buffer_reference);
    yb_ostream out;
    out.set_output_stream(&mine);
    for (int k = 0; k < 4; ++k) {
        char c = static_cast<char>('a' + k);
        out.put_byte(c);
        reference.put(c);
        EXPECT_EQ(mine.rdstate(), reference.rdstate()) << "write " << k;
    }
    // The area has no closing zero, so the length is given.
    EXPECT_EQ(std::string(area_mine, 2), "ab");

    std::ostringstream failed;
    std::ostringstream failed_reference;
    // Here the stream has failed before the write, so the byte must not reach the buffer at all,
    // and the flags must end as the stream's own put leaves them.
    failed.setstate(std::ios::failbit);
    failed_reference.setstate(std::ios::failbit);
    out.set_output_stream(&failed);
    char c = 'z';
    out.put_byte(c);
    failed_reference.put(c);
    EXPECT_EQ(failed.rdstate(), failed_reference.rdstate());
    EXPECT_EQ(failed.str(), "");
}

TEST(stream_bytes, put_byte_flushes_like_ostream_put_under_unitbuf) {
    struct counting : std::streambuf {
        std::string written;
        int syncs = 0;
        // The buffer has no area to collect characters in, so each one arrives here at once.
        // Returning the character tells the stream that the write succeeded.
        int_type overflow(int_type c) override { return written += static_cast<char>(c), c; }
        int sync() override { return ++syncs, 0; }
    } mine, reference;
    std::ostream stream(&mine);
    std::ostream reference_stream(&reference);
    stream.setf(std::ios::unitbuf);
    reference_stream.setf(std::ios::unitbuf);
    yb_ostream out;
    out.set_output_stream(&stream);
    mine.syncs = 0;  // reading the start position flushed once already
    char c = 'q';
    out.put_byte(c);
    reference_stream.put(c);
    EXPECT_EQ(mine.written, "q");
    EXPECT_GT(mine.syncs, 0);
    // Equal counts show that the adapter flushes exactly as often as the stream's own put does for
    // one character, neither skipping the flush nor adding one.
    EXPECT_EQ(mine.syncs, reference.syncs);
}

TEST(stream_bytes, adapter_without_stream) {
    yb_istream in;
    yb_ostream out;
    // Without a stream an adapter is neither good nor short of its end, so a loop that runs until
    // eof stops. A transfer attempted all the same raises the error of its direction, at the byte
    // level too.
    EXPECT_FALSE(in.good());
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(out.good());
    EXPECT_TRUE(out.eof());
    char c = 'a';
    char16_t ch = u'a';
    EXPECT_EQ(error_of([&] { in.get_byte(c); }), err_read_input);
    EXPECT_EQ(error_of([&] { in.get(ch); }), err_read_input);
    EXPECT_EQ(error_of([&] { out.put_byte(c); }), err_write_output);
    EXPECT_EQ(error_of([&] { out.put(ch); }), err_write_output);
}

TEST(stream_bytes, each_direction_refuses_the_other) {
    yb_istream in;
    yb_ostream out;
    yb_ostream_for_file file_out;
    char c = 'a';
    char16_t ch = u'a';
    std::istream* is = nullptr;
    std::ostream* os = nullptr;
    std::istringstream source("x");
    std::ostringstream sink;
    in.set_input_stream(&source);
    out.set_output_stream(&sink);
    file_out.set_output_stream(&sink);
    EXPECT_EQ(error_of([&] { in.put(ch); }), err_put_on_input);
    EXPECT_EQ(error_of([&] { in.put_byte(c); }), err_put_on_input);
    EXPECT_EQ(error_of([&] { in.set_output_stream(&sink); }), err_set_output_of_input);
    EXPECT_EQ(error_of([&] { in.get_output_stream(os); }), err_get_output_of_input);
    // Both output classes are reached through the base pointer, the way code that does not know
    // the direction calls them. The casts give the list one element type, which it needs to be
    // deduced.
    for (yb_stream_base* o : {static_cast<yb_stream_base*>(&out), static_cast<yb_stream_base*>(&file_out)}) {
        EXPECT_EQ(error_of([&] { o->get(ch); }), err_get_on_output);
        EXPECT_EQ(error_of([&] { o->get_byte(c); }), err_get_on_output);
        EXPECT_EQ(error_of([&] { o->set_input_stream(&source); }), err_set_input_of_output);
        EXPECT_EQ(error_of([&] { o->get_input_stream(is); }), err_get_input_of_output);
    }
    // Nothing changed: the streams are still attached and untouched.
    in.get_input_stream(is);
    out.get_output_stream(os);
    EXPECT_EQ(is, &source);
    EXPECT_EQ(os, &sink);
    EXPECT_EQ(sink.str(), "");
    EXPECT_EQ(source.tellg(), std::streampos(0));
}

// A buffer whose every operation throws `E`.
template <class E>
struct throwing_buffer : std::streambuf {
    // The buffer has no read or write area, so even a single-byte transfer or a step back reaches
    // one of these functions at once. The two seek functions serve the position queries and moves.
    int_type underflow() override { throw E(); }
    int_type overflow(int_type) override { throw E(); }
    int_type pbackfail(int_type) override { throw E(); }
    pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override { throw E(); }
    pos_type seekpos(pos_type, std::ios::openmode) override { throw E(); }
};
// Stands for any failure that is not an allocation failure, so the same operations can be run with
// both kinds.
struct buffer_failure : std::exception {};

// A buffer that fails by throwing fails its stream, whatever the adapter was
// doing; an allocation failure is not the stream's and goes on as itself.
TEST(stream_bytes, buffer_exceptions_fail_the_stream_but_allocation_failures_pass) {
    // Each operation receives both streams and uses the one of its direction, which lets one loop
    // run them all.
    const std::pair<const char*, std::function<void(std::istream&, std::ostream&)>> operations[] = {
        {"get_byte",
         [](std::istream& s, std::ostream&) {
             yb_istream in;
             // The stream is assigned directly because attaching it the usual way asks for its
             // position. That would already throw inside the buffer, and the operation under test
             // would then start on a failed stream.
             in.stream = &s;
             char c;
             in.get_byte(c);
         }},
        {"tell",
         [](std::istream& s, std::ostream&) {
             yb_istream in;
             in.stream = &s;
             in.tell();
         }},
        {"seek",
         [](std::istream& s, std::ostream&) {
             yb_istream in;
             in.stream = &s;
             in.seek(std::streampos(1));
         }},
        {"seek_end",
         [](std::istream& s, std::ostream&) {
             yb_istream in;
             in.stream = &s;
             in.seek_end();
         }},
        {"unget_byte",
         [](std::istream& s, std::ostream&) {
             yb_istream in;
             in.stream = &s;
             in.unget_byte();
         }},
        {"put_byte",
         [](std::istream&, std::ostream& s) {
             yb_ostream out;
             out.stream = &s;
             out.put_byte('x');
         }},
        {"set_output_stream",
         [](std::istream&, std::ostream& s) {
             yb_ostream out;
             // Attaching is an operation to test in its own right: it records the start position
             // and so calls the buffer's seek function.
             out.set_output_stream(&s);
         }},
    };
    for (const auto& op : operations) {
        throwing_buffer<buffer_failure> failing;
        std::istream failing_in(&failing);
        std::ostream failing_out(&failing);
        EXPECT_NO_THROW(op.second(failing_in, failing_out)) << op.first;
        // An operation touches only one of the two streams, so a bad bit on either shows that the
        // exception was turned into stream state.
        EXPECT_TRUE(failing_in.bad() || failing_out.bad()) << op.first;

        throwing_buffer<std::bad_alloc> exhausted;
        std::istream exhausted_in(&exhausted);
        std::ostream exhausted_out(&exhausted);
        EXPECT_THROW(op.second(exhausted_in, exhausted_out), std::bad_alloc) << op.first;
    }
}

TEST(stream_bytes, attaching_records_the_start_position) {
    std::istringstream source("0123456789abcdef");
    // The start position is where the stream stands when it is attached, not its beginning, so it
    // must be 10 here. Detaching with a null stream sets it back to 0.
    source.seekg(10);
    yb_istream in;
    in.mode = mode_utf8;
    in.set_input_stream(&source);
    EXPECT_EQ(in.start_position, std::streampos(10));
    EXPECT_EQ(in.mode, mode_utf8);  // attaching keeps the mode
    in.set_input_stream(nullptr);
    EXPECT_EQ(in.start_position, std::streampos(0));
    EXPECT_EQ(in.stream, nullptr);

    std::ostringstream sink;
    sink << "abc";
    yb_ostream out;
    out.set_output_stream(&sink);
    EXPECT_EQ(out.start_position, std::streampos(3));

    // A copy shares the stream and continues where the original stands.
    std::istringstream shared("xy");
    in.set_input_stream(&shared);
    // The copy takes over the pointer to the stream, not a position of its own. The original's
    // read consumes the x, so the copy's read gets the y.
    yb_istream copy = in;
    char c = 0;
    in.get_byte(c);
    copy.get_byte(c);
    EXPECT_EQ(c, 'y');
}

// --- BASIC files -------------------------------------------------------------------

TEST(basic_files, output_file_is_truncated_at_once_and_complete_after_close) {
    std::string path = scratch_path("out.txt");
    std::ofstream(path) << "old contents";
    // Created with new so that the test chooses the moment of destruction: the file is read once
    // while the object lives, to see it emptied, and once after the delete, to see it complete.
    auto* file = new yb_output_file(path.c_str(), std::ios::out, 1, mode_utf8);
    EXPECT_EQ(yb_test::read_file(path), "");
    yb_stream_base* writer = nullptr;
    file->get_output_stream(writer);
    ASSERT_EQ(writer, &file->writer);
    EXPECT_EQ(writer->mode, mode_utf8);
    yb_int five(5);
    // The number and the line end go out as plain bytes, so no mark is written yet. It comes with
    // the first put, which is why the expected text has it between the line end and the two bytes
    // of U+00E9.
    five.print(writer);
    char eol = '\n';
    writer->put_byte(eol);
    writer->put(u'\u00E9');
    delete file;
    EXPECT_EQ(yb_test::read_file(path), "5\n" + bytes({0xEF, 0xBB, 0xBF, 0xC3, 0xA9}));
    std::remove(path.c_str());
}

TEST(basic_files, input_file_reads_binary_from_its_own_reader) {
    std::string path = scratch_path("in.txt");
    // Written and read in binary, so that no platform changes the \r\n on its way and all four
    // bytes can be checked.
    std::ofstream(path, std::ios::binary) << "a\r\nb";
    yb_input_file file(path.c_str(), std::ios::in | std::ios::binary, -3, mode_char);
    EXPECT_EQ(file.number, -3);
    // The number is the key under which a table files the object, and negative numbers are valid
    // keys.
    EXPECT_EQ(key_of(file), -3);
    yb_istream* reader = nullptr;
    file.get_input_stream(reader);
    ASSERT_EQ(reader, &file.reader);
    EXPECT_EQ(reader->mode, mode_char);
    EXPECT_EQ(reader->start_position, std::streampos(0));
    std::string seen;
    char c = 0;
    for (reader->get_byte(c); !reader->eof(); reader->get_byte(c)) seen += c;
    EXPECT_EQ(seen, "a\r\nb");
    std::remove(path.c_str());
}

TEST(basic_files, wrong_direction_is_refused) {
    std::string path = scratch_path("dir.txt");
    // The output file comes first because opening it creates the file that the input object then
    // opens.
    yb_output_file out(path.c_str(), std::ios::out, 1, 0);
    yb_input_file in(path.c_str(), std::ios::in, 2, 0);
    yb_stream_base* writer = nullptr;
    yb_istream* reader = nullptr;
    EXPECT_EQ(error_of([&] { in.get_output_stream(writer); }), err_file_output_of_input);
    EXPECT_EQ(error_of([&] { out.get_input_stream(reader); }), err_file_input_of_output);
    // A refusal raises its error before it stores anything, so the caller's pointers are still
    // null.
    EXPECT_EQ(writer, nullptr);
    EXPECT_EQ(reader, nullptr);
    std::remove(path.c_str());
}

TEST(basic_files, failed_open_surfaces_on_first_use) {
    std::string missing = scratch_path("no/such/dir/file.txt");
    // The constructor raises nothing for a file it cannot open, and the reader is handed out as
    // usual. The failure shows when the first byte is read.
    yb_input_file in(missing.c_str(), std::ios::in, 1, 0);
    yb_istream* reader = nullptr;
    in.get_input_stream(reader);
    char c = 0;
    reader->get_byte(c);
    // Failed but not at its end: the token reader reports a read error.
    EXPECT_FALSE(reader->good());
    EXPECT_FALSE(reader->eof());

    yb_output_file out(missing.c_str(), std::ios::out, 2, 0);
    yb_stream_base* writer = nullptr;
    out.get_output_stream(writer);
    yb_float value(1.5f);
    // Printing a value checks the stream and raises the write error, unlike the single byte
    // written below.
    EXPECT_EQ(error_of([&] { value.print(writer); }), err_write_output);
    char tab = '\t';
    writer->put_byte(tab);  // lost without an error
}

#if defined(YBASIC_POSIX_FILES)
// Opening refuses what a read or a write could wait on, in both directions,
// and keeps what never waits. The tests run in the build folder.
TEST(basic_files, files_that_could_wait_are_refused_and_devices_that_never_wait_open) {
    const std::filesystem::path dir = std::filesystem::current_path() / "scratch_would_wait";
    // A run that stopped early may have left the folder behind, and mkfifo and bind both fail when
    // their name already exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // The pipe held open from both ends: an open that waits for a partner
    // then returns at once, so a regression fails the check instead of hanging.
    const int partner = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(partner, 0);
    const std::string socket_name = (dir / "socket").string();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A local socket's path has to fit a fixed array together with its closing zero, so a build
    // folder with a long path stops the test here rather than overrunning the array in the copy
    // below.
    ASSERT_LT(socket_name.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_name.c_str(), socket_name.size() + 1);
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, ::listen(listener, 1));

    struct open_case {
        std::string name;
        bool opens;
    };
    const open_case cases[] = {
        {fifo, false},
        {socket_name, false},
        {(dir / "regular.txt").string(), true},
        {"/dev/null", true},
    };
    for (const open_case& c : cases) {
        // Output is tried before input because it creates regular.txt, which the input object then
        // needs. A refused name must leave a stream that is neither open nor good.
        yb_output_file out(c.name.c_str(), std::ios::out, 1, 0);
        EXPECT_EQ(c.opens, out.file.is_open()) << c.name;
        EXPECT_EQ(c.opens, out.file.good()) << c.name;
        yb_input_file in(c.name.c_str(), std::ios::in, 2, 0);
        EXPECT_EQ(c.opens, in.file.is_open()) << c.name;
        EXPECT_EQ(c.opens, in.file.good()) << c.name;
    }
    // This device delivers zero bytes without end and never makes a reader wait. One byte is
    // enough, and the start value x shows that it was really read.
    yb_input_file zeros("/dev/zero", std::ios::in, 3, 0);
    char c = 'x';
    zeros.reader.get_byte(c);
    EXPECT_EQ('\0', c);
    ::close(listener);
    ::close(partner);
    std::filesystem::remove_all(dir);
}
#endif

TEST(basic_files, numbers_sharing_a_bucket_stay_distinct) {
    std::string path1 = scratch_path("one.txt");
    std::string path257 = scratch_path("two.txt");
    mhashtable<yb_file_base> files;
    files.insert_front(std::make_unique<yb_output_file>(path1.c_str(), std::ios::out, 1, 0));
    // Number keys hash by their low eight bits, so 1 and 257 = 256 + 1 fall into the same bucket
    // and only comparing the numbers tells them apart. The lookup of 513 = 2 * 256 + 1 lands there
    // too and must find nothing.
    files.insert_front(std::make_unique<yb_output_file>(path257.c_str(), std::ios::out, 257, 0));
    ASSERT_NE(files.find(1), nullptr);
    ASSERT_NE(files.find(257), nullptr);
    EXPECT_EQ(files.find(1)->number, 1);
    EXPECT_EQ(files.find(257)->number, 257);
    EXPECT_EQ(files.find(513), nullptr);

    // Reopening number 1: the new file is in the table, the old one is handed back.
    EXPECT_NE(files.replace(std::make_unique<yb_input_file>(path1.c_str(), std::ios::in, 1, 0)), nullptr);
    yb_istream* reader = nullptr;
    // Only an input file hands out a reader; the output file that had number 1 before would raise
    // an error here.
    files.find(1)->get_input_stream(reader);
    EXPECT_NE(reader, nullptr);
    // Clearing destroys the file objects and so closes them before their paths are deleted.
    files.clear();
    EXPECT_EQ(files.find(257), nullptr);
    std::remove(path1.c_str());
    std::remove(path257.c_str());
}

}  // namespace
