// The token reader: token kinds and texts, line ends, strings, numbers and
// names at their limits, the lexical errors with the stream position they
// leave, and the bytes that end a name; the tables read each text both by
// bytes and in view.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <ybasic/ybasic.h>

#include "test_support.h"

using namespace yb_charspace;

namespace {

const char* kind_name(std::int32_t kind) {
    static const char* const names[] = {"PLUS",     "MINUS",    "MUL",   "DIV",   "POW", "EQUAL", "LPAREN",
                                        "RPAREN",   "STRING",   "SEMI",  "COMMA", "END", "EOL",   "LESS",
                                        "GREATER",  "HASH",     "BREAK", "INT",   "HEX", "FLOAT", "FUNCTION",
                                        "OPERATOR", "VARIABLE", "ARRAY", "NEW",   "BAD", "LABEL"};
    return kind >= 0 && kind <= TK_LABEL_NAME ? names[kind] : "?";
}

// How the reader gets at the text: byte by byte through the adapter (a string
// stream), or scanned in place (a program text, whose bytes are all in view).
enum class reading { by_bytes, in_view };
constexpr reading both_readings[] = {reading::by_bytes, reading::in_view};
const char* name_of(reading way) { return way == reading::in_view ? "in view" : "by bytes"; }

// An engine to look names up in, and a context reading the given text.
struct reader_fixture {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine{&out, &in};
    std::istringstream plain;
    yb_program_text viewed;
    std::istream& source;
    yb_parse_context context;

    explicit reader_fixture(const std::string& text, reading way = reading::by_bytes)
        : plain(way == reading::by_bytes ? text : std::string()),
          viewed(way == reading::in_view ? text : std::string()),
          source(way == reading::in_view ? static_cast<std::istream&>(viewed) : plain),
          context(&source, &engine) {}

    // The length counts the closing NUL, so the text "A" has length 2 and one is taken off here.
    // Without the early return, length 0 would make the index length - 1 lie outside the text.
    std::string token_text() const {
        if (context.text.length == 0) return "";
        EXPECT_EQ(context.text.data[context.text.length - 1], '\0');
        return std::string(context.text.data, context.text.length - 1);
    }

