// The standard library: every function at its edges (empty strings, lengths
// past the end, negative counts, codes 0 and 255), its errors, and its names
// left free while it is off.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ybasic/interpreter.h"
#include "ybasic/ybasic.h"

#include "test_support.h"

using namespace yb_charspace;

namespace {

// What PRINT writes for the program's text with the library on, or the
// error it raises as "error N".
std::string printed(const std::string& program, bool library = true) {
    // The engine is local to the call, so no variable, open file or error carries over from one
    // case to the next.
    yb_test::engine_fixture run;
    if (library) run.engine.enable_standard_library();
    run.load(program);
    // A negative code stands for a run without an error. When there is an error, only its number
    // is returned and anything printed before it is dropped.
    const std::int32_t code = yb_test::error_of([&] { run.engine.run(); });
    if (code >= 0) return "error " + std::to_string(code);
    return run.out.str();
}

// The expression is pasted as it stands into a PRINT statement, so its strings use the BASIC
// single quotes. The result is stored without the bars, which the loop adds on both sides of the
// comparison.
struct call_case {
    const char* expression;
    const char* result;  // as PRINT writes it, between bars
};

}  // namespace

TEST(standard_library, every_function_at_its_edges) {
    // Positions count from 1, and fractions in positions and lengths are cut off: MID$('hello',
    // 2.9, 1.9) starts at 2 and takes 1 character, "e". An empty needle is found where the search
    // starts, up to one past the end: 6 in 'hello', but 0 for 7. REPEAT$ is cut at 4095 characters
    // instead of failing. MOD% takes the sign of its first operand, and ROUND takes halves away
    // from zero.
    const call_case cases[] = {
        {"MID$('hello', 2, 3)", "ell"},
        {"MID$('hello', 2)", "ello"},
        {"MID$('hello', 4, 99)", "lo"},
        {"MID$('hello', 6, 1)", ""},
        {"MID$('hello', 99)", ""},
        {"MID$('hello', 1, 0)", ""},
        {"MID$('', 1, 1)", ""},
        {"MID$('hello', 2.9, 1.9)", "e"},
        {"LEFT$('hello', 2)", "he"},
        {"LEFT$('hello', 0)", ""},
        {"LEFT$('hello', 99)", "hello"},
        {"LEFT$('', 3)", ""},
        {"RIGHT$('hello', 2)", "lo"},
        {"RIGHT$('hello', 99)", "hello"},
        {"RIGHT$('hello', 0)", ""},
        {"CHR$(65)", "A"},
        {"CHR$(0)", ""},
        {"LEN%(CHR$(255))", "1"},
        {"ASC%(CHR$(255))", "255"},
        {"ASC%('A')", "65"},
        {"ASC%('')", "0"},
        {"ASC%(CHR$(0))", "0"},
        {"INSTR%('hello', 'l')", "3"},
        {"INSTR%('hello', 'l', 4)", "4"},
        {"INSTR%('hello', 'l', 5)", "0"},
        {"INSTR%('hello', 'z')", "0"},
        {"INSTR%('hello', '')", "1"},
        {"INSTR%('hello', '', 6)", "6"},
        {"INSTR%('hello', '', 7)", "0"},
        {"INSTR%('', 'a')", "0"},
        {"INSTR%('hello', 'hello!')", "0"},
        {"UCASE$('Mixed Case 1 ') + '.'", "MIXED CASE 1 ."},
        {"LCASE$('Mixed Case \xc3\x89')", "mixed case \xc3\x89"},
        {"UCASE$('')", ""},
        {"TRIM$('  two words \t ') + '.'", "two words."},
        {"TRIM$('   ')", ""},
        {"REPEAT$('ab', 3)", "ababab"},
        {"REPEAT$('ab', 0)", ""},
        {"REPEAT$('', 1000)", ""},
        {"LEN%(REPEAT$('abc', 100000))", "4095"},
        {"STR$(1234567.0)", "1.23457e+06"},
        {"STR$(-42)", "-42"},
        {"STR$(0.5) + '!'", "0.5!"},
        {"VAL('1.23457e+06')", "1.23457e+06"},
        {"VAL('  -2.5e-3xyz')", "-0.0025"},
        {"VAL('12AB')", "12"},
        {"VAL('0x1F')", "31"},
        {"VAL('-0xff')", "-255"},
        {"VAL('')", "0"},
        {"VAL('abc')", "0"},
        {"VAL(STR$(0.00001234))", "1.234e-05"},
        {"MOD%(7, 3)", "1"},
        {"MOD%(-7, 3)", "-1"},
        {"MOD%(7, -3)", "1"},
        {"MOD%(-7, -3)", "-1"},
        {"MOD%(0, 5)", "0"},
        {"MOD%(-2147483647 - 1, -1)", "0"},
        {"MOD%(7.9, 3)", "1"},
        {"MIN(3, 1.5, 2)", "1.5"},
        {"MAX(3, 1.5, 2)", "3"},
        {"MIN(7)", "7"},
        {"MAX(-1, -2)", "-1"},
        {"ROUND(2.5)", "3"},
        {"ROUND(-2.5)", "-3"},
        {"ROUND(3.14159, 2)", "3.14"},
        {"ROUND(1234.5, -2)", "1200"},
        {"ROUND(0.5, 99)", "0.5"},
        {"ROUND(7, -99)", "0"},
        {"FIX%(2.9)", "2"},
        {"FIX%(-2.9)", "-2"},
        {"FIX%(7)", "7"},
        {"FIX%(3.0E9)", "-2147483648"},
        {"FORMAT$(3.14159, 2)", "3.14"},
        {"FORMAT$(2, 3)", "2.000"},
        {"FORMAT$(1234567.0, 0)", "1234567"},
        {"FORMAT$(-0.004, 2)", "-0.00"},
        {"FORMAT$(0.125, 20)", "0.12500000000000000000"},
    };
    // The bars make an empty result and blanks at either end show: MID$('', 1, 1) has to print
    // "||", and a blank left by TRIM$ would stand before the closing bar.
    for (const call_case& c : cases) {
        EXPECT_EQ(std::string("|") + c.result + "|\n",
                  printed(std::string("PRINT '|'; ") + c.expression + "; '|'\n"))
            << c.expression;
    }
}

