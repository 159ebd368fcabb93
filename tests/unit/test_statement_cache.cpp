// The compiled-statement cache: its setting, and programs whose statements
// run from their records, compared in full at every stop (output, error,
// stop code, the program context's token fields, found fields by name, the
// stream's position, location(), variables) with the statement cache off,
// through a viewed text, a program file and a string stream, with and without
// the token cache, in statement budget slices.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <streams/yb_program_file.h>
#include <streams/yb_program_text.h>
#include <ybasic/ybasic.h>

#include "fuzz/compare_runs.h"
#include "fuzz/program_generator.h"
#include "test_support.h"

using namespace yb_charspace;

namespace {

struct configuration {
    std::size_t token_bytes;
    std::size_t statement_bytes;
};

enum class stream_kind { text, file, string_stream };

// Everything a host can see at one stop.
std::string moment(yb_ybasic& engine, const std::ostringstream& out, const char* how, std::int32_t code,
                   const std::vector<const char*>& variables) {
    const yb_parse_context& context = engine.program_context;
    // END and STOP discard the tables the found fields point into: then only
    // whether each is set is compared.
    const bool discarded = code == ENDOPERATORDETECT;
    const auto name_of = [discarded](const yb_type_name* name) -> std::string {
        if (name == nullptr) return "-";
        return discarded ? "set" : std::string(name->view().data);
    };
    std::ostringstream text;
    text << how << " " << code << " output '" << out.str() << "' kind " << context.kind << " text '"
         << (context.text.data != nullptr ? context.text.data : "") << "' start "
         << std::streamoff(context.token_start) << " operator "
         << (context.found_operator != nullptr ? context.found_operator->keyword.data : "-") << " function "
         << name_of(context.found_function) << " scalar " << name_of(context.found_scalar) << " array "
         << name_of(context.found_array) << " stop_position " << std::streamoff(engine.stop_position)
         << " current_operator "
         << (engine.current_operator != nullptr ? engine.current_operator->keyword.data : "-") << " depth "
         << engine.nesting_depth << " selections " << yb_bounded_run::selections(engine);
    std::istream* program = engine.get_program_stream();
    if (program != nullptr) {
        text << " flags " << program->rdstate();
        const yb_location at = engine.location();
        text << " line " << at.line << " column " << at.column << " position " << std::streamoff(program->tellg());
    }
    for (const char* name : variables) {
        float value = 0;
        text << " " << name << "=";
        if (engine.readvar(name, value))
            text << value;
        else
            text << "none";
    }
    return text.str();
}

// Runs the program to its end in slices of `budget` statements (0: one run),
// calling `between` before every run after the first; the moments of all stops.
template <class Between>
std::vector<std::string> run_program(const std::string& program_text, configuration how, stream_kind kind,
                                     std::uint64_t budget, const std::vector<const char*>& variables,
                                     Between between) {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    engine.set_token_cache_size(how.token_bytes);
    engine.set_statement_cache_size(how.statement_bytes);
    engine.set_statement_budget(budget);
    const std::string path = (yb_test::scratch_root() /
                              ("statement_cache_" + std::to_string(::getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bas"))
                                 .string();
    if (kind == stream_kind::file) std::ofstream(path, std::ios::binary) << program_text;
    yb_program_text text(program_text);
    yb_program_file file(path.c_str());
    std::istringstream string_stream(program_text);
    std::istream& program = kind == stream_kind::text   ? static_cast<std::istream&>(text)
                            : kind == stream_kind::file ? static_cast<std::istream&>(file)
                                                        : string_stream;
    std::vector<std::string> moments;
    try {
        engine.load(&program);
        for (int calls = 0; calls < 10000; ++calls) {
            if (calls > 0) between(engine, calls);
            const StopCode code = engine.run();
            moments.push_back(moment(engine, out, "stop", code, variables));
            if (code == ENDFILEEND || code == ENDOPERATORDETECT || code == NOLOADEND) break;
        }
    } catch (const yb_err& error) {
        moments.push_back(moment(engine, out, "error", error.code(), variables));
    }
    if (kind == stream_kind::file) std::remove(path.c_str());
    return moments;
}

std::vector<std::string> run_program(const std::string& program_text, configuration how, stream_kind kind,
                                     std::uint64_t budget, const std::vector<const char*>& variables) {
    return run_program(program_text, how, kind, budget, variables, [](yb_ybasic&, int) {});
}

const configuration both_off{0, 0};
const configuration configurations[] = {
    {yb_token_cache::default_bytes, 0},
    {yb_token_cache::default_bytes, yb_statement_cache::default_bytes},
    {0, yb_statement_cache::default_bytes},
    // Room for two short records: statements evict each other all the time.
    {yb_token_cache::default_bytes, yb_statement_cache::set_bytes + 2 * yb_statement_cache::short_record_bytes}};

// Every configuration, stream and budget against both caches off.
void expect_same_everywhere(const std::string& program, const std::vector<const char*>& variables,
                            const std::string& expected_output) {
    const auto reference = run_program(program, both_off, stream_kind::string_stream, 0, variables);
    EXPECT_NE(reference.back().find("output '" + expected_output + "'"), std::string::npos) << program << "\n"
                                                                                            << reference.back();
    for (const std::uint64_t budget : {0, 1, 2, 3, 7}) {
        const auto sliced = run_program(program, both_off, stream_kind::string_stream, budget, variables);
        for (const configuration how : configurations)
            for (const stream_kind kind : {stream_kind::text, stream_kind::file, stream_kind::string_stream})
                EXPECT_EQ(run_program(program, how, kind, budget, variables), sliced)
                    << program << "budget " << budget << " token cache " << how.token_bytes << " statement cache "
                    << how.statement_bytes << " stream " << static_cast<int>(kind);
    }
}

// An engine with the configuration's caches and `program` loaded from its text.
struct loaded_engine {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine{&out, &in};
    yb_program_text text;
    loaded_engine(const std::string& program, configuration how) : text(program) {
        engine.set_token_cache_size(how.token_bytes);
        engine.set_statement_cache_size(how.statement_bytes);
        engine.load(&text);
    }
};

}  // namespace

TEST(statement_cache, setting_has_a_default_and_zero_turns_it_off) {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    // 256 KiB, unless this is a build that runs the suite with the cache off.
    const std::size_t initial = engine.statement_cache_size();
    EXPECT_TRUE(initial == yb_statement_cache::default_bytes || initial == 0) << initial;
    engine.set_statement_cache_size(0);
    EXPECT_EQ(engine.statement_cache_size(), 0u);
    engine.set_statement_cache_size(1000);
    EXPECT_EQ(engine.statement_cache_size(), 1000u);
}

TEST(statement_cache, number_assignments_run_from_their_records_as_on_the_token_path) {
    struct {
        const char* what;
        const char* program;
        std::vector<const char*> variables;
        const char* output;
    } cases[] = {
        {"ints and floats mixed, signs (a unary plus takes the whole sum), powers and parentheses",
         "K = 0\n10 K = K + 1\nA = K / K * K + K - K\nB% = -K ^ 2 + (K - 1) * 3 / 2\nC = 2.5 * +K / 3 - 0x10\n"
         "IF K < 12 THEN GOTO 10\nPRINT A; B%; C\n",
         {"K", "A", "B%", "C"},
         "12-127-30\n"},
        {"two operands and one operation, each operation, literals and scalars on either side, an int target",
         "Z = 3\nFOR K = 1 TO 4\nA = K * Z\nB = 10 - K\nC = K ^ 2\nD = Z / K\nE% = Z + 0.5\nIF 2 < K THEN G = G + "
         "K\n"
         "IF K = Z THEN H = K\nNEXT K\nPRINT A; ' '; B; ' '; C; ' '; D; ' '; E%; ' '; G; ' '; H\n",
         {"A", "B", "C", "D", "E%", "G", "H"},
         "12 6 16 0.75 3 7 3\n"},
        {"a division of two scalars whose divisor reaches zero at the fourth pass",
         "Z = 3\nFOR K = 1 TO 6\nA = K / Z\nZ = Z - 1\nNEXT K\n",
         {"K", "A", "Z"},
         ""},
        {"a division by zero at the fifth pass",
         "FOR K = 1 TO 9\nA = 100 / (K - 5)\nPRINT A;\nNEXT K\n",
         {"K", "A"},
         "-25-33.3333-50-100"},
        {"int overflow wraps",
         "I% = 2147483600\nFOR K% = 1 TO 5\nI% = I% + 10 * K%\nNEXT K%\nPRINT I%\n",
         {"I%", "K%"},
         "-2147483546\n"},
        {"int sums and quotients of two operands: a sum that wraps, the most negative int divided by -1",
         "I% = 2147483600\nM% = -2147483647\nM% = M% - 1\nFOR K% = -3 TO -1\nI% = I% + 30\nQ% = M% / K%\nR% = 7 / "
         "K%\n"
         "NEXT K%\nPRINT I%; Q%; R%\n",
         {"I%", "Q%", "R%", "K%"},
         "-2147483606-2147483648-7\n"},
        {"chains of operations on ints and floats, a power, an int sum that wraps in a chain",
         "FOR K% = -2 TO 2\nJ% = K% * 1000 + 7 - K% / 2\nF = J% ^ 2 / 3 + K%\nG% = 2147483000 + J% * 3 - 1\n"
         "H = F / (K% + 3) * 2 + 1.5\nNEXT K%\nPRINT J%; F; G%; H\n",
         {"J%", "F", "G%", "H", "K%"},
         "20061.34135e+06-2147478279536540\n"},
        {"a division by zero in the middle of a chain at the third pass",
         "FOR K% = -2 TO 2\nF = K% * 3 + 1\nH = F / K% * 2 + 1\nNEXT K%\n",
         {"F", "H", "K%"},
         ""},
        {"a NEXT whose loop's limit and step change class between passes goes back to the token path",
         "K = 0\n10 K = K + 1\nIF K > 3 THEN GOTO 12\nFOR J = 1 TO 1\nGOTO 13\n12 FOR J = 1 TO 1.5 STEP 0.25\n"
         "13 S = S + J\nNEXT J\nFOR I% = 1 TO 3 STEP K / 2 + 0.5\nT = T + I%\nNEXT I%\nIF K < 6 THEN GOTO "
         "10\nPRINT S; ' '; T; ' '; J\n",
         {"S", "T", "J", "I%"},
         "14.25 22 1.75\n"},
        {"variables created on the first pass",
         "FOR K = 1 TO 3\nX = K * 2\nY = X + K\nNEXT K\nPRINT X; Y\n",
         {"X", "Y"},
         "69\n"},
        {"strings and calls beside numbers stay on the token path",
         "FOR K = 1 TO 3\nA$ = 'x'\nN = K + LEN%(A$)\nNEXT K\nPRINT A$; N\n",
         {"N"},
         "x4\n"},
        {"assignments ended by ELSE, by a keyword and by the end of the text",
         "FOR K = 1 TO 3\nIF K > 1 THEN A = K * 2 ELSE\nB = K\nENDIF\nNEXT K\nPRINT A\nC = A - 1",
         {"A", "B", "C"},
         "6\n"},
        {"a variable read before it exists",
         "FOR K = 1 TO 3\nIF K = 3 THEN A = Q + 1\nB = K\nNEXT K\n",
         {"A", "B"},
         ""},
        {"IF in line and block form taken both ways, GOTO to a number and to a name",
         "K = 0\n10 K = K + 1\nIF K < 3 THEN GOTO 10\nIF K / 2 = 2 THEN\nA = A + 1\nELSE\nB = B + K\nENDIF\n"
         "IF K >= 6 THEN GOTO done\nGOTO 10\ndone: PRINT K; ' '; A; ' '; B\n",
         {"K", "A", "B"},
         "6 1 14\n"},
        {"every relation, ints against floats",
         "FOR K% = 1 TO 4\nIF K% <= 2.5 THEN A = A + 1\nIF K% <> 3 THEN B = B + 1\nIF K% > 1.5 THEN C = C + 1\n"
         "IF K% >= 4 THEN D = D + 1\nIF K% = 2 THEN E = E + 1\nIF -K% < -3.5 THEN F = F + 1\nNEXT K%\n"
         "PRINT A; B; C; D; E; F\n",
         {"A", "B", "C", "D", "E", "F"},
         "233111\n"},
        {"strings compared stay on the token path",
         "FOR K = 1 TO 3\nA$ = 'x'\nIF A$ = 'x' THEN N = N + K\nNEXT K\nPRINT N\n",
         {"N"},
         "6\n"},
        {"a division by zero in a condition at the fourth pass",
         "FOR K = 1 TO 9\nIF 10 / (K - 4) > 1 THEN PRINT K;\nNEXT K\n",
         {"K"},
         ""},
        {"stops at a breakpoint show the found fields a skipped line left",
         "K = 0\n10 K = K + 1\nIF K > 100 THEN GOTO 10\n@\nIF K < 5 THEN GOTO 10\n",
         {"K"},
         ""},
        {"an error after statements run from their records",
         "K = 0\n10 K = K + 1\nIF K > 100 THEN GOTO 10\nX = 1 / (K - 3)\nGOTO 10\n",
         {"K", "X"},
         ""},
        {"FOR and NEXT with int and float counters, negative and fractional steps, nested",
         "FOR I% = 1 TO 3\nFOR J = 2 TO 0 STEP -0.5\nS = S + I% * J\nNEXT J\nNEXT I%\n"
         "FOR I% = 10 TO 12 STEP 2\nT = T + I%\nNEXT I%\nPRINT S; T; I%; J\n",
         {"S", "T", "I%", "J"},
         "302214-0.5\n"},
        {"FORs entered again: a limit read from the counter just set, an int counter from a fraction, "
         "a step that changes class between passes, a loop not entered at the first passes",
         "K = 0\n10 K = K + 1\nFOR J% = K / 2 TO J% + 1\nS = S + J%\nNEXT J%\nFOR I = 1 TO K - 3 STEP K / 2\n"
         "T = T + I\nNEXT I\nIF K < 6 THEN GOTO 10\nPRINT S; ' '; T; ' '; J%; ' '; I\n",
         {"S", "T", "J%", "I"},
         "24 3 5 4\n"},
        {"FORs of three operands: a limit and a step read from the counter its start sets, a float start "
         "into an int counter, a loop not entered at the first pass",
         "K = 0\nH = 0.5\n10 K = K + 1\nH = H + 1\nFOR J% = H TO J% STEP J%\nS = S + J%\nNEXT J%\nFOR I = 1.5 TO "
         "K STEP 0.5\n"
         "T = T + I\nNEXT I\nIF K < 4 THEN GOTO 10\nPRINT S; ' '; T; ' '; J%; ' '; I\n",
         {"S", "T", "J%", "I"},
         "10 29 8 4.5\n"},
        {"one NEXT reached from two FORs of its counter, which start the loop in different places",
         "K = 0\n10 K = K + 1\nIF K = 2 THEN GOTO 30\nFOR I = 1 TO 2\nGOTO 40\n30 FOR I = 5 TO 6\n40 S = S + "
         "I\nNEXT I\n"
         "IF K < 3 THEN GOTO 10\nPRINT S\n",
         {"S", "I", "K"},
         "17\n"},
        {"GOSUB and RETURN, nested, a subroutine called from two places",
         "K = 0\n10 K = K + 1\nGOSUB 100\nIF K = 2 THEN GOSUB 200\nIF K < 5 THEN GOTO 10\nPRINT S; ' '; T\nEND\n"
         "100 S = S + K\nGOSUB 200\nRETURN\n200 T = T + 1\nRETURN\n",
         {"K", "S", "T"},
         "15 6\n"},
        {"a RETURN without GOSUB at the sixth pass",
         "K = 0\n10 K = K + 1\nIF K < 4 THEN GOSUB 100\nIF K < 6 THEN GOTO 10\n100 RETURN\n",
         {"K"},
         ""},
        {"a block IF without ENDIF first skipped at the fourth pass",
         "FOR K = 1 TO 5\nIF K < 4 THEN\nA = K\nNEXT K\n",
         {"K", "A"},
         ""},
        {"elements read and written, an element as an index, two dimensions, indices truncated",
         "DIM M(10), N%(3, 4)\nFOR K = 1 TO 9\nM(K) = K * 2\nM(M(1) + K / 2) = M(K) + 1\n"
         "N%(K / 3.5 + 1, K / 3 + 1) = M(10 - K) * 0.5\nS = S + N%(2, 2) - M(M(1))\nNEXT K\nPRINT S; M(6); N%(3, "
         "4)\n",
         {"K", "S"},
         "-10191\n"},
        {"a FOR whose limit reads an element indexed by the counter its start set",
         "DIM M(10)\nFOR K = 1 TO 10\nM(K) = 11 - K\nNEXT K\nFOR R = 1 TO 3\nFOR J = 1 TO M(J + 5)\nS = S + "
         "J\nNEXT J\n"
         "NEXT R\nPRINT S\n",
         {"S", "J"},
         "45\n"},
        {"one element of one index stored, read and compared, a float into an int element",
         "DIM N%(5)\nH = 2.7\nC = 0\nD = 0\nFOR K = 1 TO 5\nN%(K) = H\nA = N%(K)\nIF N%(K) = 2 THEN C = C + K\n"
         "IF 1 < N%(6 - K) THEN D = D + 1\nNEXT K\nPRINT A; C; D\n",
         {"K", "A", "C", "D"},
         "2153\n"},
        {"one element of one index past its size at the fifth pass",
         "DIM M(4)\nFOR K = 1 TO 6\nM(K) = K\nA = M(K)\nIF M(K) > 2 THEN B = B + M(K)\nNEXT K\n",
         {"K", "A", "B"},
         ""},
        {"an index of zero at the sixth pass",
         "DIM M(10)\nFOR K = 1 TO 9\nM(K) = 1\nA = M(6 - K) + A\nNEXT K\n",
         {"K", "A"},
         ""},
        {"an element indexed by a built-in's value, a built-in of an element",
         "DIM M(10)\nFOR K = 1 TO 9\nM(INT%(K / 2) + 1) = SQR(M(K)) + K\nNEXT K\nPRINT M(5); M(4)\n",
         {"K"},
         "86\n"},
        {"string elements stay on the token path",
         "DIM A$(3)\nFOR K = 1 TO 3\nA$(K) = 'x'\nN = N + LEN%(A$(K))\nNEXT K\nPRINT N\n",
         {"N"},
         "3\n"},
        {"every number built-in, on int and float arguments, nested, in IF, FOR and NEXT",
         "FOR K% = 1 TO 4\nA = ABS(-K%) + SIN(K%) * COS(K% / 3) - ATN(K% / 2)\n"
         "B = SQR(K%) + EXP(K% / 4) + LOG(K%) + LOG10(K% * 10)\nC% = INT%(K% / 3) + SGN%(K% - 2) * INT%(-0.5)\n"
         "D = LOG(SQR(ABS(K% - 3)) + 1)\nIF SIN(K%) > COS(K%) THEN E = E + 1\nFOR J = ABS(-1) TO SQR(K%) STEP "
         "SIN(1)\n"
         "F = F + J\nNEXT J\nNEXT K%\nPRINT A; ' '; B; ' '; C%; ' '; D; ' '; E; ' '; F\n",
         {"A", "B", "C%", "D", "E", "F", "J"},
         "2.48395 7.70664 1 0.693147 3 5.84147\n"},
        {"domain faults give infinities and not-a-numbers, and INT% of them and of huge values",
         "FOR K = 1 TO 5\nA = LOG(K - 3)\nB = SQR(2 - K)\nC% = INT%(B) + INT%(EXP(K * 30))\n"
         "IF A < 0 THEN N = N + 1\nPRINT C%; ' ';\nNEXT K\nPRINT N; ' '; A\n",
         {"A", "B", "C%", "N"},
         "-2147483647 -2147483648 0 0 0 1 0.693147\n"},
        {"a division by zero in a call's argument at the third pass",
         "FOR K = 1 TO 5\nA = K + SIN(1 / (K - 3))\nNEXT K\n",
         {"K", "A"},
         ""},
        {"calls without parentheses and ended by the line end, with RND beside them",
         "FOR K = 1 TO 4\nA = SIN K\nB = COS(K\nC = RND(1) * 0 + INT%(K / 2)\nNEXT K\nPRINT A; ' '; B; ' '; C\n",
         {"A", "B", "C"},
         "-0.756802 -0.653644 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_same_everywhere(c.program, c.variables, c.output);
    }
}

TEST(statement_cache, limits_lowered_between_runs_send_the_statement_to_the_token_path) {
    struct {
        const char* what;
        const char* program;
        std::int32_t yb_ybasic::*limit;
        std::uint64_t budget;
        const char* error;
    } cases[] = {
        {"the nesting limit", "FOR K = 1 TO 6\nA = ((K + 1)) * -(2)\nNEXT K\nPRINT A\n", &yb_ybasic::nesting_limit,
         2, "error 105"},
        {"the GOSUB limit",
         "K = 0\n10 K = K + 1\nGOSUB 100\nIF K < 6 THEN GOTO 10\nEND\n100 IF K > 0 THEN GOSUB 200\nRETURN\n200 "
         "RETURN\n",
         &yb_ybasic::gosub_limit, 4, "error "},
    };
    for (const auto& c : cases) {
        const auto lower_at_third_run = [&c](yb_ybasic& engine, int calls) {
            if (calls == 3) engine.*c.limit = 1;
        };
        const auto reference = run_program(c.program, both_off, stream_kind::text, c.budget, {"A", "K"},
                                           lower_at_third_run);
        EXPECT_NE(reference.back().find(c.error), std::string::npos) << c.what << "\n" << reference.back();
        for (const configuration how : configurations)
            EXPECT_EQ(run_program(c.program, how, stream_kind::text, c.budget, {"A", "K"}, lower_at_third_run),
                      reference)
                << c.what;
    }
}

// Recording a statement takes no more native stack than running it from its
// tokens: nested calls, parentheses and elements reach error 105 at the same
// depth with the statement cache on and off, and a stack limit lowered
// between runs sends a recorded statement back to the token path.
TEST(statement_cache, nesting_meets_the_stack_limit_at_the_same_depth_with_the_cache_on_and_off) {
    const auto program = [](const char* form, int depth) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            open += form;
            close += ")";
        }
        return "DIM M(1)\nM(1) = 1\nFOR K = 1 TO 3\nX = " + open + "1" + close + "\nIF " + open + "K" + close +
               " > 0 THEN Y = Y + 1\nNEXT K\nPRINT X; Y\n";
    };
    const auto ends_in_105 = [](const std::vector<std::string>& moments) {
        return moments.back().find("error 105") != std::string::npos;
    };
    for (const char* form : {"ABS(", "(", "M(", "INT%(-"}) {
        SCOPED_TRACE(form);
        // The deepest nesting the token path runs, between depths that run and fail.
        int runs = 1, fails = 1000;
        while (fails - runs > 1) {
            const int depth = (runs + fails) / 2;
            (ends_in_105(run_program(program(form, depth), both_off, stream_kind::text, 0, {"X", "Y"}))
                 ? fails
                 : runs) = depth;
        }
        ASSERT_LT(runs, 999);
        for (const int depth : {runs, fails}) {
            const auto reference = run_program(program(form, depth), both_off, stream_kind::text, 0, {"X", "Y"});
            for (const configuration how : configurations)
                EXPECT_EQ(run_program(program(form, depth), how, stream_kind::text, 0, {"X", "Y"}), reference)
                    << "depth " << depth << " statement cache " << how.statement_bytes;
        }
    }
    const std::string deep = program("(", 40);
    const auto lower_at_third_run = [](yb_ybasic& engine, int calls) {
        if (calls == 3) engine.stack_limit = 512;
    };
    const auto reference = run_program(deep, both_off, stream_kind::text, 2, {"X", "K"}, lower_at_third_run);
    EXPECT_TRUE(ends_in_105(reference)) << reference.back();
    for (const configuration how : configurations)
        EXPECT_EQ(run_program(deep, how, stream_kind::text, 2, {"X", "K"}, lower_at_third_run), reference);
}

TEST(statement_cache, a_value_written_by_the_host_between_runs_is_read) {
    const std::string program = "FOR K = 1 TO 6\nA = B + K\nB = B + 1\nNEXT K\nPRINT A; B\n";
    const auto write_b = [](yb_ybasic& engine, int calls) {
        if (calls == 2) engine.writevar("B", 100.0f);
        // A new variable: the tables change under the records.
        if (calls == 3) engine.writevar("Z", 1.0f);
    };
    const auto reference = run_program(program, both_off, stream_kind::text, 3, {"A", "B"}, write_b);
    for (const configuration how : configurations)
        EXPECT_EQ(run_program(program, how, stream_kind::text, 3, {"A", "B"}, write_b), reference);
}

// The token path's FOR makes its limit and step anew before it lets the old
// ones go: with no room for them, it fails with error 107, compiled or not.
TEST(statement_cache, a_for_without_room_for_its_limit_and_step_fails_as_on_the_token_path) {
    const std::string program = "FOR K = 1 TO 6\nFOR J = 1 TO K STEP 0.5\nA = A + J\nNEXT J\nNEXT K\nPRINT A\n";
    const auto squeeze = [](yb_ybasic& engine, int calls) {
        if (calls == 8) engine.set_memory_budget(engine.memory_in_use() + 1);
    };
    const auto reference = run_program(program, both_off, stream_kind::text, 2, {"A", "J", "K"}, squeeze);
    ASSERT_NE(reference.back().find("error 107"), std::string::npos) << reference.back();
    for (const configuration how : configurations)
        EXPECT_EQ(run_program(program, how, stream_kind::text, 2, {"A", "J", "K"}, squeeze), reference);
}

// A call's argument and result values are charged to the memory budget on
// the token path: with no room for them the call fails with error 107,
// compiled or not.
TEST(statement_cache, a_call_without_room_for_its_values_fails_as_on_the_token_path) {
    const std::string program = "FOR K = 1 TO 6\nA = K + SIN(K)\nIF COS(K) > 2 THEN A = 0\nNEXT K\nPRINT A\n";
    const auto squeeze = [](yb_ybasic& engine, int calls) {
        if (calls == 3) engine.set_memory_budget(engine.memory_in_use() + 16);
    };
    const auto reference = run_program(program, both_off, stream_kind::text, 3, {"A", "K"}, squeeze);
    ASSERT_NE(reference.back().find("error 107"), std::string::npos) << reference.back();
    for (const configuration how : configurations)
        EXPECT_EQ(run_program(program, how, stream_kind::text, 3, {"A", "K"}, squeeze), reference);
}

namespace {

float seven(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*, const float*,
            const std::int32_t*, const char*) {
    return 7.0f;
}

}  // namespace

// A built-in's record holds while the functions table does: a host that
// registers the name again gets its own function called, one that removes
// it gets the name read as a variable's; and a built-in's callback
// registered under another name is still that built-in.
TEST(statement_cache, a_built_in_replaced_or_removed_between_runs_is_no_longer_called) {
    // The first run of three statements ends before the loop.
    const std::string program =
        "Z = 0\nZ = 1\nZ = 2\nFOR K = 1 TO 20\nA = A + SIN(K) + SQUARE_ROOT(K)\nNEXT K\nPRINT A\n";
    const auto change = [](yb_ybasic& engine, int calls) {
        if (calls == 1) {
            const auto* root = static_cast<const yb_apif*>(engine.functions.find(c_text_view("SQR")));
            engine.add_apif("SQUARE_ROOT", root->callback);
        }
        if (calls == 4) engine.add_apif("SIN", seven);
        if (calls == 7) engine.functions.erase(c_text_view("SIN"));
    };
    const auto reference = run_program(program, both_off, stream_kind::text, 3, {"A", "K"}, change);
    ASSERT_NE(reference.back().find("error 7 "), std::string::npos) << reference.back();
    for (const configuration how : configurations)
        EXPECT_EQ(run_program(program, how, stream_kind::text, 3, {"A", "K"}, change), reference);
}

namespace {

// What the host functions below were given, call by call: the argument
// texts (NULs shown as "|") and the number of float and int arguments.
std::string host_log;

void log_call(const char* name, const char* partext, const std::int32_t* descrf, const std::int32_t* descri) {
    host_log += name;
    host_log += "[";
    for (const char* p = partext; *p != '\0'; p += std::strlen(p) + 1) {
        host_log += p;
        host_log += "|";
    }
    host_log += "] " + std::to_string(descrf[0]) + " " + std::to_string(descri[0]) + ";";
}

float first_argument(const std::int32_t* descrf, const float* parf, const std::int32_t* pari) {
    if (descrf[0] > 0 && descrf[1] == 0) return parf[0];
    return static_cast<float>(pari[0]);
}

// Twice its first argument; asks the run to stop when that is 5.
float host_twice(yb_ybasic* engine, const char* partext, const std::int32_t* descrf, const std::int32_t* descri,
                 const std::int32_t*, const float* parf, const std::int32_t* pari, const char*) {
    log_call("twice", partext, descrf, descri);
    const float first = first_argument(descrf, parf, pari);
    if (first == 5) engine->request_stop();
    return 2 * first;
}

// The same as an integer function, the result's class changed.
std::int32_t host_twice_int(yb_ybasic*, const char* partext, const std::int32_t* descrf,
                            const std::int32_t* descri, const std::int32_t*, const float* parf,
                            const std::int32_t* pari, const char*) {
    log_call("twice%", partext, descrf, descri);
    return static_cast<std::int32_t>(3 * first_argument(descrf, parf, pari));
}

// Fails at its first argument 10.
float host_failing(yb_ybasic*, const char* partext, const std::int32_t* descrf, const std::int32_t* descri,
                   const std::int32_t*, const float* parf, const std::int32_t* pari, const char*) {
    log_call("failing", partext, descrf, descri);
    if (first_argument(descrf, parf, pari) == 10) throw_error(err_builtin_parameters);
    return 1;
}

}  // namespace

// A host function's value assigned, its number arguments computed by the
// record: the host sees the same texts and types, its stop request and its
// error land where they land on the token path, and the function
// re-registered between runs (its result's class changed, then one that
// fails) is the one called.
TEST(statement_cache, host_calls_from_records_are_made_as_on_the_token_path) {
    const std::string program =
        "Z = 0\nZ = 1\nZ = 2\nZ = 3\nZ = 4\nZ = 5\nFOR K = 1 TO 12\nA = F( K ,K * 2)\nB% = F(K + 0.5)\nF(K)\n"
        "C = A + B% + F()\n"
        "IF K > 2 THEN D = F(K / 2 )\nNEXT K\nPRINT A; B%; C\n";
    const auto change = [](yb_ybasic& engine, int calls) {
        if (calls == 1) engine.add_apif("F", host_twice);
        if (calls == 4) engine.add_apii("F", host_twice_int);
        if (calls == 6) engine.add_apif("F", host_failing);
    };
    for (const std::uint64_t budget : {3, 5}) {
        host_log.clear();
        const auto reference = run_program(program, both_off, stream_kind::text, budget, {"A", "B%", "C", "K"},
                                           change);
        const std::string reference_log = host_log;
        ASSERT_NE(reference.back().find("error 23 "), std::string::npos) << reference.back();
        ASSERT_NE(reference_log.find("twice[ K |K * 2|] 2 0;"), std::string::npos) << reference_log;
        for (const configuration how : configurations)
            for (const stream_kind kind : {stream_kind::text, stream_kind::string_stream}) {
                host_log.clear();
                EXPECT_EQ(run_program(program, how, kind, budget, {"A", "B%", "C", "K"}, change), reference)
                    << "budget " << budget << " statement cache " << how.statement_bytes;
                EXPECT_EQ(host_log, reference_log);
            }
    }
}

// A recorded host call whose callback, at the third pass, flips a break,
// puts on a functor, lowers the nesting limit, seeks the program stream
// (into the middle of a line, onto a line's start) or asks a stop, its value
// assigned or the call a statement: what follows is the token path's.
TEST(statement_cache, a_host_call_that_changes_the_engine_leaves_what_the_token_path_leaves) {
    const std::string base =
        "K = 0\nY = 0\nW% = 0\nV% = 0\n10 K = K + 1\nIF K = 3 THEN W% = @W\nIF K = 3 THEN V% = @VV\n"
        "A = HOSTDO(W%, V%)\nW% = 0\nB = B + (A + K) * 2\nIF K < 6 THEN GOTO 10\nPRINT A; B\nEND\n";
    // n% of three digits, which keep the places where they are; for the
    // seeks the start of the line "B = ..." and a place inside it.
    const struct {
        int what;
        int where;  // -1: that line's start, -2: after its "B = "
    } cases[] = {{1, 101}, {2, 102}, {5, 100}, {6, -1}, {6, -2}, {7, 100}};
    for (const auto& c : cases) {
        for (const char* form : {"A = HOSTDO", "HOSTDO"}) {
            std::string program = base;
            program.replace(program.find("A = HOSTDO"), 10, form);
            program.replace(program.find("@W"), 2, std::to_string(c.what));
            const std::size_t line = program.find("B = B");
            const std::size_t where = c.where >= 0 ? std::size_t(c.where) : c.where == -1 ? line : line + 4;
            ASSERT_TRUE(where >= 100 && where <= 999);
            program.replace(program.find("@VV"), 3, std::to_string(where));
            for (const unsigned mode : {0u, 4u, 5u})
                EXPECT_EQ("", yb_bounded_run::statement_cache_differences(program, mode))
                    << "mode " << mode << "\n"
                    << program;
        }
    }
}

namespace {

// Counts the statements it watches into the variable F.
class counting_functor final : public yb_functor_break_base {
public:
    void before_operator(yb_ybasic*) override {}
    void after_operator(yb_ybasic* engine) override { engine->writevar("F", static_cast<float>(++count_)); }

private:
    int count_ = 0;
};

}  // namespace

TEST(statement_cache, break_flags_and_functors_set_between_runs_are_honoured) {
    const std::string program = "K = 0\n10 K = K + 1\nA = K + F\nIF K < 9 THEN GOTO 10\nPRINT A\n";
    for (const configuration how : configurations) {
        counting_functor reference_functor, functor;
        const auto watch = [](counting_functor& watcher) {
            return [&watcher](yb_ybasic& engine, int calls) {
                if (calls == 2) engine.set_break_mode("IF", 0, 1);
                if (calls == 4) engine.set_break_mode("GOTO", 1, 0);
                if (calls == 6) {
                    engine.set_break_mode("IF", 0, 0);
                    engine.set_break_mode("GOTO", 0, 0);
                    engine.set_break_functor("GOTO", &watcher);
                }
            };
        };
        const auto reference = run_program(program, both_off, stream_kind::text, 5, {"K", "A", "F"},
                                           watch(reference_functor));
        EXPECT_EQ(run_program(program, how, stream_kind::text, 5, {"K", "A", "F"}, watch(functor)), reference)
            << how.token_bytes << " " << how.statement_bytes;
    }
}

// Loops longer than the cache holds, whose statements evict each other, and
// lines a power of two bytes long, whose starts share their low bits, run as
// on the token path.
TEST(statement_cache, loops_longer_than_the_cache_and_lines_a_power_of_two_apart_run_alike) {
    const char* const bodies[] = {"X = X + K", "IF X > 40 THEN Y = Y + 1", "M(K) = M(K) + X / 4", "Y = Y - 1"};
    for (const std::size_t width : {16u, 64u, 128u}) {
        for (const int lines : {300, 2600}) {
            std::string program = "DIM M(3)\nX = 0\nY = 0\nFOR K = 1 TO 3\n";
            for (int i = 0; i < lines; ++i) {
                std::string line = bodies[i % 4];
                line.resize(width - 1, ' ');
                program += line + "\n";
            }
            program += "NEXT K\nPRINT X; Y; M(3)\n";
            for (const std::uint64_t budget : {0, 997}) {
                const auto reference = run_program(program, both_off, stream_kind::text, budget, {"X", "Y", "K"});
                for (const configuration how : configurations)
                    EXPECT_EQ(run_program(program, how, stream_kind::text, budget, {"X", "Y", "K"}), reference)
                        << "width " << width << " lines " << lines << " budget " << budget << " statement cache "
                        << how.statement_bytes;
            }
        }
    }
}

// GOSUB and RETURN where the handler decides: a stack limit the host lowers
// between runs (error 103), a push without room for its node under a memory
// budget the host lowers (error 107), each at a depth the program has not
// reached before.
TEST(statement_cache, gosub_refused_by_its_limit_or_the_memory_budget_fails_as_on_the_token_path) {
    const std::string program =
        "K = 0\n10 K = K + 1\nD = 0\nGOSUB 100\nIF K < 6 THEN GOTO 10\nPRINT K; D\nEND\n"
        "100 D = D + 1\nIF D < K * 3 THEN GOSUB 100\nRETURN\n";
    const std::function<void(yb_ybasic&, int)> changes[] = {
        [](yb_ybasic& engine, int calls) {
            if (calls == 9) engine.gosub_limit = 7;
        },
        [](yb_ybasic& engine, int calls) {
            if (calls == 9) engine.set_memory_budget(engine.memory_in_use() + 1);
        },
    };
    for (const auto& change : changes) {
        const auto reference = run_program(program, both_off, stream_kind::text, 3, {"K", "D"}, change);
        ASSERT_NE(reference.back().find("error "), std::string::npos) << reference.back();
        for (const configuration how : configurations)
            for (const stream_kind kind : {stream_kind::text, stream_kind::file})
                EXPECT_EQ(run_program(program, how, kind, 3, {"K", "D"}, change), reference)
                    << "statement cache " << how.statement_bytes;
    }
}

// A routine the host calls runs its loop of GOSUBs from their records, and
// its own RETURN goes back to the host, call after call.
TEST(statement_cache, a_return_to_the_host_after_compiled_gosubs_is_the_token_paths) {
    const std::string program =
        "PRINT 1\nEND\nroutine: D = 0\n10 D = D + 1\nGOSUB 300\nIF D < 5 THEN GOTO 10\n"
        "RETURN\n300 E = E + D\nRETURN\n";
    const auto calls = [&program](configuration how) {
        loaded_engine loaded(program, how);
        yb_ybasic& engine = loaded.engine;
        std::ostringstream& out = loaded.out;
        std::vector<std::string> moments;
        moments.push_back(moment(engine, out, "run", engine.run(), {"D", "E"}));
        for (int i = 0; i < 4; ++i)
            moments.push_back(moment(engine, out, "call", engine.call("routine"), {"D", "E"}));
        return moments;
    };
    const auto reference = calls(both_off);
    EXPECT_NE(reference.back().find("E=60"), std::string::npos) << reference.back();
    for (const configuration how : configurations) EXPECT_EQ(calls(how), reference) << how.statement_bytes;
}

// A FOR run from its record in a routine the host calls belongs to that
// call: the call failing drops the loop, and a NEXT of its counter
// afterwards finds none (error 71).
TEST(statement_cache, a_loop_entered_from_its_record_in_a_failed_call_is_dropped_with_it) {
    const std::string program =
        "E = 0\nGOSUB loop\nEND\nloop: C = 0\n5 FOR J = 1 TO 2\nNEXT J\nC = C + 1\n"
        "IF C < 3 THEN GOTO 5\nIF E = 1 THEN X = 1 / 0\nRETURN\n"
        "step: NEXT J\nRETURN\n";
    const auto calls = [&program](configuration how) {
        loaded_engine loaded(program, how);
        yb_ybasic& engine = loaded.engine;
        std::ostringstream& out = loaded.out;
        std::vector<std::string> moments;
        moments.push_back(moment(engine, out, "run", engine.run(), {"J"}));
        engine.writevar("E", 1.0f);
        for (const char* label : {"loop", "step"}) {
            try {
                moments.push_back(moment(engine, out, "call", engine.call(label), {"J"}));
            } catch (const yb_err& error) {
                moments.push_back(moment(engine, out, "error", error.code(), {"J"}));
            }
        }
        return moments;
    };
    const auto reference = calls(both_off);
    EXPECT_NE(reference.back().find("error 71"), std::string::npos) << reference.back();
    for (const configuration how : configurations) EXPECT_EQ(calls(how), reference) << how.statement_bytes;
}

// The differential check of the fuzz target, on loops long enough to be
// compiled, with errors planted at given passes and host calls that flip
// break flags and functors, register functions, create variables, change the
// nesting limit, seek the program stream or ask for a stop; each seed runs in
// one of the ways of running, so that together they cover them all.
TEST(statement_cache, generated_loops_run_alike_with_both_caches_the_token_cache_only_and_neither) {
    for (std::uint32_t seed = 1; seed <= 360; ++seed) {
        const std::string program = yb_program_generator::loop_program(seed);
        const unsigned mode = seed % yb_bounded_run::compared_modes;
        EXPECT_EQ("", yb_bounded_run::statement_cache_differences(program, mode))
            << "seed " << seed << " mode " << mode << "\n"
            << program;
    }
}

namespace {

// The lines before and after the statement of a kind (its keyword's HOSTDO
// number, -1 for none) that make the moments a host takes part in: a stop
// asked for just before it at the third pass, a break after it, a host call after it.
void host_moment(const std::string& moment, int keyword, std::string& before, std::string& after) {
    if (moment == "stop before") before = "IF K = 3 THEN X = HOSTDO(7, 0, 'A')\n";
    if (moment == "break after" && keyword >= 0)
        before = "IF K = 3 THEN X = HOSTDO(1, " + std::to_string(keyword) + ", 'A')\n";
    if (moment == "host call after") after = "X = HOST('A')\n";
}

}  // namespace

// Each statement kind the cache records, at each moment a host can look:
// a stop asked for just before it, a break after it, an error in either of
// its operands at the third pass, a host call just after it, the arrays it
// reads replaced at the third pass. Every stop and
// host call is compared in full (compare_runs.h) with both caches off, the
// token cache only and both, run free in slices of 1 and 1000 statements and
// in step mode.
TEST(statement_cache, every_kind_at_every_moment_leaves_what_the_token_path_leaves) {
    struct kind {
        const char* name;
        const char* statement;      // in the loop's body, with @1 and @2 for its two operands
        int keyword;                // HOSTDO's number of its keyword, -1 for none
        const char* after_program;  // lines after END
    } kinds[] = {
        {"assignment", "A = @1 + @2", -1, ""},
        {"IF", "IF @1 > @2 THEN A = A + 1", 0, ""},
        {"GOTO", "GOTO 15\nA = 0\n15 A = A + @1 - @2", 1, ""},
        {"GOSUB", "GOSUB 100\nA = A + @1 - @2", 2, "100 B = B + 1\nRETURN\n"},
        {"NEXT", "FOR J = 1 TO 2\nA = A + @1 - @2\nNEXT J", 4, ""},
        {"NEXT of an int counter by a float step", "FOR J% = 1 TO 4 STEP 1.5\nA = A + @1 - @2\nNEXT J%", 4, ""},
        {"one operand into a float and an int", "A = @1\nC% = @2\nD = 3", -1, ""},
        {"a chain of operations", "A = K * 2 - @1 / 4 + @2", -1, ""},
        {"IF comparing an int literal and a scalar", "IF 4 < @1 + @2 THEN A = A + 1\nIF 3 = K THEN A = A - 1", 0,
         ""},
        {"FOR", "FOR J = @1 TO @2 + J STEP 0.5\nA = A + J\nNEXT J", 3, ""},
        {"RETURN", "GOSUB 100\nA = A + @1 - @2", 5, "100 RETURN\n"},
        // One RETURN back to two GOSUBs, and to the GOSUB of a routine that
        // calls itself, deeper at each pass (the stack's limit: see below).
        {"RETURN to two GOSUBs", "GOSUB 100\nB = B + 1\nGOSUB 100\nA = A + @1 - @2", 5, "100 RETURN\n"},
        {"GOSUB of a routine that calls itself", "D = 0\nGOSUB 100\nA = A + @1 - @2", 2,
         "100 D = D + 1\nIF D < K * 3 THEN GOSUB 100\nRETURN\n"},
        // The first operand in an index; the second read of each statement
        // selects another element of the same array last.
        {"element assignment", "M(K + (@1) * 0) = @2 - M(11 - K)", -1, ""},
        {"element read by IF", "IF M(K + (@1) * 0) < @2 + M(1) THEN M(K) = K", 0, ""},
        {"element read by FOR", "FOR J = M(K + (@1) * 0) TO @2 + J + M(2) STEP 0.5\nA = A + J\nNEXT J", 3, ""},
        // One element of one index, which the arrays replaced may no longer hold.
        {"one element stored and read", "M(K) = B\nC = M(K)\nA = A + @1 - @2", -1, ""},
        {"one element compared", "IF M(K) < B THEN A = A + @1 - @2", 0, ""},
        // Indices that truncate, the first out of range at the sixth pass.
        {"two dimensions", "N%(K / 2 + 1 + (@1) * 0, 2) = @2 + N%(1, K / 2 + 1)", -1, ""},
        // A host function's value (HOSTDO of what% 0 does nothing).
        {"host call", "A = HOSTDO(INT%((@1) * 0), INT%(@2))\nA = A + K", -1, ""},
    };
    const char* const moments[] = {"stop before",
                                   "break after",
                                   "error in the first operand",
                                   "error in the second operand",
                                   "host call after",
                                   "error in a call's argument",
                                   "calls at domain faults",
                                   "a built-in replaced before it",
                                   "arrays replaced by smaller ones",
                                   "arrays replaced by larger ones"};
    for (const kind& k : kinds) {
        for (const char* moment : moments) {
            const std::string what = std::string(moment);
            std::string first = "K", second = "B";
            if (what == "error in the first operand") first = "1 / (K - 3)";
            if (what == "error in the second operand") second = "1 / (K - 3)";
            if (what == "error in a call's argument") second = "ABS(B - SIN(1 / (K - 3)))";
            if (what == "calls at domain faults") {
                first = "SQR(3 - K)";
                second = "LOG(K - 3)";
            }
            if (what == "a built-in replaced before it") first = "SIN(K) * INT%(K / 2)";
            std::string statement = k.statement;
            statement.replace(statement.find("@1"), 2, first);
            statement.replace(statement.find("@2"), 2, second);
            std::string before, after;
            host_moment(what, k.keyword, before, after);
            if (what == "a built-in replaced before it") before = "IF K = 3 THEN X = HOSTDO(3, 0, 'SIN')\n";
            if (what == "arrays replaced by smaller ones") before = "IF K = 3 THEN DIM M(2), N%(1, 2)\n";
            if (what == "arrays replaced by larger ones") before = "IF K = 3 THEN DIM M(12), N%(5, 5)\n";
            const std::string program = "K = 0\nA = 1\nB = 2\nDIM M(10), N%(3, 4)\n10 K = K + 1\n" + before +
                                        statement + "\n" + after + "IF K < 6 THEN GOTO 10\nPRINT A; B\nEND\n" +
                                        k.after_program;
            for (const unsigned mode : {0u, 4u, 5u})
                EXPECT_EQ("", yb_bounded_run::statement_cache_differences(program, mode))
                    << k.name << ", " << moment << ", mode " << mode << "\n"
                    << program;
        }
    }
}

// The found fields a recorded statement leaves, in each way its lookups can
// write them (up to the function, the scalar or the array table, or through
// every table to a new name: a label's name, a skipped THEN-statement's, a
// loop's TO), after a statement that left an array found: a host call after
// it, a break after it and each slice end see them as the token path leaves them.
TEST(statement_cache, found_fields_after_each_way_of_looking_up_are_the_token_paths) {
    const char* const statements[] = {
        "GOTO there\nthere: A = A + 1", "IF A < 0 THEN Q = 1", "IF A > 0 THEN A = A + 1",
        "FOR J = 1 TO 2\nNEXT J",       "A = B + ABS(K)",      "A = B",
        "IF M(K) > B THEN A = M(2)",
    };
    for (const char* statement : statements) {
        for (const char* after : {"X = HOST('A')\n", "IF K = 3 THEN X = HOSTDO(1, 0, 'A')\n"}) {
            const std::string program = "K = 0\nA = 1\nB = 2\nDIM M(10)\n10 K = K + 1\nC = M(1)\n" +
                                        std::string(statement) + "\n" + after + "IF K < 6 THEN GOTO 10\nEND\n";
            for (const unsigned mode : {0u, 1u, 4u, 5u, 11u})
                EXPECT_EQ("", yb_bounded_run::statement_cache_differences(program, mode))
                    << "mode " << mode << "\n"
                    << program;
        }
    }
}

// The string statements the cache records (a literal, a scalar or a join of
// them assigned, the target read by its own expression, an IF comparing two
// string operands by each relation), at each moment a host can look: a stop
// asked for just before them, a break after, a host call after, and their
// scalars changed to longer texts at the third pass, which a join then grows
// into a new block. Compared in full as the number kinds are.
TEST(statement_cache, string_kinds_at_every_moment_leave_what_the_token_path_leaves) {
    struct kind {
        const char* name;
        const char* statement;
        int keyword;  // HOSTDO's number of its keyword, -1 for none
    } kinds[] = {
        {"a join of literals and scalars", "S$ = '<' + T$ + ', ' + U$ + '>'", -1},
        {"a literal and a scalar", "S$ = 'HELLO'\nV$ = T$", -1},
        {"the target read by its expression", "S$ = S$ + T$\nV$ = U$ + V$\nW$ = W$ + W$\nW$ = W$", -1},
        {"IF by each relation",
         "IF T$ < U$ THEN A = A + 1\nIF T$ = 'AB' THEN A = A + 2\nIF U$ >= T$ THEN A = A + 4\n"
         "IF 'B' <> T$ THEN A = A + 8\nIF T$ > 'A' THEN A = A + 16\nIF T$ <= U$ THEN A = A + 32",
         0},
        // LEN% of one string scalar is recorded; of anything else it is a call on the token path.
        {"LEN% in number statements",
         "A = A + LEN%(T$)\nIF LEN%(U$) > 2 THEN A = A + 1\nFOR J = 1 TO LEN%(T$) STEP 2\nNEXT J\n"
         "A = A + LEN%(1, T$) * 2 + LEN%(T$ U$) + LEN%(T$ + 'X') + LEN%((T$))",
         -1},
    };
    const char* const moments[] = {"stop before", "break after", "host call after", "texts grown"};
    for (const kind& k : kinds) {
        for (const std::string moment : moments) {
            std::string before, after;
            host_moment(moment, k.keyword, before, after);
            if (moment == "texts grown")
                before = "IF K = 3 THEN T$ = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ' + T$\nIF K = 3 THEN U$ = T$ + T$\n";
            const std::string program = "K = 0\nA = 0\nT$ = 'AB'\nU$ = 'ABC'\nW$ = 'W'\n10 K = K + 1\n" + before +
                                        k.statement + "\n" + after +
                                        "IF K < 6 THEN GOTO 10\nPRINT S$; V$; W$; A\nEND\n";
            // The program loads and runs through (no error hides the records).
            const auto moments = run_program(program, both_off, stream_kind::text, 0, {"A"});
            EXPECT_NE(moments.back().find("stop"), std::string::npos) << program << moments.back();
            for (const unsigned mode : {0u, 4u, 5u})
                EXPECT_EQ("", yb_bounded_run::statement_cache_differences(program, mode))
                    << k.name << ", " << moment << ", mode " << mode << "\n"
                    << program;
        }
    }
}

// The token path charges a join's value, its growth and each literal's value
// to the memory budget (and refuses a joined string longer than the budget),
// and a call of LEN% its argument record, which holds the string:
// squeezed to each of a range of sizes between runs, a program of joins,
// copies and comparisons fails with error 107 at the same statement, and
// leaves the same memory in use, compiled or not.
TEST(statement_cache, strings_meet_the_memory_budget_where_the_token_path_does) {
    // Joins growing a little each pass, squeezed by 16 bytes at a time; and
    // LEN% of a string longer than an argument record keeps, squeezed by
    // 256 bytes at a time.
    const struct {
        std::string program;
        std::uint64_t step;
    } cases[] = {
        {"S$ = ''\nT$ = 'ABCDEFGHIJ'\nFOR K = 1 TO 30\nS$ = S$ + T$ + '-'\nU$ = S$\nV$ = 'XY' + T$\n"
         "W$ = S$ + '.'\nW$ = 'Z' + T$\n"
         "IF U$ = S$ THEN A = A + 1\nIF V$ < 'XYZ' THEN A = A + 1\nA = A + LEN%(S$)\nNEXT K\nPRINT S$; A\n",
         16},
        {"S$ = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'\nFOR K = 1 TO 6\nS$ = S$ + S$\nNEXT K\n"
         "FOR K = 1 TO 30\nA = A + LEN%(S$)\nNEXT K\nPRINT A\n",
         256},
    };
    int refused = 0;
    for (const auto& c : cases) {
        for (std::uint64_t room = 0; room <= 30 * c.step; room += c.step) {
            const std::string& program = c.program;
            // The moments, and the memory in use at every run after the first.
            const auto run = [&](configuration how) {
                std::vector<std::uint64_t> in_use;
                const auto squeeze = [room, &in_use](yb_ybasic& engine, int calls) {
                    in_use.push_back(engine.memory_in_use());
                    if (calls == 6) engine.set_memory_budget(engine.memory_in_use() + room);
                };
                auto moments = run_program(program, how, stream_kind::text, 5, {"A", "K"}, squeeze);
                for (const std::uint64_t bytes : in_use) moments.push_back(std::to_string(bytes));
                return moments;
            };
            const auto reference = run(both_off);
            if (std::any_of(reference.begin(), reference.end(),
                            [](const std::string& m) { return m.find("error 107") != std::string::npos; }))
                ++refused;
            for (const configuration how : configurations) {
                // The token cache's own blocks are charged: each is compared with its statement cache off.
                EXPECT_EQ(run(how), run({how.token_bytes, 0}))
                    << "room " << room << " statement cache " << how.statement_bytes;
            }
            EXPECT_EQ(run({0, yb_statement_cache::default_bytes}), reference) << "room " << room;
        }
    }
    EXPECT_GT(refused, 30);
}

// A scalar a record reads as a string, or assigns, that holds a number when
// the record runs again (a host may store any value in a slot) sends the
// statement to the token path, which refuses it as it would without records.
TEST(statement_cache, a_string_scalar_holding_a_number_is_refused_as_on_the_token_path) {
    const char* const statements[] = {
        "S$ = T$ + 'X'", "S$ = T$",         "IF T$ = 'AB' THEN A = A + 1", "IF 'AB' < T$ THEN A = A + 1",
        "T$ = 'AB'",     "A = A + LEN%(T$)"};
    for (const char* statement : statements) {
        const std::string program = "T$ = 'AB'\nFOR K = 1 TO 9\n" + std::string(statement) +
                                    "\nNEXT K\nPRINT S$; A\n";
        const auto to_number = [](yb_ybasic& engine, int calls) {
            if (calls != 3) return;
            yb_varone* const scalar = engine.scalars.find({"T$", 3});
            ASSERT_NE(scalar, nullptr);
            release_slot(&scalar->value);
            store_value(&scalar->value, make_int(5));
        };
        const auto reference = run_program(program, both_off, stream_kind::text, 4, {"A", "K"}, to_number);
        ASSERT_NE(reference.back().find("error"), std::string::npos) << statement << "\n" << reference.back();
        for (const configuration how : configurations)
            EXPECT_EQ(run_program(program, how, stream_kind::text, 4, {"A", "K"}, to_number), reference)
                << statement;
    }
}
