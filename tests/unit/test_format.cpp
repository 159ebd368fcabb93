// The formatter: the spacing it gives, the bytes it keeps, and that a
// formatted program reads as the same tokens and runs the same, over the
// examples, the test fixtures and generated programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <ybasic/interpreter.h>

#include "fuzz/program_generator.h"

namespace {

namespace fs = std::filesystem;

TEST(Format, NormalisesBlanks) {
    const struct {
        const char* text;
        const char* formatted;
    } cases[] = {
        {"X=1+2*(3-  4)\n", "X = 1 + 2 * (3 - 4)\n"},
        {"PRINT   A ;B,  C;\n", "PRINT A; B, C;\n"},
        {"IF X< =3 THEN PRINT-X\n", "IF X <= 3 THEN PRINT -X\n"},
        {"IF X < > 3 THEN PRINT X>=1\n", "IF X <> 3 THEN PRINT X >= 1\n"},
        {"DIM A ( 3 ) A( 1 )=-2 X = ABS -2\n", "DIM A(3) A(1) = -2 X = ABS -2\n"},
        {"FOR I% = 10 TO 1 STEP -3 NEXT I%\n", "FOR I% = 10 TO 1 STEP -3 NEXT I%\n"},
        {"PRINT # 1 , X\n", "PRINT #1, X\n"},
        {"10   PRINT 'a  b'   \n  LOOP:GOTO   10\n\t\n", "10 PRINT 'a  b'\n  LOOP: GOTO 10\n\n"},
        {"X = 2 ^ -1 - -1\r\nREM   keep   'these'  blanks   \r\n",
         "X = 2 ^ -1 - -1\r\nREM keep   'these'  blanks\r\n"},
        {"S$ = 'two\n  lines'  @\nDATA 1,  'x'", "S$ = 'two\n  lines' @\nDATA 1, 'x'"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> formatted = ybasic::format(c.text);
        ASSERT_TRUE(formatted.has_value()) << c.text;
        EXPECT_EQ(*formatted, c.formatted) << c.text;
        EXPECT_EQ(ybasic::format(*formatted), formatted) << c.text;
    }
    EXPECT_FALSE(ybasic::format("PRINT 'open\n").has_value());
    EXPECT_FALSE(ybasic::format("PRINT 1 : PRINT 2\n").has_value());
}

// Kind and bytes of every token, and the line it is on.
std::string token_signature(const std::string& text) {
    std::string signature;
    for (const ybasic::token& t : ybasic::read_tokens(text)) {
        signature += std::to_string(t.type) + (t.label_definition ? "!" : "") + "@" + std::to_string(t.line) + ":";
        if (t.type != ybasic::COMMENT_TOKEN)
            signature += text.substr(static_cast<std::size_t>(t.offset), static_cast<std::size_t>(t.length));
        signature += '\n';
    }
    return signature;
}

// What a run shows: the output, how it ended and on which line.
std::string run_signature(const std::string& text) {
    ybasic::interpreter basic;
    std::string output;
    basic.set_output([&](std::string_view piece) { output.append(piece); });
    basic.set_input({});
    basic.set_file_access(false);
    basic.set_statement_budget(20000);
    ybasic::outcome result = basic.load_text(text);
    if (result.ok()) result = basic.run();
    return output + "|" + std::to_string(result.error_code()) + "|" + std::to_string(result.stop_code()) + "|" +
           std::to_string(result.line());
}

void expect_same_program(const std::string& text, const std::string& what, bool run) {
    const std::optional<std::string> formatted = ybasic::format(text);
    if (!formatted) return;  // the text does not load
    EXPECT_EQ(token_signature(*formatted), token_signature(text)) << what;
    if (run) {
        EXPECT_EQ(run_signature(*formatted), run_signature(text)) << what;
    }
}

std::string read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(Format, KeepsTheMeaningOfEveryProgramOfTheSuite) {
    int formatted = 0;
    for (const char* folder : {"examples", "docs/examples", "tests/programs"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(YB_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".bas") continue;
            const std::string text = read(entry.path());
            // The examples run as they are; the fixtures, which may read
            // files and answers, are compared by their tokens.
            expect_same_program(text, entry.path().string(), std::string(folder) != "tests/programs");
            if (ybasic::format(text)) ++formatted;
        }
    }
    EXPECT_GT(formatted, 100);
}

TEST(Format, KeepsTheMeaningOfGeneratedPrograms) {
    int changed = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        std::string text = yb_program_generator::generator(seed).program();
        text = text.substr(0, text.find('\0'));
        expect_same_program(text, "seed " + std::to_string(seed), true);
        const std::optional<std::string> formatted = ybasic::format(text);
        if (formatted && *formatted != text) ++changed;
    }
    // The generator writes its own spacing, which the formatter mostly changes.
    EXPECT_GT(changed, 150);
}

}  // namespace