TEST(standard_library, a_wrong_argument_raises_error_23) {
    // Calls with too few or too many arguments, with a string for a number or the reverse, and
    // with values just out of range. The limits meet those of the edge cases: CHR$ takes 255 and
    // refuses 256, FORMAT$ takes 20 decimals and refuses 21.
    const char* calls[] = {
        "MID$('a')",
        "MID$('a', 0)",
        "MID$('a', 1, -1)",
        "MID$(5, 1)",
        "MID$('a', 'b')",
        "MID$('a', 1, 1, 1)",
        "LEFT$('a', -1)",
        "LEFT$('a')",
        "RIGHT$('a', -1)",
        "RIGHT$(1, 1)",
        "CHR$(256)",
        "CHR$(-1)",
        "CHR$('A')",
        "CHR$()",
        "ASC%(65)",
        "ASC%()",
        "INSTR%('a')",
        "INSTR%('a', 1)",
        "INSTR%('a', 'a', 0)",
        "UCASE$(1)",
        "LCASE$()",
        "TRIM$('a', 'b')",
        "REPEAT$('a', -1)",
        "REPEAT$('a')",
        "STR$('1')",
        "STR$()",
        "VAL(1)",
        "VAL()",
        "MOD%(1)",
        "MOD%('7', 2)",
        "MIN()",
        "MAX(1, 'a')",
        "ROUND()",
        "ROUND('1')",
        "ROUND(1, 2, 3)",
        "FIX%()",
        "FIX%('1')",
        "FORMAT$(1)",
        "FORMAT$(1, -1)",
        "FORMAT$(1, 21)",
        "FORMAT$('1', 2)",
        "EOF%()",
        "EOF%('1')",
    };
    // Each call runs as a program of its own, because an error ends the run and would hide the
    // calls after it.
    for (const char* call : calls) EXPECT_EQ("error 23", printed(std::string("PRINT ") + call + "\n")) << call;
    // Both arguments have the right type here, and the zero divisor has its own error number
    // instead of 23.
    EXPECT_EQ("error 1", printed("PRINT MOD%(5, 0)\n"));
}