    // "KIND:text" for every token up to the end of the text, which is "END".
    std::string tokens() {
        std::string all;
        // The bound of 100 tokens ends the loop even if the reader never reports the end of the
        // text; the list then lacks its closing END and the comparison fails instead of hanging.
        for (int n = 0; n < 100; ++n) {
            std::int32_t kind = context.get_token();
            if (!all.empty()) all += ' ';
            all += kind_name(kind);
            if (kind == TK_END_OF_TEXT) break;
            // A bad character and the end of the text leave the previous token's text in the
            // context, so printing it here would show a stale name: "START :" must give "NEW:START
            // BAD END".
            if (kind != TK_BAD_CHAR) all += ":" + token_text();
        }
        return all;
    }
};

struct token_case {
    const char* text;
    const char* tokens;
};

class token_kinds : public ::testing::TestWithParam<token_case> {};

// Both readings follow the same rules: each case is read both ways.
TEST_P(token_kinds, split_into_expected_tokens) {
    for (reading way : both_readings) {
        reader_fixture reader(GetParam().text, way);
        EXPECT_EQ(reader.tokens(), GetParam().tokens) << name_of(way) << ", text: " << GetParam().text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    texts, token_kinds,
    ::testing::Values(token_case{"A=1", "NEW:A EQUAL:= INT:1 END"},
                      token_case{"+-*/^=();,<>#@",
                                 "PLUS:+ MINUS:- MUL:* DIV:/ POW:^ EQUAL:= LPAREN:( RPAREN:) "
                                 "SEMI:; COMMA:, LESS:< GREATER:> HASH:# BREAK:@ END"},
                      token_case{" \t\f", "END"}, token_case{"START:", "LABEL:START END"},
                      token_case{"START :", "NEW:START BAD END"}, token_case{"\\", "BAD END"},
                      // Line ends: a partner of the other kind joins, one of the same kind does not.
                      token_case{"X\r\n", "NEW:X EOL:\r END"}, token_case{"X\n\r", "NEW:X EOL:\n END"},
                      token_case{"X\r\r", "NEW:X EOL:\r EOL:\r END"},
                      token_case{"\n\nY", "EOL:\n EOL:\n NEW:Y END"}, token_case{"X\n", "NEW:X EOL:\n END"},
                      // Strings keep both quotes; the other quote and line ends are plain characters.
                      token_case{"'say \"hi\"'", "STRING:'say \"hi\"' END"},
                      token_case{"\"it's\"", "STRING:\"it's\" END"},
                      token_case{"'a\r\nb' 1", "STRING:'a\r\nb' INT:1 END"}, token_case{"''", "STRING:'' END"},
                      // Numbers: hexadecimal letters are number characters, signs never are.
                      token_case{"0x1F", "HEX:0x1F END"}, token_case{"0X1f", "HEX:0X1f END"},
                      token_case{"0x", "HEX:0x END"}, token_case{".5 5. .", "FLOAT:.5 FLOAT:5. FLOAT:. END"},
                      token_case{"12AB 1e5 1.5e3", "INT:12AB INT:1e5 FLOAT:1.5e3 END"},
                      token_case{"1e-5", "INT:1e MINUS:- INT:5 END"}, token_case{"12g", "INT:12 NEW:g END"},
                      // Names: suffixes belong to the name, lookups are case-sensitive.
                      token_case{"A$ B% _x!", "NEW:A$ NEW:B% NEW:_x! END"},
                      token_case{"C.D", "NEW:C FLOAT:.D END"},
                      token_case{"print PRINT RND Rnd", "NEW:print OPERATOR:PRINT FUNCTION:RND NEW:Rnd END"},
                      token_case{"\xC3\x84x=1", "NEW:\xC3\x84x EQUAL:= INT:1 END"}));

TEST(token_reader, one_character_text_has_length_two) {
    reader_fixture reader("A=1");
    reader.context.get_token();
    reader.context.get_token();
    EXPECT_EQ(reader.context.get_token(), TK_INT_NUMBER);
    EXPECT_EQ(reader.context.text.length, 2u);
    // The token text is held in the context's own buffer, so the next token that has a text may
    // overwrite it.
    EXPECT_EQ(reader.context.text.data, reader.context.buffer);
}

TEST(token_reader, bad_char_and_end_of_text_keep_previous_text) {
    reader_fixture reader("NAME :");
    reader.context.get_token();
    EXPECT_EQ(reader.context.get_token(), TK_BAD_CHAR);
    EXPECT_EQ(reader.token_text(), "NAME");
    // Reading on at the end is allowed and repeatable: each further call reports the end again and
    // still leaves "NAME" in place.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reader.context.get_token(), TK_END_OF_TEXT);
        EXPECT_EQ(reader.token_text(), "NAME");
    }
}

// After "AB" the position is 2. The next read records 2 as token_start before it skips the three
// blanks, so step_back returns to 2 and the same blanks and plus sign are read again.
TEST(token_reader, token_start_lies_before_leading_blanks) {
    reader_fixture reader("AB   +");
    reader.context.get_token();
    EXPECT_EQ(reader.context.position(), std::streampos(2));
    reader.context.get_token();
    EXPECT_EQ(reader.context.token_start, std::streampos(2));
    reader.context.step_back();
    EXPECT_EQ(reader.context.get_token(), TK_PLUS);
}

TEST(token_reader, lookups_find_keywords_functions_scalars_and_arrays) {
    reader_fixture reader("GOTO ABS X Y");
    // Names are looked up while a token is read, so X and Y must exist before the first get_token;
    // an unknown name would come back as TK_NEW_NAME. The view length 2 counts the closing NUL, as
    // token texts do.
    reader.engine.scalars.insert_front(std::make_unique<yb_varone>(yb_text_view{"X", 2}));
    yb_index_vector dims;
    std::uint32_t three = 3;
    dims.assign(&three, 1);
    create_array(&reader.engine, yb_text_view{"Y", 2}, dims);
    EXPECT_EQ(reader.context.get_token(), TK_OPERATOR_NAME);
    // This ties the test to the order of the operator table: GOTO has to stay at index 5.
    EXPECT_EQ(reader.context.found_operator, &reader.engine.operators[5]);
    EXPECT_EQ(reader.context.get_token(), TK_FUNCTION_NAME);
    EXPECT_NE(reader.context.found_function, nullptr);
    EXPECT_EQ(reader.context.get_token(), TK_VARIABLE_NAME);
    EXPECT_NE(reader.context.found_scalar, nullptr);
    EXPECT_EQ(reader.context.get_token(), TK_ARRAY_NAME);
    EXPECT_EQ(reader.context.found_array, reader.engine.arrays.find(yb_text_view{"Y", 2}));
}

TEST(token_reader, context_without_stream_raises_error_9) {
    reader_fixture reader("");
    yb_parse_context detached(nullptr, &reader.engine);
    try {
        detached.get_token();
        FAIL() << "no error";
    } catch (const yb_err& e) {
        EXPECT_EQ(e.code(), err_read_input);
    }
}

// A stream buffer that fails its first read by throwing `E`.
template <class E>
struct throwing_buffer : std::streambuf {
    int_type underflow() override { throw E("read"); }
};
struct read_failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct allocation_failure : std::bad_alloc {
    explicit allocation_failure(const char*) {}
};

// A buffer that throws on a read makes the stream bad and the read error 9;
// an allocation failure is no read error and reaches the caller as itself.
TEST(token_reader, buffer_failures_raise_error_9_but_allocation_failures_pass) {
    reader_fixture reader("");
    throwing_buffer<read_failure> failing;
    std::istream failing_stream(&failing);
    yb_parse_context failing_context(&failing_stream, &reader.engine);
    EXPECT_EQ(yb_test::error_of([&] { failing_context.get_token(); }), err_read_input);
    EXPECT_TRUE(failing_stream.bad());

    throwing_buffer<allocation_failure> exhausted;
    std::istream exhausted_stream(&exhausted);
    yb_parse_context exhausted_context(&exhausted_stream, &reader.engine);
    EXPECT_THROW(exhausted_context.get_token(), std::bad_alloc);
}

// A token right at the end of the text leaves a position that can be saved
// and sought back to, so stepping back over the end keeps working.
TEST(token_reader, step_back_over_end_of_text_after_number_or_line_end) {
    struct {
        const char* text;
        int tokens;
    } cases[] = {{"X 5", 2}, {"X\n", 2}, {"X\r", 2}, {"X", 1}};
    for (const auto& c : cases) {
        reader_fixture reader(c.text);
        for (int i = 0; i < c.tokens; ++i) reader.context.get_token();
        // The expected position is the length of the text, so "X 5" gives 3 after two tokens. A
        // plain tellg on a stream that has hit its end fails and returns -1, which could not be
        // sought back to.
        EXPECT_EQ(reader.context.position(), std::streampos(static_cast<std::streamoff>(std::strlen(c.text))))
            << c.text;
        // Two rounds of reading the end and stepping back show that the saved position survives
        // being used more than once.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(reader.context.get_token(), TK_END_OF_TEXT) << c.text;
            reader.context.step_back();
        }
        EXPECT_EQ(reader.context.get_token(), TK_END_OF_TEXT) << c.text;
    }
}

