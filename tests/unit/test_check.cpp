// The checker and the token view: load errors where a run reports them, one
// warning per trap of the dialect and none for the sound form beside it,
// labels across programs, and the tokens an editor colours and navigates.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <ybasic/interpreter.h>

namespace {

// "CODE@LINE:COLUMN" for each finding, in order.
std::string findings(const std::vector<ybasic::diagnostic>& all) {
    // An empty list gives an empty string, so tests compare with "" to say that nothing was found.
    // The space goes in only before a second or later finding, as in "W6@1:7 W6@2:1". The order is
    // the one check returns, so an expectation fixes that as well.
    std::string text;
    for (const ybasic::diagnostic& d : all) {
        if (!text.empty()) text += ' ';
        text += d.code + "@" + std::to_string(d.line) + ":" + std::to_string(d.column);
    }
    return text;
}

// Takes one program alone, with no name and no host functions. Tests that need several programs or
// a function list call check themselves and hand its result to the overload above.
std::string findings(const std::string& program) { return findings(ybasic::check(program)); }

// Lines and columns in the expected text count from 1. In "IF X = 1 THEN PRINT 1 ELSE PRINT 2" on
// the second line, ELSE starts at the 23rd character, which gives "W1@2:23".
struct check_case {
    const char* what;
    const char* program;
    const char* expected;
};

TEST(Check, FindsEachTrapAndLeavesItsSoundFormAlone) {
    // Trap and sound form mostly stand side by side, so a check made too eager fails as surely as
    // one that misses. In the quote case the quotes of "don't" and "isn't" pair up across the
    // lines: the program loads, but PRINT 1 lies inside the quoted text. The finding is at the
    // first quote, column 8.
    const check_case cases[] = {
        {"else on a line-form IF", "X = 1\nIF X = 1 THEN PRINT 1 ELSE PRINT 2\n", "W1@2:23"},
        {"else of a block IF", "X = 1\nIF X = 1 THEN\nPRINT 1\nELSE\nPRINT 2\nENDIF\n", ""},
        {"statement after PRINT's items", "X = 1\nPRINT 'x'; X Y = 2\n", "W2@2:14"},
        {"statement after PRINT begun by a keyword", "X = 1\nPRINT 'x'; X LET Y = 2\n", ""},
        {"signed exponent", "X = 1e-5\n", "W3@1:5"},
        {"signed exponent of a float", "X = 1.5e+3\n", "W3@1:5"},
        {"exponent of an int", "X = 1e5\n", "W3@1:5"},
        {"letters in a decimal number", "X = 12AB\n", "W3@1:5"},
        {"float exponent of digits", "X = 1.5e3 + 0x1F\n", ""},
        {"quote in a comment swallowing lines", "REM don't\nPRINT 1\nREM isn't\n", "W4@1:8"},
        {"paired quotes in a comment", "REM say 'hi'\n", ""},
        {"lower-case keyword", "X = 1\nprint X\n", "W5@2:1"},
        {"lower-case function", "X = abs(-1)\n", "W5@1:5"},
        {"lower-case word assigned on purpose", "print = 3\nPRINT print\n", ""},
        {"word of other BASICs", "X = 7 MOD 2\nWHILE X > 1\n", "W6@1:7 W6@2:1"},
        {"word of other BASICs as a name on purpose", "DIM DO(2)\nDO(1) = 1\nREAD ON\nPRINT DO(1) + ON\nDATA 1\n",
         ""},
        {"nested line-form IFs", "X = 1\nIF X = 1 THEN IF X = 2 THEN PRINT 1 ELSE PRINT 2\n", "W1@2:37"},
        {"array without DIM", "A(1) = 2\n", "W7@1:1"},
        {"array with DIM", "DIM A(3), B%(2, 2)\nA(1) = 2\nB%(1, 1) = A(1)\n", ""},
        {"unknown function", "S$ = MID$('abc', 2, 1)\nN% = INT(2.5)\n", "W7@1:6 W7@2:6"},
        {"NEXT in a comment", "FOR I% = 1 TO 0\nREM NEXT I% comes later\nNEXT I%\n", "W8@2:5"},
        {"NEXT in a comment without FOR", "REM NEXT time\n", ""},
        {"ENDIF in DATA", "DATA 1, ENDIF, 'ELSE'\n", "W8@1:9"},
        {"label defined nowhere", "GOTO FINISH\nGOSUB 20\n20 RETURN\n", "W10@1:6"},
        {"labels that exist", "GOSUB SUB\nEND\nSUB: RETURN\n", ""},
        {"label defined twice", "10 PRINT 1\n10 PRINT 2\nA: PRINT 3\nA: END\n", "E10@2:1 E10@4:1"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch; the case's
    // description is what tells them apart in the output.
    for (const check_case& c : cases) EXPECT_EQ(findings(c.program), c.expected) << c.what;
}

TEST(Check, ReportsLoadErrorsWhereTheInterpreterDoes) {
    // Each of these must fail to load. The expected code, message and place are not written out
    // here but taken from the interpreter, so checker and interpreter cannot drift apart
    // unnoticed.
    const char* const programs[] = {
        "PRINT 1\nPRINT 'open\n",
        "X = 1.2.3\n",
        "X = 0x1x\n",
        "X = 0x1.5\n",
        "PRINT 1 : PRINT 2\n",
        "REM don't panic\n",
        "REM version 1.2.3\nPRINT 1\n",
        "REM 30x30\n",
    };
    for (const char* program : programs) {
        // A fresh interpreter for each program keeps one failed load from affecting the next.
        ybasic::interpreter basic;
        const ybasic::outcome loaded = basic.load_text(program);
        ASSERT_FALSE(loaded.ok()) << program;
        const std::vector<ybasic::diagnostic> all = ybasic::check(program);
        // Must stop the test here, since front() on an empty vector is undefined.
        ASSERT_FALSE(all.empty()) << program;
        // The load error has to be the first finding, ahead of a warning at the same place, as in
        // "E57@2:8 W4@2:8".
        const ybasic::diagnostic& error = all.front();
        EXPECT_TRUE(error.error) << program;
        // The checker's code is the interpreter's error number after an "E": error 57 becomes
        // "E57".
        EXPECT_EQ(error.code, "E" + std::to_string(loaded.error_code())) << program;
        EXPECT_EQ(error.message, loaded.message()) << program;
        EXPECT_EQ(error.line, loaded.line()) << program;
        EXPECT_EQ(error.column, loaded.column()) << program;
    }
    // A comment that stops loading says why beside the error.
    EXPECT_EQ(findings("PRINT 1\nREM don't panic\n"), "E57@2:8 W4@2:8");
    EXPECT_EQ(findings("REM see 1..N\n"), "E54@1:9 W4@1:9");
}

TEST(Check, ChecksProgramsLoadedTogether) {
    const std::vector<ybasic::program_source> programs = {
        {"GOSUB AREA\nREAD A\nDATA 1\n", "main.bas"},
        {"AREA: READ B\nRETURN\nDATA 2\n10 PRINT\n", "lib.bas"},
    };
    const std::vector<ybasic::diagnostic> all = ybasic::check(programs);
    ASSERT_EQ(findings(all), "W9@3:1");
    EXPECT_EQ(all[0].program, "lib.bas");
    EXPECT_NE(all[0].message.find("main.bas"), std::string::npos);
    // Alone, the main program's label is missing.
    EXPECT_EQ(findings(ybasic::check(programs[0].text, "main.bas")), "W10@1:7");
    // A label in two programs is an error in the second.
    const std::vector<ybasic::program_source> twice = {{"10 END\n", "a.bas"}, {"10 END\n", "b.bas"}};
    const std::vector<ybasic::diagnostic> duplicate = ybasic::check(twice);
    ASSERT_EQ(findings(duplicate), "E10@1:1");
    // Both programs have the label at 1:1, so only the program name shows that the second one is
    // blamed.
    EXPECT_EQ(duplicate[0].program, "b.bas");
    // A host's function is no unknown call.
    EXPECT_EQ(findings(ybasic::check({{"X = TWICE(2)\n", ""}}, {"TWICE"})), "");
    // A library file that reaches its own DATA by RESTORE to a label shifts nothing.
    const std::vector<ybasic::program_source> own_table = {
        {"GOSUB AREA\nREAD A\nDATA 1\n", "main.bas"},
        {"AREA: RESTORE TABLE\nREAD B\nRETURN\nTABLE: DATA 2\n", "lib.bas"},
    };
    EXPECT_EQ(findings(ybasic::check(own_table)), "");
}

TEST(Check, KnowsTheStandardLibraryWhereItIsOn) {
    const std::string program = "S$ = MID$('abc', 2, 1)\n";
    const std::vector<ybasic::diagnostic> off = ybasic::check(program);
    // Without a function list MID$ is still reported, but the message must point to the standard
    // library; passing the library's names removes the finding.
    ASSERT_EQ(findings(off), "W7@1:6");
    EXPECT_NE(off[0].message.find("standard library"), std::string::npos);
    EXPECT_EQ(findings(ybasic::check({{program, ""}}, ybasic::standard_library_functions())), "");
}

TEST(Check, ExamplesCarryNoWarning) {
    const std::string folder = YB_EXAMPLES_DIR;
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr);
    // readdir promises no order, so each pair has two fixed slots: the main program in 0, its
    // library in 1, whichever file turns up first.
    std::vector<ybasic::program_source> two_files(2);
    std::vector<ybasic::program_source> roman(2);
    // The examples that run with -x know the standard library's functions.
    const std::vector<std::string> library = ybasic::standard_library_functions();
    int checked = 0;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The length test must come first. For ".." the subtraction 2 - 4 would wrap to a huge
        // position, and compare would throw out_of_range.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bas") != 0) continue;
        // Binary mode hands the checker the line ends just as they are in the file.
        std::ifstream file(folder + "/" + name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The two files of one program are checked together, as they run.
        if (name == "two_files.bas" || name == "two_files_lib.bas") {
            two_files[name == "two_files.bas" ? 0 : 1] = {text, name};
            continue;
        }
        if (name == "roman.bas" || name == "roman_lib.bas") {
            roman[name == "roman.bas" ? 0 : 1] = {text, name};
            continue;
        }
        const bool uses_library = name == "word_game.bas";
        EXPECT_EQ(findings(uses_library ? ybasic::check({{text, name}}, library) : ybasic::check(text, name)), "")
            << name;
        ++checked;
    }
    closedir(dir);
    EXPECT_EQ(findings(ybasic::check(two_files)), "");
    EXPECT_EQ(findings(ybasic::check(roman, library)), "");
    // Guards against a wrong or nearly empty folder, where the loop would pass without testing
    // much. The files of the two pairs are not counted, so at least 11 other programs are needed.
    EXPECT_GT(checked, 10);
}

// "TYPE:text" for each token.
std::string token_list(const std::string& program) {
    // Indexed by the token's type, so the order here must match the values of the token types; a
    // new type needs its name at the same position.
    static const char* const names[] = {"KEY", "FN",  "NAME", "LABEL", "NUM", "STR",
                                        "SYM", "EOL", "AT",   "REM",   "BAD"};
    std::string text;
    for (const ybasic::token& t : ybasic::read_tokens(program)) {
        if (!text.empty()) text += ' ';
        text += names[t.type];
        // The marks follow the type name: "LABEL!" defines a label where "LABEL" refers to one,
        // and "NUM~" is a number inside DATA.
        if (t.label_definition) text += '!';
        if (t.in_data) text += '~';
        if (t.type != ybasic::LINE_END_TOKEN)
            text += ":" + program.substr(static_cast<std::size_t>(t.offset), static_cast<std::size_t>(t.length));
    }
    return text;
}

TEST(Tokens, GiveWhatTheEngineReads) {
    EXPECT_EQ(token_list("10 IF X% < 1.5 THEN GOTO END_IT\n"),
              "LABEL!:10 KEY:IF NAME:X% SYM:< NUM:1.5 KEY:THEN KEY:GOTO LABEL:END_IT EOL");
    // The comment's text leaves out the blanks around it but keeps its quotes. The last line has
    // no line break, so no EOL follows 'two'.
    EXPECT_EQ(token_list("LOOP: PRINT ABS(-2); 'a'   REM it is \"x\"  \nDATA 1, 'two'"),
              "LABEL!:LOOP: KEY:PRINT FN:ABS SYM:( SYM:- NUM:2 SYM:) SYM:; STR:'a' KEY:REM REM:it is \"x\" EOL "
              "KEY:DATA NUM~:1 SYM~:, STR~:'two'");
    // AS is a keyword within OPEN but a plain name where it is assigned to.
    EXPECT_EQ(token_list("OPEN 'f' FOR OUTPUT AS 1\nAS = 2 @\n"),
              "KEY:OPEN STR:'f' KEY:FOR KEY:OUTPUT KEY:AS NUM:1 EOL NAME:AS SYM:= NUM:2 AT:@ EOL");
    // The tokens stop at what does not load; a bad character is the last one.
    EXPECT_EQ(token_list("PRINT 1 : X"), "KEY:PRINT NUM:1 BAD::");
    const std::vector<ybasic::token> lines = ybasic::read_tokens("A = 1\r\n  B = 'x\ny'\rC");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[4].line, 2);
    EXPECT_EQ(lines[4].column, 3);
    EXPECT_EQ(lines[8].line, 4);
}

TEST(Tokens, KeywordsAndBuiltins) {
    const std::vector<std::string> words = ybasic::keywords();
    for (const char* word : {"PRINT", "ENDIF", "RANDOMIZE", "THEN", "STEP"})
        EXPECT_NE(std::find(words.begin(), words.end(), word), words.end()) << word;
    const std::vector<std::string> functions = ybasic::builtin_functions();
    for (const char* name : {"ABS", "INT%", "D2HEXSTR$", "STR2FLOAT"})
        EXPECT_NE(std::find(functions.begin(), functions.end(), name), functions.end()) << name;
    // Only the function list is held to ascending order; the keywords are merely searched.
    EXPECT_TRUE(std::is_sorted(functions.begin(), functions.end()));
}

}  // namespace