TEST(standard_library, eof_tells_whether_input_hash_would_find_another_value) {
    const std::filesystem::path dir = yb_test::scratch_dir();
    const std::string name = (dir / "values.txt").string();
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the program opens it. After the 3 only blanks and line ends remain.
    std::ofstream(name) << "1,2\n  3  \n\n \n";
    // The flags in order: 0 after reading 1, 0 after reading 2, 0 before reading 3, then 1 and 1.
    // The third shows that asking does not use up the value, since the next INPUT still reads 3;
    // the last two show that asking again gives the same answer.
    EXPECT_EQ("0 1 0 2 0 3 1 1\n", printed("OPEN '" + name +
                                           "' FOR INPUT AS FILE #1\n"
                                           "INPUT #1, A PRINT EOF%(1); ' '; A; ' ';\n"
                                           "INPUT #1, A PRINT EOF%(1); ' '; A; ' ';\n"
                                           "PRINT EOF%(1); ' ';\n"
                                           "INPUT #1, A PRINT A; ' '; EOF%(1); ' '; EOF%(1)\n"));
    std::ofstream(dir / "empty.txt");
    // An empty file is at its end at once, before any INPUT.
    EXPECT_EQ("1\n", printed("OPEN '" + (dir / "empty.txt").string() + "' FOR INPUT AS FILE #2\nPRINT EOF%(2)\n"));
    // No OPEN has used number 3, which is a different error from asking about a file open for
    // output, below.
    EXPECT_EQ("error 38", printed("PRINT EOF%(3)\n"));
    EXPECT_EQ("error 98",
              printed("OPEN '" + (dir / "out.txt").string() + "' FOR OUTPUT AS FILE #4\nPRINT EOF%(4)\n"));
    // The code does not show which of the two statements raised it, as an error from either comes
    // back in the same form.
    EXPECT_EQ("error 9",
              printed("OPEN '" + (dir / "missing.txt").string() + "' FOR INPUT AS FILE #5\nPRINT EOF%(5)\n"));
}

// With the library off its names are ordinary names: a program that uses
// them as variables runs as it always did, and switching the library on
// makes them functions.
TEST(standard_library, names_are_free_for_variables_while_it_is_off) {
    // VAL becomes 2 + 5 = 7 from the variables MIN and MAX, so the expected output also shows that
    // those two were stored and read back.
    const std::string program =
        "MID$ = 'middle' MIN = 2 MAX = 5 VAL = MIN + MAX MOD% = 7 EOF% = 1\n"
        "PRINT MID$; ' '; VAL; ' '; MOD%; ' '; EOF%\n";
    EXPECT_EQ("middle 7 7 1\n", printed(program, false));
    // Only a difference is asked for: how the program fails or what it prints with the library on
    // is left open.
    EXPECT_NE("middle 7 7 1\n", printed(program, true));
}

TEST(standard_library, the_narrow_interface_switches_it_on) {
    ybasic::interpreter basic;
    std::string out;
    // The text is appended, so output that arrives in several pieces is still compared as a whole.
    basic.set_output([&](std::string_view text) { out += text; });
    // Loading succeeds although MID$ is unknown at this point; the name is refused only when the
    // statement runs.
    ASSERT_TRUE(basic.load_text("PRINT MID$('library', 1, 3); MOD%(10, 4)\n").ok());
    EXPECT_EQ(7, basic.run().error_code());  // MID$ is no variable yet
    // Drops whatever the failed run may have printed, so that the last check sees the second run
    // alone.
    out.clear();
    basic.enable_standard_library();
    // The program is not loaded again: the text loaded before the library was switched on has to
    // find the functions after a restart.
    ASSERT_TRUE(basic.restart());
    EXPECT_TRUE(basic.run().ok());
    // The first three characters of 'library', then 10 modulo 4, which is 2.
    EXPECT_EQ("lib2\n", out);
}