struct error_case {
    std::string text;
    std::int32_t code;
    std::streamoff position;  // of the stream after the error
};

class token_errors : public ::testing::TestWithParam<error_case> {};

TEST_P(token_errors, raise_code_and_leave_stream_in_place) {
    const error_case& c = GetParam();
    for (reading way : both_readings) {
        reader_fixture reader(c.text, way);
        std::int32_t code = -1;
        try {
            for (int n = 0; n < 10 && reader.context.get_token() != TK_END_OF_TEXT; ++n) {
            }
        } catch (const yb_err& e) {
            code = e.code();
        }
        EXPECT_EQ(code, c.code) << name_of(way) << ", text: " << c.text.substr(0, 40);
        EXPECT_EQ(reader.source.tellg(), std::streampos(c.position))
            << name_of(way) << ", text: " << c.text.substr(0, 40);
    }
}

// These lengths sit on both sides of the limit: 4095 characters plus the closing NUL make a length
// of 4096 and are accepted, while 4096 characters are refused.
const std::string chars_4095(4095, 'n');
const std::string chars_4096(4096, 'n');
const std::string digits_4096(4096, '7');

INSTANTIATE_TEST_SUITE_P(texts, token_errors,
                         ::testing::Values(
                             // 6 and 57 rewind to where the token's read began, before its blanks.
                             error_case{"X  'abc", err_missing_right_quote, 1},
                             error_case{"\"abc'", err_missing_right_quote, 0},
                             error_case{"X " + chars_4096, err_too_long_name, 1},
                             error_case{"X '" + std::string(4094, 's') + "'", err_too_long_name, 1},
                             error_case{digits_4096, err_too_long_name, 0},
                             // Number format faults stop right after the offending character.
                             error_case{"1.2.3", err_float_two_points, 4}, error_case{"0x1.2", err_hex_point, 4},
                             error_case{"0x.", err_hex_point, 3}, error_case{"1x2", err_hex_format, 2},
                             error_case{"0x1x", err_hex_format, 4}, error_case{"00x1", err_hex_format, 3},
                             error_case{".x", err_hex_format, 2}));

TEST(token_reader, texts_of_4095_characters_are_accepted) {
    const std::string string_4095 = "'" + std::string(4093, 's') + "'";
    for (reading way : both_readings) {
        SCOPED_TRACE(name_of(way));
        reader_fixture reader(chars_4095 + "=" + string_4095 + "+" + std::string(4095, '9'), way);
        EXPECT_EQ(reader.context.get_token(), TK_NEW_NAME);
        EXPECT_EQ(reader.context.text.length, 4096u);
        EXPECT_EQ(reader.context.get_token(), TK_EQUAL);
        EXPECT_EQ(reader.context.get_token(), TK_STRING);
        EXPECT_EQ(reader.token_text(), string_4095);
        EXPECT_EQ(reader.context.get_token(), TK_PLUS);
        EXPECT_EQ(reader.context.get_token(), TK_INT_NUMBER);
        EXPECT_EQ(reader.context.text.length, 4096u);
    }
}

TEST(is_separator, ends_names_at_exactly_the_separator_bytes) {
    // The characters $, % and ! are missing from the list, which is why they can end a name as its
    // suffix. NUL is no separator either.
    const std::string separators = "\t\n\f\r \"#'()*+,-./:;<=>@\\^";
    for (int b = 0; b < 256; ++b) {
        bool expected = b != 0 && separators.find(static_cast<char>(b)) != std::string::npos;
        // The cast keeps bytes from 128 to 255 in that range, where a plain char may be negative.
        EXPECT_EQ(is_separator(static_cast<unsigned char>(b)), expected) << "byte " << b;
    }
}

}  // namespace
